#pragma once

#include "analysis/EvaluateFit.h"
#include "analysis/FitSettings.h"
#include "ui/common/LineDecimation.h"
#include "ui/common/ZoomableChart.h"

#include <QColor>

#include <optional>
#include <vector>

class QLineSeries;
class QScatterSeries;

namespace vorn {

// The upper part of the analysis page's chart: the measured points as grey dots, the total fit
// as a red line like the result chart's curve, each peak in its own colour (PeakColor) and the
// background as a grey dashed line, the total's 95 % confidence band as two pale red dotted lines,
// with a legend above the plot that names each line. One peak
// can be highlighted, drawn thicker; a click on or
// under a peak's line reports that peak. Of a series, the other curves are drawn under the one
// shown, each curve's points and fit in its own colour, the legend naming each curve by its dots.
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
    // `peakNames` (as many as the peaks), and the 95 % confidence band of the total, 1.96 times
    // its standard error either side (none where `standardErrors` is empty); the measured points
    // stay.
    void ShowFit(const std::vector<double>& temperatures, const analysis::FitComponents& lines,
                 const std::vector<QString>& peakNames,
                 const std::vector<double>& standardErrors = {});

    // Another curve of a series: its points and, once fitted, its fit.
    struct OtherCurve {
        QColor color;
        std::vector<double> temperatures;
        std::vector<double> values;
        std::vector<double> fitTemperatures;
        std::vector<double> fit;
        // What the legend calls it ("β 6 K/min"); unnamed, it has no entry.
        QString name;
    };
    // The series' other curves, under the curve shown; none for a curve alone. Of more than
    // MostCurvesApart, those of one colour are drawn as one series of points, without their fits.
    static constexpr std::size_t MostCurvesApart = 20;
    void ShowOtherCurves(const std::vector<OtherCurve>& curves);
    // The colour of the curve shown, of its points and its fit, as a series tells its curves
    // apart; none draws it as a curve alone: grey points, a red fit.
    void SetCurveColor(std::optional<QColor> color);
    // The legend's name of the curve shown, beside the others' (a series); none leaves it out.
    void SetCurveName(const QString& name);

    // The value axis in decades (each value drawn at its log10, the labels the values), for
    // peaks of very different heights; values at or below zero lie on the axis' lower edge.
    void SetLogScale(bool logScale);
    bool IsLogScale() const { return logScale_; }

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
    // The band's edges, above and below the total.
    QLineSeries* BandUpperSeries() const;
    QLineSeries* BandLowerSeries() const;
    // The measured points as given, before any thinning for the screen or
    // the logarithm of a log scale.
    const QList<QPointF>& MeasuredPoints() const { return given_.measured; }
    // The other curves' points and fits, as drawn: a series each, or one of each colour's points.
    std::vector<QScatterSeries*> OtherCurveSeries() const;
    std::vector<QLineSeries*> OtherFitSeries() const;

signals:
    void PeakClicked(int peak);
    // The bottom axis has been set again: a zoom, a pan, new data.
    void BottomRangeChanged();

protected:
    DataExtent DataExtents() const override { return extent_; }
    void UpdateSeries() override;
    std::vector<double> LeftTicks(double min, double max, int limit) const override;
    QString LeftLabel(double tick) const override;
    void PlotAreaSettled() override;
    void Clicked(QPoint position) override;

private:
    void UpdateExtent();
    void StylePeaks();
    // Drops the fit's lines, given and shown, without redrawing.
    void RemoveFit();
    // The legend names the peaks only: the points, the fits and the background are told by
    // their look, and a series' curves by the list beside the chart.
    void HideLineMarkers();
    // The series' points from the given ones, on the value scale chosen.
    void ShowValues();
    QList<QPointF> OnScale(const QList<QPointF>& points) const;

    // The values as given, which the series show on the chosen scale.
    struct GivenLines {
        QList<QPointF> measured;
        QList<QPointF> total;
        QList<QPointF> background;
        QList<QPointF> bandUpper;
        QList<QPointF> bandLower;
        std::vector<QList<QPointF>> peaks;
        std::vector<QList<QPointF>> otherPoints;
        std::vector<QList<QPointF>> otherFits;
    };
    GivenLines given_;
    bool logScale_ = false;
    // On a log scale: log10 of the lowest value shown, half the smallest positive measured one.
    double logFloor_ = 0;

    ThinnedSeries measured_;
    ThinnedSeries total_;
    std::vector<ThinnedSeries> peaks_;
    ThinnedSeries background_;
    ThinnedSeries bandUpper_;
    ThinnedSeries bandLower_;
    std::vector<ThinnedSeries> otherPoints_;
    std::vector<ThinnedSeries> otherFits_;
    DataExtent extent_{NoData, NoData};
    int highlighted_ = -1;
    int columns_ = 0;
    QString curveName_;
    std::vector<QString> otherNames_;
};

} // namespace vorn
