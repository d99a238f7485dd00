#pragma once

#include "analysis/EvaluateFit.h"
#include "analysis/FitSettings.h"
#include "ui/common/LineDecimation.h"
#include "ui/common/ZoomableChart.h"

#include <optional>
#include <vector>

class QLineSeries;
class QScatterSeries;

namespace vorn {

// The upper part of the analysis page's chart: the measured points as grey dots, the total fit
// as a red line like the result chart's curve, each peak in its own colour (PeakColor) and the
// background as a grey dashed line, with a legend above the plot that names each line. One peak
// can be highlighted, drawn thicker; a click on or
// under a peak's line reports that peak.
class FitPlot final : public ZoomableChart {
    Q_OBJECT

public:
    explicit FitPlot(QWidget* parent = nullptr);
    ~FitPlot() override;

    // The unit of the measured values, named in the left axis' title.
    void SetUnit(analysis::CurrentUnit unit);
    // A new curve: its points, no fit, automatic scaling.
    void ShowCurve(const std::vector<double>& temperatures, const std::vector<double>& values);
    // The fit's curves at the given temperatures, each peak named in the legend by
    // `peakNames` (as many as the peaks); the measured points stay.
    void ShowFit(const std::vector<double>& temperatures, const analysis::FitComponents& lines,
                 const std::vector<QString>& peakNames);
    void ClearFit();

    // The peak drawn thicker, from 0; none with -1.
    void HighlightPeak(int peak);
    int HighlightedPeak() const { return highlighted_; }

    // The peak a click at this viewport position picks: the one whose line passes within a few
    // pixels above or below it, else the largest of those under the total curve there; -1 for
    // none.
    int PeakAt(QPoint position) const;

    QScatterSeries* MeasuredSeries() const;
    QLineSeries* TotalSeries() const;
    std::vector<QLineSeries*> PeakSeries() const;
    QLineSeries* BackgroundSeries() const;
    // The measured points and the fit's lines as given, before any thinning for the screen.
    const QList<QPointF>& MeasuredPoints() const { return measured_.points; }
    const QList<QPointF>& PeakPoints(int peak) const;

signals:
    void PeakClicked(int peak);
    // The bottom axis has been set again: a zoom, a pan, new data.
    void BottomRangeChanged();

protected:
    DataExtent DataExtents() const override { return extent_; }
    void UpdateSeries() override;
    void PlotAreaSettled() override;
    void Clicked(QPoint position) override;

private:
    void UpdateExtent();
    void StylePeaks();

    ThinnedSeries measured_;
    ThinnedSeries total_;
    std::vector<ThinnedSeries> peaks_;
    ThinnedSeries background_;
    DataExtent extent_{NoData, NoData};
    int highlighted_ = -1;
    int columns_ = 0;
};

} // namespace vorn
