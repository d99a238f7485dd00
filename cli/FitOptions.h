#pragma once

#include "analysis/GivenSettings.h"
#include "analysis/SeriesReports.h"

#include <optional>
#include <string>
#include <vector>

namespace vorn::cli {

enum class ReportFormat { Text, Json, Csv };

// The reading, the fit and the method of a series (analysis::GivenSettings), and what only the
// command line has: the files, the report's format and a series' table, the components file.
struct FitOptions : analysis::GivenSettings {
    // The files given, each a curve, an instrument's sequence file (a curve per TL record) or a
    // folder (each file in it); `file` is the first, the only one of a single curve.
    std::vector<std::string> files;
    std::string file;
    // --series: a list file of lines file,beta_K_min[,area_mm2], or of the columns its header
    // names.
    std::optional<std::string> seriesList;
    ReportFormat format = ReportFormat::Text;
    // --table: the table --format csv writes of a series; none: the method's.
    std::optional<analysis::SeriesTable> table;
    std::optional<std::string> componentsFile;
    bool strict = false;
    bool help = false;
};

struct FitParseResult {
    std::optional<FitOptions> options; // empty on a usage error
    std::string error;
};

// The arguments after "fit". The settings' values are read by analysis::ReadSetting, numbers as
// in the window (TextToNumber, the locale's decimal separator); a value that does not fit its
// option is a usage error.
FitParseResult ParseFitOptions(const std::vector<std::string>& arguments);

extern const char* const FitSynopsisText;
extern const char* const FitHelpText;

} // namespace vorn::cli
