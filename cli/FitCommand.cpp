#include "cli/FitCommand.h"

#include "analysis/AnalysisError.h"
#include "analysis/FitCurve.h"
#include "analysis/Messages.h"
#include "analysis/ReadMeasuredCurve.h"
#include "analysis/RelaxationSeries.h"
#include "analysis/Reports.h"
#include "analysis/SeriesFit.h"
#include "analysis/SeriesReports.h"
#include "calc/DecimalSeparator.h"
#include "calc/Exception.h"
#include "cli/CommandLineProgram.h"
#include "cli/ComponentsFile.h"
#include "cli/FitOptions.h"
#include "cli/SeriesFiles.h"

#include <cstdio>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn::cli {

namespace {

int UsageError(const std::string& message) {
    std::fprintf(stderr, "vorn-cli fit: %s\n%sTry 'vorn-cli fit --help' for more.\n",
                 message.c_str(), FitSynopsisText);
    return ExitUsage;
}

int Failure(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return ExitFailure;
}

// The progress of a series on standard error, where a person watches it: a line rewritten as
// each curve is fitted.
class SeriesProgress final : public analysis::SeriesObserver {
public:
    SeriesProgress() : shown_(isatty(STDERR_FILENO) == 1) {}
    ~SeriesProgress() override {
        if (shown_ && written_) {
            std::fputc('\n', stderr);
        }
    }
    void CurveDone(std::size_t done, std::size_t total) override {
        if (!shown_) {
            return;
        }
        std::fprintf(stderr, "\rvorn-cli fit: %zu of %zu curves fitted", done, total);
        std::fflush(stderr);
        written_ = true;
    }

private:
    bool shown_;
    bool written_ = false;
};

// Fits a series of curves and writes its report; returns its warnings and its curves', each
// curve's named.
std::vector<analysis::FitWarning> FitSeries(const FitOptions& options,
                                            const std::vector<analysis::SeriesCurve>& curves,
                                            StandardOutput& out) {
    analysis::SeriesResult result;
    {
        SeriesProgress progress;
        result = analysis::AnalyseSeries(curves, options.fit, options.method, options.relaxation,
                                         &progress);
    }
    switch (options.format) {
    case ReportFormat::Text:
        out.Write(analysis::SeriesTextReport(result));
        break;
    case ReportFormat::Json:
        out.Write(analysis::SeriesJsonReport(result));
        break;
    case ReportFormat::Csv:
        out.Write(analysis::SeriesCsv(
            result, options.table.value_or(analysis::DefaultTable(options.method))));
        break;
    }
    std::vector<analysis::FitWarning> warnings = result.warnings;
    for (const analysis::SeriesCurveResult& curve : result.curves) {
        for (analysis::FitWarning w : curve.fit.warnings) {
            w.message = curve.name + ": " + w.message;
            warnings.push_back(std::move(w));
        }
    }
    return warnings;
}

// The curves to fit and every file read for them, standard input as the file it is.
SeriesInput ReadInput(const FitOptions& options) {
    if (options.file != "-") {
        return ReadSeriesCurves(options);
    }
    analysis::ReadOptions read = options.read;
    read.decimalSeparator = DecimalSeparator();
    SeriesInput input;
    input.curves.push_back(
        {analysis::ReadMeasuredCurveFrom(STDIN_FILENO, "-", read), "-", {}, {}, {}, {}, {}});
    struct stat status;
    if (fstat(STDIN_FILENO, &status) == 0) {
        input.filesRead.push_back({status.st_dev, status.st_ino});
    }
    return input;
}

// Fits and writes the reports; returns the fit's warnings.
std::vector<analysis::FitWarning> Fit(const FitOptions& options,
                                      const std::vector<analysis::SeriesCurve>& curves,
                                      StandardOutput& out, const FitFunction& fit) {
    // One curve fitted on its own has the report of one fit, as it always had.
    const bool series = curves.size() != 1 || options.seriesList ||
                        options.method != analysis::SeriesMethod::EachCurve;
    if (series) {
        if (options.componentsFile) {
            throw analysis::ESettingsError(analysis::messages::ComponentsOfOneCurve);
        }
        return FitSeries(options, curves, out);
    }
    const analysis::MeasuredCurve& curve = curves.front().curve;
    const analysis::FitResult result = fit(curve, options.fit);
    if (options.componentsFile == "-") {
        out.Write(analysis::ComponentsCsv(curve, result));
        return result.warnings;
    }
    if (options.componentsFile) {
        WriteComponentsFile(*options.componentsFile, analysis::ComponentsCsv(curve, result), out);
    }
    switch (options.format) {
    case ReportFormat::Text:
        out.Write(analysis::TextReport(result, curves.front().name));
        break;
    case ReportFormat::Json:
        out.Write(analysis::JsonReport(result));
        break;
    case ReportFormat::Csv:
        out.Write(analysis::PeakTableCsv(result));
        break;
    }
    return result.warnings;
}

// The warnings on standard error too, where a script that keeps only the report still sees them.
void SayWarnings(const std::vector<analysis::FitWarning>& warnings) {
    for (const analysis::FitWarning& warning : warnings) {
        std::fprintf(stderr, "%s\n",
                     analysis::messages::FillAll(analysis::messages::WarningLine, {warning.message})
                         .c_str());
    }
}

} // namespace

// Supplies the real solver and leaves all the work to the overload below.
int RunFitCommand(const std::vector<std::string>& arguments, StandardOutput& out) {
    return RunFitCommand(
        arguments, out,
        [](const analysis::MeasuredCurve& curve, const analysis::FitSettings& settings) {
            return analysis::FitCurve(curve, settings);
        });
}

int RunFitCommand(const std::vector<std::string>& arguments, StandardOutput& out,
                  const FitFunction& fit) {
    const FitParseResult parsed = ParseFitOptions(arguments);
    if (!parsed.options) {
        return UsageError(parsed.error);
    }
    const FitOptions& options = *parsed.options;
    if (options.help) {
        out.Write(FitSynopsisText);
        out.Write("\n");
        out.Write(FitHelpText);
        return ExitSuccess;
    }
    std::vector<analysis::FitWarning> warnings;
    try {
        const SeriesInput input = ReadInput(options);
        if (options.componentsFile && NamesAFileRead(*options.componentsFile, input.filesRead)) {
            return UsageError("--components names the input file: " + *options.componentsFile);
        }
        warnings = Fit(options, input.curves, out, fit);
    } catch (const analysis::ESettingsError& e) {
        return UsageError(e.Message());
    } catch (const Exception& e) {
        return Failure(e.Message());
    }
    // Running out of memory is left to RunWithStandardOutput, which says so as for every
    // command; FitCurve turns every other failure below it into EAnalysisError.
    SayWarnings(warnings);
    return options.strict && !warnings.empty() ? ExitWarnings : ExitSuccess;
}

} // namespace vorn::cli
