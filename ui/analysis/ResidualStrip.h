#pragma once

#include "ui/common/LineDecimation.h"
#include "ui/common/ZoomableChart.h"

#include <vector>

class QLineSeries;
class QScatterSeries;

namespace vorn {

// The strip under the fit's plot: the measured values less the fit at each point, as dots around
// a zero line, on a value axis symmetric about zero. Its temperature axis follows the plot above
// (FollowBottomRange) and carries no labels of its own; the plot's hold for both. The strip takes
// no zoom of its own.
class ResidualStrip final : public ZoomableChart {
    Q_OBJECT

public:
    explicit ResidualStrip(QWidget* parent = nullptr);
    ~ResidualStrip() override;

    // The residuals, under the value axis' title `title` (what kind of residual they are).
    void ShowResiduals(const std::vector<double>& temperatures,
                       const std::vector<double>& residuals,
                       const QString& title = QStringLiteral("残差"));
    void Clear();

    QScatterSeries* Series() const;
    const QList<QPointF>& Points() const { return residuals_.points; }

    // The temperature axis shows this range (the plot's zoom), or follows the data.
    using ZoomableChart::FollowBottomRange;

protected:
    DataExtent DataExtents() const override { return extent_; }
    // The height one value label of the strip takes, with its paddings.
    double LabelShare() const;
    int MostLeftTicks() const override;
    void UpdateSeries() override;
    void PlotAreaSettled() override;

private:
    ThinnedSeries residuals_;
    QLineSeries* zero_;
    DataExtent extent_{NoData, NoData};
    int columns_ = 0;
};

} // namespace vorn
