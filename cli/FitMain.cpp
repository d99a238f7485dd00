// vorn-cli-fit: `vorn-cli fit`, started by vorn-cli with the arguments after "fit".

#include "cli/CommandLineProgram.h"
#include "cli/FitCommand.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    vorn::cli::SetUpCommandLineProgram();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return vorn::cli::RunWithStandardOutput("vorn-cli fit", [&](vorn::cli::StandardOutput& out) {
        return vorn::cli::RunFitCommand(arguments, out);
    });
}
