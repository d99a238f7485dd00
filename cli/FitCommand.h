#pragma once

#include "analysis/FitResult.h"
#include "analysis/FitSettings.h"
#include "analysis/MeasuredCurve.h"
#include "cli/StandardOutput.h"

#include <functional>
#include <string>
#include <vector>

namespace vorn::cli {

using FitFunction = std::function<analysis::FitResult(const analysis::MeasuredCurve&,
                                                      const analysis::FitSettings&)>;

// `vorn-cli fit FILE [options]`: reads a measured curve (FILE - : standard input), fits it and
// prints the report (text, JSON or the CSV peak table), optionally writing the components file
// (--components - : instead of the report). `arguments` are those after "fit"; `fit` is
// analysis::FitCurve unless a test gives another.
//
// Returns the exit status: 0 success; 1 a file that cannot be read or written or a fit that
// fails, the message on standard error; 2 a usage error, which includes settings the fit
// refuses for this curve (ESettingsError), as "vorn-cli fit: <message>", the synopsis and a
// pointer to --help on standard error. The solver's log must be quiet already
// (analysis::QuietSolverLog). Throws OutputError when standard output fails, std::bad_alloc
// when memory runs out.
int RunFitCommand(const std::vector<std::string>& arguments, StandardOutput& out);
int RunFitCommand(const std::vector<std::string>& arguments, StandardOutput& out,
                  const FitFunction& fit);

} // namespace vorn::cli
