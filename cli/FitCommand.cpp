#include "cli/FitCommand.h"

#include "analysis/FitCurve.h"
#include "analysis/ReadMeasuredCurve.h"
#include "analysis/Reports.h"
#include "analysis/SolverLog.h"
#include "calc/DecimalSeparator.h"
#include "calc/Exception.h"
#include "cli/CommandLineProgram.h"
#include "cli/FitOptions.h"
#include "results/ResultFile.h"

#include <cstdio>

namespace vorn::cli {

namespace {

// The components file, UTF-8 CSV, replacing an earlier one only once it is completely written.
void WriteFile(const std::string& path, const std::string& text) {
    ResultFile file(path);
    file.WriteBytes(text);
    file.Commit();
}

} // namespace

int RunFitCommand(const std::vector<std::string>& arguments, StandardOutput& out) {
    const FitParseResult parsed = ParseFitOptions(arguments);
    if (!parsed.options) {
        std::fprintf(stderr, "vorn-cli fit: %s\n%sTry 'vorn-cli fit --help' for more.\n",
                     parsed.error.c_str(), FitSynopsisText);
        return ExitUsage;
    }
    const FitOptions& options = *parsed.options;
    if (options.help) {
        out.Write(FitSynopsisText);
        out.Write("\n");
        out.Write(FitHelpText);
        return ExitSuccess;
    }

    analysis::QuietSolverLog();
    try {
        analysis::ReadOptions read = options.read;
        read.decimalSeparator = DecimalSeparator();
        const analysis::MeasuredCurve curve = analysis::ReadMeasuredCurveFile(options.file, read);
        const analysis::FitResult result = analysis::FitCurve(curve, options.fit);
        if (options.componentsFile) {
            WriteFile(*options.componentsFile, analysis::ComponentsCsv(curve, result));
        }
        switch (options.format) {
        case ReportFormat::Text:
            out.Write(analysis::TextReport(result, options.file));
            break;
        case ReportFormat::Json:
            out.Write(analysis::JsonReport(result));
            break;
        case ReportFormat::Csv:
            out.Write(analysis::PeakTableCsv(result));
            break;
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().c_str());
        return ExitFailure;
    }
    return ExitSuccess;
}

} // namespace vorn::cli
