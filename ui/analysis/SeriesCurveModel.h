#pragma once

#include "ui/analysis/PageTexts.h"

#include "analysis/MeasuredCurve.h"
#include "analysis/SeriesFit.h"

#include <QAbstractTableModel>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace vorn {

// The curves of a series as a table, a row per curve in the order they were opened (the files
// in the order chosen, a sequence file's TL records in its order): the curve's name and its
// heating rate β, which the user can type, and after a fit the curve's FOM and each peak's Tm and
// Im with their standard errors. β starts as the curve's file has it (a saved file's header, an
// instrument's record); a curve whose file has none takes the page's β field, and shows it,
// until the user types its own; emptied, the cell goes back to where it started.
class SeriesCurveModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    // A curve as read, and the file it came from.
    struct Curve {
        analysis::MeasuredCurve curve;
        QString path;
    };
    enum FixedColumn { NameColumn, HeatingRateColumn, FomColumn };
    // The columns of each peak after FomColumn: Tm, its σ, Im, its σ.
    static constexpr int ColumnsPerPeak = 4;
    // A cell's number exactly, as PeakTableModel::ExactRole, which PeakTableView copies.
    static constexpr int ExactRole = ExactNumberRole;

    explicit SeriesCurveModel(QObject* parent = nullptr);

    // New curves, without a result. The β typed for each curve stays when the curves are those
    // of before (the same files and records, read again with other options).
    void SetCurves(std::vector<Curve> curves);
    void Clear();
    const std::vector<Curve>& Curves() const { return curves_; }

    // The name a curve has in the reports, as vorn-cli fit names it: the path, then the record
    // ("#3").
    std::string ReportName(int row) const;
    // The name the list shows: the file's name, and a record's number and description.
    QString ShownName(int row) const;

    // What the page's β field holds, which the curves without a β of their own show.
    void SetFieldHeatingRate(const QString& text);
    // A curve's own β: typed into its row, else its file's; none for one that takes the field's.
    std::optional<double> OwnHeatingRate(int row) const;
    // The curves as FitSeries takes them, named as in the reports, each with its own β or
    // `fieldRate`, and the area of its file where the file gives one.
    std::vector<analysis::SeriesCurve> SeriesCurves(double fieldRate) const;

    void SetResult(analysis::SeriesResult result);
    void ClearResult();
    const std::optional<analysis::SeriesResult>& Result() const { return result_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    // A typed β that is not a positive number, with the message the β field gives for it.
    void EditRefused(const std::string& message);

private:
    QVariant HeatingRateData(int row, int role) const;
    QVariant ResultData(int row, int column, int role) const;
    int PeakColumns() const;

    std::vector<Curve> curves_;
    std::vector<std::optional<double>> typed_;
    QString fieldText_;
    std::optional<analysis::SeriesResult> result_;
};

} // namespace vorn
