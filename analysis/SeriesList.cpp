#include "analysis/SeriesList.h"

#include "analysis/AnalysisError.h"
#include "analysis/Messages.h"
#include "analysis/read/TextDecoding.h"

#include <charconv>
#include <filesystem>
#include <sstream>

namespace vorn::analysis {

namespace {

namespace fs = std::filesystem;

std::string Trimmed(std::string text) {
    text.erase(0, text.find_first_not_of(" \t\""));
    text.erase(text.find_last_not_of(" \t\"\r") + 1);
    return text;
}

std::optional<double> PositiveNumber(const std::string& text) {
    const std::string field = Trimmed(text);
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

} // namespace

std::vector<SeriesListEntry> ReadSeriesList(const std::string& text, const std::string& listPath) {
    std::istringstream in(text);
    const fs::path folder = fs::path(listPath).parent_path();
    std::vector<SeriesListEntry> entries;
    std::string line;
    int number = 0;
    bool data = false;
    // A header may name a column tstop_K, the temperature each curve was preheated to before it
    // was measured, and iso_K, the constant temperature of an isothermal curve (whose line needs
    // no heating rate: file,iso_K has none). The third column is the area only where the header
    // names neither there.
    std::optional<std::size_t> tstopColumn, isoColumn;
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
            for (std::size_t i = 0; i < fields.size(); ++i) {
                const std::string name = Trimmed(fields[i]);
                if (name == "tstop_K") {
                    tstopColumn = i;
                } else if (name == "iso_K") {
                    isoColumn = i;
                }
            }
            continue;
        }
        data = true;
        const auto fail = [&](const char* message, const std::string& value) {
            throw EAnalysisError(messages::FillAll(
                messages::FileLine, {listPath, std::to_string(number),
                                     messages::FillAll(message, {PrintableExcerpt(value)})}));
        };
        const auto field = [&](std::optional<std::size_t> column) {
            return column && *column < fields.size() ? Trimmed(fields[*column]) : std::string();
        };
        if (fields.size() < 2 || Trimmed(fields[0]).empty()) {
            fail(messages::ListLineUnreadable, Trimmed(line));
        }
        SeriesListEntry entry;
        if (!field(isoColumn).empty()) {
            entry.isoTemperature = PositiveNumber(field(isoColumn));
            if (!entry.isoTemperature) {
                fail(messages::ListIsoUnreadable, field(isoColumn));
            }
        }
        if (isoColumn != 1u && (!entry.isoTemperature || !Trimmed(fields[1]).empty())) {
            if (!rate) {
                fail(messages::ListHeatingRateUnreadable, Trimmed(fields[1]));
            }
            entry.heatingRate = *rate;
        }
        if (fields.size() >= 3 && !Trimmed(fields[2]).empty() && tstopColumn != 2u &&
            isoColumn != 2u) {
            entry.area = PositiveNumber(fields[2]);
            if (!entry.area) {
                fail(messages::ListAreaUnreadable, Trimmed(fields[2]));
            }
        }
        if (tstopColumn) {
            entry.tstop = PositiveNumber(field(tstopColumn));
            if (!entry.tstop) {
                fail(messages::ListTstopUnreadable, field(tstopColumn));
            }
        }
        const fs::path file = Trimmed(fields[0]);
        entry.file = (file.is_absolute() ? file : folder / file).string();
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace vorn::analysis
