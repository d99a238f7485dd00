#include "ui/analysis/ResidualStrip.h"

#include <QCategoryAxis>
#include <QFontMetricsF>
#include <QLineSeries>
#include <QScatterSeries>

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

// The smallest of 1, 2 and 5 times a power of ten that is not below `value`; 1 for none.
double RoundBound(double value) {
    if (!(value > 0) || !std::isfinite(value)) {
        return 1;
    }
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    for (const double step : {1.0, 2.0, 5.0, 10.0}) {
        if (step * power >= value * (1 - 1e-12)) {
            return step * power;
        }
    }
    return 10 * power;
}

} // namespace

ResidualStrip::ResidualStrip(QWidget* parent)
    : ZoomableChart(QString(), QString(), QStringLiteral("残差"), parent),
      residuals_(new QScatterSeries), zero_(new QLineSeries) {
    UseFigureLook();
    SetMouseZoomEnabled(false);
    BottomAxis()->setLabelsVisible(false);
    BottomAxis()->setTitleVisible(false);

    auto* dots = static_cast<QScatterSeries*>(residuals_.series);
    dots->setObjectName(QStringLiteral("ResidualSeries"));
    dots->setName(QStringLiteral("残差"));
    ShowAsDots(*dots, Qt::black);
    zero_->setPen(QPen(Qt::red, 1));
    AddSeries(zero_);
    AddSeries(residuals_.series);
    // High enough for three ticks, -bound, 0 and +bound: four label shares above the bottom
    // margin, which takes 4 % of the height.
    setMinimumHeight(static_cast<int>(std::ceil(4 * LabelShare() / 0.96)) + 1);
    ApplyScale();
}

ResidualStrip::~ResidualStrip() = default;

void ResidualStrip::ShowResiduals(const std::vector<double>& temperatures,
                                  const std::vector<double>& residuals, const QString& title) {
    SetLeftAxisTitle(title);
    double largest = 0;
    for (std::size_t i = 0; i < temperatures.size() && i < residuals.size(); ++i) {
        largest = std::max(largest, std::abs(residuals[i]));
    }
    // Thinned as the plot's lines are; the strip's bound is of all the residuals.
    const QList<QPointF> points = PointsToKeep(temperatures, residuals);
    residuals_.SetPoints(points);
    if (points.isEmpty()) {
        extent_ = {NoData, NoData};
        zero_->clear();
    } else {
        const AxisRange x{points.front().x(), points.back().x()};
        // Symmetric about zero, so that the zero line runs through the middle of the strip, and
        // out to a round bound, where the outer ticks stand when there is room for three.
        const double bound = RoundBound(largest);
        extent_ = {x, {-bound, bound}};
        zero_->replace({QPointF(x.min, 0), QPointF(x.max, 0)});
    }
    ApplyScale();
}

void ResidualStrip::Clear() {
    ShowResiduals({}, {});
}

// Qt Charts gives each label of a value axis the axis' height shared among the labels and one
// more, less a padding above and below, and shortens a label that is higher than its share to
// "..."; a strip this low has room for only a few. A label, drawn as rich text, is two pixels
// higher than its font's line, and the paddings take five pixels a side (found by trying).
double ResidualStrip::LabelShare() const {
    return QFontMetricsF(LeftAxis()->labelsFont()).height() + 2 + 2 * 5;
}

int ResidualStrip::MostLeftTicks() const {
    const double axisHeight = chart()->size().height() - chart()->margins().bottom();
    return static_cast<int>(axisHeight / LabelShare()) - 1;
}

QScatterSeries* ResidualStrip::Series() const {
    return static_cast<QScatterSeries*>(residuals_.series);
}

void ResidualStrip::UpdateSeries() {
    columns_ = PlotColumns();
    const AxisRange shown = ShownBottomRange();
    residuals_.Update(shown.min, shown.max, columns_);
}

void ResidualStrip::PlotAreaSettled() {
    if (PlotColumns() != columns_) {
        UpdateSeries();
    }
}

} // namespace vorn
