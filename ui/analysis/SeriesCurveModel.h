#pragma once

#include "ui/analysis/PageTexts.h"

#include "analysis/SeriesFit.h"

#include <QAbstractTableModel>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace vorn {

class AnalysisSession;

// The curves of the session's series as a table, a row per curve in the order they were opened
// (the files in the order chosen, a sequence file's TL records in its order): the curve's name
// and its heating rate β, which the user can type, and after a fit the curve's FOM and each
// peak's Tm and Im with their standard errors. β starts as the curve's file has it (a saved
// file's header, an instrument's record); a curve whose file has none takes the page's β field,
// and shows it, until the user types its own; emptied, the cell goes back to where it started.
// A thermal window's Tp, Td (K) and poling field (V/m), none at first, are typed likewise; Td
// must lie below Tp. Without a series the table is empty.
class SeriesCurveModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum FixedColumn {
        NameColumn,
        HeatingRateColumn,
        PolingTemperatureColumn,
        FieldOffTemperatureColumn,
        FieldColumn,
        FomColumn
    };
    // The columns of each peak after FomColumn: Tm, its σ, Im, its σ.
    static constexpr int ColumnsPerPeak = 4;
    // A cell's number exactly, as PeakTableModel::ExactRole, which PeakTableView copies.
    static constexpr int ExactRole = ExactNumberRole;

    explicit SeriesCurveModel(AnalysisSession& session, QObject* parent = nullptr);

    // The name the list shows: the file's name, and a record's number and description.
    QString ShownName(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    // A typed β, Tp, Td or field that is not a positive number, with the message the β field
    // gives for it, or a Td not below Tp.
    void EditRefused(const std::string& message);

private:
    // The rows and columns of the series shown, counted again with its curves and its fit.
    void Reset();
    const std::optional<analysis::SeriesResult>& Result() const;
    QVariant HeatingRateData(int row, int role) const;
    QVariant WindowData(int row, int column, int role) const;
    bool SetWindowData(int row, int column, std::optional<double> value);
    QVariant ResultData(int row, int column, int role) const;
    int PeakColumns() const;

    AnalysisSession& session_;
    int rows_ = 0;
    int columns_ = HeatingRateColumn + 1;
};

} // namespace vorn
