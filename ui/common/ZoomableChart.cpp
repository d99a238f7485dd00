#include "ui/common/ZoomableChart.h"

#include "ui/common/AxisLabels.h"

#include <QCategoryAxis>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QLegend>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QRubberBand>
#include <QScatterSeries>
#include <QtMath>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace vorn {

namespace {

using AxisRange = ZoomableChart::AxisRange;

const QString ChartFontFamily = QStringLiteral("ＭＳ Ｐ明朝");
const QString FigureFontFamily = QStringLiteral("IPAPGothic");

// QCategoryAxis refuses a second category with a label it already has, and the label patterns
// can give two ticks the same text (the left axis keeps four significant digits). Zero-width
// spaces make the texts distinct without changing what is drawn.
const QChar InvisibleSuffix(0x200B);

// A left-button drag smaller than this is taken for a click, not a zoom.
constexpr int MinimumZoomPixels = 4;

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

const QColor ZoomableChart::LeftOutShade(128, 128, 128, 60);
const QColor ZoomableChart::GradientTop(128, 255, 255);
const QColor ZoomableChart::GradientBottom(128, 255, 128);

ZoomableChart::ZoomableChart(const QString& title, const QString& bottomTitle,
                             const QString& leftTitle, QWidget* parent)
    : QChartView(parent), chart_(new QChart), bottomAxis_(MakeAxis(bottomTitle)),
      leftAxis_(MakeAxis(leftTitle)),
      rubberBand_(new QRubberBand(QRubberBand::Rectangle, viewport())) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setRenderHint(QPainter::Antialiasing, false);
    setFocusPolicy(Qt::NoFocus);

    chart_->setTitle(title);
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
    gradient.setColorAt(0, GradientTop);
    gradient.setColorAt(1, GradientBottom);
    chart_->setBackgroundBrush(gradient);
    chart_->setBackgroundPen(Qt::NoPen);
    chart_->setPlotAreaBackgroundVisible(false);
    chart_->legend()->hide();
    chart_->setAnimationOptions(QChart::NoAnimation);
    chart_->addAxis(bottomAxis_, Qt::AlignBottom);
    chart_->addAxis(leftAxis_, Qt::AlignLeft);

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
        } else {
            PlotAreaSettled();
        }
    });
}

ZoomableChart::~ZoomableChart() = default;

void ZoomableChart::AddSeries(QXYSeries* series) {
    series->setUseOpenGL(false);
    chart_->addSeries(series);
    series->attachAxis(bottomAxis_);
    series->attachAxis(leftAxis_);
}

void ZoomableChart::ShowAsDots(QScatterSeries& series, const QColor& color) {
    series.setMarkerShape(QScatterSeries::MarkerShapeCircle);
    series.setMarkerSize(3);
    series.setColor(color);
    series.setBorderColor(color);
}

void ZoomableChart::FramePlotWithLegendAbove() {
    chart()->setPlotAreaBackgroundBrush(Qt::NoBrush);
    chart()->setPlotAreaBackgroundPen(QPen(Qt::black, 1));
    chart()->setPlotAreaBackgroundVisible(true);
    QLegend* legend = chart()->legend();
    legend->setAlignment(Qt::AlignTop);
    legend->setFont(chart()->axes().front()->labelsFont());
    legend->setMarkerShape(QLegend::MarkerShapeFromSeries);
    legend->show();
}

QString ZoomableChart::LeftAxisTitle() const {
    return leftAxis_->titleText();
}

void ZoomableChart::SetTextPixels(double pixels) {
    QFont font(bottomAxis_->labelsFont());
    font.setPixelSize(qRound(pixels));
    QFont title(chart_->titleFont());
    title.setPixelSize(qRound(pixels) + 1);
    chart_->setTitleFont(title);
    for (QCategoryAxis* axis : {bottomAxis_, leftAxis_}) {
        axis->setLabelsFont(font);
        axis->setTitleFont(font);
    }
    chart_->legend()->setFont(font);
    LayOutNow();
}

double ZoomableChart::TextPixels() const {
    return bottomAxis_->labelsFont().pixelSize();
}

void ZoomableChart::ScaleLines(double factor) {
    const auto scaled = [factor](QPen pen) {
        pen.setWidthF(std::max(pen.widthF(), 1.0) * factor);
        return pen;
    };
    // Lines only: the measured points' dots keep their size, which is the points' own.
    for (QAbstractSeries* series : chart_->series()) {
        auto* line = qobject_cast<QXYSeries*>(series);
        if (line != nullptr && qobject_cast<QScatterSeries*>(series) == nullptr) {
            line->setPen(scaled(line->pen()));
        }
    }
    chart_->setPlotAreaBackgroundPen(scaled(chart_->plotAreaBackgroundPen()));
    for (QCategoryAxis* axis : {bottomAxis_, leftAxis_}) {
        axis->setGridLinePen(scaled(axis->gridLinePen()));
        axis->setLinePen(scaled(axis->linePen()));
    }
    LayOutNow();
}

void ZoomableChart::LayOutNow() {
    chart_->resize(viewport()->size());
    // Each pass lays out the labels, which move the plot's edges, which may change the ticks.
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::sendPostedEvents(chart_, QEvent::LayoutRequest);
        chart_->layout()->activate();
        ApplyScale();
    }
}

void ZoomableChart::UseFigureLook() {
    QFont font(FigureFontFamily);
    font.setPixelSize(12);
    QFont titleFont(FigureFontFamily);
    titleFont.setPixelSize(13);
    chart_->setBackgroundBrush(Qt::white);
    chart_->setTitleFont(titleFont);
    chart_->setTitleBrush(Qt::black);
    for (QCategoryAxis* axis : {bottomAxis_, leftAxis_}) {
        axis->setLabelsFont(font);
        axis->setTitleFont(font);
        axis->setTitleBrush(Qt::black);
        axis->setLabelsBrush(Qt::black);
    }
    chart_->legend()->setFont(font);
    ApplyScale();
}

void ZoomableChart::SetKeptRange(std::optional<AxisRange> kept) {
    kept_ = kept;
    viewport()->update();
}

void ZoomableChart::drawForeground(QPainter* painter, const QRectF& rect) {
    QChartView::drawForeground(painter, rect);
    const double min = bottomAxis_->min();
    const double max = bottomAxis_->max();
    if (!kept_ || !(max > min)) {
        return;
    }
    const QRectF area = chart_->mapRectToScene(chart_->plotArea());
    const auto x = [&](double value) {
        return area.left() + std::clamp((value - min) / (max - min), 0.0, 1.0) * area.width();
    };
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(LeftOutShade);
    const double from = x(kept_->min);
    const double to = x(kept_->max);
    if (from > area.left()) {
        painter->drawRect(QRectF(area.left(), area.top(), from - area.left(), area.height()));
    }
    if (to < area.right()) {
        painter->drawRect(QRectF(to, area.top(), area.right() - to, area.height()));
    }
    painter->restore();
}

void ZoomableChart::SetLeftAxisTitle(const QString& title) {
    leftAxis_->setTitleText(KeepingSpaceRuns(title));
}

int ZoomableChart::PlotColumns() const {
    const QRectF area = chart_->plotArea();
    const double plotWidth = area.width() > 1 ? area.width() : width() * 0.75;
    return std::max(1, static_cast<int>(std::ceil(plotWidth * devicePixelRatioF())));
}

ZoomableChart::AxisRange ZoomableChart::BottomAxisRange() {
    Settle();
    return {bottomAxis_->min(), bottomAxis_->max()};
}

ZoomableChart::AxisRange ZoomableChart::LeftAxisRange() {
    Settle();
    return {leftAxis_->min(), leftAxis_->max()};
}

std::vector<double> ZoomableChart::BottomAxisTicks() {
    Settle();
    return ticksX_;
}

std::vector<double> ZoomableChart::LeftAxisTicks() {
    Settle();
    return ticksY_;
}

QStringList ZoomableChart::BottomAxisLabels() {
    Settle();
    return ShownLabels(bottomAxis_);
}

QStringList ZoomableChart::LeftAxisLabels() {
    Settle();
    return ShownLabels(leftAxis_);
}

void ZoomableChart::ApplyScale(bool afterLayout) {
    if (!afterLayout) {
        relayoutsLeft_ = 3;
    }
    AxisRange x = viewX_;
    AxisRange y = viewY_;
    if (autoScale_) {
        const DataExtent data = DataExtents();
        const bool hasData = data.x.min <= data.x.max;
        x = hasData ? data.x : AxisRange{0, 0};
        y = hasData ? data.y : AxisRange{0, 0};
    }
    if (followedX_) {
        x = *followedX_;
    }
    SetLeftAxis(y);
    SetBottomAxis(x);
    UpdateSeries();
}

void ZoomableChart::FollowBottomRange(std::optional<AxisRange> range) {
    followedX_ = range;
    ApplyScale();
}

int ZoomableChart::LeftAxisTickLimit() const {
    const QRectF area = chart_->plotArea();
    const double plotHeight = area.height() > 1 ? area.height() : height() * 0.7;
    const double labelHeight = QFontMetricsF(leftAxis_->labelsFont()).height();
    return std::max(
        2, std::min(MostLeftTicks(), static_cast<int>(plotHeight / (2 * labelHeight)) + 1));
}

int ZoomableChart::BottomAxisTickLimit(double labelWidth) const {
    const QRectF area = chart_->plotArea();
    const double plotWidth = area.width() > 1 ? area.width() : width() * 0.75;
    const double gap = 2 * QFontMetricsF(bottomAxis_->labelsFont()).height();
    return std::max(2, static_cast<int>(plotWidth / (labelWidth + gap)) + 1);
}

void ZoomableChart::SetLeftAxis(AxisRange range) {
    tickLimitY_ = LeftAxisTickLimit();
    const bool single = !(range.min < range.max);
    ticksY_ =
        single ? std::vector<double>{range.min} : LeftTicks(range.min, range.max, tickLimitY_);
    shownY_ = single ? AroundValue(range.min) : range;
    QStringList labels;
    for (double tick : ticksY_) {
        labels.append(LeftLabel(tick));
    }
    SetCategories(leftAxis_, shownY_, ticksY_, labels);
}

std::vector<double> ZoomableChart::LeftTicks(double min, double max, int limit) const {
    return NiceTicks(min, max, limit);
}

QString ZoomableChart::LeftLabel(double tick) const {
    return ScientificAxisLabel(tick);
}

void ZoomableChart::SetBottomAxis(AxisRange range) {
    const QLocale locale = this->locale();
    const QFontMetricsF metrics(bottomAxis_->labelsFont());
    const auto labelsOf = [&](const std::vector<double>& ticks) {
        QStringList labels;
        for (double tick : ticks) {
            labels.append(GroupedAxisLabel(tick, locale));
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
            ticksX_ = NiceTicks(range.min, range.max, limit);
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

void ZoomableChart::resizeEvent(QResizeEvent* event) {
    QChartView::resizeEvent(event);
    // QChartView sizes the chart to the whole widget, frame included, which would hide the
    // chart's right and bottom edge under the frame.
    chart_->resize(viewport()->size());
    setSceneRect(chart_->geometry());

    UpdateMargins();
    relayoutsLeft_ = 3;
}

void ZoomableChart::UpdateMargins() {
    const QSize size = viewport()->size();
    // The last bottom label stands centred on the right end of the axis: the right margin must
    // hold half of it, or a long one such as "100,000" is cut at the chart's edge.
    const double labelWidth = bottomAxis_->labelsVisible() ? labelWidthX_ : 0;
    const int right = std::max(qRound(size.width() * 0.03), qCeil(labelWidth / 2) + 2);
    // Likewise the top left label stands centred on the top of the axis: in a low chart (the
    // residual strip) 4 % of the height holds less than its upper half, which a picture of the
    // chart, clipped at its edge, would cut.
    const double labelHeight = QFontMetricsF(leftAxis_->labelsFont()).height();
    const int top = std::max(qRound(size.height() * 0.04), qCeil(labelHeight / 2) + 2);
    const QMargins margins(qRound(size.width() * 0.05) + extraLeft_, top, right + extraRight_,
                           qRound(size.height() * 0.04));
    if (chart_->margins() != margins) {
        chart_->setMargins(margins);
    }
}

void ZoomableChart::SetExtraMargins(int left, int right) {
    extraLeft_ = left;
    extraRight_ = right;
    UpdateMargins();
}

QRectF ZoomableChart::PlotAreaInViewport() const {
    const QRectF area = chart_->mapRectToScene(chart_->plotArea());
    return QRectF(mapFromScene(area.topLeft()), mapFromScene(area.bottomRight()));
}

void ZoomableChart::mousePressEvent(QMouseEvent* event) {
    if (mouseZoom_ && drag_ == Drag::None && event->button() == Qt::LeftButton) {
        drag_ = Drag::Zoom;
        dragStart_ = event->position().toPoint();
        rubberBand_->setGeometry(QRect(dragStart_, QSize()));
        rubberBand_->show();
        event->accept();
        return;
    }
    if (mouseZoom_ && drag_ == Drag::None && event->button() == Qt::RightButton) {
        drag_ = Drag::Pan;
        dragLast_ = event->position().toPoint();
        event->accept();
        return;
    }
    QChartView::mousePressEvent(event);
}

void ZoomableChart::mouseMoveEvent(QMouseEvent* event) {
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

void ZoomableChart::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint position = event->position().toPoint();
    if (drag_ == Drag::Zoom && event->button() == Qt::LeftButton) {
        drag_ = Drag::None;
        rubberBand_->hide();
        if (position.x() < dragStart_.x() && position.y() < dragStart_.y()) {
            RestoreAutomaticScaling();
        } else {
            const QRectF dragged = QRectF(dragStart_, position).normalized();
            if (dragged.width() < MinimumZoomPixels && dragged.height() < MinimumZoomPixels) {
                Clicked(position);
            }
            ZoomTo(dragged);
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

void ZoomableChart::ZoomTo(const QRectF& viewportRect) {
    Settle();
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

void ZoomableChart::PanBy(QPointF pixels) {
    if (pixels.isNull()) {
        return;
    }
    Settle();
    const QRectF area = PlotAreaInViewport();
    if (area.width() <= 0 || area.height() <= 0) {
        return;
    }
    // Dragging the plot to the right brings smaller temperatures into view; dragging it down
    // brings larger values.
    const double dx = -pixels.x() / area.width();
    const double dy = pixels.y() / area.height();
    const AxisRange x{Interpolate(shownX_, dx), Interpolate(shownX_, 1 + dx)};
    const AxisRange y{Interpolate(shownY_, dy), Interpolate(shownY_, 1 + dy)};
    ShowFixedRanges(x, y);
}

void ZoomableChart::ShowFixedRanges(AxisRange x, AxisRange y) {
    if (!IsUsableViewRange(x) || !IsUsableViewRange(y)) {
        return;
    }
    autoScale_ = false;
    viewX_ = x;
    viewY_ = y;
    ApplyScale();
}

void ZoomableChart::RestoreAutomaticScaling() {
    Settle();
    autoScale_ = true;
    ApplyScale();
}

} // namespace vorn
