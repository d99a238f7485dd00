#pragma once

#include "analysis/SeriesFit.h"
#include "cli/FitOptions.h"
#include "cli/InputFile.h"

#include <vector>

namespace vorn::cli {

// The curves of a series and every file read for them: the curves', the list's.
struct SeriesInput {
    std::vector<analysis::SeriesCurve> curves;
    std::vector<FileIdentity> filesRead;
    // The points of the curves, held to analysis::MaxSeriesPoints while they are read.
    std::size_t points = 0;
};

// The curves `vorn-cli fit` is given: each file named (a folder gives its curve files,
// CurveFilesInFolder), each TL record of a sequence file a curve of its own named
// "file#record", then the curves of the list file (--series), whose heating rates and areas they
// carry. Throws EAnalysisError for a file or folder that cannot be read or a list line that
// cannot be read, naming it, and for curves of more than analysis::MaxSeriesPoints together.
SeriesInput ReadSeriesCurves(const FitOptions& options);

} // namespace vorn::cli
