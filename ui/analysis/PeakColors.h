#pragma once

#include <QColor>
#include <QIcon>

namespace vorn {

// The colour of the k-th peak (from 0) in the chart and in the table's row heading. Dark enough
// to stand out on the chart's cyan-to-green gradient, none of them the red of the total fit;
// after thirteen, the maximum number of peaks, they repeat.
QColor PeakColor(int k);

// A filled square of the k-th peak's colour, `size` pixels wide, framed in a darker line: a
// header draws an icon where it would ignore a bare colour.
QIcon PeakSwatch(int k, int size);

} // namespace vorn
