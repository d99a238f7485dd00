#pragma once

#include "cli/CommandLineProgram.h"
#include "cli/Options.h"
#include "cli/StandardOutput.h"

namespace vorn::cli {

// What Run followed by Peak does in the window, written out as it is computed: the save buffer on
// standard output (UTF-8, LF), or with -o into the file (Shift-JIS, CR LF) that replaces the
// target only when the Run succeeded, or CSV rows. Messages go to standard error. Returns the
// exit status; throws OutputError when standard output fails.
int RunCalculationCommand(const Options& options, StandardOutput& out);

} // namespace vorn::cli
