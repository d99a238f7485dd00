/*
 * Reduces a line to at most four points per pixel column before a chart series receives it.
 * ShowThinned chooses by point count between the output of DecimateLine and the full list. Its
 * result has to come back as wasThinned on the next call, or the full list would not be restored
 * when thinning ends.
 */
#include "ui/common/LineDecimation.h"

#include <QXYSeries>

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

constexpr int PointsPerColumnBeforeThinning = 4;

} // namespace

QList<QPointF> DecimateLine(const QList<QPointF>& points, double xMin, double xMax, int columns) {
    if (columns < 1 || !(xMin < xMax)) {
        return points;
    }
    const auto byX = [](const QPointF& p, double x) { return p.x() < x; };
    const auto xBefore = [](double x, const QPointF& p) { return x < p.x(); };
    qsizetype begin = std::lower_bound(points.begin(), points.end(), xMin, byX) - points.begin();
    qsizetype end = std::upper_bound(points.begin(), points.end(), xMax, xBefore) - points.begin();
    if (begin > 0) {
        --begin;
    }
    if (end < points.size()) {
        ++end;
    }

    // Halves keep the arithmetic finite for ranges as wide as the doubles; the nearest points
    // outside the range fall into columns -1 and `columns`, each a column of its own.
    const double halfSpan = xMax / 2 - xMin / 2;
    const auto columnOf = [&](qsizetype i) {
        // For a range of 0 to 10 in 5 columns, x = 3 gives t = 0.3 and column 1; x = 10 gives
        // column 5, shared with the point beyond the range.
        const double t = (points[i].x() / 2 - xMin / 2) / halfSpan;
        return std::clamp(std::floor(t * columns), -1.0, static_cast<double>(columns));
    };

    QList<QPointF> thinned;
    // Four points for each column, and 8 for the two columns outside the range.
    thinned.reserve(std::min<qsizetype>(end - begin, 4 * static_cast<qsizetype>(columns) + 8));
    qsizetype i = begin;
    while (i < end) {
        const double column = columnOf(i);
        qsizetype lowest = i;
        qsizetype highest = i;
        qsizetype last = i;
        for (qsizetype j = i + 1; j < end && columnOf(j) == column; ++j) {
            if (points[j].y() < points[lowest].y()) {
                lowest = j;
            }
            if (points[j].y() > points[highest].y()) {
                highest = j;
            }
            last = j;
        }
        // Sorting the indices restores the line's order. One point can fill several roles: 7, 9,
        // 7, 9 sorts to 7, 7, 9, 9 and appends points 7 and 9 once each.
        qsizetype kept[] = {i, lowest, highest, last};
        std::sort(std::begin(kept), std::end(kept));
        for (qsizetype k = 0; k < 4; ++k) {
            if (k == 0 || kept[k] != kept[k - 1]) {
                thinned.append(points[kept[k]]);
            }
        }
        i = last + 1;
    }
    return thinned;
}

bool ShowThinned(QXYSeries& series, const QList<QPointF>& points, double xMin, double xMax,
                 int columns, bool changed, bool wasThinned) {
    // At 800 columns, 3,200 points are still shown whole and 3,201 are thinned.
    const bool thin =
        points.size() > static_cast<qsizetype>(PointsPerColumnBeforeThinning) * columns;
    if (thin) {
        series.replace(DecimateLine(points, xMin, xMax, columns));
    } else if (changed || wasThinned) {
        series.replace(points);
    }
    return thin;
}

} // namespace vorn
