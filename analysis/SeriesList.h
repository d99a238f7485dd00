#pragma once

#include "analysis/RelaxationResult.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vorn::analysis {

// One curve of a series' list file: its file (relative to the list's folder where the list names
// it so) and the heating rate and electrode area its line gives, and for a thermal window how it
// was polarised.
struct SeriesListEntry {
    std::string file;
    double heatingRate = 0;     // K/min; 0 on an isothermal curve's line, which needs none
    std::optional<double> area; // mm^2
    WindowConditions window;
    std::optional<double> tstop;          // K: the preheat before the curve was measured
    std::optional<double> isoTemperature; // K: an isothermal curve's constant temperature
};

// A list names its curves in a line each: a megabyte holds ten thousand lines of long paths. A
// larger file, or one holding a NUL byte, is no list (a curve, a binary file chosen by mistake),
// and its readers refuse it before it is taken for names.
inline constexpr std::size_t MaxSeriesListBytes = std::size_t{1} << 20;

// The curves of a list's text, one per line, file,beta_K_min[,area_mm2] separated by commas,
// semicolons or tabs, each field perhaps quoted; blank lines and lines starting with '#' are
// passed over. A first line that names columns (any of its fields file, beta_K_min, area_mm2,
// tp_K, td_K, field_V_m, tstop_K or iso_K) gives the columns of the lines below in its order:
// file and beta_K_min needed (beta_K_min not where iso_K is named, and not on a line that gives
// iso_K), the others optional, an empty field a value not given; another first line
// whose heating rate is no number is taken for a header of the old kind. The numbers are read
// with a decimal point whatever the locale, as the list's own separators may be commas. Throws
// EAnalysisError naming the list and the line that cannot be read: a name that is no column's, a
// column named twice, file or beta_K_min missing, a value that is not a positive number, Td not
// below Tp.
std::vector<SeriesListEntry> ReadSeriesList(const std::string& text, const std::string& listPath);

} // namespace vorn::analysis
