#include "ui/common/LineDecimation.h"

#include <QXYSeries>

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

constexpr int PointsPerColumnBeforeThinning = 4;

// The thinning of DecimateLine over points [begin, end) of a line reached by their index, x(i)
// and y(i) sorted by x.
template <typename X, typename Y>
QList<QPointF> Decimated(qsizetype begin, qsizetype end, X x, Y y, double xMin, double xMax,
                         int columns) {
    // Halves keep the arithmetic finite for ranges as wide as the doubles; the nearest points
    // outside the range fall into columns -1 and `columns`, each a column of its own.
    const double halfSpan = xMax / 2 - xMin / 2;
    const auto columnOf = [&](qsizetype i) {
        const double t = (x(i) / 2 - xMin / 2) / halfSpan;
        return std::clamp(std::floor(t * columns), -1.0, static_cast<double>(columns));
    };

    QList<QPointF> thinned;
    thinned.reserve(std::min<qsizetype>(end - begin, 4 * static_cast<qsizetype>(columns) + 8));
    qsizetype i = begin;
    while (i < end) {
        const double column = columnOf(i);
        qsizetype lowest = i;
        qsizetype highest = i;
        qsizetype last = i;
        for (qsizetype j = i + 1; j < end && columnOf(j) == column; ++j) {
            if (y(j) < y(lowest)) {
                lowest = j;
            }
            if (y(j) > y(highest)) {
                highest = j;
            }
            last = j;
        }
        qsizetype kept[] = {i, lowest, highest, last};
        std::sort(std::begin(kept), std::end(kept));
        for (qsizetype k = 0; k < 4; ++k) {
            if (k == 0 || kept[k] != kept[k - 1]) {
                thinned.append(QPointF(x(kept[k]), y(kept[k])));
            }
        }
        i = last + 1;
    }
    return thinned;
}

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
    return Decimated(
        begin, end, [&](qsizetype i) { return points[i].x(); },
        [&](qsizetype i) { return points[i].y(); }, xMin, xMax, columns);
}

QList<QPointF> PointsToKeep(const std::vector<double>& x, const std::vector<double>& y,
                            qsizetype most) {
    const auto size = static_cast<qsizetype>(std::min(x.size(), y.size()));
    const auto at = [](const std::vector<double>& v) {
        return [&v](qsizetype i) { return v[static_cast<std::size_t>(i)]; };
    };
    const int columns = static_cast<int>(std::max<qsizetype>(1, most / 4));
    if (size > most && x.front() < x[static_cast<std::size_t>(size - 1)]) {
        // The last point falls into the column past the range: it stays, as it should.
        QList<QPointF> kept = Decimated(0, size, at(x), at(y), x.front(),
                                        x[static_cast<std::size_t>(size - 1)], columns);
        // Room was made for four points in every column; most columns of a curve hold fewer.
        kept.squeeze();
        return kept;
    }
    QList<QPointF> points;
    points.reserve(size);
    for (qsizetype i = 0; i < size; ++i) {
        points.append(QPointF(x[static_cast<std::size_t>(i)], y[static_cast<std::size_t>(i)]));
    }
    return points;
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
