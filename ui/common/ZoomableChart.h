#pragma once

#include <QChartView>
#include <QColor>
#include <QStringList>

#include <limits>
#include <optional>
#include <vector>

class QCategoryAxis;
class QRubberBand;
class QScatterSeries;
class QXYSeries;

namespace vorn {

// A chart in the look of the form's result chart: the cyan-to-green gradient, the Mincho title
// and axis fonts (or a figure's look, UseFigureLook), no legend, a temperature axis at the bottom
// labelled "#,##0.###" and a value axis at the left labelled "0.###E+00", scaled to the data with
// round ticks as many as fit. A left drag zooms into the rectangle dragged, a left drag up and to
// the left restores the automatic scaling, and a right drag pans. What the chart draws is left to
// the classes built on it; they give the extent of their data and lay out their series when the
// axes change.
class ZoomableChart : public QChartView {
    Q_OBJECT

public:
    struct AxisRange {
        double min;
        double max;
    };
    // min > max on both axes while there is no data.
    struct DataExtent {
        AxisRange x;
        AxisRange y;
    };

    // The ends of the background gradient, top and bottom.
    static const QColor GradientTop;
    static const QColor GradientBottom;

    ZoomableChart(const QString& title, const QString& bottomTitle, const QString& leftTitle,
                  QWidget* parent = nullptr);
    ~ZoomableChart() override;

    // What the axes show now: the range from one edge of the plot to the other, the values at
    // which labels stand and the label texts.
    AxisRange BottomAxisRange();
    AxisRange LeftAxisRange();
    std::vector<double> BottomAxisTicks();
    std::vector<double> LeftAxisTicks();
    QStringList BottomAxisLabels();
    QStringList LeftAxisLabels();

    // The value axis' title, as drawn.
    QString LeftAxisTitle() const;

    // For a figure: the texts of the axes and the legend `pixels` high (the title one pixel
    // more), and every line (not the dots of points) `factor` times as wide as it is;
    // ScaleLines(1 / factor) undoes it. Both lay the chart out again.
    void SetTextPixels(double pixels);
    double TextPixels() const;
    void ScaleLines(double factor);
    // Lays the chart out now for its present size, as the event loop would.
    void LayOutNow();

    // False from a mouse zoom or pan until a drag to the upper left restores automatic scaling.
    bool IsAutoScaled() const { return autoScale_; }

    // The plot area in the view's viewport coordinates.
    QRectF PlotAreaInViewport() const;

    // The temperatures a fit kept: the plot is shaded outside them, so that the points left out of
    // the fit stand apart; none shades nothing.
    void SetKeptRange(std::optional<AxisRange> kept);
    std::optional<AxisRange> KeptRange() const { return kept_; }
    // The colour over the plot outside the kept range.
    static const QColor LeftOutShade;

    // Pixels added to the margins left and right of the plot, for a chart whose plot area has to
    // line up with another's.
    void SetExtraMargins(int left, int right);
    int ExtraLeftMargin() const { return extraLeft_; }
    int ExtraRightMargin() const { return extraRight_; }

protected:
    static constexpr AxisRange NoData{std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity()};

    QCategoryAxis* BottomAxis() const { return bottomAxis_; }
    QCategoryAxis* LeftAxis() const { return leftAxis_; }
    // Adds a series to the chart on both axes, drawn without OpenGL.
    void AddSeries(QXYSeries* series);
    // Measured values as small round dots of one colour.
    static void ShowAsDots(QScatterSeries& series, const QColor& color);
    // A frame around the plot area, so that lines leaving a zoomed plot end at a line instead of
    // in mid-air, and a legend above the plot in the axis labels' font, each series marked by its
    // own shape, so that a strip below keeps standing under the plot area.
    void FramePlotWithLegendAbove();
    // The look of a figure for a paper, which the analysis' charts take: a white background and
    // black titles in a sans-serif face (IPA P Gothic, Debian's fonts-ipafont, whose digits read
    // well at small sizes), in place of the form's gradient and Mincho.
    void UseFigureLook();
    // Axis titles as the constructor takes them.
    void SetLeftAxisTitle(const QString& title);
    // The range the bottom axis shows, as the last scaling set it.
    AxisRange ShownBottomRange() const { return shownX_; }

    // Sets both axes from the data (or the zoomed view) and lays out the series. Classes built on
    // this call it when their data has changed; the chart calls it after a zoom, a pan, a resize
    // and a layout that changed how many ticks fit.
    void ApplyScale(bool afterLayout = false);
    // From now on automatic scaling, as a new set of data starts it.
    void ResetZoom() { autoScale_ = true; }
    void RestoreAutomaticScaling();
    // The bottom axis shows this range whatever the data and the zoom, while given; the left axis
    // keeps its own scaling. A chart that follows another's temperature axis sets it.
    void FollowBottomRange(std::optional<AxisRange> range);
    // Mouse drags neither zoom nor pan while off.
    void SetMouseZoomEnabled(bool enabled) { mouseZoom_ = enabled; }
    // The plot's width in device pixels.
    int PlotColumns() const;

    // The extent of the data, which automatic scaling shows.
    virtual DataExtent DataExtents() const = 0;
    // Brings pending data up to date before the axes are read or changed by the mouse.
    virtual void Settle() {}
    // The most ticks the left axis may have; a low chart that cannot show more labels says so.
    virtual int MostLeftTicks() const { return std::numeric_limits<int>::max(); }
    // Called after the axes have been set: the series follow the new ranges here.
    virtual void UpdateSeries() {}
    // Where the left axis puts its ticks between `min` and `max`, at most `limit`, and the label
    // of each: round values with ScientificAxisLabel's labels, unless a chart of another scale
    // says otherwise.
    virtual std::vector<double> LeftTicks(double min, double max, int limit) const;
    virtual QString LeftLabel(double tick) const;
    // Called when the plot area changed without changing how many ticks fit.
    virtual void PlotAreaSettled() {}
    // A left click (a press and release too close together to zoom) at a viewport position.
    virtual void Clicked(QPoint position) { (void)position; }

    void resizeEvent(QResizeEvent* event) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Drag { None, Zoom, Pan };

    void SetBottomAxis(AxisRange range);
    void UpdateMargins();
    void SetLeftAxis(AxisRange range);
    int LeftAxisTickLimit() const;
    int BottomAxisTickLimit(double labelWidth) const;
    void ZoomTo(const QRectF& viewportRect);
    void PanBy(QPointF pixels);
    // Fixes the axes to these ranges (a zoom or a pan) unless they are too narrow to show.
    void ShowFixedRanges(AxisRange x, AxisRange y);

    QChart* chart_;
    QCategoryAxis* bottomAxis_;
    QCategoryAxis* leftAxis_;
    QRubberBand* rubberBand_;

    bool autoScale_ = true;
    bool mouseZoom_ = true;
    std::optional<AxisRange> followedX_;
    AxisRange viewX_{0, 0};
    AxisRange viewY_{0, 0};
    AxisRange shownX_{0, 0};
    AxisRange shownY_{0, 0};
    std::vector<double> ticksX_;
    std::vector<double> ticksY_;
    int tickLimitX_ = 0;
    int tickLimitY_ = 0;
    double labelWidthX_ = 0;
    int relayoutsLeft_ = 0;
    int extraLeft_ = 0;
    int extraRight_ = 0;
    std::optional<AxisRange> kept_;

    Drag drag_ = Drag::None;
    QPoint dragStart_;
    QPoint dragLast_;
};

} // namespace vorn
