// vorn-cli-fit: `vorn-cli fit`, started by vorn-cli with the arguments after "fit".

#include "analysis/SolverLog.h"
#include "cli/CommandLineProgram.h"
#include "cli/FitCommand.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    vorn::cli::SetUpCommandLineProgram();
    vorn::analysis::QuietSolverLog();
    return vorn::cli::RunWithStandardOutput("vorn-cli fit", [&](vorn::cli::StandardOutput& out) {
        return vorn::cli::RunFitCommand(std::vector<std::string>(argv + 1, argv + argc), out);
    });
}
