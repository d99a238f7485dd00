#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vorn::analysis {

// One curve of a series' list file: its file (relative to the list's folder where the list names
// it so) and the heating rate and electrode area its line gives.
struct SeriesListEntry {
    std::string file;
    double heatingRate = 0;     // K/min; 0 on an isothermal curve's line that gives none
    std::optional<double> area; // mm^2
    // K: the preheat before the curve was measured, from a column the header names tstop_K.
    std::optional<double> tstop;
    // K: an isothermal curve's constant temperature, from a column the header names iso_K.
    std::optional<double> isoTemperature;
};

// A list names its curves in a line each: a megabyte holds ten thousand lines of long paths. A
// larger file, or one holding a NUL byte, is no list (a curve, a binary file chosen by mistake),
// and its readers refuse it before it is taken for names.
inline constexpr std::size_t MaxSeriesListBytes = std::size_t{1} << 20;

// The curves of a list's text, one per line, file,beta_K_min[,area_mm2] separated by commas,
// semicolons or tabs, each field perhaps quoted; blank lines and lines starting with '#' are
// passed over, and a first line whose heating rate is no number is taken for a header. A header
// that names a column tstop_K (file,beta_K_min,tstop_K) gives each line's preheat from it, one
// that names iso_K (file,iso_K, or file,beta_K_min,iso_K for a list of both kinds) the
// temperature of each isothermal curve, whose line needs no heating rate. The
// numbers are read with a decimal point whatever the locale, as the list's own separators may be
// commas. Throws EAnalysisError naming the list and the line that cannot be read.
std::vector<SeriesListEntry> ReadSeriesList(const std::string& text, const std::string& listPath);

} // namespace vorn::analysis
