#pragma once

#include "analysis/SeriesFit.h"
#include "ui/common/ZoomableChart.h"

#include <vector>

class QLineSeries;
class QScatterSeries;

namespace vorn {

// The heating-rate plot of a series, in the chart's look: for each matched peak ln(Tm²/β) (β in
// K/s) against 10³/Tm, each curve's point in the peak's colour (PeakColor) with error bars from
// the standard error of its Tm, which moves a point along (-1/Tm², 2/Tm), and the level's line:
// for the heating-rate method the one fitted to the points, whose slope is E/k; for the joint
// fit the first-order line of the shared E and ν, for its first-order peaks, on which the curves'
// Tm lie exactly. The legend names each peak with its E. The points of one curve, the one the
// page shows, can be ringed.
class HeatingRatePlot final : public ZoomableChart {
    Q_OBJECT

public:
    explicit HeatingRatePlot(QWidget* parent = nullptr);
    ~HeatingRatePlot() override;

    void ShowSeries(const analysis::SeriesResult& result);
    void Clear();
    // The curve (from 0) whose points are ringed; none with -1.
    void HighlightCurve(int curve);
    int HighlightedCurve() const { return highlighted_; }

    // What is drawn, at (10³/Tm, ln(Tm²/β)): each peak's points and its line (none where the
    // level has no line); its error bars are a bar of two points for each direction of each
    // point.
    std::vector<QScatterSeries*> PointSeries() const { return points_; }
    std::vector<QLineSeries*> LineSeries() const { return lines_; }

protected:
    DataExtent DataExtents() const override { return extent_; }
    QString LeftLabel(double tick) const override;

private:
    void RemoveSeries();
    void AddBar(QPointF from, QPointF to, const QColor& color);

    std::vector<std::vector<QPointF>> given_; // each peak's points
    std::vector<QScatterSeries*> points_;
    std::vector<QLineSeries*> lines_;
    std::vector<QLineSeries*> bars_;
    QScatterSeries* ring_ = nullptr;
    DataExtent extent_{NoData, NoData};
    int highlighted_ = -1;
};

} // namespace vorn
