#include "analysis/read/BinSequence.h"

#include "analysis/HeatingRate.h"
#include "analysis/Messages.h"
#include "analysis/ReadMeasuredCurve.h"
#include "analysis/read/TextDecoding.h"
#include "text/ShortestNumber.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

namespace vorn::analysis {

namespace {

// A sequence file is the records of a measurement sequence one after the other, with nothing
// before the first or after the last. Each record is a header of fields followed by its data:
// NPOINTS channels of counts, each a 32-bit integer. The header's first field is the version of
// the format the record is written in, and the versions lay the header out differently: 3 and 4
// alike, with 16-bit lengths; 5, 6 and 7 alike in the fields read here, with 32-bit lengths and
// longer headers; 8 as 5 to 7 with the record type (RECTYPE) inserted after NPOINTS, which
// moves every later field by one byte.
//
// The reader's software is written in Pascal and the fields have its types, little-endian: Byte
// (unsigned, 8 bits), SmallInt (signed, 16), Word (unsigned, 16), Longint (signed, 32), Single
// (IEEE 754, 32 bits) and String[n], a length byte followed by room for n bytes of text.
enum class FieldType { Byte, SmallInt, Word, Longint, Single, String };

struct Field {
    std::size_t offset; // from the record's first byte
    FieldType type;
    std::size_t capacity = 0; // the n of String[n]
};

constexpr std::size_t FieldEnd(Field field) {
    switch (field.type) {
    case FieldType::Byte:
        return field.offset + 1;
    case FieldType::SmallInt:
    case FieldType::Word:
        return field.offset + 2;
    case FieldType::Longint:
    case FieldType::Single:
        return field.offset + 4;
    case FieldType::String:
        return field.offset + 1 + field.capacity;
    }
    return std::numeric_limits<std::size_t>::max();
}

// The fields a version keeps where the reader needs them.
struct RecordLayout {
    std::size_t headerBytes;
    Field length; // LENGTH: the whole record, header and data, in bytes
    Field points; // NPOINTS: the channels of data after the header
    // RECTYPE (version 8 only): what the record holds; RegionOfInterest is the one kind that is
    // no curve of counts.
    std::optional<Field> recordType;
    Field position;     // POSITION: the sample's place on the carousel
    Field grain;        // GRAIN (versions 3, 4), GRAINNUMBER: the grain of a single-grain disc
    Field run;          // RUN: the measurement's number at that position
    Field set;          // SET
    Field sample;       // SAMPLE: the sample's name, String[20]
    Field luminescence; // LTYPE: TL, OSL, IRSL, ...
    Field low;          // LOW: for a TL record its start temperature, °C
    Field high;         // HIGH: its end temperature, °C
    Field rate;         // RATE: its heating rate, K/s
    // A TL record's heating programme: a ramp from LOW to AN_TEMP (°C) over TOLDELAY channels,
    // AN_TEMP held for TOLON channels, a ramp from AN_TEMP to HIGH over TOLOFF channels; all
    // three zero for one linear ramp.
    Field annealTemperature; // AN_TEMP
    Field delay;             // TOLDELAY
    Field on;                // TOLON
    Field off;               // TOLOFF
};

constexpr RecordLayout Versions3And4{
    .headerBytes = 272,
    .length = {2, FieldType::Word},
    .points = {6, FieldType::Word},
    .recordType = std::nullopt,
    .position = {33, FieldType::Byte},
    .grain = {210, FieldType::SmallInt},
    .run = {34, FieldType::Byte},
    .set = {208, FieldType::Byte},
    .sample = {105, FieldType::String, 20},
    .luminescence = {8, FieldType::Byte},
    .low = {9, FieldType::Single},
    .high = {13, FieldType::Single},
    .rate = {17, FieldType::Single},
    .annealTemperature = {79, FieldType::Single},
    .delay = {27, FieldType::SmallInt},
    .on = {29, FieldType::SmallInt},
    .off = {31, FieldType::SmallInt},
};

// Versions 5 to 7 differ in the length of their header only, by fields after those read here
// (version 6 added the error of the dose rate, for one).
constexpr RecordLayout Versions5To7(std::size_t headerBytes) {
    return {
        .headerBytes = headerBytes,
        .length = {2, FieldType::Longint},
        .points = {10, FieldType::Longint},
        .recordType = std::nullopt,
        .position = {18, FieldType::SmallInt},
        .grain = {20, FieldType::SmallInt},
        .run = {14, FieldType::SmallInt},
        .set = {16, FieldType::SmallInt},
        .sample = {28, FieldType::String, 20},
        .luminescence = {323, FieldType::Byte},
        .low = {329, FieldType::Single},
        .high = {333, FieldType::Single},
        .rate = {337, FieldType::Single},
        .annealTemperature = {345, FieldType::Single},
        .delay = {353, FieldType::SmallInt},
        .on = {355, FieldType::SmallInt},
        .off = {357, FieldType::SmallInt},
    };
}

constexpr RecordLayout Version8{
    .headerBytes = 507,
    .length = {2, FieldType::Longint},
    .points = {10, FieldType::Longint},
    .recordType = Field{14, FieldType::Byte},
    .position = {19, FieldType::SmallInt},
    .grain = {21, FieldType::SmallInt},
    .run = {15, FieldType::SmallInt},
    .set = {17, FieldType::SmallInt},
    .sample = {29, FieldType::String, 20},
    .luminescence = {324, FieldType::Byte},
    .low = {330, FieldType::Single},
    .high = {334, FieldType::Single},
    .rate = {338, FieldType::Single},
    .annealTemperature = {346, FieldType::Single},
    .delay = {354, FieldType::SmallInt},
    .on = {356, FieldType::SmallInt},
    .off = {358, FieldType::SmallInt},
};

constexpr RecordLayout Version5 = Versions5To7(423);
constexpr RecordLayout Versions6And7 = Versions5To7(447);

// Every field read lies within the header, which is checked to be in the file before a field
// of it is read: the fields need no bounds check of their own.
constexpr bool FieldsWithinHeader(const RecordLayout& layout) {
    for (const Field field :
         {layout.length, layout.points, layout.position, layout.grain, layout.run, layout.set,
          layout.sample, layout.luminescence, layout.low, layout.high, layout.rate,
          layout.annealTemperature, layout.delay, layout.on, layout.off}) {
        if (FieldEnd(field) > layout.headerBytes) {
            return false;
        }
    }
    return !layout.recordType || FieldEnd(*layout.recordType) <= layout.headerBytes;
}
static_assert(FieldsWithinHeader(Versions3And4) && FieldsWithinHeader(Version5) &&
              FieldsWithinHeader(Versions6And7) && FieldsWithinHeader(Version8));

// The version number: a 16-bit word at the start of every record, whatever its version.
constexpr std::size_t VersionBytes = 2;
constexpr unsigned OldestVersion = 3;
constexpr unsigned NewestVersion = 8;

// LTYPE's value for thermoluminescence; the others are stimulated by light (OSL, IRSL, ...),
// scans of a monochromator or X-ray fluorescence, and are not glow curves.
constexpr std::int64_t ThermoluminescenceType = 0;
// RECTYPE's value for a region of interest in the picture of an imaging detector: its data are
// no curve of counts per channel, and only its length is used, to step over it.
constexpr std::int64_t RegionOfInterest = 128;
constexpr std::size_t BytesPerPoint = 4;

static_assert(std::numeric_limits<float>::is_iec559, "Single is an IEEE 754 single");

template <typename T> T LittleEndian(std::string_view bytes, std::size_t offset) {
    static_assert(std::endian::native == std::endian::little,
                  "the fields are copied as the file has them, little-endian");
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

const RecordLayout* LayoutOf(unsigned version) {
    switch (version) {
    case 3:
    case 4:
        return &Versions3And4;
    case 5:
        return &Version5;
    case 6:
    case 7:
        return &Versions6And7;
    case 8:
        return &Version8;
    default:
        return nullptr;
    }
}

// The fields of one record's header; `header` holds the whole header of its layout.
class RecordHeader {
public:
    RecordHeader(std::string_view header, const RecordLayout& layout)
        : header_(header), layout_(layout) {}

    std::int64_t Integer(Field field) const {
        switch (field.type) {
        case FieldType::Byte:
            return LittleEndian<std::uint8_t>(header_, field.offset);
        case FieldType::SmallInt:
            return LittleEndian<std::int16_t>(header_, field.offset);
        case FieldType::Word:
            return LittleEndian<std::uint16_t>(header_, field.offset);
        case FieldType::Longint:
            return LittleEndian<std::int32_t>(header_, field.offset);
        case FieldType::Single:
        case FieldType::String:
            break;
        }
        return 0;
    }

    double Real(Field field) const { return LittleEndian<float>(header_, field.offset); }

    // The text of a String[n] as printable UTF-8. Sample names are typed on a Windows machine
    // in its code page: UTF-8 and ASCII stay, Shift-JIS is converted, and any other byte shows
    // as '?'. A length byte beyond the field's room, which only damage makes, is cut to it.
    std::string Text(Field field) const {
        const std::size_t length = std::min<std::size_t>(
            LittleEndian<std::uint8_t>(header_, field.offset), field.capacity);
        std::string text = DecodeMeasuredText(header_.substr(field.offset + 1, length));
        while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) {
            text.pop_back();
        }
        return PrintableExcerpt(text);
    }

    const RecordLayout& Layout() const { return layout_; }

private:
    std::string_view header_;
    const RecordLayout& layout_;
};

std::string NumberText(double value) {
    return text::ShortestText(value);
}

class SequenceReader {
public:
    SequenceReader(std::string_view bytes, std::string_view fileName)
        : bytes_(bytes), fileName_(fileName) {}
    SequenceReader(std::string_view bytes, std::string_view fileName, ChannelTemperature channel)
        : bytes_(bytes), fileName_(fileName), channel_(channel) {}

    InstrumentSequence Read() {
        while (offset_ < bytes_.size()) {
            ++sequence_.records;
            offset_ += ReadRecord(bytes_.substr(offset_));
        }
        return std::move(sequence_);
    }

private:
    [[noreturn]] void Fail(const std::string& what) const {
        FailRecord(fileName_, sequence_.records, offset_, what);
    }

    // Reads the record at the start of `rest` and returns its length. Every length is checked
    // against the bytes left before it is used, so that a record that lies about its length
    // ends in a message instead of a read past the end.
    std::size_t ReadRecord(std::string_view rest) {
        if (rest.size() < VersionBytes) {
            Fail(messages::FillAll(messages::RecordHeaderCutShort,
                                   {std::to_string(VersionBytes), std::to_string(rest.size())}));
        }
        const unsigned version = LittleEndian<std::uint16_t>(rest, 0);
        const RecordLayout* layout = LayoutOf(version);
        if (layout == nullptr) {
            Fail(messages::FillAll(messages::UnknownBinVersion, {std::to_string(version)}));
        }
        if (rest.size() < layout->headerBytes) {
            Fail(messages::FillAll(
                messages::RecordHeaderCutShort,
                {std::to_string(layout->headerBytes), std::to_string(rest.size())}));
        }
        const RecordHeader header(rest.substr(0, layout->headerBytes), *layout);
        const std::int64_t length = header.Integer(layout->length);
        const auto headerBytes = static_cast<std::int64_t>(layout->headerBytes);
        if (length < headerBytes) {
            Fail(messages::FillAll(
                messages::RecordShorterThanHeader,
                {std::to_string(length), std::to_string(version), std::to_string(headerBytes)}));
        }
        if (static_cast<std::uint64_t>(length) > rest.size()) {
            Fail(messages::FillAll(messages::RecordCutShort,
                                   {std::to_string(length), std::to_string(rest.size())}));
        }
        if (layout->recordType && header.Integer(*layout->recordType) == RegionOfInterest) {
            return static_cast<std::size_t>(length);
        }
        // A Longint NPOINTS may be negative; the product stays far inside 64 bits.
        const std::int64_t points = header.Integer(layout->points);
        if (length != headerBytes + points * static_cast<std::int64_t>(BytesPerPoint)) {
            Fail(messages::FillAll(
                messages::RecordLengthMismatch,
                {std::to_string(length), std::to_string(headerBytes), std::to_string(points)}));
        }
        if (header.Integer(layout->luminescence) == ThermoluminescenceType) {
            if (points == 0) {
                ++sequence_.emptyTlRecords;
            } else {
                sequence_.curves.push_back(
                    TlCurve(header, rest.substr(layout->headerBytes, length - headerBytes)));
            }
        }
        return static_cast<std::size_t>(length);
    }

    // The channels of a TL record divide its heating from LOW to HIGH into equal steps of
    // temperature, and a channel's counts are the light of its step. By default each is given
    // the temperature of its step's middle: the counts are the integral of the glow over the
    // step, and on a linear heating the middle is where the glow's value equals its mean over
    // the step to second order, which is what the fit of a peak compares them with. Programs
    // differ here: one that puts a channel at its step's end (ChannelTemperature::End) moves
    // every peak by half a step.
    //
    // A record with a heating programme (TOLDELAY, TOLON, TOLOFF not all zero, together its
    // channels) heats in three stretches of equal channels: LOW to AN_TEMP, AN_TEMP held, AN_TEMP
    // to HIGH. Each channel lasts (HIGH - LOW) / (RATE (TOLDELAY + TOLOFF)) seconds, so that the
    // ramps heat at RATE on the mean, and the curve carries each channel's time (its middle's,
    // or its end's) for the fit to follow the programme (analysis/HeatingPath.h). A programme
    // whose stretches do not make up the channels, do not rise or hold no ramp at all is read as
    // one linear ramp.
    MeasuredCurve TlCurve(const RecordHeader& header, std::string_view data) const {
        const RecordLayout& layout = header.Layout();
        const double low = header.Real(layout.low);
        const double high = header.Real(layout.high);
        if (!std::isfinite(low) || !std::isfinite(high) || !(high > low) ||
            !(low + CelsiusZero > 0)) {
            Fail(messages::FillAll(messages::TlTemperaturesNotHeating,
                                   {NumberText(low), NumberText(high)}));
        }
        const std::size_t n = data.size() / BytesPerPoint;
        MeasuredCurve curve;
        curve.source = fileName_;
        curve.record = RecordName(sequence_.records);
        curve.temperatures.reserve(n);
        curve.values.reserve(n);
        curve.lines.reserve(n);
        const double rate = header.Real(layout.rate);
        const std::optional<Programme> programme = ProgrammeOf(header, low, high, n);
        // Where in its channel a channel's temperature (and time) is taken, in channels.
        const double place = channel_ == ChannelTemperature::End ? 1.0 : 0.5;
        const double step = (high - low) / static_cast<double>(n);
        const double channelTime =
            programme && std::isfinite(rate) && rate > 0
                ? (high - low) / (rate * static_cast<double>(programme->delay + programme->off))
                : 1.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double at = static_cast<double>(i) + place;
            curve.temperatures.push_back(
                (programme ? programme->TemperatureAt(at) : low + at * step) + CelsiusZero);
            if (programme) {
                curve.times.push_back(at * channelTime);
            }
            curve.values.push_back(LittleEndian<std::int32_t>(data, i * BytesPerPoint));
            curve.lines.push_back(static_cast<std::int64_t>(i) + 1);
        }
        // The rate is in kelvin (degrees Celsius) per second; one that is not a positive number
        // is kept as the record has it, for the fit to refuse unless the user gives a rate.
        if (std::isfinite(rate) && rate > 0) {
            curve.heatingRate = PerMinute(rate);
        } else {
            curve.unreadableHeatingRate = NumberText(rate);
        }
        const std::int64_t grain = header.Integer(layout.grain);
        curve.description =
            JoinDescription({{"位置", std::to_string(header.Integer(layout.position))},
                             {"粒", grain != 0 ? std::to_string(grain) : std::string()},
                             {"ラン", std::to_string(header.Integer(layout.run))},
                             {"セット", std::to_string(header.Integer(layout.set))},
                             {"試料", header.Text(layout.sample)}});
        return curve;
    }

    // A heating programme in channels: temperatures (°C) at the stretches' ends.
    struct Programme {
        double low, anneal, high;
        std::int64_t delay, on, off;
        // The temperature `at` channels into the heating.
        double TemperatureAt(double at) const {
            const double delayEnd = static_cast<double>(delay);
            const double onEnd = static_cast<double>(delay + on);
            if (at <= delayEnd) {
                return low + (anneal - low) * at / delayEnd;
            }
            if (at <= onEnd) {
                return anneal;
            }
            return anneal + (high - anneal) * (at - onEnd) / static_cast<double>(off);
        }
    };
    static std::optional<Programme> ProgrammeOf(const RecordHeader& header, double low, double high,
                                                std::size_t channels) {
        const RecordLayout& layout = header.Layout();
        const Programme p{low,
                          header.Real(layout.annealTemperature),
                          high,
                          header.Integer(layout.delay),
                          header.Integer(layout.on),
                          header.Integer(layout.off)};
        const bool given = p.delay != 0 || p.on != 0 || p.off != 0;
        const bool whole = p.delay >= 0 && p.on >= 0 && p.off >= 0 &&
                           p.delay + p.on + p.off == static_cast<std::int64_t>(channels);
        // Each ramp rises (one without channels may have any end) and one ramp at least has
        // channels.
        const bool rising = std::isfinite(p.anneal) && (p.delay == 0 || p.anneal > p.low) &&
                            (p.off == 0 || p.high > p.anneal) && p.delay + p.off > 0;
        if (!given || !whole || !rising) {
            return std::nullopt;
        }
        return p;
    }

    std::string_view bytes_;
    std::string fileName_;
    ChannelTemperature channel_ = ChannelTemperature::Middle;
    std::size_t offset_ = 0;
    InstrumentSequence sequence_;
};

} // namespace

bool LooksLikeBinSequence(std::string_view bytes) {
    if (bytes.size() < VersionBytes) {
        return false;
    }
    const unsigned version = LittleEndian<std::uint16_t>(bytes, 0);
    return version >= OldestVersion && version <= NewestVersion;
}

// The field PREVIOUS, the length of the record before, is not checked: files joined from two
// sequences start it again at 0 in the middle of the file, and a record written twice repeats
// it, so that it tells nothing that the walk by LENGTH does not.
//
// A record written twice (the same position, run and set, the same counts) is read twice: the
// format has no mark of a record that repeats another, and the user tells the two apart by
// their numbers and sees both.
InstrumentSequence ReadBinSequence(std::string_view bytes, std::string_view fileName,
                                   ChannelTemperature channel) {
    return SequenceReader(bytes, fileName, channel).Read();
}

} // namespace vorn::analysis
