#pragma once

#include "analysis/SeriesFit.h"
#include "ui/common/ZoomableChart.h"

#include <vector>

class QLineSeries;
class QScatterSeries;

namespace vorn {

// The relaxation methods' plots of a series, in the chart's look, each curve or window in its
// colour (CurveColor):
// - Map: the relaxation map, log10 tau (s) against 10³/T, each curve's points tau = P/I and its
//   Arrhenius line over their span, continued dashed to the compensation point where the
//   compensation is significant, which is marked;
// - Compensation: ln tau0 (s) against E (eV), each window's (or Arrhenius line's) point with its
//   1σ error ellipse from the covariance of E and ln tau0, which lies along the direction in
//   which one fit's E and ln tau0 move together, and the compensation line over the points'
//   span where there is one;
// - Loss: the Debye loss eps'' against log10 f (Hz), one line per temperature;
// - Distribution: each curve's distribution of activation energies, its density (C/eV, or
//   counts/eV) against E.
// Each is empty for a result that has none of it.
class RelaxationPlot final : public ZoomableChart {
    Q_OBJECT

public:
    enum class View { Map, Compensation, Loss, Distribution };

    explicit RelaxationPlot(View view, QWidget* parent = nullptr);
    ~RelaxationPlot() override;

    View Shows() const { return view_; }
    void ShowSeries(const analysis::SeriesResult& result);
    void Clear();
    // Whether the last result shown gave this plot anything to draw.
    bool HasData() const { return extent_.x.min <= extent_.x.max; }

    // What is drawn: the points of each curve (or window, or the loss' none) and the lines (the
    // Arrhenius lines and their dashed continuations, the compensation line, the loss spectra);
    // the ellipses and the compensation point apart.
    std::vector<QScatterSeries*> PointSeries() const { return points_; }
    std::vector<QLineSeries*> LineSeries() const { return lines_; }
    std::vector<QLineSeries*> EllipseSeries() const { return ellipses_; }

protected:
    DataExtent DataExtents() const override { return extent_; }
    QString LeftLabel(double tick) const override;

private:
    void RemoveSeries();
    void ShowMap(const analysis::RelaxationResult& relaxation);
    void ShowCompensation(const analysis::RelaxationResult& relaxation);
    void ShowLoss(const analysis::RelaxationResult& relaxation);
    void ShowDistribution(const analysis::RelaxationResult& relaxation);
    QLineSeries* AddLine(const std::vector<QPointF>& points, const QColor& color,
                         const QString& name);

    View view_;
    std::vector<QScatterSeries*> points_;
    std::vector<QLineSeries*> lines_;
    std::vector<QLineSeries*> ellipses_;
    DataExtent extent_{NoData, NoData};
};

} // namespace vorn
