// vorn-cli: the calculation without a window, for scripts, parameter studies and golden tests.

#include "calc/DecimalSeparator.h"
#include "calc/Messages.h"
#include "cli/CalculationCommand.h"
#include "cli/FitCommand.h"
#include "cli/Options.h"
#include "cli/StandardOutput.h"
#include "results/TemporaryFileCleanup.h"

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

using namespace vorn;

void SetSeparatorFromLocale() {
    if (std::setlocale(LC_ALL, "") == nullptr) {
        SetDecimalSeparator('.');
        return;
    }
    const std::lconv* conventions = std::localeconv();
    SetDecimalSeparator(
        DecimalSeparatorFromSymbol(conventions ? conventions->decimal_point : nullptr));
}

int Main(const std::vector<std::string>& arguments, cli::StandardOutput& out) {
    if (!arguments.empty() && arguments.front() == "fit") {
        return cli::RunFitCommand({arguments.begin() + 1, arguments.end()}, out);
    }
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
    SetSeparatorFromLocale();
    // An interrupted save removes its temporary file and ends by the signal as usual; a file-size
    // limit makes a write fail (EFBIG) instead of killing the process.
    RemoveTemporaryFilesOnSignals({SIGINT, SIGTERM, SIGHUP});
    std::signal(SIGXFSZ, SIG_IGN);

    cli::StandardOutput out;
    try {
        const int status = Main(std::vector<std::string>(argv + 1, argv + argc), out);
        out.Close();
        return status;
    } catch (const cli::OutputError& e) {
        std::fprintf(stderr, "vorn-cli: standard output: %s\n", std::strerror(e.error));
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s\n", messages::OutOfMemory);
    }
    return cli::ExitFailure;
}
