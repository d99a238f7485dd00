/*
 * Recognises XLUM bytes and turns the TL records in them into measured curves. The whole document
 * is parsed first; then samples, sequences and records are walked in file order, and a
 * RecordReader made for each TL record picks its curves, reads them as timed values and joins
 * light to temperature through TakeHeatedCounts. The running record count doubles as the number
 * that names a record in curves and messages. A record without counts is only tallied, while any
 * other failure throws and ends the reading of the file.
 */
#include "analysis/read/XlumSequence.h"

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
// How far into the file LooksLikeXlum looks for the <xlum>: past the XML declaration and a
// comment or two.
constexpr std::size_t RootSearchBytes = 4096;
constexpr std::string_view Blanks = " \t\r\n";

// An element's name without its namespace's prefix: the format declares a namespace, and a
// writer may put its elements in it as <xlum:record>.
std::string_view LocalName(const pugi::xml_node& node) {
    // "xlum:record" has its colon at 4 and gives "record"; a name without a colon is returned
    // whole. The view points into the document's own text and lasts as long as the document.
    const std::string_view name = node.name();
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

bool Is(const pugi::xml_attribute& attribute, std::string_view value) {
    // pugixml gives an empty value for an attribute that is absent, so comparing with "" is true
    // for a missing attribute as well as for an empty one.
    return std::string_view(attribute.value()) == value;
}

// Labels are the writer's words ("Luminescence", "temperature"): compared without case.
bool IsLabel(const pugi::xml_attribute& attribute, std::string_view label) {
    const std::string_view value = attribute.value();
    // Only the attribute's side is folded to lower case, so `label` has to be passed in lower
    // case. Passing both ends makes std::equal compare lengths too: "temperatures" does not match
    // "temperature".
    return std::equal(value.begin(), value.end(), label.begin(), label.end(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

// The format writes "NA" for a field it has no value for.
std::string Described(const pugi::xml_attribute& attribute) {
    return Is(attribute, "NA") ? std::string() : PrintableExcerpt(attribute.value());
}

// The words are views into `text`, which must outlive them. Runs of blanks count as one separator:
// " 12  7 " gives "12" and "7", and a text of blanks gives no words. For a last word with no blank
// behind it `end` is npos, substr takes the rest, and npos carried into `start` ends the loop.
std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t start = text.find_first_not_of(Blanks);
    while (start != std::string_view::npos) {
        const std::size_t end = text.find_first_of(Blanks, start);
        words.push_back(text.substr(start, end - start));
        start = end == std::string_view::npos ? end : text.find_first_not_of(Blanks, end);
    }
    return words;
}

// A finite number in the C locale's notation ("293", "1.5e+2").
std::optional<double> FiniteNumber(std::string_view text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it cannot use, so "12x" is caught by `stop` falling
    // short of the end. It also accepts "inf" and "nan", which the last test refuses.
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// A detector's pixels along one of its coordinates: a list of the coordinates, or "0" (the
// format's word for a coordinate the detector does not have), "NA" or nothing.
std::size_t Pixels(const pugi::xml_attribute& attribute) {
    // A coordinate without pixels counts as 1 and not 0 because Points multiplies the two
    // directions: "0 1 2" along x and "0" along y make 3 pixels, "0" along both makes 1.
    const std::vector<std::string_view> words = Words(attribute.value());
    if (words.empty() || (words.size() == 1 && (words[0] == "0" || words[0] == "NA"))) {
        return 1;
    }
    return words.size();
}

// Reads one TL record. It keeps a view of the file name and pugixml handles, which own nothing, so
// the name and the parsed document must outlive it. The nodes of the sample and the sequence serve
// only the description.
class RecordReader {
public:
    RecordReader(std::string_view fileName, std::size_t number, const pugi::xml_node& sample,
                 const pugi::xml_node& sequence, const pugi::xml_node& record)
        : fileName_(fileName), number_(number), sample_(sample), sequence_(sequence),
          record_(record) {}

    // The curve of the record's counts, or nothing when it holds no count at all.
    std::optional<MeasuredCurve> Read() {
        std::optional<pugi::xml_node> counts;
        std::optional<pugi::xml_node> measuredHeater;
        std::optional<pugi::xml_node> programme;
        for (const pugi::xml_node& curve : record_.children()) {
            if (curve.type() != pugi::node_element || LocalName(curve) != "curve") {
                continue;
            }
            // The first curve of each kind is taken and later ones are ignored. A luminescence
            // curve that is not measured matches neither branch.
            const bool measured = Is(curve.attribute("curveType"), "measured");
            if (IsLabel(curve.attribute("vLabel"), "luminescence") && measured && !counts) {
                counts = curve;
            } else if (IsLabel(curve.attribute("vLabel"), "temperature")) {
                if (measured && !measuredHeater) {
                    measuredHeater = curve;
                } else if (Is(curve.attribute("curveType"), "predefined") && !programme) {
                    programme = curve;
                }
            }
        }
        if (!counts) {
            Fail(messages::NoLuminescenceCurve);
        }
        const std::vector<TimedValue> lights = Points(*counts);
        // This comes before the check for a temperature curve, so a record without counts is
        // reported as empty even if it has no temperature either.
        if (lights.empty()) {
            return std::nullopt;
        }
        if (!measuredHeater && !programme) {
            Fail(messages::NoTemperatureCurve);
        }
        std::optional<std::vector<TimedValue>> programmed;
        // The programme is read even when a measured curve supplies the temperatures, because it
        // decides where the heating ends. An error in it therefore fails the record in both cases.
        if (programme) {
            programmed = HeaterReadings(*programme);
        }
        // With no measured curve there must be a programme, as checked above, so `programmed`
        // holds a value whenever it is dereferenced here.
        const std::vector<TimedValue> heater =
            measuredHeater ? HeaterReadings(*measuredHeater) : *programmed;
        const double heatingEnd = EndOfHeating(programmed ? *programmed : heater);

        MeasuredCurve curve;
        curve.source = std::string(fileName_);
        curve.record = RecordName(number_);
        curve.description =
            JoinDescription({{"試料", Described(sample_.attribute("name"))},
                             {"位置", Described(sequence_.attribute("position"))},
                             {"ステップ", Described(record_.attribute("sequenceStepNumber"))},
                             {"シーケンス", Described(sequence_.attribute("name"))}});
        // The offset is 0 because HeaterReadings has already brought the temperatures to kelvin;
        // passing CelsiusZero would add it a second time to readings given in °C.
        if (!TakeHeatedCounts(lights, heater, heatingEnd, 0, curve)) {
            Fail(messages::FillAll(messages::NoCountsDuringHeating,
                                   {text::ShortestText(heatingEnd)}));
        }
        return curve;
    }

private:
    // Never returns, which lets the callers use an optional right after testing it. The clamp to 0
    // also covers the negative offset that pugixml gives when it knows no position.
    [[noreturn]] void Fail(const std::string& what) const {
        // pugixml gives the offset of the element's name, one byte after its '<'.
        const std::ptrdiff_t offset = std::max<std::ptrdiff_t>(0, record_.offset_debug() - 1);
        FailRecord(fileName_, number_, static_cast<std::size_t>(offset), what);
    }

    // The curve's 1-based place among the record's curves, for messages.
    static std::string CurveNumber(const pugi::xml_node& curve) {
        // The walk starts at the curve itself, so the first one gets 1. It counts by the same test
        // as the loop in Read, including curves that Read does not use, so the number can be found
        // by counting in the file.
        std::size_t number = 0;
        for (pugi::xml_node node = curve; node; node = node.previous_sibling()) {
            number += node.type() == pugi::node_element && LocalName(node) == "curve" ? 1 : 0;
        }
        return std::to_string(number);
    }

    std::vector<double> Numbers(const pugi::xml_node& curve, std::string_view field,
                                std::string_view text) const {
        // `field` only names the list in a message. `numbers` holds what was read so far, so its
        // size plus 1 is the place of the bad word: in "1 2 x" the message names value 3.
        std::vector<double> numbers;
        for (const std::string_view word : Words(text)) {
            const std::optional<double> number = FiniteNumber(word);
            if (!number) {
                Fail(messages::FillAll(messages::CurveValueUnreadable,
                                       {CurveNumber(curve), field,
                                        std::to_string(numbers.size() + 1),
                                        PrintableExcerpt(word)}));
            }
            numbers.push_back(*number);
        }
        return numbers;
    }

    // The curve's values at their times, which count from the curve's offset into the record.
    std::vector<TimedValue> Points(const pugi::xml_node& curve) const {
        const std::size_t pixels =
            Pixels(curve.attribute("xValues")) * Pixels(curve.attribute("yValues"));
        // More than one pixel would mean several values for each time, which the pairing of one
        // value with one time below cannot hold.
        if (pixels != 1) {
            Fail(messages::FillAll(messages::CurveHasPixels,
                                   {CurveNumber(curve), std::to_string(pixels)}));
        }
        double timeScale = 1;
        // A missing unit passes as seconds through the comparison with "". Any unknown unit is
        // refused, since a wrong scale would shift the counts against the temperatures.
        const pugi::xml_attribute timeUnit = curve.attribute("tUnit");
        if (Is(timeUnit, "ms")) {
            timeScale = 1e-3;
        } else if (!Is(timeUnit, "s") && !Is(timeUnit, "") && !Is(timeUnit, "NA")) {
            Fail(messages::FillAll(messages::CurveTimeUnitUnknown,
                                   {CurveNumber(curve), PrintableExcerpt(timeUnit.value())}));
        }
        double offset = 0;
        // Without the attribute the offset stays 0. An attribute that is there must hold exactly
        // one number, so a blank one fails as "5 6" does.
        if (const pugi::xml_attribute attribute = curve.attribute("offset")) {
            const std::vector<double> given = Numbers(curve, "offset", attribute.value());
            if (given.size() != 1) {
                Fail(
                    messages::FillAll(messages::NotANumber, {PrintableExcerpt(attribute.value())}));
            }
            offset = given[0];
        }
        const std::vector<double> times =
            Numbers(curve, "tValues", curve.attribute("tValues").value());
        const std::vector<double> values = Numbers(curve, "値", curve.child_value());
        // Values and times are paired by their place in the lists, so one missing entry would
        // shift all that follow. Two empty lists agree and give no points, which Read takes as an
        // empty record for the light and HeaterReadings refuses.
        if (values.size() != times.size()) {
            Fail(messages::FillAll(
                messages::CurveValuesMismatchTimes,
                {CurveNumber(curve), std::to_string(values.size()), std::to_string(times.size())}));
        }
        std::vector<TimedValue> points;
        points.reserve(values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            // The offset is in the same unit as the times and is added before scaling: with "ms",
            // a time of 500 and an offset of 1500 give 2 s.
            const double time = (times[i] + offset) * timeScale;
            // Both numbers are finite by themselves, but their sum can still overflow.
            if (!std::isfinite(time)) {
                Fail(messages::FillAll(messages::CurveValueUnreadable,
                                       {CurveNumber(curve), "tValues", std::to_string(i + 1),
                                        text::ShortestText(times[i])}));
            }
            points.push_back({time, values[i]});
        }
        return points;
    }

    // A temperature curve's readings in kelvin, in the order of time, which interpolation needs;
    // a curve without a reading gives no temperature to anything.
    std::vector<TimedValue> HeaterReadings(const pugi::xml_node& curve) const {
        // Unlike the time unit, a missing temperature unit is refused: nothing tells kelvin from
        // °C, and the two differ by CelsiusZero.
        const pugi::xml_attribute unit = curve.attribute("vUnit");
        double kelvinOffset = 0;
        if (Is(unit, "°C") || Is(unit, "degC") || Is(unit, "C")) {
            kelvinOffset = CelsiusZero;
        } else if (!Is(unit, "K")) {
            Fail(messages::FillAll(messages::CurveTemperatureUnitUnknown,
                                   {CurveNumber(curve), PrintableExcerpt(unit.value())}));
        }
        std::vector<TimedValue> readings = Points(curve);
        if (readings.empty()) {
            Fail(messages::NoTemperatureCurve);
        }
        for (std::size_t i = 0; i < readings.size(); ++i) {
            // The value is converted before it is tested, so the limit is absolute zero whatever
            // the unit, and the message shows kelvin.
            readings[i].value += kelvinOffset;
            if (!(readings[i].value > 0)) {
                Fail(messages::FillAll(messages::TemperatureNotPositive,
                                       {text::ShortestText(readings[i].value)}));
            }
            // Equal times are let through; only a step back is refused. The neighbour before has
            // been checked already, so comparing with it alone proves the order of the whole
            // curve.
            if (i > 0 && readings[i].time < readings[i - 1].time) {
                Fail(messages::FillAll(messages::HeaterTimeStepsBack,
                                       {text::ShortestText(readings[i].time),
                                        text::ShortestText(readings[i - 1].time)}));
            }
        }
        return readings;
    }

    std::string_view fileName_;
    std::size_t number_;
    pugi::xml_node sample_;
    pugi::xml_node sequence_;
    pugi::xml_node record_;
};

// The element children of `node` with the local name `name`, in the order of the file.
template <typename Visit>
void ForEachChild(const pugi::xml_node& node, std::string_view name, Visit visit) {
    // Looks only at direct children, so a record nested at some other depth is not visited.
    // Testing the node's type leaves out comments and text.
    for (const pugi::xml_node& child : node.children()) {
        if (child.type() == pugi::node_element && LocalName(child) == name) {
            visit(child);
        }
    }
}

} // namespace

bool LooksLikeXlum(std::string_view bytes) {
    if (bytes.starts_with(Utf8ByteOrderMark)) {
        bytes.remove_prefix(Utf8ByteOrderMark.size());
    }
    // Blanks before the first '<' are skipped for this test only; ReadXlumSequence gets the bytes
    // as they were.
    const std::size_t first = bytes.find_first_not_of(Blanks);
    if (first == std::string_view::npos) {
        return false;
    }
    bytes.remove_prefix(first);
    if (!bytes.starts_with("<?xml") && !bytes.starts_with("<xlum")) {
        return false;
    }
    // The element <xlum> or <xlum:...>, not another whose name begins so.
    const std::string_view head = bytes.substr(0, RootSearchBytes);
    for (std::size_t at = head.find("<xlum"); at != std::string_view::npos;
         at = head.find("<xlum", at + 1)) {
        // 5 is the length of "<xlum", so `next` is the character after the name. "<xlum>",
        // "<xlum/>" and "<xlum:xlum" pass, "<xlumen>" does not and the search goes on. A name that
        // ends exactly at the edge of the searched bytes is not accepted, as its next character is
        // unknown.
        const std::size_t next = at + 5;
        if (next < head.size() &&
            std::string_view(" \t\r\n>/:").find(head[next]) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

InstrumentSequence ReadXlumSequence(std::string_view bytes, std::string_view fileName) {
    pugi::xml_document document;
    // load_buffer parses a copy of its own, so `bytes` stays unchanged and the nodes do not point
    // into it.
    const pugi::xml_parse_result parsed = document.load_buffer(bytes.data(), bytes.size());
    // Running out of memory says nothing about the file, so it is kept apart from the XML errors
    // below.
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
    const pugi::xml_node root = document.document_element();
    if (LocalName(root) != "xlum") {
        throw EAnalysisError(messages::FillAll(messages::NotXlumFile, {fileName}));
    }
    InstrumentSequence result;
    ForEachChild(root, "sample", [&](const pugi::xml_node& sample) {
        ForEachChild(sample, "sequence", [&](const pugi::xml_node& sequence) {
            ForEachChild(sequence, "record", [&](const pugi::xml_node& record) {
                // Counted before the type is tested, so that numbers follow the file: a TL record
                // after two others is record 3. The reader below is given this count as the
                // record's number.
                ++result.records;
                if (!Is(record.attribute("recordType"), "TL")) {
                    return;
                }
                std::optional<MeasuredCurve> curve =
                    RecordReader(fileName, result.records, sample, sequence, record).Read();
                // No curve means a TL record without a single count; it is tallied so that a
                // caller can tell it from a file without TL records.
                if (curve) {
                    result.curves.push_back(std::move(*curve));
                } else {
                    ++result.emptyTlRecords;
                }
            });
        });
    });
    return result;
}

} // namespace vorn::analysis
