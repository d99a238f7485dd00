#include "ui/ResultChart.h"

#include "ui/AxisLabels.h"
#include "ui/LineDecimation.h"

#include <QCategoryAxis>
#include <QFont>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QRubberBand>
#include <QtMath>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

void RegisterFontSubstitutions() {
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐ明朝"), QStringLiteral("IPAPMincho"));
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
}

namespace {

using AxisRange = ResultChart::AxisRange;

const QString ChartFontFamily = QStringLiteral("ＭＳ Ｐ明朝");

// QCategoryAxis refuses a second category with a label it already has, and the label patterns
// can give two ticks the same text (the left axis keeps four significant digits). Zero-width
// spaces make the texts distinct without changing what is drawn.
const QChar InvisibleSuffix(0x200B);

// A left-button drag smaller than this is taken for a click, not a zoom.
constexpr int MinimumZoomPixels = 4;

// QLineSeries builds a stroked outline of the whole line for hit testing on every geometry
// change, which takes about half a second for 100,001 points. Beyond this many points per pixel
// column the line is thinned to what can be seen, which keeps paints, zooms and pans fast.
constexpr int PointsPerColumnBeforeThinning = 4;

constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr AxisRange NoData{Infinity, -Infinity};

QFont AxisFont() {
    QFont font(ChartFontFamily);
    font.setPixelSize(12);
    return font;
}

// The value a fraction t of the way from range.min to range.max, t outside [0, 1] included. Going
// through half the span keeps it finite for ranges as wide as the doubles themselves.
double Interpolate(AxisRange range, double t) {
    const double halfSpan = range.max / 2 - range.min / 2;
    return range.min + t * halfSpan + t * halfSpan;
}

// A zoomed or panned range has to stay drawable: finite and wide enough that its ends are still
// distinct doubles with room for ticks between them.
bool IsUsableViewRange(AxisRange range) {
    if (!std::isfinite(range.min) || !std::isfinite(range.max) || !(range.min < range.max)) {
        return false;
    }
    const double magnitude = std::max(std::abs(range.min), std::abs(range.max));
    return range.max / 2 - range.min / 2 > magnitude * 1e-12;
}

// The range in which a single value stands at the middle of its axis.
AxisRange AroundValue(double value) {
    const double magnitude = std::abs(value);
    if (magnitude == 0) {
        return {-1, 1};
    }
    double half = magnitude / 256;
    if (value - half == value) {
        half = magnitude; // a subnormal value, whose 1/256 vanishes
    }
    if (magnitude > DBL_MAX - half) {
        return value > 0 ? AxisRange{value - half, value} : AxisRange{value, value + half};
    }
    return {value - half, value + half};
}

void SetCategories(QCategoryAxis* axis, AxisRange shown, const std::vector<double>& ticks,
                   const QStringList& labels) {
    for (const QString& label : axis->categoriesLabels()) {
        axis->remove(label);
    }
    axis->setStartValue(shown.min);
    QStringList used;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        QString label = labels[static_cast<qsizetype>(i)];
        while (used.contains(label)) {
            label += InvisibleSuffix;
        }
        used.append(label);
        axis->append(label, ticks[i]);
    }
    axis->setRange(shown.min, shown.max);
}

QStringList ShownLabels(QCategoryAxis* axis) {
    QStringList labels = axis->categoriesLabels();
    for (QString& label : labels) {
        label.remove(InvisibleSuffix);
    }
    return labels;
}

// Qt Charts draws titles as rich text, where a run of spaces shrinks to one; the axis titles have
// two spaces between the quantity and its symbol. Rich text keeps no-break spaces, so all but the
// last space of a run become one.
QString KeepingSpaceRuns(QString text) {
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text[i] == QLatin1Char(' ') && text[i - 1] == QLatin1Char(' ')) {
            text[i - 1] = QChar(QChar::Nbsp);
        }
    }
    return text;
}

QCategoryAxis* MakeAxis(const QString& title) {
    auto* axis = new QCategoryAxis;
    // Labels at the tick values themselves, like those of a value axis; the default puts them
    // between two category boundaries.
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setTitleText(KeepingSpaceRuns(title));
    axis->setTitleFont(AxisFont());
    axis->setTitleBrush(Qt::black);
    axis->setLabelsFont(AxisFont());
    axis->setLabelsColor(Qt::black);
    axis->setLinePen(QPen(Qt::black, 1));
    QPen grid(Qt::gray, 1, Qt::DotLine);
    grid.setCosmetic(true);
    axis->setGridLinePen(grid);
    axis->setShadesVisible(false);
    axis->setMinorTickCount(0);
    return axis;
}

} // namespace

ResultChart::ResultChart(QWidget* parent)
    : QChartView(parent), chart_(new QChart), series_(new QLineSeries),
      bottomAxis_(MakeAxis(QStringLiteral("温度  T (K)"))),
      leftAxis_(MakeAxis(QStringLiteral("熱刺激放出電流  Vorn (nA)"))),
      rubberBand_(new QRubberBand(QRubberBand::Rectangle, viewport())), dataX_(NoData),
      dataY_(NoData) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setRenderHint(QPainter::Antialiasing, false);
    setFocusPolicy(Qt::NoFocus);

    chart_->setTitle(QStringLiteral("温度変化による熱刺激放出電流"));
    QFont titleFont(ChartFontFamily);
    titleFont.setPointSize(9);
    chart_->setTitleFont(titleFont);
    chart_->setTitleBrush(Qt::blue);

    // The chart's layout keeps a border of its own and rounds the background's corners, which
    // would let the view's plain background show around the gradient.
    chart_->layout()->setContentsMargins(0, 0, 0, 0);
    chart_->setBackgroundRoundness(0);
    chart_->setDropShadowEnabled(false);
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, QColor(128, 255, 255));
    gradient.setColorAt(1, QColor(128, 255, 128));
    chart_->setBackgroundBrush(gradient);
    chart_->setBackgroundPen(Qt::NoPen);
    chart_->setPlotAreaBackgroundVisible(false);
    chart_->legend()->hide();
    chart_->setAnimationOptions(QChart::NoAnimation);

    series_->setObjectName(QStringLiteral("Series1"));
    series_->setName(QStringLiteral("Series1"));
    series_->setPen(QPen(Qt::red, 1));
    series_->setPointsVisible(false);
    series_->setUseOpenGL(false);
    chart_->addSeries(series_);
    chart_->addAxis(bottomAxis_, Qt::AlignBottom);
    chart_->addAxis(leftAxis_, Qt::AlignLeft);
    series_->attachAxis(bottomAxis_);
    series_->attachAxis(leftAxis_);

    setChart(chart_);

    // The tick count follows the plot's size, which is known only once the chart has laid out its
    // title, axis titles and labels; and the labels' width in turn moves the plot's left edge.
    // Recounting a bounded number of times settles it without a chance of oscillating.
    connect(chart_, &QChart::plotAreaChanged, this, [this] {
        const bool countsChanged =
            LeftAxisTickLimit() != tickLimitY_ || BottomAxisTickLimit(labelWidthX_) != tickLimitX_;
        if (countsChanged && relayoutsLeft_ > 0) {
            --relayoutsLeft_;
            ApplyScale(true);
        } else if (lineDecimated_ && PlotColumns() != lineColumns_) {
            UpdateLine();
        }
    });

    ApplyScale();
}

ResultChart::~ResultChart() = default;

void ResultChart::ClearChart() {
    points_.clear();
    finitePoints_.clear();
    nonFinitePoints_ = 0;
    dataX_ = NoData;
    dataY_ = NoData;
    autoScale_ = true;
    ScheduleFlush();
}

void ResultChart::AddChartPoint(double T, double I) {
    const QPointF point(T, I);
    if (!std::isfinite(T) || !std::isfinite(I)) {
        ++nonFinitePoints_;
    } else {
        dataX_ = {std::min(dataX_.min, T), std::max(dataX_.max, T)};
        dataY_ = {std::min(dataY_.min, I), std::max(dataY_.max, I)};
    }
    // Points are kept in ascending temperature; one with the temperature of others goes after
    // them. A run delivers increasing temperatures, so this is an append.
    if (points_.isEmpty() || !(T < points_.back().x())) {
        points_.append(point);
    } else {
        qsizetype i = points_.size() - 1;
        while (i >= 0 && T < points_[i].x()) {
            --i;
        }
        points_.insert(i + 1, point);
    }
    ScheduleFlush();
}

ResultChart::DrawingHold::DrawingHold(ResultChart& chart) : chart_(chart) {
    chart_.FlushPoints();
    ++chart_.holds_;
}

ResultChart::DrawingHold::~DrawingHold() {
    if (--chart_.holds_ == 0 && chart_.pointsChanged_) {
        chart_.ScheduleFlush();
    }
}

void ResultChart::ScheduleFlush() {
    pointsChanged_ = true;
    if (holds_ == 0 && !flushScheduled_) {
        flushScheduled_ = true;
        QMetaObject::invokeMethod(this, &ResultChart::FlushPoints, Qt::QueuedConnection);
        viewport()->update();
    }
}

void ResultChart::FlushPoints() {
    flushScheduled_ = false;
    if (!pointsChanged_ || holds_ > 0) {
        return;
    }
    pointsChanged_ = false;

    finitePoints_.clear();
    if (nonFinitePoints_ > 0) {
        finitePoints_.reserve(points_.size() - nonFinitePoints_);
        for (const QPointF& p : std::as_const(points_)) {
            if (std::isfinite(p.x()) && std::isfinite(p.y())) {
                finitePoints_.append(p);
            }
        }
    }
    lineChanged_ = true;
    ApplyScale();
}

const QList<QPointF>& ResultChart::LinePoints() const {
    return nonFinitePoints_ > 0 ? finitePoints_ : points_;
}

void ResultChart::UpdateLine() {
    const int columns = PlotColumns();
    const QList<QPointF>& line = LinePoints();
    const bool decimate =
        line.size() > static_cast<qsizetype>(PointsPerColumnBeforeThinning) * columns;
    // Every change of an axis range recomputes the line's geometry, so the axes are set before
    // the new points arrive here, while the series still holds the old line, which is never more
    // than a few points per pixel column.
    if (decimate) {
        series_->replace(vorn::DecimateLine(line, shownX_.min, shownX_.max, columns));
    } else if (lineChanged_ || lineDecimated_) {
        series_->replace(line);
    }
    lineDecimated_ = decimate;
    lineColumns_ = columns;
    lineChanged_ = false;
}

int ResultChart::PlotColumns() const {
    const QRectF area = chart_->plotArea();
    const double plotWidth = area.width() > 1 ? area.width() : width() * 0.75;
    return std::max(1, static_cast<int>(std::ceil(plotWidth * devicePixelRatioF())));
}

qsizetype ResultChart::PlottedPointCount() {
    FlushPoints();
    return LinePoints().size();
}

ResultChart::AxisRange ResultChart::BottomAxisRange() {
    FlushPoints();
    return {bottomAxis_->min(), bottomAxis_->max()};
}

ResultChart::AxisRange ResultChart::LeftAxisRange() {
    FlushPoints();
    return {leftAxis_->min(), leftAxis_->max()};
}

std::vector<double> ResultChart::BottomAxisTicks() {
    FlushPoints();
    return ticksX_;
}

std::vector<double> ResultChart::LeftAxisTicks() {
    FlushPoints();
    return ticksY_;
}

QStringList ResultChart::BottomAxisLabels() {
    FlushPoints();
    return ShownLabels(bottomAxis_);
}

QStringList ResultChart::LeftAxisLabels() {
    FlushPoints();
    return ShownLabels(leftAxis_);
}

void ResultChart::ApplyScale(bool afterLayout) {
    if (!afterLayout) {
        relayoutsLeft_ = 3;
    }
    AxisRange x = viewX_;
    AxisRange y = viewY_;
    if (autoScale_) {
        const bool hasData = dataX_.min <= dataX_.max;
        x = hasData ? dataX_ : AxisRange{0, 0};
        y = hasData ? dataY_ : AxisRange{0, 0};
    }
    SetLeftAxis(y);
    SetBottomAxis(x);
    UpdateLine();
}

int ResultChart::LeftAxisTickLimit() const {
    const QRectF area = chart_->plotArea();
    const double plotHeight = area.height() > 1 ? area.height() : height() * 0.7;
    const double labelHeight = QFontMetricsF(leftAxis_->labelsFont()).height();
    return std::max(2, static_cast<int>(plotHeight / (2 * labelHeight)) + 1);
}

int ResultChart::BottomAxisTickLimit(double labelWidth) const {
    const QRectF area = chart_->plotArea();
    const double plotWidth = area.width() > 1 ? area.width() : width() * 0.75;
    const double gap = 2 * QFontMetricsF(bottomAxis_->labelsFont()).height();
    return std::max(2, static_cast<int>(plotWidth / (labelWidth + gap)) + 1);
}

void ResultChart::SetLeftAxis(AxisRange range) {
    tickLimitY_ = LeftAxisTickLimit();
    const bool single = !(range.min < range.max);
    ticksY_ = single ? std::vector<double>{range.min}
                     : vorn::NiceTicks(range.min, range.max, tickLimitY_);
    shownY_ = single ? AroundValue(range.min) : range;
    QStringList labels;
    for (double tick : ticksY_) {
        labels.append(vorn::ScientificAxisLabel(tick));
    }
    SetCategories(leftAxis_, shownY_, ticksY_, labels);
}

void ResultChart::SetBottomAxis(AxisRange range) {
    const QLocale locale = this->locale();
    const QFontMetricsF metrics(bottomAxis_->labelsFont());
    const auto labelsOf = [&](const std::vector<double>& ticks) {
        QStringList labels;
        for (double tick : ticks) {
            labels.append(vorn::GroupedAxisLabel(tick, locale));
        }
        return labels;
    };
    const auto widest = [&](const QStringList& labels) {
        double width = 0;
        for (const QString& label : labels) {
            width = std::max(width, metrics.horizontalAdvance(label));
        }
        return width;
    };

    QStringList labels;
    if (!(range.min < range.max)) {
        ticksX_ = {range.min};
        shownX_ = AroundValue(range.min);
        labels = labelsOf(ticksX_);
    } else {
        // The labels' width decides how many fit, and the count decides the labels, a coarser
        // step giving shorter ones: take the most ticks whose own labels leave room for them all.
        for (int limit = BottomAxisTickLimit(metrics.horizontalAdvance(QLatin1Char('0')));;
             --limit) {
            ticksX_ = vorn::NiceTicks(range.min, range.max, limit);
            labels = labelsOf(ticksX_);
            labelWidthX_ = widest(labels);
            tickLimitX_ = BottomAxisTickLimit(labelWidthX_);
            if (limit <= 2 || static_cast<int>(ticksX_.size()) <= tickLimitX_) {
                break;
            }
        }
        shownX_ = range;
    }
    SetCategories(bottomAxis_, shownX_, ticksX_, labels);
    UpdateMargins();
}

void ResultChart::paintEvent(QPaintEvent* event) {
    if (pointsChanged_) {
        FlushPoints();
        // The chart lays itself out on a posted event; this paint would otherwise still show the
        // old axes around the new line.
        chart_->layout()->activate();
    }
    QChartView::paintEvent(event);
}

void ResultChart::resizeEvent(QResizeEvent* event) {
    QChartView::resizeEvent(event);
    // QChartView sizes the chart to the whole widget, frame included, which would hide the
    // chart's right and bottom edge under the frame.
    chart_->resize(viewport()->size());
    setSceneRect(chart_->geometry());

    UpdateMargins();
    relayoutsLeft_ = 3;
}

void ResultChart::UpdateMargins() {
    const QSize size = viewport()->size();
    // The last bottom label stands centred on the right end of the axis: the right margin must
    // hold half of it, or a long one such as "100,000" is cut at the chart's edge.
    const int right = std::max(qRound(size.width() * 0.03), qCeil(labelWidthX_ / 2) + 2);
    const QMargins margins(qRound(size.width() * 0.05), qRound(size.height() * 0.04), right,
                           qRound(size.height() * 0.04));
    if (chart_->margins() != margins) {
        chart_->setMargins(margins);
    }
}

QRectF ResultChart::PlotAreaInViewport() const {
    const QRectF area = chart_->mapRectToScene(chart_->plotArea());
    return QRectF(mapFromScene(area.topLeft()), mapFromScene(area.bottomRight()));
}

void ResultChart::mousePressEvent(QMouseEvent* event) {
    if (drag_ == Drag::None && event->button() == Qt::LeftButton) {
        drag_ = Drag::Zoom;
        dragStart_ = event->position().toPoint();
        rubberBand_->setGeometry(QRect(dragStart_, QSize()));
        rubberBand_->show();
        event->accept();
        return;
    }
    if (drag_ == Drag::None && event->button() == Qt::RightButton) {
        drag_ = Drag::Pan;
        dragLast_ = event->position().toPoint();
        event->accept();
        return;
    }
    QChartView::mousePressEvent(event);
}

void ResultChart::mouseMoveEvent(QMouseEvent* event) {
    const QPoint position = event->position().toPoint();
    if (drag_ == Drag::Zoom) {
        rubberBand_->setGeometry(QRect(dragStart_, position).normalized());
        event->accept();
        return;
    }
    if (drag_ == Drag::Pan) {
        PanBy(position - dragLast_);
        dragLast_ = position;
        event->accept();
        return;
    }
    QChartView::mouseMoveEvent(event);
}

void ResultChart::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint position = event->position().toPoint();
    if (drag_ == Drag::Zoom && event->button() == Qt::LeftButton) {
        drag_ = Drag::None;
        rubberBand_->hide();
        if (position.x() < dragStart_.x() && position.y() < dragStart_.y()) {
            RestoreAutomaticScaling();
        } else {
            ZoomTo(QRectF(dragStart_, position).normalized());
        }
        event->accept();
        return;
    }
    if (drag_ == Drag::Pan && event->button() == Qt::RightButton) {
        drag_ = Drag::None;
        PanBy(position - dragLast_);
        event->accept();
        return;
    }
    QChartView::mouseReleaseEvent(event);
}

void ResultChart::ZoomTo(const QRectF& viewportRect) {
    FlushPoints();
    const QRectF area = PlotAreaInViewport();
    const QRectF rect = viewportRect.intersected(area);
    if (rect.width() < MinimumZoomPixels || rect.height() < MinimumZoomPixels) {
        return;
    }
    const AxisRange x{Interpolate(shownX_, (rect.left() - area.left()) / area.width()),
                      Interpolate(shownX_, (rect.right() - area.left()) / area.width())};
    const AxisRange y{Interpolate(shownY_, (area.bottom() - rect.bottom()) / area.height()),
                      Interpolate(shownY_, (area.bottom() - rect.top()) / area.height())};
    ShowFixedRanges(x, y);
}

void ResultChart::PanBy(QPointF pixels) {
    if (pixels.isNull()) {
        return;
    }
    FlushPoints();
    const QRectF area = PlotAreaInViewport();
    if (area.width() <= 0 || area.height() <= 0) {
        return;
    }
    // Dragging the plot to the right brings smaller temperatures into view; dragging it down
    // brings larger currents.
    const double dx = -pixels.x() / area.width();
    const double dy = pixels.y() / area.height();
    const AxisRange x{Interpolate(shownX_, dx), Interpolate(shownX_, 1 + dx)};
    const AxisRange y{Interpolate(shownY_, dy), Interpolate(shownY_, 1 + dy)};
    ShowFixedRanges(x, y);
}

void ResultChart::ShowFixedRanges(AxisRange x, AxisRange y) {
    if (!IsUsableViewRange(x) || !IsUsableViewRange(y)) {
        return;
    }
    autoScale_ = false;
    viewX_ = x;
    viewY_ = y;
    ApplyScale();
}

void ResultChart::RestoreAutomaticScaling() {
    FlushPoints();
    autoScale_ = true;
    ApplyScale();
}
