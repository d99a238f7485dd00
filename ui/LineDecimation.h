#pragma once

#include <QList>
#include <QPointF>

namespace vorn {

// The points of a line sorted by x, thinned for drawing `columns` pixels wide across [xMin, xMax].
// Within each pixel column only the first, the lowest, the highest and the last point are kept, in
// their order: a one-pixel line through them covers the same pixels as through all of them. Of the
// points left and right of the range only the nearest on each side stays, to carry the line to the
// plot's edge. A range that is not increasing or fewer than one column returns the points as they
// are.
QList<QPointF> DecimateLine(const QList<QPointF>& points, double xMin, double xMax, int columns);

} // namespace vorn
