#pragma once

#include <QChartView>
#include <QList>
#include <QPointF>
#include <QStringList>

#include <vector>

class QCategoryAxis;
class QLineSeries;
class QRubberBand;

// Maps the window's and the chart's font families, which exist on Japanese Windows only, to the
// IPA fonts installed with the application.
void RegisterFontSubstitutions();

// The result chart: the discharge current I (nA) against the temperature T (K) as one red line.
// The rest of the program calls only ClearChart and AddChartPoint; the points reach the line in
// one go before the next paint, so a run of any length is drawn once, after it has finished.
// A long Run that lets events through for its progress display holds the drawing (DrawingHold)
// so that the line is not rebuilt from all points at every progress update.
class ResultChart : public QChartView {
    Q_OBJECT

public:
    struct AxisRange {
        double min;
        double max;
    };

    explicit ResultChart(QWidget* parent = nullptr);
    ~ResultChart() override;

    void ClearChart();
    void AddChartPoint(double T, double I);

    // While one exists, points are collected but neither drawn nor scaled; the chart shows what it
    // showed when the hold began, and everything added meanwhile when it ends.
    class DrawingHold {
    public:
        explicit DrawingHold(ResultChart& chart);
        ~DrawingHold();
        DrawingHold(const DrawingHold&) = delete;
        DrawingHold& operator=(const DrawingHold&) = delete;

    private:
        ResultChart& chart_;
    };

    // Hands the points gathered since the last call to the line and rescales the axes. Runs by
    // itself before the next paint; the accessors below call it too. Does nothing while held.
    void FlushPoints();

    // Series1, the chart's only series.
    QLineSeries* Series() const { return series_; }

    // Every point added since the last clear, in ascending temperature, including those with a
    // non-finite value, which the line leaves out.
    const QList<QPointF>& Points() const { return points_; }
    // The points the line goes through. With more points than the plot has pixel columns the
    // series holds only those that make a difference on screen (see DecimateLine).
    qsizetype PlottedPointCount();

    // What the axes show now: the range from one edge of the plot to the other, the values at
    // which labels stand and the label texts.
    AxisRange BottomAxisRange();
    AxisRange LeftAxisRange();
    std::vector<double> BottomAxisTicks();
    std::vector<double> LeftAxisTicks();
    QStringList BottomAxisLabels();
    QStringList LeftAxisLabels();

    // False from a mouse zoom or pan until a drag to the upper left restores automatic scaling.
    bool IsAutoScaled() const { return autoScale_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Drag { None, Zoom, Pan };

    void ScheduleFlush();
    // The points the line goes through: all of them, or the finite ones when there are others.
    const QList<QPointF>& LinePoints() const;
    void ApplyScale(bool afterLayout = false);
    void UpdateLine();
    int PlotColumns() const;
    void SetBottomAxis(AxisRange range);
    void UpdateMargins();
    void SetLeftAxis(AxisRange range);
    int LeftAxisTickLimit() const;
    int BottomAxisTickLimit(double labelWidth) const;
    QRectF PlotAreaInViewport() const;
    void ZoomTo(const QRectF& viewportRect);
    void PanBy(QPointF pixels);
    // Fixes the axes to these ranges (a zoom or a pan) unless they are too narrow to show.
    void ShowFixedRanges(AxisRange x, AxisRange y);
    void RestoreAutomaticScaling();

    QChart* chart_;
    QLineSeries* series_;
    QCategoryAxis* bottomAxis_;
    QCategoryAxis* leftAxis_;
    QRubberBand* rubberBand_;

    QList<QPointF> points_;
    // Only when some points are not finite: a list of its own, never a shared copy of points_,
    // which would make the next AddChartPoint copy every point.
    QList<QPointF> finitePoints_;
    qsizetype nonFinitePoints_ = 0;
    bool pointsChanged_ = false;
    int holds_ = 0;
    bool flushScheduled_ = false;
    bool lineChanged_ = false;
    bool lineDecimated_ = false;
    int lineColumns_ = 0;

    // Smallest and largest finite values, kept up to date as points arrive; min > max while
    // there is none.
    AxisRange dataX_;
    AxisRange dataY_;

    bool autoScale_ = true;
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

    Drag drag_ = Drag::None;
    QPoint dragStart_;
    QPoint dragLast_;
};
