#include "cli/FitCommand.h"

#include "analysis/FitCurve.h"
#include "analysis/ReadMeasuredCurve.h"
#include "analysis/Reports.h"
#include "analysis/SolverLog.h"
#include "calc/DecimalSeparator.h"
#include "calc/Exception.h"
#include "calc/Messages.h"
#include "cli/FitOptions.h"

#include <cstdio>
#include <fstream>

namespace vorn::cli {

namespace {

constexpr int ExitSuccess = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

void Write(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        throw EFCreateError(messages::Fill(messages::CannotCreateFile, path));
    }
    out << text;
    out.flush();
    if (!out) {
        throw EWriteError(messages::StreamWriteError);
    }
}

} // namespace

int RunFitCommand(const std::vector<std::string>& arguments) {
    const FitParseResult parsed = ParseFitOptions(arguments);
    if (!parsed.options) {
        std::fprintf(stderr, "vorn-cli fit: %s\n%sTry 'vorn-cli fit --help' for more.\n",
                     parsed.error.c_str(), FitSynopsisText);
        return ExitUsage;
    }
    const FitOptions& options = *parsed.options;
    if (options.help) {
        Write(stdout, FitSynopsisText);
        Write(stdout, "\n");
        Write(stdout, FitHelpText);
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
            Write(stdout, analysis::TextReport(result, options.file));
            break;
        case ReportFormat::Json:
            Write(stdout, analysis::JsonReport(result));
            break;
        case ReportFormat::Csv:
            Write(stdout, analysis::PeakTableCsv(result));
            break;
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.message().c_str());
        return ExitFailure;
    }
    return ExitSuccess;
}

} // namespace vorn::cli
