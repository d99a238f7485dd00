/*
 * Draws one rebuilt-from-scratch picture per series result: ShowSeries drops the old series, adds
 * each peak's error bars, line and points, then the ring, and hands the gathered ranges to the
 * base through extent_. The lists of series hold bare pointers to objects that live in the chart,
 * so RemoveSeries has to empty them together with it. The highlighted curve is kept apart from the
 * drawing and outlives a new ShowSeries; Clear forgets it.
 */
#include "ui/analysis/HeatingRatePlot.h"

#include "ui/analysis/PageTexts.h"
#include "ui/analysis/PeakColors.h"

#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>

#include <algorithm>

namespace vorn {

namespace {

// 10³/Tm: the axis' labels keep three decimals, which 1/Tm in 1/K would lose.
constexpr double InverseScale = 1000;
// The share of the points' span left free at each side, so that no point sits on the frame.
constexpr double MarginShare = 0.08;

// A range that has taken no value is told by min > max, which ShowSeries tests. The value stands
// second in both calls, so a NaN leaves the range as it was.
void Include(ZoomableChart::AxisRange& range, double value) {
    range.min = std::min(range.min, value);
    range.max = std::max(range.max, value);
}

// A range from 2 to 3 becomes 1.92 to 3.08; a range of a single value has no span and stays as it
// is.
void Widen(ZoomableChart::AxisRange& range) {
    const double margin = MarginShare * (range.max - range.min);
    range.min -= margin;
    range.max += margin;
}

// The legend has markers only for series already in the chart, so this comes after AddSeries.
void HideFromLegend(QChart* chart, QAbstractSeries* series) {
    for (QLegendMarker* marker : chart->legend()->markers(series)) {
        marker->setVisible(false);
    }
}

} // namespace

HeatingRatePlot::HeatingRatePlot(QWidget* parent)
    : ZoomableChart(QStringLiteral("温度上昇率プロット"), QStringLiteral("10³/Tm  (K⁻¹)"),
                    QStringLiteral("ln(Tm²/β)  (β: K/s)"), parent) {
    UseFigureLook();
    FramePlotWithLegendAbove();
    // Virtual calls from here reach this class's DataExtents and LeftLabel, which they would not
    // from the base's constructor.
    ApplyScale();
}

HeatingRatePlot::~HeatingRatePlot() = default;

void HeatingRatePlot::RemoveSeries() {
    // This deletes the series objects, so every pointer kept to them goes in the same step; a null
    // ring_ tells HighlightCurve that nothing is drawn.
    chart()->removeAllSeries();
    points_.clear();
    lines_.clear();
    bars_.clear();
    ring_ = nullptr;
    given_.clear();
    extent_ = {NoData, NoData};
}

void HeatingRatePlot::Clear() {
    RemoveSeries();
    highlighted_ = -1;
    ResetZoom();
    ApplyScale();
}

void HeatingRatePlot::AddBar(QPointF from, QPointF to, const QColor& color) {
    auto* bar = new QLineSeries;
    bar->setPen(QPen(color, 1));
    bar->append(from);
    bar->append(to);
    AddSeries(bar);
    HideFromLegend(chart(), bar);
    bars_.push_back(bar);
}

void HeatingRatePlot::ShowSeries(const analysis::SeriesResult& result) {
    RemoveSeries();
    AxisRange x = NoData;
    AxisRange y = NoData;
    for (std::size_t k = 0; k < result.peaks.size(); ++k) {
        const analysis::SharedPeak& peak = result.peaks[k];
        const QColor color = PeakColor(static_cast<int>(k));
        const std::vector<analysis::HeatingRatePoint> points =
            analysis::HeatingRatePoints(result, k);
        auto* dots = new QScatterSeries;
        dots->setObjectName(QStringLiteral("HeatingRatePoints%1").arg(k + 1));
        dots->setName(QStringLiteral("%1: E = %2 eV").arg(k + 1).arg(PageNumber(peak.e, 4)));
        dots->setMarkerShape(QScatterSeries::MarkerShapeCircle);
        dots->setMarkerSize(8);
        dots->setColor(color);
        dots->setBorderColor(color.darker(150));
        // One entry for each peak, even one without points. HighlightCurve takes a place in this
        // list as the curve's number, so the points keep the order of HeatingRatePoints.
        given_.emplace_back();
        AxisRange peakX = NoData;
        for (const analysis::HeatingRatePoint& p : points) {
            const QPointF at(InverseScale * p.inverseTm, p.logTm2OverBeta);
            dots->append(at);
            given_.back().push_back(at);
            Include(peakX, at.x());
            Include(x, at.x());
            Include(y, at.y());
            if (p.tmSigma && *p.tmSigma > 0) {
                // The standard error carried through 1/Tm and ln Tm²: with Tm = 400 K and an error
                // of 2 K, dx = 1000 · 2 / 160000 = 0.0125 and dy = 2 · 2 / 400 = 0.01.
                const double dx = InverseScale * *p.tmSigma / (p.tm * p.tm);
                const double dy = 2 * *p.tmSigma / p.tm;
                AddBar({at.x() - dx, at.y()}, {at.x() + dx, at.y()}, color);
                AddBar({at.x(), at.y() - dy}, {at.x(), at.y() + dy}, color);
                Include(x, at.x() - dx);
                Include(x, at.x() + dx);
                Include(y, at.y() - dy);
                Include(y, at.y() + dy);
            }
        }
        // The joint fit's levels lie on the first-order line only in first order; the
        // heating-rate method's line is the one it fitted, whatever the kinetics.
        const bool line = result.method == analysis::SeriesMethod::HeatingRate ||
                          peak.kinetics == analysis::Kinetics::FirstOrder;
        QLineSeries* drawn = nullptr;
        if (line && peakX.min <= peakX.max) {
            Widen(peakX);
            drawn = new QLineSeries;
            drawn->setObjectName(QStringLiteral("HeatingRateLine%1").arg(k + 1));
            drawn->setPen(QPen(color, 1.5));
            // Two ends are enough for a straight line. They need no Include in x: the span of all
            // points is at least this peak's, so the later Widen(x) by the same share covers them.
            for (const double at : {peakX.min, peakX.max}) {
                const double value = analysis::HeatingRateLineValue(peak, at / InverseScale);
                drawn->append(at, value);
                Include(y, value);
            }
            AddSeries(drawn);
            HideFromLegend(chart(), drawn);
        }
        // Null for a peak without a line, so that lines_[k] stays the line of peak k.
        lines_.push_back(drawn);
        AddSeries(dots);
        points_.push_back(dots);
    }
    ring_ = new QScatterSeries;
    ring_->setObjectName(QStringLiteral("HighlightedCurve"));
    ring_->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    ring_->setMarkerSize(14);
    ring_->setColor(Qt::transparent);
    ring_->setBorderColor(Qt::black);
    AddSeries(ring_);
    HideFromLegend(chart(), ring_);
    // The same points feed x and y, so testing x answers for both; without points both stay
    // NoData.
    if (x.min <= x.max) {
        Widen(x);
        Widen(y);
    }
    extent_ = {x, y};
    // Fills the new ring for the curve chosen before the series was redrawn.
    HighlightCurve(highlighted_);
    ResetZoom();
    ApplyScale();
}

void HeatingRatePlot::HighlightCurve(int curve) {
    // Kept even when nothing is drawn yet: the next ShowSeries rings it.
    highlighted_ = curve;
    if (ring_ == nullptr) {
        return;
    }
    QList<QPointF> ringed;
    for (const std::vector<QPointF>& peak : given_) {
        // A peak with too few points is passed over: curve 2 is ringed in a peak of five points,
        // not in one of two. With -1 the list stays empty, and replace clears the ring.
        if (curve >= 0 && curve < static_cast<int>(peak.size())) {
            ringed.append(peak[static_cast<std::size_t>(curve)]);
        }
    }
    ring_->replace(ringed);
}

QString HeatingRatePlot::LeftLabel(double tick) const {
    // ln(Tm²/β) is a number of a few units: plain decimals, not the value axis' exponents.
    return PageNumber(tick, 4);
}

} // namespace vorn
