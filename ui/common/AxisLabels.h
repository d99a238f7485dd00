#pragma once

#include <QLocale>
#include <QString>

#include <vector>

namespace vorn {

// Tick values for an axis spanning [min, max]: the multiples of one round step (1, 2 or 5 times a
// power of ten) that lie in the range, at most maxTicks of them (maxTicks below 2 counts as 2),
// in increasing order. A zero range gives its single value; a non-finite bound gives no ticks.
std::vector<double> NiceTicks(double min, double max, int maxTicks);

// The left axis pattern "0.###E+00": one integer digit, up to three decimals without trailing
// zeros, then E, the exponent's sign and at least two exponent digits ("1.25E+01", "4.2E-04").
// The decimal separator is the program's one setting.
QString ScientificAxisLabel(double value);

// The bottom axis pattern "#,##0.###": plain notation, the integer digits grouped in threes with
// the locale's group separator, up to three decimals without trailing zeros ("1,250.5"). The
// decimal separator is the program's one setting, not the locale's.
QString GroupedAxisLabel(double value, const QLocale& locale);

} // namespace vorn
