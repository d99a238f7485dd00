#include "ui/calculation/ResultChart.h"

#include "ui/common/LineDecimation.h"

#include <QGraphicsLayout>
#include <QLineSeries>

#include <algorithm>
#include <cmath>

ResultChart::ResultChart(QWidget* parent)
    : ZoomableChart(QStringLiteral("温度変化による熱刺激放出電流"), QStringLiteral("温度  T (K)"),
                    QStringLiteral("熱刺激放出電流  Vorn (nA)"), parent),
      series_(new QLineSeries), dataX_(NoData), dataY_(NoData) {
    series_->setObjectName(QStringLiteral("Series1"));
    series_->setName(QStringLiteral("Series1"));
    series_->setPen(QPen(Qt::red, 1));
    series_->setPointsVisible(false);
    AddSeries(series_);

    ApplyScale();
}

ResultChart::~ResultChart() = default;

void ResultChart::ClearChart() {
    points_.clear();
    finitePoints_.clear();
    nonFinitePoints_ = 0;
    dataX_ = NoData;
    dataY_ = NoData;
    ResetZoom();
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
    const AxisRange shown = ShownBottomRange();
    // Every change of an axis range recomputes the line's geometry, so the axes are set before
    // the new points arrive here, while the series still holds the old line, which is never more
    // than a few points per pixel column.
    lineDecimated_ = vorn::ShowThinned(*series_, LinePoints(), shown.min, shown.max, columns,
                                       lineChanged_, lineDecimated_);
    lineColumns_ = columns;
    lineChanged_ = false;
}

void ResultChart::PlotAreaSettled() {
    if (lineDecimated_ && PlotColumns() != lineColumns_) {
        UpdateLine();
    }
}

qsizetype ResultChart::PlottedPointCount() {
    FlushPoints();
    return LinePoints().size();
}

void ResultChart::paintEvent(QPaintEvent* event) {
    if (pointsChanged_) {
        FlushPoints();
        // The chart lays itself out on a posted event; this paint would otherwise still show the
        // old axes around the new line.
        chart()->layout()->activate();
    }
    QChartView::paintEvent(event);
}
