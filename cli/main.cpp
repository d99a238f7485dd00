// vorn-cli: the calculation without a window, for scripts, parameter studies and golden tests.
// It does what Run followed by Peak does in the window and prints (or saves) the save buffer.

#include "calc/ComputeCurve.h"
#include "calc/DecimalSeparator.h"
#include "calc/Exception.h"
#include "calc/Messages.h"
#include "calc/Parameters.h"
#include "cli/FitCommand.h"
#include "cli/Options.h"
#include "results/LineList.h"
#include "results/ResultTexts.h"
#include "results/SaveResults.h"

#include <charconv>
#include <clocale>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace vorn;

constexpr int ExitSuccess = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

void Write(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

// The line lists hold CR LF; a terminal and a pipe want LF.
std::string WithLineFeeds(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        out += text[i];
    }
    return out;
}

// Shortest text that reads back to the same double.
void AppendShortest(std::string& out, double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

std::string CsvText(const std::vector<std::pair<double, double>>& points) {
    std::string out = "temperature_K,current_nA\n";
    for (const auto& [temperature, current] : points) {
        AppendShortest(out, temperature);
        out += ',';
        AppendShortest(out, current);
        out += '\n';
    }
    return out;
}

void SetSeparatorFromLocale() {
    if (std::setlocale(LC_ALL, "") == nullptr) {
        SetDecimalSeparator('.');
        return;
    }
    const std::lconv* conventions = std::localeconv();
    SetDecimalSeparator(
        DecimalSeparatorFromSymbol(conventions ? conventions->decimal_point : nullptr));
}

int Run(const cli::Options& options) {
    TextLineList listing, peakDisplay, saveBuffer;
    ResultLists lists{listing, peakDisplay, saveBuffer};
    std::vector<std::pair<double, double>> points;
    CalcState state;
    int status = ExitSuccess;
    bool swept = false;

    try {
        ClearResults(lists);
        ReadParameters(state, options.parameterTexts());
        if (const auto message = CheckTemperatures(state)) {
            std::fprintf(stderr, "%s: %s\n", messages::ValidationCaption, message->c_str());
            return ExitFailure;
        }
        WriteHeader(lists, state);
        state.PeakCurrent = 0;
        SweepOptions sweep;
        sweep.onRangeError = [] { std::fprintf(stderr, "%s\n", messages::ExpRangeError); };
        ComputeCurve(
            state,
            [&](double temperature, double current) {
                AppendDataLine(lists, temperature, current);
                if (options.csv) {
                    points.emplace_back(temperature, current);
                }
            },
            sweep);
        swept = true;
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.message().c_str());
        status = ExitFailure;
    }
    if (swept && options.peakReport) {
        AppendPeakReport(lists, state.PeakTemperature, state.PeakCurrent);
    }

    if (options.outputFile) {
        try {
            SaveResults(saveBuffer.text(), *options.outputFile);
        } catch (const Exception& e) {
            std::fprintf(stderr, "%s\n", e.message().c_str());
            status = ExitFailure;
        }
    }
    if (options.csv) {
        Write(stdout, CsvText(points));
    } else if (!options.outputFile) {
        Write(stdout, WithLineFeeds(saveBuffer.text()));
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    SetSeparatorFromLocale();
    if (argc > 1 && std::string_view(argv[1]) == "fit") {
        return cli::RunFitCommand(std::vector<std::string>(argv + 2, argv + argc));
    }
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const cli::ParseResult parsed = cli::ParseOptions(arguments);
    if (!parsed.options) {
        std::fprintf(stderr, "vorn-cli: %s\n%sTry 'vorn-cli --help' for more.\n",
                     parsed.error.c_str(), cli::SynopsisText);
        return ExitUsage;
    }
    if (parsed.options->help) {
        Write(stdout, cli::SynopsisText);
        Write(stdout, "\n");
        Write(stdout, cli::HelpText);
        return ExitSuccess;
    }
    if (parsed.options->version) {
        std::printf("vorn-cli %s\n", VORN_VERSION);
        return ExitSuccess;
    }
    return Run(*parsed.options);
}
