#include "cli/CalculationCommand.h"

#include "calc/Exception.h"
#include "calc/Messages.h"
#include "results/LineList.h"
#include "results/ResultFile.h"
#include "results/ResultTexts.h"
#include "results/RunCalculation.h"
#include "results/ShiftJis.h"
#include "text/ShortestNumber.h"

#include <cstdio>
#include <new>
#include <optional>
#include <string>

namespace vorn::cli {

namespace {

// The line lists hold CR LF; a terminal and a pipe want LF.
std::string WithLineFeeds(std::string_view text) {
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

// Starts the output of the sweep once the parameters have been read and checked: the CSV heading
// (a Run that fails before its sweep prints nothing), and the header lines sent on their way at
// once, however long the first point takes.
class SweepStart final : public SweepObserver {
public:
    SweepStart(StandardOutput& out, bool csv) : out_(out), csv_(csv) {}
    bool StopRequested() override { return false; }
    void SweepStarting(std::uint64_t) override {
        if (csv_) {
            out_.Write("temperature_K,current_nA\n");
        }
        out_.Flush();
    }

private:
    StandardOutput& out_;
    bool csv_;
};

void PrintMessage(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
}

} // namespace

int RunCalculationCommand(const Options& options, StandardOutput& out) {
    const bool toStandardOutputAsSaved = options.outputFile && *options.outputFile == "-";
    std::optional<ResultFile> file;
    std::optional<ShiftJisConverter> shiftJis;
    CalcState state;
    int status = ExitSuccess;
    try {
        if (toStandardOutputAsSaved) {
            shiftJis.emplace();
        } else if (options.outputFile) {
            file.emplace(*options.outputFile);
        }
        std::string converted;
        StreamedLineList saveBuffer([&](std::string_view added) {
            if (file) {
                file->WriteText(added);
            } else if (shiftJis) {
                converted.clear();
                shiftJis->Append(added, converted);
                out.Write(converted);
            } else if (!options.csv) {
                out.Write(WithLineFeeds(added));
            }
        });
        StreamedLineList listing;
        StreamedLineList peakDisplay;
        ResultLists lists{listing, peakDisplay, saveBuffer};
        ClearResults(lists);

        std::string row;
        PointConsumer onPoint;
        if (options.csv) {
            onPoint = [&](double temperature, double current) {
                row.clear();
                text::AppendShortest(row, temperature);
                row += ',';
                text::AppendShortest(row, current);
                row += '\n';
                out.Write(row);
            };
        }
        SweepStart sweepStart(out, options.csv);
        SweepOptions sweep;
        sweep.observer = &sweepStart;
        sweep.onRangeError = [] { std::fprintf(stderr, "%s\n", messages::ExpRangeError); };

        const ParameterTexts texts = ParameterTextsOf(options.texts);
        if (const auto message = RunCalculation(state, texts, lists, onPoint, sweep)) {
            PrintMessage(std::string(messages::ValidationCaption) + ": " + *message);
            return ExitFailure;
        }
        if (options.peakReport) {
            AppendPeakReport(lists, state.PeakTemperature, state.PeakCurrent);
        }
        if (file) {
            file->Commit();
        }
    } catch (const Exception& e) {
        PrintMessage(e.Message());
        status = ExitFailure;
    } catch (const std::bad_alloc&) {
        PrintMessage(messages::OutOfMemory);
        status = ExitFailure;
    }
    // A failed Run leaves the target of -o as it was: the file is dropped here uncommitted.
    return status;
}

} // namespace vorn::cli
