#include "cli/SeriesFiles.h"

#include "analysis/AnalysisError.h"
#include "analysis/Messages.h"
#include "analysis/ReadInstrumentFile.h"
#include "calc/DecimalSeparator.h"
#include "cli/CurveFilesInFolder.h"

#include <charconv>
#include <filesystem>
#include <map>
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

// The columns a list may have, by the names its first line may give them.
enum class Column { File, HeatingRate, Area, PolingTemperature, FieldOffTemperature, Field };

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

// Where each column stands in a line. A list without a header naming them has file,
// beta_K_min[,area_mm2], as lists always had.
using Layout = std::map<Column, std::size_t>;

const Layout& PositionalLayout() {
    static const Layout layout = {{Column::File, 0}, {Column::HeatingRate, 1}, {Column::Area, 2}};
    return layout;
}

class ListReader {
public:
    ListReader(const std::string& list, const FitOptions& options, SeriesInput& input)
        : list_(list), options_(options), input_(input), folder_(fs::path(list).parent_path()) {}

    // Blank lines and '#' comments passed over. The first line may name the columns (any of its
    // fields a column's name); one whose heading of the heating rate is no number is a header of
    // the old kind, passed over.
    void Read() {
        std::istringstream in(ListText(list_, input_));
        std::string line;
        bool first = true;
        while (std::getline(in, line)) {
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
                    continue;
                }
            }
            ReadLine(line, fields);
        }
    }

private:
    [[noreturn]] void Fail(const char* message, const std::string& value) const {
        throw analysis::EAnalysisError(analysis::messages::FillAll(
            analysis::messages::FileLine,
            {list_, std::to_string(number_), analysis::messages::FillAll(message, {value})}));
    }

    static bool NamesColumns(const std::vector<std::string>& fields) {
        for (const std::string& field : fields) {
            if (ColumnNamed(Trimmed(field))) {
                return true;
            }
        }
        return false;
    }

    void ReadHeader(const std::vector<std::string>& fields) {
        layout_.clear();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const std::string name = Trimmed(fields[i]);
            const std::optional<Column> column = ColumnNamed(name);
            if (!column) {
                Fail(analysis::messages::ListUnknownColumn, name);
            }
            if (!layout_.emplace(*column, i).second) {
                Fail(analysis::messages::ListColumnTwice, name);
            }
        }
        for (const Column required : {Column::File, Column::HeatingRate}) {
            if (!layout_.contains(required)) {
                Fail(analysis::messages::ListColumnMissing, NameOf(required));
            }
        }
    }

    // The column's field, empty where the line has none.
    std::string Field(const std::vector<std::string>& fields, Column column) const {
        const auto at = layout_.find(column);
        return at != layout_.end() && at->second < fields.size() ? Trimmed(fields[at->second])
                                                                 : std::string();
    }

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
        if (name.empty() || Field(fields, Column::HeatingRate).empty()) {
            Fail(analysis::messages::ListLineUnreadable, Trimmed(line));
        }
        const std::optional<double> rate =
            Optional(fields, Column::HeatingRate, analysis::messages::ListHeatingRateUnreadable);
        const std::optional<double> area =
            Optional(fields, Column::Area, analysis::messages::ListAreaUnreadable);
        analysis::WindowConditions window;
        window.polingTemperature = Optional(fields, Column::PolingTemperature,
                                            analysis::messages::ListPolingTemperatureUnreadable);
        window.fieldOffTemperature =
            Optional(fields, Column::FieldOffTemperature,
                     analysis::messages::ListFieldOffTemperatureUnreadable);
        window.field = Optional(fields, Column::Field, analysis::messages::ListFieldUnreadable);
        if (window.polingTemperature && window.fieldOffTemperature &&
            !(*window.fieldOffTemperature < *window.polingTemperature)) {
            throw analysis::EAnalysisError(analysis::messages::FillAll(
                analysis::messages::FileLine,
                {list_, std::to_string(number_),
                 analysis::messages::FillAll(analysis::messages::ListWindowInverted,
                                             {Field(fields, Column::FieldOffTemperature),
                                              Field(fields, Column::PolingTemperature)})}));
        }
        const fs::path file = name;
        const std::size_t before = input_.curves.size();
        AddFile(file.is_absolute() ? file : folder_ / file, options_, rate, area, input_);
        for (std::size_t i = before; i < input_.curves.size(); ++i) {
            input_.curves[i].window = window;
        }
    }

    const std::string& list_;
    const FitOptions& options_;
    SeriesInput& input_;
    const fs::path folder_;
    Layout layout_ = PositionalLayout();
    int number_ = 0;
};

void AddList(const std::string& list, const FitOptions& options, SeriesInput& input) {
    ListReader(list, options, input).Read();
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
