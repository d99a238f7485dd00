#pragma once

#include "ui/common/ZoomableChart.h"

#include <QList>
#include <QPointF>

class QLineSeries;

// The result chart: the discharge current I (nA) against the temperature T (K) as one red line.
// The rest of the program calls only ClearChart and AddChartPoint; the points reach the line in
// one go before the next paint, so a run of any length is drawn once, after it has finished.
// A long Run that lets events through for its progress display holds the drawing (DrawingHold)
// so that the line is not rebuilt from all points at every progress update.
class ResultChart : public vorn::ZoomableChart {
    Q_OBJECT

public:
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
    // itself before the next paint; the accessors below and those of the axes call it too. Does
    // nothing while held.
    void FlushPoints();

    // Series1, the chart's only series.
    QLineSeries* Series() const { return series_; }

    // Every point added since the last clear, in ascending temperature, including those with a
    // non-finite value, which the line leaves out.
    const QList<QPointF>& Points() const { return points_; }
    // The points the line goes through. With more points than the plot has pixel columns the
    // series holds only those that make a difference on screen (see DecimateLine).
    qsizetype PlottedPointCount();

protected:
    void paintEvent(QPaintEvent* event) override;

    DataExtent DataExtents() const override { return {dataX_, dataY_}; }
    void Settle() override { FlushPoints(); }
    void UpdateSeries() override { UpdateLine(); }
    void PlotAreaSettled() override;

private:
    void ScheduleFlush();
    // The points the line goes through: all of them, or the finite ones when there are others.
    const QList<QPointF>& LinePoints() const;
    void UpdateLine();

    QLineSeries* series_;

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
};
