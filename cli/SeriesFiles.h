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
};

// The curves `vorn-cli fit` is given: each file named (a folder gives its curve files,
// CurveFilesInFolder), each TL record of a sequence file a curve of its own named
// "file#record", then the curves of the list file (--series), whose heating rates, areas and
// windows (Tp, Td and the poling field) they carry. A list's first line may name its columns:
// file and beta_K_min, and any of area_mm2, tp_K, td_K and field_V_m; without such a header the
// columns are file,beta_K_min[,area_mm2]. Throws EAnalysisError for a file or folder that cannot
// be read, a header with a name that is no column's, a column twice or file or beta_K_min
// missing, and a line that cannot be read (a value that is not a positive number, Td not below
// Tp), naming the list's line.
SeriesInput ReadSeriesCurves(const FitOptions& options);

} // namespace vorn::cli
