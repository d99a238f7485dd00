#pragma once

#include "ui/analysis/PageTexts.h"

#include "analysis/SeriesFit.h"

#include <QAbstractTableModel>

#include <optional>
#include <vector>

namespace vorn {

// The trap levels a whole series determines, as a table: a row per matched peak with its
// kinetics, the shared E and frequency and the kinetics' own parameter, each ± σ, and for the
// heating-rate method its line's R² and the reduced chi-square of the points about it. Empty for a
// series fitted curve by curve, which shares nothing.
class SharedPeakModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum class Quantity { Kinetics, E, ESigma, Nu, NuSigma, Parameter, ParameterSigma, R2, Chi2 };
    // A cell's number exactly, as PeakTableModel::ExactRole, which PeakTableView copies.
    static constexpr int ExactRole = ExactNumberRole;

    explicit SharedPeakModel(QObject* parent = nullptr);

    void SetResult(const analysis::SeriesResult& result);
    void Clear();

    // The column of a quantity, or -1: the parameter only where a peak's kinetics has one, R² and
    // the line's chi-square only for the heating-rate method.
    int ColumnOf(Quantity quantity) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    std::optional<double> Value(int row, Quantity quantity) const;

    analysis::SeriesMethod method_ = analysis::SeriesMethod::EachCurve;
    std::vector<analysis::SharedPeak> peaks_;
    std::vector<analysis::FitWarning> warnings_;
    std::vector<Quantity> columns_;
};

} // namespace vorn
