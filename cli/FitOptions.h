#pragma once

#include "analysis/FitSettings.h"
#include "analysis/ReadMeasuredCurve.h"
#include "analysis/RelaxationSeries.h"
#include "analysis/SeriesFit.h"
#include "analysis/SeriesReports.h"

#include <optional>
#include <string>
#include <vector>

namespace vorn::cli {

enum class ReportFormat { Text, Json, Csv };

struct FitOptions {
    // The files given, each a curve, an instrument's sequence file (a curve per TL record) or a
    // folder (each file in it); `file` is the first, the only one of a single curve.
    std::vector<std::string> files;
    std::string file;
    // --series: a list file of lines file,beta_K_min[,area_mm2], or of the columns its header
    // names.
    std::optional<std::string> seriesList;
    analysis::SeriesMethod method = analysis::SeriesMethod::EachCurve;
    // The relaxation methods' settings: --nu, --compensation, --regularisation,
    // --loss-temperatures.
    analysis::RelaxationSettings relaxation;
    // --table: the table --format csv writes of a series; none: the method's.
    std::optional<analysis::SeriesTable> table;
    analysis::ReadOptions read;
    analysis::FitSettings fit;
    ReportFormat format = ReportFormat::Text;
    std::optional<std::string> componentsFile;
    bool backgroundGiven = false;
    bool strict = false;
    bool help = false;
};

struct FitParseResult {
    std::optional<FitOptions> options; // empty on a usage error
    std::string error;
};

// The arguments after "fit". Numbers are read as in the window (TextToNumber, the locale's
// decimal separator); a value that does not fit its option is a usage error.
FitParseResult ParseFitOptions(const std::vector<std::string>& arguments);

extern const char* const FitSynopsisText;
extern const char* const FitHelpText;

} // namespace vorn::cli
