/*
 * Recognises XSYG bytes and turns their TL records into measured curves. After the parse, the
 * records of each sequence are numbered across the whole file, and a RecordReader for each TL
 * record selects the count and heater curves, reads their "t,y" points and hands them to
 * TakeHeatedCounts. Temperatures stay in °C until that last step, which is given CelsiusZero along
 * with them. A TL record without counts is tallied and passed over; other failures throw and no
 * sequence is returned.
 */
#include "analysis/read/XsygSequence.h"

#include "analysis/AnalysisError.h"
#include "analysis/Messages.h"
#include "analysis/ReadMeasuredCurve.h"
#include "analysis/read/HeatedCounts.h"
#include "analysis/read/TextDecoding.h"
#include "text/ShortestNumber.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <new>
#include <optional>

namespace vorn::analysis {

namespace {

constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";
// How far into the file LooksLikeXsyg looks for the <Sample>: past the XML declaration and a
// comment or two.
constexpr std::size_t SampleSearchBytes = 4096;

// The result is a view into `text`, and empty when there is nothing but blanks, since
// find_last_not_of would then have no position to give.
std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// A finite number in the C locale's notation, as the lexsyg software writes them ("0.1",
// "27.0804882049561"), with blanks around it allowed.
std::optional<double> FiniteNumber(std::string_view text) {
    // Trimmed first because from_chars skips no leading blanks, and a trailing one would leave
    // `stop` short of the end.
    text = Trimmed(text);
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// An absent attribute reads as "" in pugixml, so it matches no type or stimulator asked for here
// and the element is simply passed over.
bool Is(const pugi::xml_attribute& attribute, std::string_view value) {
    return std::string_view(attribute.value()) == value;
}

// Reads one TL record for ReadXsygSequence. The file name is a view and the record a handle into
// the parsed document, so both must outlive the reader.
class RecordReader {
public:
    RecordReader(std::string_view fileName, std::size_t number, const pugi::xml_node& record)
        : fileName_(fileName), number_(number), record_(record) {}

    // The curve of the record's counts, or nothing when it holds no count at all.
    std::optional<MeasuredCurve> Read() {
        std::optional<pugi::xml_node> counts;
        std::optional<pugi::xml_node> measuredHeater;
        std::optional<pugi::xml_node> programme;
        for (const pugi::xml_node& curve : record_.children("Curve")) {
            const bool measured = Is(curve.attribute("curveType"), "measured");
            // A measured curve with a detector named holds counts; the first one wins. The
            // heater's test below is a separate `if`, so it is made for this curve as well.
            if (measured && !counts && *curve.attribute("detector").value() != '\0') {
                counts = curve;
            }
            if (Is(curve.attribute("stimulator"), "heating element")) {
                if (measured && !measuredHeater) {
                    measuredHeater = curve;
                } else if (Is(curve.attribute("curveType"), "predefined") && !programme) {
                    programme = curve;
                }
            }
        }
        if (!counts) {
            Fail(messages::NoCountCurve);
        }
        const std::vector<TimedValue> lights = Points(*counts);
        // Tested ahead of the heater's curves: a record with no counts is skipped by the caller,
        // whatever else it lacks.
        if (lights.empty()) {
            return std::nullopt;
        }
        if (!measuredHeater && !programme) {
            Fail(messages::NoHeaterCurve);
        }
        std::optional<std::vector<TimedValue>> programmed;
        // Needed even beside a measured heater curve, because the programme's end is preferred as
        // the end of the heating.
        if (programme) {
            programmed = HeaterReadings(*programme);
        }
        const std::vector<TimedValue> heater =
            measuredHeater ? HeaterReadings(*measuredHeater) : *programmed;
        // The measured curve may run on while the element cools, so its own end is used only when
        // there is no programme.
        const double heatingEnd = EndOfHeating(programmed ? *programmed : heater);
        return Curve(lights, heater, heatingEnd);
    }

private:
    // Does not return, so the code after a check may rely on what was checked. A negative offset,
    // which pugixml gives for an unknown position, becomes 0.
    [[noreturn]] void Fail(const std::string& what) const {
        // pugixml gives the offset of the element's name, one byte after its '<'.
        const std::ptrdiff_t offset = std::max<std::ptrdiff_t>(0, record_.offset_debug() - 1);
        FailRecord(fileName_, number_, static_cast<std::size_t>(offset), what);
    }

    // The curve's 1-based place among the record's curves, for messages.
    static std::size_t CurveNumber(const pugi::xml_node& curve) {
        // Starts at 1 for the curve itself and adds one for each <Curve> before it, used by Read
        // or not.
        std::size_t number = 1;
        for (pugi::xml_node before = curve.previous_sibling("Curve"); before;
             before = before.previous_sibling("Curve")) {
            ++number;
        }
        return number;
    }

    // The points "t,y;t,y;..." of a curve, their times moved by the curve's offset: a curve's
    // times count from its offset into the record (an OSL record's LEDs are switched on after its
    // preheat, and their curves count from then). Blanks around the numbers and a ';' after the
    // last point are allowed.
    std::vector<TimedValue> Points(const pugi::xml_node& curve) const {
        double offset = 0;
        if (const pugi::xml_attribute attribute = curve.attribute("offset")) {
            const std::optional<double> value = FiniteNumber(attribute.value());
            if (!value) {
                Fail(
                    messages::FillAll(messages::NotANumber, {PrintableExcerpt(attribute.value())}));
            }
            offset = *value;
        }
        std::vector<TimedValue> points;
        std::string_view text = curve.child_value();
        std::size_t number = 0;
        // Each round cuts one point off the front. "0,5;1,7;" gives "0,5", then "1,7", and the
        // text left is empty, which ends the loop.
        while (!text.empty()) {
            const std::size_t end = text.find(';');
            const std::string_view point = Trimmed(text.substr(0, end));
            text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
            // Only blanks after the last ';' end the list here. An empty point that is followed by
            // a ';' is an error: in "0,5;;1,7" point 2 is reported as unreadable.
            if (point.empty() && end == std::string_view::npos) {
                break;
            }
            ++number;
            // The point is split at its first comma, so in "1,2,3" the value would be "2,3", which
            // FiniteNumber refuses. Without a comma both halves stay empty and the point fails
            // below.
            const std::size_t comma = point.find(',');
            const std::optional<double> time = comma == std::string_view::npos
                                                   ? std::nullopt
                                                   : FiniteNumber(point.substr(0, comma));
            const std::optional<double> value = comma == std::string_view::npos
                                                    ? std::nullopt
                                                    : FiniteNumber(point.substr(comma + 1));
            // The sum is tested too, since two finite numbers can add up to infinity.
            if (!time || !value || !std::isfinite(*time + offset)) {
                Fail(messages::FillAll(messages::CurvePointUnreadable,
                                       {std::to_string(CurveNumber(curve)), std::to_string(number),
                                        PrintableExcerpt(point)}));
            }
            points.push_back({*time + offset, *value});
        }
        return points;
    }

    // The heating element's temperatures (°C) in the order of time, which interpolation needs;
    // a curve without a reading gives no temperature to anything.
    std::vector<TimedValue> HeaterReadings(const pugi::xml_node& curve) const {
        std::vector<TimedValue> readings = Points(curve);
        if (readings.empty()) {
            Fail(messages::NoHeaterCurve);
        }
        for (std::size_t i = 0; i < readings.size(); ++i) {
            // CelsiusZero is added for the comparison only; the reading stays in °C, and the
            // message shows it as the file gives it.
            if (!(readings[i].value + CelsiusZero > 0)) {
                Fail(messages::FillAll(messages::HeaterTemperatureNotPositive,
                                       {text::ShortestText(readings[i].value)}));
            }
            // Readings at the same time are accepted. The offset has been added to each time
            // alike, so it does not change their order.
            if (i > 0 && readings[i].time < readings[i - 1].time) {
                Fail(messages::FillAll(messages::HeaterTimeStepsBack,
                                       {text::ShortestText(readings[i].time),
                                        text::ShortestText(readings[i - 1].time)}));
            }
        }
        return readings;
    }

    MeasuredCurve Curve(const std::vector<TimedValue>& lights,
                        const std::vector<TimedValue>& heater, double heatingEnd) const {
        MeasuredCurve curve;
        curve.source = std::string(fileName_);
        curve.record = RecordName(number_);
        // ReadXsygSequence takes records only from the children of a <Sequence>, so the parent is
        // the element that carries the position and the name.
        const pugi::xml_node sequence = record_.parent();
        curve.description = JoinDescription(
            {{"位置", PrintableExcerpt(sequence.attribute("position").value())},
             {"ステップ", PrintableExcerpt(record_.attribute("sequenceStepNumber").value())},
             {"シーケンス", PrintableExcerpt(sequence.attribute("name").value())}});
        // The readings are still in °C, so CelsiusZero goes with them to give the curve's
        // temperatures in kelvin.
        if (!TakeHeatedCounts(lights, heater, heatingEnd, CelsiusZero, curve)) {
            Fail(messages::FillAll(messages::NoCountsDuringHeating,
                                   {text::ShortestText(heatingEnd)}));
        }
        return curve;
    }

    std::string_view fileName_;
    std::size_t number_;
    pugi::xml_node record_;
};

} // namespace

bool LooksLikeXsyg(std::string_view bytes) {
    if (bytes.starts_with(Utf8ByteOrderMark)) {
        bytes.remove_prefix(Utf8ByteOrderMark.size());
    }
    const std::size_t first = bytes.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return false;
    }
    bytes.remove_prefix(first);
    // An XML declaration alone would fit any XML file, so "<Sample" must also turn up near the
    // start. This is only a quick test on the raw text; ReadXsygSequence checks the top element's
    // exact name after parsing.
    return (bytes.starts_with("<?xml") || bytes.starts_with("<Sample")) &&
           bytes.substr(0, SampleSearchBytes).find("<Sample") != std::string_view::npos;
}

InstrumentSequence ReadXsygSequence(std::string_view bytes, std::string_view fileName) {
    pugi::xml_document document;
    // The parser works on its own copy, so the caller's bytes are left as they are.
    const pugi::xml_parse_result parsed = document.load_buffer(bytes.data(), bytes.size());
    // A lack of memory is passed on as bad_alloc and not reported as a damaged file.
    if (parsed.status == pugi::status_out_of_memory) {
        throw std::bad_alloc();
    }
    if (!parsed) {
        // Where the parser stopped; for a file cut short pugixml may name the byte after the
        // last, and the file's end is said instead.
        const auto stop = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, parsed.offset));
        throw EAnalysisError(messages::FillAll(
            messages::XmlUnreadable, {fileName, std::to_string(std::min(stop, bytes.size()))}));
    }
    const pugi::xml_node sample = document.document_element();
    if (std::string_view(sample.name()) != "Sample") {
        throw EAnalysisError(messages::FillAll(messages::NotXsygFile, {fileName}));
    }
    InstrumentSequence sequence;
    for (const pugi::xml_node& steps : sample.children("Sequence")) {
        for (const pugi::xml_node& record : steps.children("Record")) {
            // Every record is counted, TL or not, before any is skipped, so the number given to
            // RecordReader is its place in the file and does not start again in the next sequence.
            ++sequence.records;
            if (!Is(record.attribute("recordType"), "TL")) {
                continue;
            }
            std::optional<MeasuredCurve> curve =
                RecordReader(fileName, sequence.records, record).Read();
            if (curve) {
                sequence.curves.push_back(std::move(*curve));
            } else {
                ++sequence.emptyTlRecords;
            }
        }
    }
    return sequence;
}

} // namespace vorn::analysis
