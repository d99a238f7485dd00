#pragma once

#include "analysis/FitResult.h"
#include "analysis/PeakFields.h"

#include <QAbstractTableModel>

#include <optional>
#include <string>
#include <vector>

namespace vorn {

class AnalysisSession;

// The fit's parameters one per row, as a fit dialog lists them: each peak's Tm, Im, E and its
// kinetics' own parameter, with the value fitted, its uncertainties (the standard error given
// the model, the model's own uncertainty over the rival fits, their total) and what the next fit
// is told of it: the temperature a peak starts from (Tm only: the search starts a peak from its
// maximum), the value it is held at (a check box, or a value typed) and the range it is kept in.
// Everything told is the session's (AnalysisSession::Hold, SetBound, SetStart), as the peak
// table's holds are; an empty end of a range is open. A series' curves take nothing of it. Under
// the peaks, the background's coefficients in their natural form (a, b, c of
// BackgroundResult) with their standard errors; the fit neither holds nor bounds them, and their
// cells of what is told stay empty.
class ParameterTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum ColumnKind {
        PeakColumn,
        NameColumn,
        ValueColumn,
        SigmaColumn,
        ModelSigmaColumn,
        TotalSigmaColumn,
        StartColumn,
        HeldColumn,
        LowerColumn,
        UpperColumn,
        ColumnCount
    };
    // A peak's parameter (peak from 0), or with peak BackgroundRow the background's coefficient
    // `coefficient`.
    static constexpr int BackgroundRow = -1;
    struct Row {
        int peak;
        analysis::PeakQuantity quantity;
        int coefficient = 0;
    };

    explicit ParameterTableModel(AnalysisSession& session, QObject* parent = nullptr);

    const Row& RowAt(int row) const { return rows_[static_cast<std::size_t>(row)]; }
    // The row of a peak's parameter, or -1.
    int RowOf(int peak, analysis::PeakQuantity quantity) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    // A typed value that is not a number, with the conversion's message. A range the model
    // cannot take is refused by the next fit, with the analysis' message.
    void EditRefused(const std::string& message);

private:
    void Reset();
    bool Editable(int row, int column) const;
    std::optional<double> Number(int row, int column) const;
    // The number typed into a cell; none for an empty cell. Throws the conversion's message.
    static std::optional<double> Typed(const QVariant& value);

    AnalysisSession& session_;
    std::vector<Row> rows_;
};

} // namespace vorn
