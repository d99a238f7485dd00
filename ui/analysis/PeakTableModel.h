#pragma once

#include "ui/analysis/PageTexts.h"

#include "analysis/FitResult.h"
#include "analysis/PeakFields.h"

#include <QAbstractTableModel>

#include <optional>
#include <string>
#include <vector>

namespace vorn {

class AnalysisSession;

// The peaks of the session's fit shown as a table: one row per peak in the order of the fit (by
// Tm), one column per quantity. The cells of Tm, Im, E and b carry a check box that holds the
// value for the next fit (--fix of vorn-cli); typing a value into one of them holds that value
// instead, read as the form's fields are read. The values held and each peak's kinetics chosen
// are the session's: the table shows and edits them. Numbers are shown with the program's decimal
// separator, a quantity that does not apply as an empty cell.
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

    explicit PeakTableModel(AnalysisSession& session, QObject* parent = nullptr);

    // The quantity a column shows; the b column only in general order, Nt and the charge only for
    // currents.
    Column ColumnAt(int column) const { return columns_[static_cast<std::size_t>(column)]; }
    // The column that shows a quantity, or -1.
    int ColumnOf(Column quantity) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    // A typed value that is not a number, with the conversion's message.
    void EditRefused(const std::string& message);

private:
    // The columns of the result shown, chosen again with each result.
    void Reset();
    const analysis::FitResult& Shown() const;
    bool Showing(int row) const;
    std::optional<double> Value(int row, Column column) const;
    static std::optional<analysis::PeakQuantity> Fixable(Column column);
    void SetHold(const QModelIndex& index, std::optional<double> value);

    AnalysisSession& session_;
    std::vector<Column> columns_;
    int rows_ = 0;
};

} // namespace vorn
