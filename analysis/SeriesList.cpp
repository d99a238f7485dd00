/*
 * Turns the text of a series list into one entry per curve and throws at the first line it cannot
 * read. Lines are cut into fields, and a map from column to position tells which field is which.
 * The map starts with the positions of a list without a header and is replaced if the first line
 * with content names columns. Numbers then pass through one lookup and one check. Line count, map
 * and entries are the reader's state, so one reader serves one text.
 */
#include "analysis/SeriesList.h"

#include "analysis/AnalysisError.h"
#include "analysis/Messages.h"
#include "analysis/read/TextDecoding.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

namespace vorn::analysis {

namespace {

namespace fs = std::filesystem;

// Text of nothing but blanks and quotes becomes empty: the first erase runs from 0 to npos, and in
// the second npos + 1 wraps to 0. A line holding only the '\r' of a CRLF end becomes empty too.
std::string Trimmed(std::string text) {
    text.erase(0, text.find_first_not_of(" \t\""));
    text.erase(text.find_last_not_of(" \t\"\r") + 1);
    return text;
}

// The whole field must be a number: "10" gives 10, while "10K" leaves the K over and gives
// nothing. Written as !(value > 0), the test refuses NaN along with zero and negatives; isfinite
// refuses a spelled-out infinity.
std::optional<double> PositiveNumber(const std::string& text) {
    const std::string field = Trimmed(text);
    double value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || end != field.data() + field.size() || !(value > 0) ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Gives one field more than there are separators: "a.txt,,25" makes three, the second empty.
// Keeping empty fields holds the later ones at their column's position.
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

// The columns a list may have, by the names its first line may give them.
enum class Column {
    File,
    HeatingRate,
    Area,
    PolingTemperature,
    FieldOffTemperature,
    Field,
    Preheat,
    IsoTemperature
};

struct ColumnName {
    const char* name;
    Column column;
};

constexpr ColumnName ColumnNames[] = {
    {"file", Column::File},
    {"beta_K_min", Column::HeatingRate},
    {"area_mm2", Column::Area},
    {"tp_K", Column::PolingTemperature},
    {"td_K", Column::FieldOffTemperature},
    {"field_V_m", Column::Field},
    {"tstop_K", Column::Preheat},
    {"iso_K", Column::IsoTemperature},
};

std::optional<Column> ColumnNamed(const std::string& name) {
    for (const ColumnName& c : ColumnNames) {
        if (name == c.name) {
            return c.column;
        }
    }
    return std::nullopt;
}

const char* NameOf(Column column) {
    for (const ColumnName& c : ColumnNames) {
        if (c.column == column) {
            return c.name;
        }
    }
    return "";
}

// One known name makes the line a header, and ReadHeader then insists that all are known. So
// "file,rate" is refused for its second name, while "name,rate" is passed over as a header of the
// old kind.
bool NamesColumns(const std::vector<std::string>& fields) {
    for (const std::string& field : fields) {
        if (ColumnNamed(Trimmed(field))) {
            return true;
        }
    }
    return false;
}

// Where each column stands in a line. A list without a header naming them has file,
// beta_K_min[,area_mm2], as lists always had.
using Layout = std::map<Column, std::size_t>;

class ListReader {
public:
    explicit ListReader(const std::string& listPath)
        : list_(listPath), folder_(fs::path(listPath).parent_path()) {}

    std::vector<SeriesListEntry> Read(const std::string& text) {
        std::istringstream in(text);
        std::string line;
        bool first = true;
        while (std::getline(in, line)) {
            // Counted before blank lines and comments are skipped, so messages give the line's
            // place in the file.
            ++number_;
            if (Trimmed(line).empty() || Trimmed(line).starts_with("#")) {
                continue;
            }
            const std::vector<std::string> fields = Fields(line);
            if (first) {
                first = false;
                if (NamesColumns(fields)) {
                    ReadHeader(fields);
                    continue;
                }
                if (fields.size() < 2 || !PositiveNumber(fields[1])) {
                    continue; // a header of the old kind
                }
            }
            ReadLine(line, fields);
        }
        return std::move(entries_);
    }

private:
    [[noreturn]] void Fail(const std::string& what) const {
        throw EAnalysisError(
            messages::FillAll(messages::FileLine, {list_, std::to_string(number_), what}));
    }
    // A field's bytes, perhaps no UTF-8, quoted as printable text.
    [[noreturn]] void Fail(const char* message, const std::string& value) const {
        Fail(messages::FillAll(message, {PrintableExcerpt(value)}));
    }

    void ReadHeader(const std::vector<std::string>& fields) {
        // The default positions must go first: after "iso_K;file" the file is field 1, and a
        // heating rate left at position 1 would read the file name as a number.
        layout_.clear();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const std::string name = Trimmed(fields[i]);
            const std::optional<Column> column = ColumnNamed(name);
            if (!column) {
                Fail(messages::ListUnknownColumn, name);
            }
            if (!layout_.emplace(*column, i).second) {
                Fail(messages::ListColumnTwice, name);
            }
        }
        // An isothermal curve has no heating rate: a list of them may leave the column out.
        for (const Column required : {Column::File, Column::HeatingRate}) {
            if (required == Column::HeatingRate && layout_.contains(Column::IsoTemperature)) {
                continue;
            }
            if (!layout_.contains(required)) {
                Fail(messages::ListColumnMissing, NameOf(required));
            }
        }
    }

    // The column's field, empty where the line has none.
    std::string Field(const std::vector<std::string>& fields, Column column) const {
        // A column the list does not have and a line too short to reach it look alike to the
        // caller: in the default layout "a.txt,60" has an empty area.
        const auto at = layout_.find(column);
        return at != layout_.end() && at->second < fields.size() ? Trimmed(fields[at->second])
                                                                 : std::string();
    }

    // Keeps a value not given (nullopt) apart from one that cannot be read, which ends the
    // reading.
    std::optional<double> Optional(const std::vector<std::string>& fields, Column column,
                                   const char* unreadable) const {
        const std::string field = Field(fields, column);
        if (field.empty()) {
            return std::nullopt;
        }
        const std::optional<double> value = PositiveNumber(field);
        if (!value) {
            Fail(unreadable, field);
        }
        return value;
    }

    void ReadLine(const std::string& line, const std::vector<std::string>& fields) {
        const std::string name = Field(fields, Column::File);
        SeriesListEntry entry;
        // Read first because it decides whether this line may leave its heating rate empty.
        entry.isoTemperature =
            Optional(fields, Column::IsoTemperature, messages::ListIsoUnreadable);
        if (name.empty() || (Field(fields, Column::HeatingRate).empty() && !entry.isoTemperature)) {
            Fail(messages::ListLineUnreadable, Trimmed(line));
        }
        // Only an isothermal line gets here with an empty rate, and a written 0 is refused, so 0
        // in the entry means that no rate was given.
        entry.heatingRate =
            Optional(fields, Column::HeatingRate, messages::ListHeatingRateUnreadable).value_or(0);
        entry.tstop = Optional(fields, Column::Preheat, messages::ListTstopUnreadable);
        entry.area = Optional(fields, Column::Area, messages::ListAreaUnreadable);
        WindowConditions& window = entry.window;
        window.polingTemperature =
            Optional(fields, Column::PolingTemperature, messages::ListPolingTemperatureUnreadable);
        window.fieldOffTemperature = Optional(fields, Column::FieldOffTemperature,
                                              messages::ListFieldOffTemperatureUnreadable);
        window.field = Optional(fields, Column::Field, messages::ListFieldUnreadable);
        // Checked only where both are given. The negated comparison refuses equal temperatures
        // too: with Tp 300, Td 300 fails and Td 290 passes.
        if (window.polingTemperature && window.fieldOffTemperature &&
            !(*window.fieldOffTemperature < *window.polingTemperature)) {
            Fail(messages::FillAll(messages::ListWindowInverted,
                                   {Field(fields, Column::FieldOffTemperature),
                                    Field(fields, Column::PolingTemperature)}));
        }
        const fs::path file = name;
        // A relative name is taken from the list's folder, not the working directory: a.txt in
        // runs/list.csv becomes a.txt under runs.
        entry.file = (file.is_absolute() ? file : folder_ / file).string();
        entries_.push_back(std::move(entry));
    }

    // A reference, not a copy: the path given to the constructor must outlive the reader, as it
    // does in ReadSeriesList.
    const std::string& list_;
    const fs::path folder_;
    Layout layout_ = {{Column::File, 0}, {Column::HeatingRate, 1}, {Column::Area, 2}};
    int number_ = 0;
    std::vector<SeriesListEntry> entries_;
};

} // namespace

std::vector<SeriesListEntry> ReadSeriesList(const std::string& text, const std::string& listPath) {
    return ListReader(listPath).Read(text);
}

} // namespace vorn::analysis
