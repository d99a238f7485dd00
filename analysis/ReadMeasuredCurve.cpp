#include "analysis/ReadMeasuredCurve.h"

#include "analysis/AnalysisError.h"
#include "analysis/HeatingRate.h"
#include "analysis/Messages.h"
#include "analysis/SettingNames.h"
#include "analysis/read/LineFields.h"
#include "analysis/read/ReadFileBytes.h"
#include "analysis/read/ReadInChunks.h"
#include "analysis/read/TemperatureOrder.h"
#include "analysis/read/TextDecoding.h"
#include "text/SavedFileLabels.h"
#include "text/ShortestNumber.h"
#include "text/Utf8.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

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
        const std::size_t end = LineEnd(text_.substr(at_)) + at_;
        if (end == text_.size()) {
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
    std::size_t BytesLeft() const { return text_.size() - at_; }

    // Where the first line of `text` ends: its first CR or LF, or its size. A line feed is
    // looked for first and a carriage return only before it, both with memchr, which passes
    // over a line's bytes many at a time.
    static std::size_t LineEnd(std::string_view text) {
        const void* feed = std::memchr(text.data(), '\n', text.size());
        const std::size_t end =
            feed == nullptr ? text.size() : static_cast<const char*>(feed) - text.data();
        const void* ret = std::memchr(text.data(), '\r', end);
        return ret == nullptr ? end : static_cast<const char*>(ret) - text.data();
    }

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

// Thrown by a reader that takes the text for UTF-8 on the first line that is not: the file is then
// decoded as a whole and read again.
struct NotUtf8 {};

// What a byte of a data line can be on the quick path: part of a number, a separator, or
// anything else (letters of "nan", quotes, bytes above ASCII), which leaves the line to the
// general path.
enum ByteClass : unsigned char {
    NumberByte = 1,
    BlankByte = 2,
    TabByte = 4,
    CommaByte = 8,
    SemicolonByte = 16,
    OtherByte = 32,
};

constexpr std::array<unsigned char, 256> ByteClasses = [] {
    std::array<unsigned char, 256> classes{};
    classes.fill(OtherByte);
    for (const char c : std::string_view("0123456789.+-eE")) {
        classes[static_cast<unsigned char>(c)] = NumberByte;
    }
    classes[' '] = BlankByte;
    classes['\t'] = TabByte;
    classes[','] = CommaByte;
    classes[';'] = SemicolonByte;
    return classes;
}();

// The quick path cuts a line into at most this many fields; a line of more takes the general one.
constexpr std::size_t QuickFields = 16;
using QuickFieldList = std::array<std::string_view, QuickFields>;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// As SplitLine's cut at runs of blanks; false when the line has more than QuickFields fields.
bool QuickCutAtBlanks(std::string_view line, QuickFieldList& fields, std::size_t& count) {
    count = 0;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i])) {
            ++i;
        }
        const std::size_t start = i;
        while (i < line.size() && !IsBlank(line[i])) {
            ++i;
        }
        if (i > start) {
            if (count == QuickFields) {
                return false;
            }
            fields[count++] = line.substr(start, i - start);
        }
    }
    return true;
}

// As SplitLine's cut at a separator, given where the separators are (as many as fit into
// `at`, `found` of them), blanks around each field removed when the line has any; the fields after
// the first `wanted` are not cut. Returns how many fields it cut, fewer than `wanted` only when
// the line has no more.
std::size_t CutAtPositions(std::string_view line, const std::array<std::uint32_t, QuickFields>& at,
                           std::size_t found, std::size_t wanted, bool blanks,
                           QuickFieldList& fields) {
    std::size_t count = 0;
    std::size_t start = 0;
    while (count < wanted) {
        const bool last = count == found;
        if (last && found == QuickFields) {
            return 0; // more separators than were noted: left to the general path
        }
        const std::size_t end = last ? line.size() : at[count];
        std::string_view field = line.substr(start, end - start);
        if (blanks) {
            while (!field.empty() && IsBlank(field.front())) {
                field.remove_prefix(1);
            }
            while (!field.empty() && IsBlank(field.back())) {
                field.remove_suffix(1);
            }
        }
        fields[count++] = field;
        if (last) {
            break;
        }
        start = end + 1;
    }
    return count;
}

class CurveReader {
public:
    // `checkUtf8`: the text is taken for UTF-8 unchecked, and each line is checked before it is
    // read (NotUtf8). A stop requested through `stop` ends the read (EReadCancelled).
    CurveReader(std::string_view fileName, const ReadOptions& options, bool checkUtf8,
                std::stop_token stop = {})
        : fileName_(fileName), options_(options), stop_(std::move(stop)), checkUtf8_(checkUtf8) {
        curve_.source = std::string(fileName);
    }

    MeasuredCurve ReadText(std::string_view text) {
        if (text.empty()) {
            throw EAnalysisError(messages::FillAll(messages::EmptyFile, {fileName_}));
        }
        ReservePoints(text);
        LineCursor cursor(text);
        std::string_view line;
        while (cursor.Next(line)) {
            if (!Line(line, cursor.LineNumber(), cursor.BytesLeft())) {
                break;
            }
        }
        return Finish(cursor.LineNumber());
    }

    // One line of the text; false after the last line the reader reads (a saved file's peak
    // report follows). `bytesLeft` counts the bytes after it.
    bool Line(std::string_view line, std::int64_t lineNumber, std::size_t bytesLeft) {
        // A file of 10^7 lines takes a second or more: a stop is looked for every few thousand.
        if (lineNumber % LinesPerStopLook == 0 && stop_.stop_requested()) {
            throw EReadCancelled();
        }
        // The quick paths read the temperature and the value alone: a time column takes the
        // general one.
        if (started_ && !savedFile_ && !options_.timeColumn &&
            (CommaSeparatedNumbers(line, lineNumber) || QuickDataLine(line, lineNumber))) {
            return true;
        }
        if (checkUtf8_ && !text::IsUtf8(line)) {
            throw NotUtf8{};
        }
        if (lineNumber == 1 && line.starts_with(saved::TrapDensity.label)) {
            savedFile_ = true;
        }
        if (savedFile_ && !started_) {
            ReadSavedHeader(line);
        }
        if (savedFile_ && line.starts_with(saved::PeakTitle)) {
            return false;
        }
        if (!IsCommentOrBlank(line)) {
            const bool first = !started_;
            ReadLine(line, lineNumber);
            if (first && started_) {
                ReserveFor(line.size(), bytesLeft);
            }
        }
        return true;
    }

    MeasuredCurve Finish(std::int64_t lastLineNumber) {
        if (curve_.temperatures.empty()) {
            throw EAnalysisError(messages::FillAll(singleNumberLines_ > 0 ? messages::OnlyOneColumn
                                                                          : messages::NoData,
                                                   {fileName_, std::to_string(lastLineNumber)}));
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
    // Room for a point on every line long enough to hold one ("1 2"), so that the columns do not
    // grow by doubling: grown, the three of a file of 10^7 points take up to twice their size, and
    // half as much again while they move.
    void ReservePoints(std::string_view text) {
        constexpr std::size_t ShortestDataLine = 3;
        std::size_t lines = 0;
        std::size_t length = 0;
        for (const char c : text) {
            if (c == '\n' || c == '\r') {
                lines += length >= ShortestDataLine ? 1 : 0;
                length = 0;
            } else {
                ++length;
            }
        }
        lines += length >= ShortestDataLine ? 1 : 0;
        curve_.temperatures.reserve(lines);
        curve_.values.reserve(lines);
        curve_.lines.reserve(lines);
    }

    [[noreturn]] void Fail(std::int64_t lineNumber, const std::string& what) const {
        throw EAnalysisError(
            messages::FillAll(messages::FileLine, {fileName_, std::to_string(lineNumber), what}));
    }

    // The columns sized once for half as many more lines again as the lines as long as the first
    // data line that the rest of the text holds (later lines may be shorter), and no more than a
    // data line of four bytes each ("1,2" and its end) would give: growing them by doubling would
    // copy them and, for a moment, hold them twice. Room that stays unused is never touched and
    // takes no memory; room that cannot be had is left to the columns' own growth.
    void ReserveFor(std::size_t lineBytes, std::size_t bytesLeft) {
        const std::size_t lines = std::min(bytesLeft / (lineBytes + 1) / 2 * 3, bytesLeft / 4 + 1);
        try {
            curve_.temperatures.reserve(curve_.temperatures.size() + lines);
            curve_.values.reserve(curve_.values.size() + lines);
        } catch (const std::bad_alloc&) {
        }
    }

    // The commonest data line, decimals separated by single commas and nothing else, read in one
    // pass: whatever the locale, SplitLine cuts such a line at its commas.
    bool CommaSeparatedNumbers(std::string_view line, std::int64_t lineNumber) {
        std::array<double, QuickFields> numbers;
        std::size_t count = 0;
        const char* at = line.data();
        const char* const end = at + line.size();
        for (;;) {
            if (count == QuickFields || !ShortDecimalAt(at, end, numbers[count])) {
                return false;
            }
            ++count;
            if (at == end) {
                break;
            }
            if (*at++ != ',') {
                return false;
            }
        }
        if (temperatureIndex_ >= count || valueIndex_ >= count) {
            return false;
        }
        const double temperature = numbers[temperatureIndex_];
        AddPoint(options_.celsius ? temperature + CelsiusZero : temperature, numbers[valueIndex_],
                 lineNumber);
        return true;
    }

    // A data line of numbers and separators only, cut and read as SplitLine and ColumnNumber
    // would: false, with nothing read, for any other line, which the general path then reads
    // (and refuses with its message).
    bool QuickDataLine(std::string_view line, std::int64_t lineNumber) {
        // One pass over the bytes: their classes, and where the commas and semicolons are.
        unsigned seen = 0;
        std::array<std::uint32_t, QuickFields> commas, semicolons;
        std::size_t commaCount = 0, semicolonCount = 0;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const unsigned byteClass = ByteClasses[static_cast<unsigned char>(line[i])];
            seen |= byteClass;
            if ((byteClass & (CommaByte | SemicolonByte)) != 0) [[unlikely]] {
                if (byteClass == CommaByte) {
                    if (commaCount < QuickFields) {
                        commas[commaCount++] = static_cast<std::uint32_t>(i);
                    }
                } else if (semicolonCount < QuickFields) {
                    semicolons[semicolonCount++] = static_cast<std::uint32_t>(i);
                }
            }
        }
        if ((seen & (OtherByte | NumberByte)) != NumberByte || line.size() > UINT32_MAX) {
            return false;
        }
        const std::size_t wanted = std::max(temperatureIndex_, valueIndex_) + 1;
        if (wanted > QuickFields) {
            return false;
        }
        const bool blanks = (seen & (BlankByte | TabByte)) != 0;
        QuickFieldList& fields = quickFields_;
        std::size_t count = 0;
        bool decimalComma = true;
        if ((seen & SemicolonByte) != 0) {
            count = CutAtPositions(line, semicolons, semicolonCount, wanted, blanks, fields);
        } else if ((seen & TabByte) != 0) {
            if (!QuickCutAtBlanks(line, fields, count)) {
                return false;
            }
        } else if ((seen & CommaByte) != 0) {
            bool blankFields = false;
            if (options_.decimalSeparator == ',') {
                if (!QuickCutAtBlanks(line, fields, count)) {
                    return false;
                }
                blankFields =
                    count >= 2 && std::none_of(fields.begin(), fields.begin() + count,
                                               [](std::string_view f) { return f.ends_with(','); });
            }
            if (!blankFields) {
                count = CutAtPositions(line, commas, commaCount, wanted, blanks, fields);
                decimalComma = false;
            }
        } else {
            if (!QuickCutAtBlanks(line, fields, count)) {
                return false;
            }
            decimalComma = false;
        }
        if (count < wanted) {
            return false;
        }
        const FieldNumber temperature = ParseField(fields[temperatureIndex_], decimalComma);
        const FieldNumber value = ParseField(fields[valueIndex_], decimalComma);
        if (temperature.status != NumberStatus::Number || value.status != NumberStatus::Number) {
            return false;
        }
        AddPoint(options_.celsius ? temperature.value + CelsiusZero : temperature.value,
                 value.value, lineNumber);
        return true;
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

    static constexpr std::int64_t LinesPerStopLook = 4096;

    std::string fileName_;
    ReadOptions options_;
    std::stop_token stop_;
    bool checkUtf8_;
    // The quick path's fields, kept from line to line: clearing sixteen views per line would take
    // as long as reading the line.
    QuickFieldList quickFields_;
    MeasuredCurve curve_;
    bool savedFile_ = false;
    bool started_ = false;
    // Lines before the data that hold exactly one number: a file of one column.
    std::size_t singleNumberLines_ = 0;
    std::size_t temperatureIndex_ = 0;
    std::size_t valueIndex_ = 1;
};

struct FileCloser {
    explicit FileCloser(int fd) : fd(fd) {}
    ~FileCloser() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;
    const int fd;
};

// A regular file read in chunks, each line read as soon as it is whole: the file's bytes are never
// all in memory, only the curve. The file is taken for UTF-8 (as nearly every measured file is)
// and every line checked; the first that is not sends the file to the reader of whole texts,
// which decodes it as Shift-JIS, so that what comes out (the curve, or the message of the first
// fault) is what that reader makes of the file. A fault is reported only once the rest of the file
// has been read and checked.
class ChunkedFileReader {
public:
    ChunkedFileReader(int fd, std::string_view name, const ReadOptions& options,
                      std::size_t maxBytes, std::size_t fileBytes, std::size_t chunkBytes)
        : fd_(fd), name_(name), options_(options), maxBytes_(maxBytes), fileBytes_(fileBytes),
          chunkBytes_(std::max<std::size_t>(1, chunkBytes)), reader_(name, options, true) {}

    MeasuredCurve Read() {
        buffer_.resize(chunkBytes_);
        while (!ended_ && filled_ < TextTestBytes) {
            ReadMore();
        }
        if (!LooksLikeText(std::string_view(buffer_.data(), filled_))) {
            Drain();
            throw EAnalysisError(messages::FillAll(messages::NotTextFile, {name_}));
        }
        if (std::string_view(buffer_.data(), filled_).starts_with("\xEF\xBB\xBF")) {
            begin_ = 3;
        }
        if (ended_ && begin_ == filled_) {
            throw EAnalysisError(messages::FillAll(messages::EmptyFile, {name_}));
        }
        std::int64_t lineNumber = 0;
        std::int64_t lastRead = 0;
        bool reading = true;
        std::exception_ptr fault;
        for (;;) {
            std::string_view line;
            std::size_t size = 0;
            while (NextLine(line, size)) {
                ++lineNumber;
                if (!reading) {
                    if (!text::IsUtf8(line)) {
                        return ReadAsWholeText();
                    }
                    continue;
                }
                try {
                    reading = reader_.Line(line, lineNumber, BytesLeft());
                } catch (const NotUtf8&) {
                    return ReadAsWholeText();
                } catch (const EAnalysisError&) {
                    fault = std::current_exception();
                    reading = false;
                }
                lastRead = lineNumber;
            }
            if (ended_) {
                break;
            }
            ReadMore();
        }
        if (fault) {
            std::rethrow_exception(fault);
        }
        return reader_.Finish(lastRead);
    }

private:
    // LooksLikeText judges the first 4096 bytes.
    static constexpr std::size_t TextTestBytes = 4096;

    // The next whole line of the buffer with LF, CR LF or a lone CR as line ends, as LineCursor
    // cuts them; false when the buffer holds no whole line yet. A CR at the end of the buffer may
    // be the first half of a CR LF.
    bool NextLine(std::string_view& line, std::size_t& size) {
        if (begin_ >= filled_) {
            return false;
        }
        const std::string_view rest(buffer_.data() + begin_, filled_ - begin_);
        const std::size_t end = LineCursor::LineEnd(rest);
        std::size_t next = end + 1;
        if (end == rest.size()) {
            if (!ended_) {
                return false;
            }
            next = end;
        } else if (rest[end] == '\r') {
            if (end + 1 == rest.size() && !ended_) {
                return false;
            }
            next = end + 1 < rest.size() && rest[end + 1] == '\n' ? end + 2 : end + 1;
        }
        line = rest.substr(0, end);
        size = next;
        begin_ += next;
        consumed_ += next;
        return true;
    }

    std::size_t BytesLeft() const { return fileBytes_ > consumed_ ? fileBytes_ - consumed_ : 0; }

    // Appends the file's next bytes to what the buffer holds of a line not yet whole; a line
    // longer than the buffer doubles it.
    void ReadMore() {
        if (begin_ > 0) {
            std::memmove(buffer_.data(), buffer_.data() + begin_, filled_ - begin_);
            filled_ -= begin_;
            begin_ = 0;
        }
        if (filled_ == buffer_.size()) {
            buffer_.resize(2 * buffer_.size());
        }
        for (;;) {
            const ssize_t got = ::read(fd_, buffer_.data() + filled_,
                                       std::min(chunkBytes_, buffer_.size() - filled_));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                throw EAnalysisError(messages::FillAll(messages::CannotReadFile, {name_}));
            }
            if (got == 0) {
                ended_ = true;
                return;
            }
            filled_ += static_cast<std::size_t>(got);
            read_ += static_cast<std::size_t>(got);
            if (read_ > maxBytes_) {
                ThrowTooLarge(name_, maxBytes_);
            }
            return;
        }
    }

    // The rest of the file, read for its faults alone (a read error, a file grown too large).
    void Drain() {
        while (!ended_) {
            begin_ = filled_;
            ReadMore();
        }
    }

    MeasuredCurve ReadAsWholeText() {
        if (::lseek(fd_, 0, SEEK_SET) != 0) {
            throw EAnalysisError(messages::FillAll(messages::CannotReadFile, {name_}));
        }
        buffer_ = std::string();
        return ReadMeasuredCurve(ReadFileBytes(fd_, name_, maxBytes_), name_, options_);
    }

    const int fd_;
    const std::string name_;
    const ReadOptions options_;
    const std::size_t maxBytes_;
    const std::size_t fileBytes_;
    const std::size_t chunkBytes_;
    CurveReader reader_;
    std::string buffer_;
    std::size_t begin_ = 0;  // the first byte of the buffer not yet cut into lines
    std::size_t filled_ = 0; // the bytes the buffer holds
    std::size_t consumed_ = 0;
    std::size_t read_ = 0;
    bool ended_ = false;
};

} // namespace

MeasuredCurve ReadCurveInChunks(int fd, std::string_view name, const ReadOptions& options,
                                std::size_t maxBytes, std::size_t chunkBytes) {
    struct stat status = {};
    const std::size_t fileBytes =
        fstat(fd, &status) == 0 ? static_cast<std::size_t>(std::max<off_t>(0, status.st_size)) : 0;
    try {
        return ChunkedFileReader(fd, name, options, maxBytes, fileBytes, chunkBytes).Read();
    } catch (const std::bad_alloc&) {
        throw EAnalysisError(vorn::messages::OutOfMemory);
    }
}

MeasuredCurve ReadMeasuredCurve(std::string_view bytes, std::string_view fileName,
                                const ReadOptions& options, std::stop_token stop) {
    try {
        if (!LooksLikeText(bytes)) {
            throw EAnalysisError(messages::FillAll(messages::NotTextFile, {fileName}));
        }
        // A UTF-8 text is read where it is; any other is decoded into a copy first.
        std::string_view text = bytes;
        if (text.starts_with("\xEF\xBB\xBF")) {
            text.remove_prefix(3);
        }
        if (text::IsUtf8(text)) {
            return CurveReader(fileName, options, false, std::move(stop)).ReadText(text);
        }
        const std::string decoded = DecodeMeasuredText(bytes);
        return CurveReader(fileName, options, false, std::move(stop)).ReadText(decoded);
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
    const std::string name = path.string();
    // Opened as ReadFileBytes opens it: a FIFO's open must not wait for a writer.
    const FileCloser file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.fd < 0) {
        throw EAnalysisError(messages::FillAll(messages::CannotReadFile, {name}));
    }
    struct stat status = {};
    if (fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        return ReadMeasuredCurve(ReadFileBytes(file.fd, name, maxBytes), name, options);
    }
    if (static_cast<std::uintmax_t>(status.st_size) > maxBytes) {
        ThrowTooLarge(name, maxBytes);
    }
    return ReadCurveInChunks(file.fd, name, options, maxBytes, FileChunkBytes);
}

} // namespace vorn::analysis
