#pragma once

#include "ui/analysis/PageTexts.h"

#include "analysis/FitResult.h"
#include "analysis/PeakFields.h"

#include <QAbstractTableModel>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

// The peaks of a fit as a table: one row per peak in the order of the fit (by Tm), one column per
// quantity. The cells of Tm, Im, E and b carry a check box that holds the value for the next fit
// (--fix of vorn-cli); typing a value into one of them holds that value instead, read as the
// form's fields are read. Numbers are shown with the program's decimal separator, a quantity that
// does not apply as an empty cell.
class PeakTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    // A column: a quantity of the table of peak quantities (analysis/PeakFields.h), its
    // standard error given the model, or its total uncertainty (the standard error widened for
    // correlated residuals and the uncertainty of the model added, PeakResult::eSigmaTotal).
    struct Column {
        analysis::PeakField field;
        bool sigma = false;
        // The peak's kinetics, which the user can change for the next fit (`field` unused).
        bool kinetics = false;
        bool total = false;
        bool operator==(const Column&) const = default;
    };
    static constexpr Column KineticsColumn{analysis::PeakField::Tm, false, true, false};

    // A cell's number exactly (the shortest text that reads back to it), for a copy: the role
    // PeakTableView asks for.
    static constexpr int ExactRole = ExactNumberRole;
    // The kinetics column's value as the enumeration's number, for its combo box.
    static constexpr int KineticsRole = Qt::UserRole + 1;

    explicit PeakTableModel(QObject* parent = nullptr);

    // Shows the peaks of a fit. The fixes stay with their rows while the number of peaks stays;
    // they go with a fit of another count.
    void SetResult(const analysis::FitResult& result);
    void Clear();
    const std::optional<analysis::FitResult>& Result() const { return result_; }

    // Whether the cells offer their check boxes and values to hold, and the kinetics column its
    // choices: not for a curve of a series, whose curves would all start from this one's peaks.
    void SetHoldsOffered(bool offered);

    // The quantity a column shows; the b column only in general order, Nt and the charge only for
    // currents.
    Column ColumnAt(int column) const { return columns_[static_cast<std::size_t>(column)]; }
    // The column that shows a quantity, or -1.
    int ColumnOf(Column quantity) const;

    // The values held for the next fit, peaks counted from 1 in the table's order.
    std::vector<analysis::FixedParameter> FixedParameters() const;
    bool HasFixes() const { return !fixes_.empty(); }
    // Each peak's Tm as a fit that holds values starts from it: the held Tm, or the fitted one.
    std::vector<double> StartTemperatures() const;
    void ClearFixes();
    // The fixes of the parameters this kinetics does not have.
    void ClearFixesOtherThan(analysis::Kinetics kinetics);

    // A kinetics the user chose for a peak in the table, which the next fit uses for it.
    bool HasKineticsChoices() const { return !kineticsChoices_.empty(); }
    // Each peak's kinetics for the next fit: the chosen one, else the fitted one.
    std::vector<analysis::Kinetics> PeakKinetics() const;
    void ClearKineticsChoices();
    // The kinetics a row shows: chosen, or fitted.
    analysis::Kinetics KineticsOf(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    void FixesChanged();
    // A typed value that is not a number, with the conversion's message.
    void EditRefused(const std::string& message);

private:
    using FixKey = std::pair<int, analysis::PeakQuantity>;

    std::optional<double> Value(int row, Column column) const;
    static std::optional<analysis::PeakQuantity> Fixable(Column column);
    void SetFix(const QModelIndex& index, std::optional<double> value);

    std::optional<analysis::FitResult> result_;
    std::vector<Column> columns_;
    std::map<FixKey, double> fixes_;
    std::map<int, analysis::Kinetics> kineticsChoices_;
    bool holdsOffered_ = true;
};

} // namespace vorn
