#pragma once

#include "cli/StandardOutput.h"

#include <functional>
#include <string>
#include <vector>

namespace vorn::cli {

// The exit statuses of vorn-cli and vorn-cli fit.
constexpr int ExitSuccess = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;
// vorn-cli fit --strict: the fit ended and was reported, with warnings.
constexpr int ExitWarnings = 3;

// What every command-line program of Vorn does first: a standard stream it was started without
// stays closed to it (writing it fails with EBADF) and no file it opens takes its place; the
// decimal separator from the user's locale; a save interrupted by SIGINT, SIGTERM or SIGHUP
// removes its temporary file and ends by the signal as usual; a file-size limit makes a write
// fail (EFBIG) instead of killing the process.
void SetUpCommandLineProgram();

// Runs `body` with standard output, closes it afterwards and returns the exit status: the body's,
// or 1 when standard output could not be written ("<program>: standard output: <reason>") or
// memory ran out, each with its message on standard error.
int RunWithStandardOutput(const char* program, const std::function<int(StandardOutput&)>& body);

// `vorn-cli fit` is a program of its own, so that the calculation does not load the fit's
// libraries (Ceres and its linear algebra) at every start. This replaces the process with it,
// passing `arguments` (those after "fit", ending with a null pointer); it returns only when the
// program cannot be started, after saying so on standard error.
void ExecuteFitProgram(char** arguments);

} // namespace vorn::cli
