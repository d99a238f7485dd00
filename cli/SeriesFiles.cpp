/*
 * Gathers the curves of a series into one SeriesInput: first those of the files and folders named,
 * in the order given, then those of the list. Each route ends in AddFile, which opens a file,
 * notes its identity and appends its curves. Exceptions are not caught here, so one unreadable
 * file ends the whole reading without a partial result.
 */
#include "cli/SeriesFiles.h"

#include "analysis/AnalysisError.h"
#include "analysis/Messages.h"
#include "analysis/ReadInstrumentFile.h"
#include "analysis/SeriesList.h"
#include "calc/DecimalSeparator.h"
#include "cli/CurveFilesInFolder.h"

#include <filesystem>
#include <optional>

namespace vorn::cli {

namespace {

namespace fs = std::filesystem;

// One file may give several curves, and all of them get the same rate, area and values of the
// list's line.
void AddFile(const fs::path& path, const FitOptions& options, std::optional<double> heatingRate,
             std::optional<double> area, SeriesInput& input,
             const analysis::SeriesListEntry& line = {}) {
    analysis::ReadOptions read = options.read;
    read.decimalSeparator = DecimalSeparator();
    const InputFile file(path.string());
    input.filesRead.push_back(file.Identity());
    for (analysis::MeasuredCurve& curve :
         analysis::ReadCurvesFrom(file.Descriptor(), path.string(), read)) {
        analysis::SeriesCurve c;
        // The record's name has to be read before the curve is moved from in the next statement.
        c.name = path.string() + curve.record;
        c.curve = std::move(curve);
        c.heatingRate = heatingRate;
        c.area = area;
        c.tstop = line.tstop;
        c.isoTemperature = line.isoTemperature;
        input.curves.push_back(std::move(c));
    }
}

// A list is a regular file of text; a device, a FIFO or a file of binary data given by mistake is
// refused before it is taken for names.
std::string ListText(const std::string& list, SeriesInput& input) {
    InputFile file(list);
    input.filesRead.push_back(file.Identity());
    // Checked before reading, since a device may have no end.
    if (!file.IsRegular()) {
        throw analysis::EAnalysisError(
            analysis::messages::FillAll(analysis::messages::NotRegularFile, {list}));
    }
    std::string text = file.ReadAll(analysis::MaxSeriesListBytes);
    if (text.find('\0') != std::string::npos) {
        throw analysis::EAnalysisError(
            analysis::messages::FillAll(analysis::messages::ListNotText, {list}));
    }
    return text;
}

void AddList(const std::string& list, const FitOptions& options, SeriesInput& input) {
    for (const analysis::SeriesListEntry& entry :
         analysis::ReadSeriesList(ListText(list, input), list)) {
        // Marks where this line's curves start: with 3 curves present and 2 added, indices 3 and 4
        // get the window.
        const std::size_t before = input.curves.size();
        // A rate that is not positive is passed on as none.
        const std::optional<double> rate =
            entry.heatingRate > 0 ? std::optional(entry.heatingRate) : std::nullopt;
        AddFile(entry.file, options, rate, entry.area, input, entry);
        for (std::size_t i = before; i < input.curves.size(); ++i) {
            input.curves[i].window = entry.window;
        }
    }
}

} // namespace

SeriesInput ReadSeriesCurves(const FitOptions& options) {
    SeriesInput input;
    for (const std::string& name : options.files) {
        const fs::path path = name;
        // With an error code, a missing path is simply no directory, and AddFile then reports it
        // as EAnalysisError.
        std::error_code error;
        if (fs::is_directory(path, error)) {
            for (const fs::path& file : CurveFilesInFolder(path)) {
                AddFile(file, options, std::nullopt, std::nullopt, input);
            }
            continue;
        }
        AddFile(path, options, std::nullopt, std::nullopt, input);
    }
    if (options.seriesList) {
        AddList(*options.seriesList, options, input);
    }
    return input;
}

} // namespace vorn::cli
