#include "analysis/ReadMeasuredCurve.h"

#include "analysis/AnalysisError.h"
#include "analysis/HeatingRate.h"
#include "analysis/Messages.h"
#include "analysis/SettingNames.h"
#include "analysis/read/LineFields.h"
#include "analysis/read/ReadFileBytes.h"
#include "analysis/read/TemperatureOrder.h"
#include "analysis/read/TextDecoding.h"
#include "text/SavedFileLabels.h"
#include "text/ShortestNumber.h"

#include <new>

namespace vorn::analysis {

namespace {

constexpr std::size_t MinimumPoints = 3;

bool IsCommentOrBlank(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t");
    return first == std::string_view::npos || line[first] == '#' || line[first] == '%';
}

// The lines of the text with LF, CR LF or a lone CR as line ends.
class LineCursor {
public:
    explicit LineCursor(std::string_view text) : text_(text) {}

    bool Next(std::string_view& line) {
        if (at_ >= text_.size()) {
            return false;
        }
        const std::size_t end = text_.find_first_of("\r\n", at_);
        if (end == std::string_view::npos) {
            line = text_.substr(at_);
            at_ = text_.size();
        } else {
            line = text_.substr(at_, end - at_);
            at_ = end +
                  (text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n' ? 2 : 1);
        }
        ++number_;
        return true;
    }

    std::int64_t LineNumber() const { return number_; }

private:
    std::string_view text_;
    std::size_t at_ = 0;
    // The bytes given to ReadMeasuredCurve may be of any length, and a blank line costs one:
    // a count of 32 bits would wrap in the messages of a text beyond 2 GiB.
    std::int64_t number_ = 0;
};

// The value of a saved header line such as "温度上昇率＝2(K/mm)" when it is a positive number;
// anything else there is kept as the header has it, so that the fit can refuse it instead of
// quietly fitting with the default.
void ReadSavedValue(std::string_view line, std::string_view label, std::optional<double>& value,
                    std::optional<std::string>& unreadable) {
    if (!line.starts_with(label)) {
        return;
    }
    line.remove_prefix(label.size());
    const std::string_view text = line.substr(0, line.find('('));
    const FieldNumber number = ParseField(text, true);
    if (number.status == NumberStatus::Number && number.value > 0) {
        value = number.value;
        unreadable.reset();
    } else {
        value.reset();
        unreadable = PrintableExcerpt(text);
    }
}

// Whether the file's first block is text: no NUL byte (no encoding a measured file comes in has
// one; they are the mark of binary data and of UTF-16, which holds no readable columns either),
// and control bytes other than tab, line ends and form feed in at most one byte of 20 (a few
// stray ones in a short text are a damaged field, which the line's message shows). An
// image or an instrument's binary file fails both within its first bytes, where a text
// (UTF-8, Shift-JIS) has none of them.
bool LooksLikeText(std::string_view bytes) {
    const std::string_view block = bytes.substr(0, 4096);
    std::size_t control = 0;
    for (const char c : block) {
        const auto b = static_cast<unsigned char>(c);
        if (b == 0) {
            return false;
        }
        if ((b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f') || b == 0x7F) {
            ++control;
        }
    }
    return control <= 8 || control * 20 <= block.size();
}

class CurveReader {
public:
    CurveReader(std::string_view fileName, const ReadOptions& options)
        : fileName_(fileName), options_(options) {
        curve_.source = std::string(fileName);
    }

    MeasuredCurve Read(std::string_view text) {
        if (text.empty()) {
            throw EAnalysisError(messages::FillAll(messages::EmptyFile, {fileName_}));
        }
        LineCursor cursor(text);
        std::string_view line;
        while (cursor.Next(line)) {
            if (cursor.LineNumber() == 1 && line.starts_with(saved::TrapDensity.label)) {
                savedFile_ = true;
            }
            if (savedFile_ && !started_) {
                ReadSavedHeader(line);
            }
            if (savedFile_ && line.starts_with(saved::PeakTitle)) {
                break;
            }
            if (!IsCommentOrBlank(line)) {
                ReadLine(line, cursor.LineNumber());
            }
        }
        if (curve_.temperatures.empty()) {
            throw EAnalysisError(messages::FillAll(
                singleNumberLines_ > 0 ? messages::OnlyOneColumn : messages::NoData,
                {fileName_, std::to_string(cursor.LineNumber())}));
        }
        if (curve_.temperatures.size() < MinimumPoints) {
            throw EAnalysisError(
                messages::FillAll(messages::TooFewPointsInFile,
                                  {fileName_, std::to_string(curve_.temperatures.size())}));
        }
        if (TemperaturesGoBothWays(curve_.temperatures)) {
            const std::string t = std::to_string(temperatureIndex_ + 1);
            const std::string v = std::to_string(valueIndex_ + 1);
            throw EAnalysisError(
                messages::FillAll(messages::TemperaturesGoBothWays, {fileName_, t, v, t}));
        }
        PutInTemperatureOrder(curve_);
        return std::move(curve_);
    }

private:
    [[noreturn]] void Fail(std::int64_t lineNumber, const std::string& what) const {
        throw EAnalysisError(
            messages::FillAll(messages::FileLine, {fileName_, std::to_string(lineNumber), what}));
    }

    void ReadSavedHeader(std::string_view line) {
        ReadSavedValue(line, saved::HeatingRate.label, curve_.heatingRate,
                       curve_.unreadableHeatingRate);
        ReadSavedValue(line, saved::Area.label, curve_.area, curve_.unreadableArea);
        ReadSavedUnit(line);
    }

    // The unit in the parentheses of the value column's heading, when it is one the fit knows.
    void ReadSavedUnit(std::string_view line) {
        const std::size_t label = line.find(saved::CurrentHeading);
        if (label == std::string_view::npos) {
            return;
        }
        std::string_view unit = line.substr(label + saved::CurrentHeading.size());
        unit = unit.substr(0, unit.find(')'));
        curve_.unit = ValueNamed<CurrentUnit>(unit);
    }

    // Before the first data line, a line is data when its temperature and value columns (the
    // chosen ones, or any two) hold numbers; any other line is a header line. From the first
    // data line on, every line that is not blank or a comment must be data.
    void ReadLine(std::string_view line, std::int64_t lineNumber) {
        const LineFields split = SplitLine(line, options_.decimalSeparator, savedFile_);
        if (!started_ && !ChooseColumns(split)) {
            return;
        }
        started_ = true;
        const double temperature = ColumnNumber(split, temperatureIndex_, lineNumber);
        const double value = ColumnNumber(split, valueIndex_, lineNumber);
        AddPoint(options_.celsius ? temperature + CelsiusZero : temperature, value, lineNumber);
        if (options_.timeColumn) {
            const double time = ColumnNumber(split, TimeIndex(), lineNumber);
            curve_.times.push_back(options_.minutes ? time * SecondsPerMinute : time);
        }
    }

    std::size_t TimeIndex() const { return static_cast<std::size_t>(*options_.timeColumn - 1); }

    bool ChooseColumns(const LineFields& split) {
        if (options_.timeColumn && !IsNumber(split, TimeIndex())) {
            return false;
        }
        if (options_.temperatureColumn && options_.valueColumn) {
            const std::size_t t = static_cast<std::size_t>(*options_.temperatureColumn - 1);
            const std::size_t v = static_cast<std::size_t>(*options_.valueColumn - 1);
            if (!IsNumber(split, t) || !IsNumber(split, v)) {
                return false;
            }
            temperatureIndex_ = t;
            valueIndex_ = v;
            return true;
        }
        std::vector<std::size_t> numeric;
        for (std::size_t i = 0; i < split.fields.size() && numeric.size() < 2; ++i) {
            if (IsNumber(split, i) && !(options_.timeColumn && i == TimeIndex())) {
                numeric.push_back(i);
            }
        }
        if (numeric.size() < 2) {
            singleNumberLines_ += numeric.size();
            return false;
        }
        temperatureIndex_ = numeric[0];
        valueIndex_ = numeric[1];
        return true;
    }

    static bool IsNumber(const LineFields& split, std::size_t index) {
        return index < split.fields.size() &&
               ParseField(split.fields[index], split.decimalComma).status == NumberStatus::Number;
    }

    double ColumnNumber(const LineFields& split, std::size_t index, std::int64_t lineNumber) const {
        if (index >= split.fields.size()) {
            Fail(lineNumber,
                 messages::FillAll(messages::MissingColumn, {std::to_string(index + 1)}));
        }
        const std::string_view field = split.fields[index];
        const FieldNumber number = ParseField(field, split.decimalComma);
        switch (number.status) {
        case NumberStatus::Number:
            return number.value;
        case NumberStatus::NotFinite:
            Fail(lineNumber, messages::FillAll(messages::NotFinite, {PrintableExcerpt(field)}));
        case NumberStatus::NotANumber:
            break;
        }
        Fail(lineNumber, messages::FillAll(messages::NotANumber, {PrintableExcerpt(field)}));
    }

    void AddPoint(double temperature, double value, std::int64_t lineNumber) {
        if (!(temperature > 0)) {
            Fail(lineNumber, messages::FillAll(messages::TemperatureNotPositive,
                                               {text::ShortestText(temperature)}));
        }
        curve_.temperatures.push_back(temperature);
        curve_.values.push_back(value);
        curve_.lines.push_back(lineNumber);
    }

    std::string fileName_;
    ReadOptions options_;
    MeasuredCurve curve_;
    bool savedFile_ = false;
    bool started_ = false;
    // Lines before the data that hold exactly one number: a file of one column.
    std::size_t singleNumberLines_ = 0;
    std::size_t temperatureIndex_ = 0;
    std::size_t valueIndex_ = 1;
};

} // namespace

MeasuredCurve ReadMeasuredCurve(std::string_view bytes, std::string_view fileName,
                                const ReadOptions& options) {
    try {
        if (!LooksLikeText(bytes)) {
            throw EAnalysisError(messages::FillAll(messages::NotTextFile, {fileName}));
        }
        const std::string text = DecodeMeasuredText(bytes);
        return CurveReader(fileName, options).Read(text);
    } catch (const std::bad_alloc&) {
        throw EAnalysisError(vorn::messages::OutOfMemory);
    }
}

MeasuredCurve ReadMeasuredCurveFrom(int fd, std::string_view name, const ReadOptions& options,
                                    std::size_t maxBytes) {
    return ReadMeasuredCurve(ReadFileBytes(fd, name, maxBytes), name, options);
}

MeasuredCurve ReadMeasuredCurveFile(const std::filesystem::path& path, const ReadOptions& options,
                                    std::size_t maxBytes) {
    return ReadMeasuredCurve(ReadFileBytes(path, maxBytes), path.string(), options);
}

} // namespace vorn::analysis
