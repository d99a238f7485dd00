#pragma once

#include <QList>
#include <QPointF>

#include <utility>
#include <vector>

class QXYSeries;

namespace vorn {

// The points of a line sorted by x, thinned for drawing `columns` pixels wide across [xMin, xMax].
// Within each pixel column only the first, the lowest, the highest and the last point are kept, in
// their order: a one-pixel line through them covers the same pixels as through all of them. Of the
// points left and right of the range only the nearest on each side stays, to carry the line to the
// plot's edge. A range that is not increasing or fewer than one column returns the points as they
// are.
QList<QPointF> DecimateLine(const QList<QPointF>& points, double xMin, double xMax, int columns);

// The most points a chart keeps of a line: four in each of 2^18 columns across the whole line,
// 16 MiB. A plot 1,000 pixels wide shows every pixel a line of more points covers until it is
// zoomed in 262 times, and a curve of 4.5 * 10^7 points does not take another 16 bytes a point.
inline constexpr qsizetype MostKeptPoints = qsizetype{1} << 20;

// The points (x[i], y[i]) of a line sorted by x (as many as both have) as a chart keeps them: all
// up to `most`, else those DecimateLine keeps of them for most / 4 columns across the whole line,
// without a list of all of them first.
QList<QPointF> PointsToKeep(const std::vector<double>& x, const std::vector<double>& y,
                            qsizetype most = MostKeptPoints);

// Hands the points (sorted by x) to a chart's series for a plot `columns` pixels wide showing
// [xMin, xMax]. QXYSeries builds a stroked outline of the whole line for hit testing on every
// geometry change, which takes about half a second for 100,001 points; beyond four points per
// pixel column they are thinned with DecimateLine, which keeps paints, zooms and pans fast. The
// series is replaced only where it has to be: when it is thinned now, when it was (`wasThinned`)
// or when the points have changed (`changed`). Returns whether it is thinned now.
bool ShowThinned(QXYSeries& series, const QList<QPointF>& points, double xMin, double xMax,
                 int columns, bool changed, bool wasThinned);

// A chart's series together with all of its points, shown through ShowThinned.
struct ThinnedSeries {
    explicit ThinnedSeries(QXYSeries* shown, QList<QPointF> all = {})
        : series(shown), points(std::move(all)) {}

    QXYSeries* series;
    QList<QPointF> points;
    bool changed = true;
    bool thinned = false;

    void SetPoints(QList<QPointF> newPoints) {
        points = std::move(newPoints);
        changed = true;
    }
    void Update(double xMin, double xMax, int columns) {
        thinned = ShowThinned(*series, points, xMin, xMax, columns, changed, thinned);
        changed = false;
    }
};

} // namespace vorn
