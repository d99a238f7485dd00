/*
 * Draws one of four views of a series' relaxation result: relaxation times against inverse
 * temperature, the compensation plot, the dielectric loss or the distribution of activation
 * energies. The view is fixed at construction and picks the titles, the drawing method and the
 * labels of the left axis. ShowSeries removes the old series, lets the view's method add its own,
 * then widens the extent and sets zoom and scale. The drawing methods share that extent and the
 * lists of series: whatever they draw has to be included in the extent before it is widened.
 */
#include "ui/analysis/RelaxationPlot.h"

#include "analysis/RelaxationSeries.h"
#include "ui/analysis/CurveColors.h"
#include "ui/analysis/PageTexts.h"

#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace vorn {

namespace {

// 10³/T: the axis' labels keep three decimals, which 1/T in 1/K would lose.
constexpr double InverseScale = 1000;
// The share of the data's span left free at each side, so that no point sits on the frame.
constexpr double MarginShare = 0.08;
// The number of steps around an ellipse; the ring has one point more, which closes it.
constexpr int EllipsePoints = 48;

// Values that are not finite are passed over, since a single infinity, such as the logarithm of
// zero, would leave the axis without a usable range.
void Include(ZoomableChart::AxisRange& range, double value) {
    if (std::isfinite(value)) {
        range.min = std::min(range.min, value);
        range.max = std::max(range.max, value);
    }
}

// A range of 2 to 4 becomes 1.84 to 4.16. The floor of 1e-9 keeps the range of a single point from
// having no width at all. Meant for a range that holds data, and once for each, as a second call
// adds a margin to the margin.
void Widen(ZoomableChart::AxisRange& range) {
    const double margin = MarginShare * std::max(range.max - range.min, 1e-9);
    range.min -= margin;
    range.max += margin;
}

// The three title functions take the view as an argument because the constructor calls them for
// its base class, before view_ is set.
QString Title(RelaxationPlot::View view) {
    switch (view) {
    case RelaxationPlot::View::Map:
        return QStringLiteral("緩和マップ");
    case RelaxationPlot::View::Compensation:
        return QStringLiteral("補償プロット");
    case RelaxationPlot::View::Loss:
        return QStringLiteral("誘電損失 ε″");
    case RelaxationPlot::View::Distribution:
        return QStringLiteral("活性化エネルギーの分布");
    }
    return {};
}

QString BottomTitle(RelaxationPlot::View view) {
    switch (view) {
    case RelaxationPlot::View::Map:
        return QStringLiteral("10³/T  (K⁻¹)");
    case RelaxationPlot::View::Compensation:
        return QStringLiteral("E  (eV)");
    case RelaxationPlot::View::Loss:
        return QStringLiteral("log₁₀ f  (f: Hz)");
    case RelaxationPlot::View::Distribution:
        return QStringLiteral("E  (eV)");
    }
    return {};
}

QString LeftTitle(RelaxationPlot::View view) {
    switch (view) {
    case RelaxationPlot::View::Map:
        return QStringLiteral("log₁₀ τ  (τ: s)");
    case RelaxationPlot::View::Compensation:
        return QStringLiteral("ln τ0  (τ0: s)");
    case RelaxationPlot::View::Loss:
        return QStringLiteral("ε″");
    case RelaxationPlot::View::Distribution:
        return QStringLiteral("g(E)  (C/eV, カウント/eV)");
    }
    return {};
}

// A point of the compensation plot and the covariance of its coordinates.
struct ErrorPoint {
    std::string name;
    double e = 0;
    double logTau0 = 0;
    std::optional<double> eSigma;
    std::optional<double> logTau0Sigma;
    // Unset counts as no correlation when the ellipse is drawn, which then stands upright.
    std::optional<double> covariance;
};

// The 1σ ellipse of a point: its centre plus L (cos t, sin t), L the Cholesky factor of the
// covariance, so that the ellipse leans along the correlation of E and ln tau0.
std::vector<QPointF> Ellipse(const ErrorPoint& p) {
    // Without both errors there is no ellipse, and the point is drawn alone. Written as !(x > 0)
    // so that NaN is refused along with zero; l11 is a divisor below.
    if (!p.eSigma || !p.logTau0Sigma || !(*p.eSigma > 0) || !(*p.logTau0Sigma > 0)) {
        return {};
    }
    const double l11 = *p.eSigma;
    // With errors 0.02 and 0.5 and a covariance of 0.008, l21 is 0.4 and l22 the root of 0.25 -
    // 0.16, which is 0.3. The max keeps rounding from putting a negative number under the root
    // when E and ln tau0 are almost fully correlated.
    const double l21 = p.covariance.value_or(0) / l11;
    const double l22 = std::sqrt(std::max(0.0, *p.logTau0Sigma * *p.logTau0Sigma - l21 * l21));
    std::vector<QPointF> ring;
    // The last step, at 2π, repeats the first point, so that the line series, which does not close
    // itself, draws a full ring.
    for (int i = 0; i <= EllipsePoints; ++i) {
        const double t = 2 * std::numbers::pi * i / EllipsePoints;
        ring.emplace_back(p.e + l11 * std::cos(t),
                          p.logTau0 + l21 * std::cos(t) + l22 * std::sin(t));
    }
    return ring;
}

// The window results are used alone if there are any; the lines of the relaxation map stand in
// only when there are none, so the two kinds are not mixed in one plot. Both give tau0 itself, of
// which the natural logarithm is plotted, while their errors are already those of ln tau0.
std::vector<ErrorPoint> CompensationPoints(const analysis::RelaxationResult& relaxation) {
    std::vector<ErrorPoint> points;
    if (!relaxation.windows.empty()) {
        for (const analysis::WindowResult& w : relaxation.windows) {
            points.push_back(
                {w.curve, w.e, std::log(w.tau0), w.eSigma, w.logTau0Sigma, w.eLogTau0Covariance});
        }
        return points;
    }
    for (const analysis::RelaxationMapCurve& c : relaxation.relaxationMap) {
        // A curve without a fitted line has no E and tau0 to show and is passed over.
        if (c.line) {
            points.push_back({c.curve, c.line->e, std::log(c.line->tau0), c.line->eSigma,
                              c.line->logTau0Sigma, c.line->eLogTau0Covariance});
        }
    }
    return points;
}

// The legend has markers only for series already in the chart, so this has to be called after the
// series is added; before that it would find nothing to hide.
void HideFromLegend(QChart* chart, QAbstractSeries* series) {
    for (QLegendMarker* marker : chart->legend()->markers(series)) {
        marker->setVisible(false);
    }
}

} // namespace

RelaxationPlot::RelaxationPlot(View view, QWidget* parent)
    : ZoomableChart(Title(view), BottomTitle(view), LeftTitle(view), parent), view_(view) {
    UseFigureLook();
    FramePlotWithLegendAbove();
    ApplyScale();
}

RelaxationPlot::~RelaxationPlot() = default;

void RelaxationPlot::RemoveSeries() {
    // The chart deletes the series it removes, so the lists of pointers to them are emptied in the
    // same step; a pointer left in one would dangle.
    chart()->removeAllSeries();
    points_.clear();
    lines_.clear();
    ellipses_.clear();
    extent_ = {NoData, NoData};
}

void RelaxationPlot::Clear() {
    RemoveSeries();
    ResetZoom();
    ApplyScale();
}

// Adds a line to the chart and its points to the extent, and returns it so that the caller can set
// another pen or an object name. An empty name means a line without a legend entry. The caller
// puts the line in the list it belongs to.
QLineSeries* RelaxationPlot::AddLine(const std::vector<QPointF>& points, const QColor& color,
                                     const QString& name) {
    auto* line = new QLineSeries;
    line->setPen(QPen(color, 1.5));
    line->setName(name);
    for (const QPointF& p : points) {
        line->append(p);
        Include(extent_.x, p.x());
        Include(extent_.y, p.y());
    }
    AddSeries(line);
    if (name.isEmpty()) {
        HideFromLegend(chart(), line);
    }
    return line;
}

void RelaxationPlot::ShowSeries(const analysis::SeriesResult& result) {
    RemoveSeries();
    switch (view_) {
    case View::Map:
        ShowMap(result.relaxation);
        break;
    case View::Compensation:
        ShowCompensation(result.relaxation);
        break;
    case View::Loss:
        ShowLoss(result.relaxation);
        break;
    case View::Distribution:
        ShowDistribution(result.relaxation);
        break;
    }
    // Widened once, after the whole view is drawn; with nothing drawn the extent stays as
    // RemoveSeries left it.
    if (HasData()) {
        Widen(extent_.x);
        Widen(extent_.y);
    }
    ResetZoom();
    ApplyScale();
}

// Draws each curve's points, its fitted line across the temperatures of those points and, with a
// significant compensation, the way on to Tc. A curve's colour follows its place in the list, and
// its lines have no name, so the legend shows one entry for a curve, that of its points.
void RelaxationPlot::ShowMap(const analysis::RelaxationResult& relaxation) {
    // A compensation called significant, whose lines meet at a finite Tc.
    std::optional<double> tc;
    if (relaxation.compensation && relaxation.compensation->Significant()) {
        tc = relaxation.compensation->tc;
    }
    for (std::size_t i = 0; i < relaxation.relaxationMap.size(); ++i) {
        const analysis::RelaxationMapCurve& c = relaxation.relaxationMap[i];
        const QColor color = CurveColor(static_cast<int>(i));
        auto* dots = new QScatterSeries;
        dots->setObjectName(QStringLiteral("MapPoints%1").arg(i + 1));
        dots->setName(QString::fromStdString(c.curve));
        dots->setMarkerShape(QScatterSeries::MarkerShapeCircle);
        dots->setMarkerSize(5);
        dots->setColor(color);
        dots->setBorderColor(color);
        // The temperatures of the points drawn, so far none. Zero in `cold` stands for "no point
        // yet": a plain minimum would stay at zero. Points at 300 K and then 250 K take it from 0
        // to 300 to 250.
        double hot = 0, cold = 0;
        for (const analysis::RelaxationTimePoint& p : c.points) {
            // A time that is zero, negative or NaN has no place on a logarithmic axis; it counts
            // neither for the extent nor for the ends of the line.
            if (!(p.tau > 0)) {
                continue;
            }
            // A time of 100 s at 250 K lands at 4 across and 2 up.
            const QPointF at(InverseScale / p.t, std::log10(p.tau));
            dots->append(at);
            Include(extent_.x, at.x());
            Include(extent_.y, at.y());
            hot = std::max(hot, p.t);
            cold = cold > 0 ? std::min(cold, p.t) : p.t;
        }
        AddSeries(dots);
        points_.push_back(dots);
        // `cold` above zero means at least one point was drawn, so neither end of the line divides
        // by zero.
        if (c.line && cold > 0) {
            std::vector<QPointF> ends;
            for (const double t : {cold, hot}) {
                ends.emplace_back(InverseScale / t,
                                  std::log10(analysis::RelaxationTimeAt(*c.line, t)));
            }
            lines_.push_back(AddLine(ends, color, {}));
            // Where the lines converge, each continued dashed up to Tc, so that the map shows
            // the compensation point it implies.
            if (tc && *tc > hot) {
                // The ends were filled cold first, so back() is the hot end, where the dashed part
                // joins on. The axis is inverse, so it runs to the left: from 300 K to a Tc of 400
                // K it goes from 3.33 to 2.5. AddLine takes Tc into the extent as well.
                QLineSeries* on = AddLine(
                    {ends.back(),
                     {InverseScale / *tc, std::log10(analysis::RelaxationTimeAt(*c.line, *tc))}},
                    color, {});
                on->setPen(QPen(color, 1, Qt::DashLine));
                lines_.push_back(on);
            }
        }
    }
    // `tc` is set only from an existing compensation, so the dereference needs no check of its
    // own.
    if (tc && relaxation.compensation->tauC) {
        auto* point = new QScatterSeries;
        point->setObjectName(QStringLiteral("CompensationPoint"));
        point->setName(QStringLiteral("Tc, τc"));
        point->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
        point->setMarkerSize(9);
        point->setColor(Qt::black);
        point->append(InverseScale / *tc, std::log10(*relaxation.compensation->tauC));
        AddSeries(point);
    }
}

void RelaxationPlot::ShowCompensation(const analysis::RelaxationResult& relaxation) {
    const std::vector<ErrorPoint> points = CompensationPoints(relaxation);
    // The range of E of the points alone, kept apart from the extent, which also takes in the
    // ellipses; it decides how far the compensation line is drawn.
    AxisRange span = NoData;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const ErrorPoint& p = points[i];
        const QColor color = CurveColor(static_cast<int>(i));
        const std::vector<QPointF> ring = Ellipse(p);
        if (!ring.empty()) {
            QLineSeries* drawn = AddLine(ring, color, {});
            // Replaces the wider pen that AddLine sets, so that the ellipse stays fainter than a
            // line.
            drawn->setPen(QPen(color, 1));
            ellipses_.push_back(drawn);
        }
        auto* dot = new QScatterSeries;
        dot->setObjectName(QStringLiteral("CompensationPoint%1").arg(i + 1));
        dot->setName(QString::fromStdString(p.name));
        dot->setMarkerShape(QScatterSeries::MarkerShapeCircle);
        dot->setMarkerSize(8);
        dot->setColor(color);
        dot->setBorderColor(color.darker(150));
        dot->append(p.e, p.logTau0);
        Include(extent_.x, p.e);
        Include(extent_.y, p.logTau0);
        Include(span, p.e);
        AddSeries(dot);
        points_.push_back(dot);
    }
    // Without points the span is still NoData, its minimum above its maximum, and there is no
    // stretch of E to draw the line over.
    if (relaxation.compensation && span.min <= span.max) {
        const analysis::CompensationResult& c = *relaxation.compensation;
        // The line reaches a little past the outermost points: for E from 0.6 to 0.8 eV it runs
        // from 0.584 to 0.816.
        Widen(span);
        const QString name = c.tc
                                 ? QStringLiteral("Tc = %1 K, τc = %2 s")
                                       .arg(PageNumber(*c.tc, 5), PageNumber(c.tauC.value_or(0), 4))
                                 : QStringLiteral("補償点なし");
        QLineSeries* line = AddLine({{span.min, c.intercept + c.slope * span.min},
                                     {span.max, c.intercept + c.slope * span.max}},
                                    Qt::black, name);
        line->setObjectName(QStringLiteral("CompensationLine"));
        lines_.push_back(line);
    }
}

// Draws a line for each spectrum, that is for each temperature, which names it in the legend. A
// result without a loss leaves the plot empty, since ShowSeries has already removed what was
// there.
void RelaxationPlot::ShowLoss(const analysis::RelaxationResult& relaxation) {
    if (!relaxation.loss) {
        return;
    }
    const analysis::DielectricLoss& loss = *relaxation.loss;
    for (std::size_t s = 0; s < loss.spectra.size(); ++s) {
        std::vector<QPointF> points;
        // The frequencies are shared by all spectra, so the index is held against both lengths and
        // a shorter spectrum ends early instead of being read past its end.
        for (std::size_t f = 0; f < loss.frequencies.size() && f < loss.spectra[s].loss.size();
             ++f) {
            points.emplace_back(std::log10(loss.frequencies[f]), loss.spectra[s].loss[f]);
        }
        QLineSeries* line =
            AddLine(points, CurveColor(static_cast<int>(s)),
                    QStringLiteral("%1 K").arg(PageNumber(loss.spectra[s].temperature, 5)));
        line->setObjectName(QStringLiteral("LossSpectrum%1").arg(s + 1));
        lines_.push_back(line);
    }
}

// Draws each curve's density over E as it stands, without a logarithm on either axis, and names
// the line after the curve.
void RelaxationPlot::ShowDistribution(const analysis::RelaxationResult& relaxation) {
    for (std::size_t i = 0; i < relaxation.distributions.size(); ++i) {
        const analysis::EnergyDistribution& d = relaxation.distributions[i];
        std::vector<QPointF> points;
        for (const analysis::DistributionPoint& p : d.points) {
            points.emplace_back(p.e, p.density);
        }
        QLineSeries* line =
            AddLine(points, CurveColor(static_cast<int>(i)), QString::fromStdString(d.curve));
        line->setObjectName(QStringLiteral("Distribution%1").arg(i + 1));
        lines_.push_back(line);
    }
}

QString RelaxationPlot::LeftLabel(double tick) const {
    // log10 tau and ln tau0 are numbers of a few units: plain decimals; the loss and the density
    // keep the value axis' exponents.
    return view_ == View::Map || view_ == View::Compensation ? PageNumber(tick, 4)
                                                             : ZoomableChart::LeftLabel(tick);
}

} // namespace vorn
