// vorn-cli: the calculation without a window, for scripts, parameter studies and golden tests.

#include "calc/DecimalSeparator.h"
#include "cli/CalculationCommand.h"
#include "cli/CommandLineProgram.h"
#include "cli/Options.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace vorn;

// Help is tested before version, so giving both shows the help; either one returns before any
// calculation. The options may be dereferenced only after the error branch.
int Main(const std::vector<std::string>& arguments, cli::StandardOutput& out) {
    const cli::ParseResult parsed = cli::ParseOptions(arguments, DecimalSeparator());
    if (!parsed.options) {
        std::fprintf(stderr, "vorn-cli: %s\n%sTry 'vorn-cli --help' for more.\n",
                     parsed.error.c_str(), cli::SynopsisText);
        return cli::ExitUsage;
    }
    if (parsed.options->help) {
        out.Write(cli::SynopsisText);
        out.Write("\n");
        out.Write(cli::HelpText(DecimalSeparator()));
        return cli::ExitSuccess;
    }
    if (parsed.options->version) {
        out.Write("vorn-cli " VORN_VERSION "\n");
        return cli::ExitSuccess;
    }
    return cli::RunCalculationCommand(*parsed.options, out);
}

} // namespace

int main(int argc, char** argv) {
    // "fit" counts only as the first argument; anywhere else it goes to ParseOptions, which
    // rejects it unless it is an option's value. Since argv ends with a null pointer, argv + 2 is
    // still a terminated list when nothing follows "fit".
    if (argc > 1 && std::strcmp(argv[1], "fit") == 0) {
        cli::ExecuteFitProgram(argv + 2);
        // Reached only if the call above returns, which counts as failure.
        return cli::ExitFailure;
    }
    cli::SetUpCommandLineProgram();
    return cli::RunWithStandardOutput("vorn-cli", [&](cli::StandardOutput& out) {
        return Main(std::vector<std::string>(argv + 1, argv + argc), out);
    });
}
