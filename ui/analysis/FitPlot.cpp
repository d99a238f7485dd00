/*
 * Draws measured points, a fit and a series' other curves on a zoomable chart, and tells which
 * peak a click meant. Data go through two stages: the Show functions put the values as given into
 * given_, then ShowValues turns them to the linear or log scale, hands them to the series, and
 * sets the extent and the axes again. UpdateSeries thins each series for the temperatures in view
 * and the width of the plot. The lists of series and their lists in given_ run in parallel by
 * index, so they are filled and cleared together.
 */
#include "ui/analysis/FitPlot.h"

#include "ui/analysis/PageTexts.h"
#include "ui/analysis/PeakColors.h"

#include <QCategoryAxis>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>

#include <algorithm>
#include <cmath>
#include <utility>

namespace vorn {

namespace {

// How far above or below a peak's line a click still picks it, in pixels.
constexpr double PickDistance = 6;
// The half width of a 95 % confidence band in standard errors, the normal distribution's
// two-sided 5 % quantile.
constexpr double BandWidth = 1.959963984540054;
// The share of the values' span left free above the highest of them.
constexpr double HeadroomShare = 0.05;

// A line of many points is kept thinned for the screen (PointsToKeep): a curve of 10^7 points is
// not held again as 16 bytes a point beside the session's own.
QList<QPointF> PointsOf(const std::vector<double>& x, const std::vector<double>& y) {
    return PointsToKeep(x, y);
}

// The line's value at x, straight between its points; none outside them.
std::optional<double> ValueAt(const QList<QPointF>& line, double x) {
    // The search needs the points in ascending x. For a line through (300, 2) and (310, 4), x =
    // 305 finds the second point and gives 2 + 2 * 5 / 10 = 3; x = 299 and x = 311 give none.
    const auto after = std::lower_bound(line.begin(), line.end(), x,
                                        [](const QPointF& p, double v) { return p.x() < v; });
    if (after == line.end() || (after == line.begin() && after->x() != x)) {
        return std::nullopt;
    }
    // A point met exactly gives its own value. Past this return x lies strictly between two
    // neighbours, so the division below never has a zero width.
    if (after->x() == x || after == line.begin()) {
        return after->y();
    }
    const QPointF& a = *(after - 1);
    const QPointF& b = *after;
    return a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x());
}

// Only widens the range in y, so the caller's starting range always stays inside it, and an empty
// list changes nothing.
void Include(ZoomableChart::AxisRange& range, const QList<QPointF>& points) {
    for (const QPointF& p : points) {
        range.min = std::min(range.min, p.y());
        range.max = std::max(range.max, p.y());
    }
}

QString ValueAxisTitle(analysis::CurrentUnit unit) {
    return unit == analysis::CurrentUnit::Counts
               ? QStringLiteral("強度  (%1)").arg(UnitText(unit))
               : QStringLiteral("電流  I (%1)").arg(UnitText(unit));
}

} // namespace

FitPlot::FitPlot(QWidget* parent)
    : ZoomableChart(QStringLiteral("測定曲線のピーク分離"), QStringLiteral("温度  T (K)"),
                    ValueAxisTitle(analysis::CurrentUnit::Nanoampere), parent),
      measured_(new QScatterSeries), total_(new QLineSeries), background_(new QLineSeries),
      bandUpper_(new QLineSeries), bandLower_(new QLineSeries) {
    UseFigureLook();
    auto* dots = static_cast<QScatterSeries*>(measured_.series);
    dots->setObjectName(QStringLiteral("MeasuredSeries"));
    dots->setName(QStringLiteral("測定値"));
    // Grey, so that the fit's coloured lines stay visible where they run through the points.
    ShowAsDots(*dots, QColor(110, 110, 110));
    total_.series->setObjectName(QStringLiteral("TotalSeries"));
    total_.series->setName(QStringLiteral("フィット"));
    total_.series->setPen(QPen(Qt::red, 1));
    background_.series->setObjectName(QStringLiteral("BackgroundSeries"));
    background_.series->setName(QStringLiteral("バックグラウンド"));
    background_.series->setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
    bandUpper_.series->setObjectName(QStringLiteral("BandUpperSeries"));
    bandUpper_.series->setName(QStringLiteral("95 % 信頼帯"));
    bandLower_.series->setObjectName(QStringLiteral("BandLowerSeries"));
    for (QXYSeries* band : {bandUpper_.series, bandLower_.series}) {
        band->setPen(QPen(QColor(230, 80, 80, 170), 1, Qt::DotLine));
    }
    // The order of this list is the drawing order: the measured points lie lowest, the total fit
    // on top of the background and the band.
    for (QXYSeries* series : {measured_.series, background_.series, bandUpper_.series,
                              bandLower_.series, total_.series}) {
        AddSeries(series);
    }
    // Which line is which peak: the legend; the residual strip stands below.
    FramePlotWithLegendAbove();
    HideLineMarkers();
    ApplyScale();
}

// Hides the markers of the fixed series and the other fits first, then shows again those that have
// something to name. A series gets a new, visible marker whenever it is added to the chart, so
// this has to run after series are added. It reads given_.bandUpper, curveName_ and otherNames_,
// which must be up to date by then.
void FitPlot::HideLineMarkers() {
    QLegend* legend = chart()->legend();
    std::vector<QXYSeries*> lines = {measured_.series, background_.series, total_.series,
                                     bandLower_.series};
    for (const ThinnedSeries& other : otherFits_) {
        lines.push_back(other.series);
    }
    for (QXYSeries* series : lines) {
        for (QLegendMarker* marker : legend->markers(series)) {
            marker->setVisible(false);
        }
    }
    // The band is named once, by its upper edge, while there is one; a series' curves by their
    // dots, where they are named.
    for (QLegendMarker* marker : legend->markers(bandUpper_.series)) {
        marker->setVisible(!given_.bandUpper.isEmpty());
    }
    for (QLegendMarker* marker : legend->markers(measured_.series)) {
        marker->setVisible(!curveName_.isEmpty());
    }
    for (std::size_t i = 0; i < otherPoints_.size(); ++i) {
        // otherNames_ matches otherPoints_ by index only while the curves are drawn apart. Curves
        // grouped by colour leave it empty, and the bounds check then keeps every group out of the
        // legend.
        const bool named = i < otherNames_.size() && !otherNames_[i].isEmpty();
        for (QLegendMarker* marker : legend->markers(otherPoints_[i].series)) {
            marker->setVisible(named);
        }
    }
}

FitPlot::~FitPlot() = default;

void FitPlot::SetUnit(analysis::CurrentUnit unit) {
    SetLeftAxisTitle(ValueAxisTitle(unit));
}

void FitPlot::ShowCurve(const std::vector<double>& temperatures,
                        const std::vector<double>& values) {
    // The old fit belongs to the old curve and goes with it. The other curves of a series stay
    // until ShowOtherCurves replaces them.
    RemoveFit();
    given_.measured = PointsOf(temperatures, values);
    ResetZoom();
    ShowValues();
}

void FitPlot::ShowFit(const std::vector<double>& temperatures, const analysis::FitComponents& lines,
                      const std::vector<QString>& peakNames,
                      const std::vector<double>& standardErrors) {
    // Starting from no peaks keeps peaks_ and given_.peaks in step while the loop below appends to
    // both. The zoom is left alone, so a new fit of the same curve appears in the range being
    // looked at.
    RemoveFit();
    given_.total = PointsOf(temperatures, lines.total);
    // Standard errors of another length, an empty list among them, leave the band empty, which
    // also hides its legend entry. A total of 10 with a standard error of 0.5 gives edges at about
    // 10.98 and 9.02.
    if (standardErrors.size() == lines.total.size()) {
        std::vector<double> upper(lines.total.size()), lower(lines.total.size());
        for (std::size_t i = 0; i < upper.size(); ++i) {
            upper[i] = lines.total[i] + BandWidth * standardErrors[i];
            lower[i] = lines.total[i] - BandWidth * standardErrors[i];
        }
        given_.bandUpper = PointsOf(temperatures, upper);
        given_.bandLower = PointsOf(temperatures, lower);
    }
    given_.background = PointsOf(temperatures, lines.background);
    for (std::size_t k = 0; k < lines.peaks.size(); ++k) {
        auto* series = new QLineSeries;
        series->setObjectName(QStringLiteral("PeakSeries%1").arg(k + 1));
        series->setName(k < peakNames.size() ? peakNames[k]
                                             : QStringLiteral("ピーク %1").arg(k + 1));
        AddSeries(series);
        peaks_.emplace_back(series);
        given_.peaks.push_back(PointsOf(temperatures, lines.peaks[k]));
    }
    StylePeaks();
    // Comes after the peaks are added and the band is filled in, since the band's marker shows
    // only where given_.bandUpper has points.
    HideLineMarkers();
    ShowValues();
}

// Replaces all the other curves at once. Up to 20 curves get a series of points and a series for
// the fit each; from 21 on there is one series of points for each colour, and otherFits_ and
// otherNames_ stay empty.
void FitPlot::ShowOtherCurves(const std::vector<OtherCurve>& curves) {
    for (std::vector<ThinnedSeries>* others : {&otherPoints_, &otherFits_}) {
        for (ThinnedSeries& other : *others) {
            // removeSeries hands the ownership back to the caller, so the series has to be deleted
            // here; deleting it only after its removal leaves the chart no pointer to it.
            chart()->removeSeries(other.series);
            delete other.series;
        }
        others->clear();
    }
    given_.otherPoints.clear();
    given_.otherFits.clear();
    otherNames_.clear();
    // Every series is an item of the chart's scene, which lays them all out again for each one
    // added: 2,000 curves drawn one by one took 40 seconds. Beyond a few, the curves of one colour
    // share one series of points; their fits, which at that number make a band rather than lines
    // one could follow, are left to the curve shown and to its list.
    if (curves.size() > MostCurvesApart) {
        std::vector<QRgb> colors;
        std::vector<std::vector<std::pair<double, double>>> points;
        for (const OtherCurve& curve : curves) {
            const auto at = std::find(colors.begin(), colors.end(), curve.color.rgba());
            // For a colour not met before this is colors.size(), the index of the entry pushed
            // just below: with two colours known, a third gets group 2. The whole RGBA value is
            // compared, so colours that differ only in alpha make separate groups.
            const std::size_t group = static_cast<std::size_t>(at - colors.begin());
            if (at == colors.end()) {
                colors.push_back(curve.color.rgba());
                points.emplace_back();
            }
            for (std::size_t i = 0; i < curve.temperatures.size() && i < curve.values.size(); ++i) {
                points[group].emplace_back(curve.temperatures[i], curve.values[i]);
            }
        }
        for (std::size_t g = 0; g < colors.size(); ++g) {
            // The curves of one colour cover overlapping temperatures and were appended one after
            // another. UpdateExtent takes the first and last point of a series as its temperature
            // limits, so the points have to be in order again.
            std::stable_sort(points[g].begin(), points[g].end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            std::vector<double> x;
            std::vector<double> y;
            x.reserve(points[g].size());
            y.reserve(points[g].size());
            for (const auto& [t, v] : points[g]) {
                x.push_back(t);
                y.push_back(v);
            }
            points[g] = {};
            auto* dots = new QScatterSeries;
            dots->setObjectName(QStringLiteral("OtherCurves%1").arg(g + 1));
            QColor pale = QColor::fromRgba(colors[g]);
            pale.setAlpha(110);
            ShowAsDots(*dots, pale);
            AddSeries(dots);
            otherPoints_.emplace_back(dots);
            given_.otherPoints.push_back(PointsOf(x, y));
        }
    }
    // The second condition skips the loop as a whole when the curves were grouped by colour above.
    for (std::size_t i = 0; i < curves.size() && curves.size() <= MostCurvesApart; ++i) {
        const OtherCurve& curve = curves[i];
        auto* dots = new QScatterSeries;
        dots->setObjectName(QStringLiteral("OtherCurve%1").arg(i + 1));
        dots->setName(curve.name);
        otherNames_.push_back(curve.name);
        // Paler than the curve shown, which stands out among them.
        QColor pale = curve.color;
        pale.setAlpha(110);
        ShowAsDots(*dots, pale);
        auto* fit = new QLineSeries;
        fit->setObjectName(QStringLiteral("OtherFit%1").arg(i + 1));
        fit->setPen(QPen(curve.color, 1));
        // Each fit is added after its own points and so lies over them. A curve not yet fitted
        // still gets a fit series, an empty one, which keeps the indices of otherFits_ and
        // given_.otherFits equal to the curve's.
        AddSeries(dots);
        AddSeries(fit);
        otherPoints_.emplace_back(dots);
        otherFits_.emplace_back(fit);
        given_.otherPoints.push_back(PointsOf(curve.temperatures, curve.values));
        given_.otherFits.push_back(PointsOf(curve.fitTemperatures, curve.fit));
    }
    // Series are drawn in the order they were added: the curve shown and its peaks go on top.
    std::vector<QXYSeries*> shown = {measured_.series, background_.series, bandUpper_.series,
                                     bandLower_.series, total_.series};
    for (const ThinnedSeries& peak : peaks_) {
        shown.push_back(peak.series);
    }
    // Removing a series and adding it again moves it to the end of the drawing order without
    // deleting it. It comes back with a new legend marker, which is why HideLineMarkers follows.
    for (QXYSeries* series : shown) {
        chart()->removeSeries(series);
        AddSeries(series);
    }
    HideLineMarkers();
    ShowValues();
}

void FitPlot::SetCurveName(const QString& name) {
    curveName_ = name;
    measured_.series->setName(name.isEmpty() ? QStringLiteral("測定値") : name);
    HideLineMarkers();
}

void FitPlot::SetCurveColor(std::optional<QColor> color) {
    ShowAsDots(*static_cast<QScatterSeries*>(measured_.series),
               color.value_or(QColor(110, 110, 110)));
    // The curve shown gets a line of width 2 in its colour, where the other curves' fits have
    // width 1, so it can still be found among them.
    total_.series->setPen(color ? QPen(*color, 2) : QPen(Qt::red, 1));
}

// Only the peaks' series are deleted, as their number changes from fit to fit. The series of the
// total, the background and the band are kept and hold their old points until ShowValues passes
// them the emptied lists, so a caller has to end with it.
void FitPlot::RemoveFit() {
    for (ThinnedSeries& peak : peaks_) {
        chart()->removeSeries(peak.series);
        delete peak.series;
    }
    peaks_.clear();
    highlighted_ = -1;
    given_.total.clear();
    given_.background.clear();
    given_.bandUpper.clear();
    given_.bandLower.clear();
    given_.peaks.clear();
}

void FitPlot::SetLogScale(bool logScale) {
    // Setting the scale already in use must not cost the user the zoom, which is reset below
    // because its value range is in the units of the other scale.
    if (logScale == logScale_) {
        return;
    }
    logScale_ = logScale;
    ResetZoom();
    ShowValues();
    // The axis' labels are items of the scene that the chart replaces; the view repaints only
    // where it thinks they changed, and the other scale's labels stayed painted beside the new
    // ones until the window was painted whole. The whole view is painted again.
    scene()->update();
    viewport()->update();
}

QList<QPointF> FitPlot::OnScale(const QList<QPointF>& points) const {
    if (!logScale_) {
        return points;
    }
    QList<QPointF> scaled;
    scaled.reserve(points.size());
    for (const QPointF& p : points) {
        // With a floor of 0 (a value of 1), a value of 1000 is drawn at 3, while 0.5, 0 and
        // negative values all lie at 0. Raising low values to the floor keeps the far tails of a
        // peak from stretching the axis over many empty decades.
        scaled.append(
            QPointF(p.x(), p.y() > 0 ? std::max(std::log10(p.y()), logFloor_) : logFloor_));
    }
    return scaled;
}

// The order matters: OnScale needs logFloor_, UpdateExtent reads the points the series were just
// given, and ApplyScale works from that extent. The floor comes from the measured points of all
// curves and not from the fits, whose values can come as close to zero as they like.
void FitPlot::ShowValues() {
    double smallest = 0;
    const auto lowest = [&smallest](const QList<QPointF>& points) {
        for (const QPointF& p : points) {
            if (p.y() > 0 && (smallest == 0 || p.y() < smallest)) {
                smallest = p.y();
            }
        }
    };
    lowest(given_.measured);
    for (const QList<QPointF>& other : given_.otherPoints) {
        lowest(other);
    }
    // A smallest value of 2 puts the floor at log10(1) = 0, a little below the lowest point.
    // Without any positive value smallest is still 0, and the floor becomes log10(0.001) = -3, so
    // that no logarithm of zero is taken.
    logFloor_ = std::log10(smallest > 0 ? smallest / 2 : 1e-3);
    measured_.SetPoints(OnScale(given_.measured));
    total_.SetPoints(OnScale(given_.total));
    background_.SetPoints(OnScale(given_.background));
    bandUpper_.SetPoints(OnScale(given_.bandUpper));
    bandLower_.SetPoints(OnScale(given_.bandLower));
    for (std::size_t k = 0; k < peaks_.size() && k < given_.peaks.size(); ++k) {
        peaks_[k].SetPoints(OnScale(given_.peaks[k]));
    }
    for (std::size_t i = 0; i < otherPoints_.size(); ++i) {
        otherPoints_[i].SetPoints(OnScale(given_.otherPoints[i]));
    }
    for (std::size_t i = 0; i < otherFits_.size(); ++i) {
        otherFits_[i].SetPoints(OnScale(given_.otherFits[i]));
    }
    UpdateExtent();
    ApplyScale();
}

std::vector<double> FitPlot::LeftTicks(double min, double max, int limit) const {
    if (!logScale_) {
        return ZoomableChart::LeftTicks(min, max, limit);
    }
    // Whole decades, every second or more where they crowd; within one decade round values.
    const double first = std::ceil(min - 1e-9);
    const double last = std::floor(max + 1e-9);
    if (last - first < 1) {
        return ZoomableChart::LeftTicks(min, max, limit);
    }
    // For decades 0 to 4 and a limit of 3 the step is ceil(5 / 3) = 2, giving ticks at 0, 2 and 4;
    // a limit of 6 gives a step of 1 and all five. Taking at least 2 for the limit avoids a
    // division by zero.
    const double step = std::ceil((last - first + 1) / std::max(limit, 2));
    std::vector<double> ticks;
    for (double decade = first; decade <= last; decade += step) {
        ticks.push_back(decade);
    }
    return ticks;
}

QString FitPlot::LeftLabel(double tick) const {
    // The tick is a position on the axis; on a log scale the label shows the value there, so a
    // tick at 2 reads as 100.
    return ZoomableChart::LeftLabel(logScale_ ? std::pow(10.0, tick) : tick);
}

void FitPlot::HighlightPeak(int peak) {
    // An index outside the present peaks counts as no highlight, so highlighted_ is either -1 or a
    // valid index into peaks_.
    highlighted_ = peak >= 0 && peak < static_cast<int>(peaks_.size()) ? peak : -1;
    StylePeaks();
}

void FitPlot::StylePeaks() {
    for (std::size_t k = 0; k < peaks_.size(); ++k) {
        const bool highlighted = static_cast<int>(k) == highlighted_;
        peaks_[k].series->setPen(QPen(PeakColor(static_cast<int>(k)), highlighted ? 3 : 1));
    }
}

// Works on the points as scaled, so it has to run after they are set. The edges of the confidence
// band are not included: a wide band can run out of the plot but does not flatten the curve.
void FitPlot::UpdateExtent() {
    const QList<QPointF>& points = measured_.points;
    // The measured points decide whether there is anything to show; without them the extent is
    // empty whatever else is held.
    if (points.isEmpty()) {
        extent_ = {NoData, NoData};
        return;
    }
    // The baseline stays in view: the peaks rise from zero, or from the lowest value of a log
    // scale.
    const double base = logScale_ ? logFloor_ : 0;
    AxisRange y{base, base};
    Include(y, points);
    Include(y, total_.points);
    Include(y, background_.points);
    for (const ThinnedSeries& peak : peaks_) {
        Include(y, peak.points);
    }
    AxisRange x{points.front().x(), points.back().x()};
    for (const std::vector<ThinnedSeries>* others : {&otherPoints_, &otherFits_}) {
        for (const ThinnedSeries& other : *others) {
            Include(y, other.points);
            if (!other.points.isEmpty()) {
                x.min = std::min(x.min, other.points.front().x());
                x.max = std::max(x.max, other.points.back().x());
            }
        }
    }
    // Headroom above the highest point, so that the curve's top does not run along the frame.
    y.max += HeadroomShare * (y.max - y.min);
    extent_ = {x, y};
}

void FitPlot::UpdateSeries() {
    // Remembers the width the series were thinned for, which PlotAreaSettled compares with the
    // width it finds later.
    columns_ = PlotColumns();
    const AxisRange shown = ShownBottomRange();
    for (ThinnedSeries* line : {&measured_, &total_, &background_, &bandUpper_, &bandLower_}) {
        line->Update(shown.min, shown.max, columns_);
    }
    for (ThinnedSeries& peak : peaks_) {
        peak.Update(shown.min, shown.max, columns_);
    }
    for (std::vector<ThinnedSeries>* others : {&otherPoints_, &otherFits_}) {
        for (ThinnedSeries& other : *others) {
            other.Update(shown.min, shown.max, columns_);
        }
    }
    emit BottomRangeChanged();
}

void FitPlot::PlotAreaSettled() {
    // Thinning depends on the number of pixel columns, so a new width needs it done again. An
    // unchanged width is left alone, which saves the work and a needless BottomRangeChanged.
    if (PlotColumns() != columns_) {
        UpdateSeries();
    }
}

int FitPlot::PeakAt(QPoint position) const {
    const QRectF area = PlotAreaInViewport();
    // Past this check the position lies inside a plot area of some width and height, so the
    // conversions between pixels and axis values can divide by them.
    if (peaks_.empty() || !area.contains(position) || area.width() <= 0 || area.height() <= 0) {
        return -1;
    }
    const QCategoryAxis* x = BottomAxis();
    const QCategoryAxis* y = LeftAxis();
    // Linear along the axis: with the plot from pixel 50, 400 pixels wide and showing 300 to 500
    // K, a click at pixel 150 means 350 K.
    const double temperature =
        x->min() + (position.x() - area.left()) / area.width() * (x->max() - x->min());
    const auto pixelY = [&](double value) {
        return area.bottom() - (value - y->min()) / (y->max() - y->min()) * area.height();
    };
    int nearest = -1;
    double nearestDistance = PickDistance;
    int largest = -1;
    double largestValue = 0;
    for (std::size_t k = 0; k < peaks_.size(); ++k) {
        const std::optional<double> value = ValueAt(peaks_[k].points, temperature);
        if (!value) {
            continue;
        }
        const double distance = std::abs(pixelY(*value) - position.y());
        // A line exactly 6 pixels away still counts. Between two lines equally near, the later
        // peak wins, which is also the one drawn on top.
        if (distance <= nearestDistance) {
            nearest = static_cast<int>(k);
            nearestDistance = distance;
        }
        if (*value > largestValue) {
            largest = static_cast<int>(k);
            largestValue = *value;
        }
    }
    if (nearest >= 0) {
        return nearest;
    }
    const std::optional<double> total = ValueAt(total_.points, temperature);
    const bool underTotal = total && position.y() >= pixelY(*total) && position.y() <= pixelY(0);
    return underTotal ? largest : -1;
}

void FitPlot::Clicked(QPoint position) {
    const int peak = PeakAt(position);
    if (peak >= 0) {
        emit PeakClicked(peak);
    }
}

QScatterSeries* FitPlot::MeasuredSeries() const {
    // The cast holds because the constructor makes this series a QScatterSeries; the total, the
    // background and the band are made as QLineSeries in the same place.
    return static_cast<QScatterSeries*>(measured_.series);
}

QLineSeries* FitPlot::TotalSeries() const {
    return static_cast<QLineSeries*>(total_.series);
}

std::vector<QLineSeries*> FitPlot::PeakSeries() const {
    std::vector<QLineSeries*> series;
    for (const ThinnedSeries& peak : peaks_) {
        series.push_back(static_cast<QLineSeries*>(peak.series));
    }
    return series;
}

QLineSeries* FitPlot::BackgroundSeries() const {
    return static_cast<QLineSeries*>(background_.series);
}

QLineSeries* FitPlot::BandUpperSeries() const {
    return static_cast<QLineSeries*>(bandUpper_.series);
}

QLineSeries* FitPlot::BandLowerSeries() const {
    return static_cast<QLineSeries*>(bandLower_.series);
}

std::vector<QScatterSeries*> FitPlot::OtherCurveSeries() const {
    std::vector<QScatterSeries*> series;
    for (const ThinnedSeries& other : otherPoints_) {
        series.push_back(static_cast<QScatterSeries*>(other.series));
    }
    return series;
}

std::vector<QLineSeries*> FitPlot::OtherFitSeries() const {
    std::vector<QLineSeries*> series;
    for (const ThinnedSeries& other : otherFits_) {
        series.push_back(static_cast<QLineSeries*>(other.series));
    }
    return series;
}

} // namespace vorn
