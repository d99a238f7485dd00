#pragma once

#include "cli/StandardOutput.h"

#include <string>
#include <vector>

namespace vorn::cli {

// `vorn-cli fit FILE [options]`: reads a measured curve, fits it and prints the report (text,
// JSON or the CSV peak table), optionally writing the components file. `arguments` are those
// after "fit". Returns the exit status: 0 success, 1 a file that cannot be read or written or
// a fit that fails (the message on standard error), 2 a usage error (a short usage text).
// Throws OutputError when standard output fails.
int RunFitCommand(const std::vector<std::string>& arguments, StandardOutput& out);

} // namespace vorn::cli
