#include "cli/SeriesFiles.h"

#include "analysis/AnalysisError.h"
#include "analysis/Messages.h"
#include "analysis/ReadInstrumentFile.h"
#include "calc/DecimalSeparator.h"
#include "cli/CurveFilesInFolder.h"

#include <charconv>
#include <filesystem>
#include <optional>
#include <sstream>

namespace vorn::cli {

namespace {

namespace fs = std::filesystem;

void AddFile(const fs::path& path, const FitOptions& options, std::optional<double> heatingRate,
             std::optional<double> area, SeriesInput& input) {
    analysis::ReadOptions read = options.read;
    read.decimalSeparator = DecimalSeparator();
    const InputFile file(path.string());
    input.filesRead.push_back(file.Identity());
    for (analysis::MeasuredCurve& curve :
         analysis::ReadCurvesFrom(file.Descriptor(), path.string(), read)) {
        analysis::SeriesCurve c;
        c.name = path.string() + curve.record;
        c.curve = std::move(curve);
        c.heatingRate = heatingRate;
        c.area = area;
        input.curves.push_back(std::move(c));
    }
}

std::optional<double> PositiveNumber(std::string field) {
    field.erase(0, field.find_first_not_of(" \t\""));
    field.erase(field.find_last_not_of(" \t\"\r") + 1);
    double value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || end != field.data() + field.size() || !(value > 0)) {
        return std::nullopt;
    }
    return value;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    for (const char c : line) {
        if (c == ',' || c == ';' || c == '\t') {
            fields.push_back(field);
            field.clear();
        } else if (c != '\r') {
            field += c;
        }
    }
    fields.push_back(field);
    return fields;
}

std::string Trimmed(std::string text) {
    text.erase(0, text.find_first_not_of(" \t\""));
    text.erase(text.find_last_not_of(" \t\"") + 1);
    return text;
}

// A list names its curves in a line each: a megabyte holds ten thousand lines of long paths. A
// list is a regular file of text; a device, a FIFO or a file of binary data given by mistake is
// refused before it is taken for names.
constexpr std::size_t MaxListBytes = std::size_t{1} << 20;

std::string ListText(const std::string& list, SeriesInput& input) {
    InputFile file(list);
    input.filesRead.push_back(file.Identity());
    if (!file.IsRegular()) {
        throw analysis::EAnalysisError(
            analysis::messages::FillAll(analysis::messages::NotRegularFile, {list}));
    }
    std::string text = file.ReadAll(MaxListBytes);
    if (text.find('\0') != std::string::npos) {
        throw analysis::EAnalysisError(
            analysis::messages::FillAll(analysis::messages::ListNotText, {list}));
    }
    return text;
}

// file,beta_K_min[,area_mm2] per line; blank lines and '#' comments passed over, a first line
// whose heating rate is no number taken as a header.
void AddList(const std::string& list, const FitOptions& options, SeriesInput& input) {
    std::istringstream in(ListText(list, input));
    const fs::path folder = fs::path(list).parent_path();
    std::string line;
    int number = 0;
    bool data = false;
    while (std::getline(in, line)) {
        ++number;
        if (Trimmed(line).empty() || Trimmed(line).starts_with("#")) {
            continue;
        }
        const std::vector<std::string> fields = Fields(line);
        const std::optional<double> rate =
            fields.size() >= 2 ? PositiveNumber(fields[1]) : std::nullopt;
        if (!data && !rate) {
            data = true; // the header
            continue;
        }
        data = true;
        auto fail = [&](const char* message, const std::string& value) {
            throw analysis::EAnalysisError(analysis::messages::FillAll(
                analysis::messages::FileLine,
                {list, std::to_string(number), analysis::messages::FillAll(message, {value})}));
        };
        if (fields.size() < 2 || Trimmed(fields[0]).empty()) {
            fail(analysis::messages::ListLineUnreadable, Trimmed(line));
        }
        if (!rate) {
            fail(analysis::messages::ListHeatingRateUnreadable, Trimmed(fields[1]));
        }
        std::optional<double> area;
        if (fields.size() >= 3 && !Trimmed(fields[2]).empty()) {
            area = PositiveNumber(fields[2]);
            if (!area) {
                fail(analysis::messages::ListAreaUnreadable, Trimmed(fields[2]));
            }
        }
        const fs::path file = Trimmed(fields[0]);
        AddFile(file.is_absolute() ? file : folder / file, options, rate, area, input);
    }
}

} // namespace

SeriesInput ReadSeriesCurves(const FitOptions& options) {
    SeriesInput input;
    for (const std::string& name : options.files) {
        const fs::path path = name;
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
