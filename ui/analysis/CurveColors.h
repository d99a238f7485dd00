#pragma once

#include <QColor>
#include <QIcon>

namespace vorn {

// The colour of the i-th curve of a series (from 0), its points and its fit on the chart and its
// swatch in the list of curves: dark hues that stand out on the chart's cyan-to-green gradient,
// the blue of the first peak last, repeating after ten.
QColor CurveColor(int i);

// A dot of the curve's colour, `size` pixels wide, as the chart draws its points: the list of
// curves heads each row with it, round where a peak's swatch is square.
QIcon CurveSwatch(int i, int size);

} // namespace vorn
