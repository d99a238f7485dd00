/*
 * Turns a curve's record into JSON and back. Both directions go field by field over the same keys,
 * so a key or name changed in one must be changed in the other. Settings come first, then the
 * holds, bounds, starts and kinetics of single peaks, then the results, which ResultJson converts.
 * Reading starts from a default record and overwrites what the JSON holds, so an absent key leaves
 * its default.
 */
#include "ui/analysis/RecordJson.h"

#include "analysis/PeakFields.h"
#include "analysis/SettingNames.h"
#include "ui/analysis/ChoiceNames.h"
#include "ui/analysis/ResultJson.h"

#include <stdexcept>

namespace vorn {

namespace {

using nlohmann::json;

// Serves both directions: RecordToJson looks up the name of a method, RecordFromJson the method of
// a name. The names are in saved records, so renaming one makes those records read as the default
// method.
constexpr std::pair<analysis::SeriesMethod, const char*> MethodNames[] = {
    {analysis::SeriesMethod::EachCurve, "each"},
    {analysis::SeriesMethod::HeatingRate, "heating-rate"},
    {analysis::SeriesMethod::Global, "global"},
};

std::string Text(const QString& text) {
    return text.toStdString();
}

QString Text(const json& j) {
    return QString::fromStdString(j.get<std::string>());
}

// Throws for an unknown name instead of falling back to a default, because the quantity is half of
// the key under which a hold or bound is stored.
analysis::PeakQuantity Quantity(const json& j) {
    const std::optional<analysis::PeakQuantity> quantity =
        analysis::HeldNamed(j.at("parameter").get<std::string>());
    if (!quantity) {
        throw std::invalid_argument("unknown parameter");
    }
    return *quantity;
}

// A peak counted from 1 in the file, from 0 in the record.
int PeakOf(const json& j) {
    // Peak 3 in the file becomes 2 in the record; 0 is refused, as it would become the index -1.
    const int peak = j.at("peak").get<int>();
    if (peak < 1 || peak > analysis::MaxPeakCount) {
        throw std::invalid_argument("no such peak");
    }
    return peak - 1;
}

// Sets the value only if the key is there and `named` knows its text; otherwise the caller's
// default stays. A key whose value is not a string still throws, from get.
template <typename Setting, typename Named>
void ReadName(const json& j, const char* key, Setting& value, Named named) {
    if (j.contains(key)) {
        if (const auto read = named(j[key].get<std::string>())) {
            value = *read;
        }
    }
}

} // namespace

json RecordToJson(const CurveRecord& record, bool withFit) {
    json j;
    // Written only as a pair: with one of the two columns unset the key is left out, and reading
    // then leaves both at their defaults.
    if (record.reading.temperatureColumn && record.reading.valueColumn) {
        j["columns"] = {*record.reading.temperatureColumn, *record.reading.valueColumn};
    }
    j["celsius"] = record.reading.celsius;
    j["sign"] = analysis::NameOf(record.sign);
    j["range"] = {Text(record.rangeFrom), Text(record.rangeTo)};
    j["peaks"] = PeakCountName(record.choices.peakCount);
    j["background"] = BackgroundName(record.choices.background);
    j["kinetics"] = KineticsSettingName(record.choices.kinetics);
    j["robust"] = record.choices.robust;
    for (const auto& [method, name] : MethodNames) {
        if (method == record.method) {
            j["method"] = name;
        }
    }
    // An unset rate is written as null rather than skipped, so that the rates after it keep their
    // places: 5, unset, 10 stays three entries. The areas below follow the same rule.
    j["heating_rates"] = json::array();
    for (const std::optional<double>& rate : record.typedRates) {
        j["heating_rates"].push_back(rate ? NumberToJson(*rate) : json());
    }
    j["areas"] = json::array();
    for (const std::optional<double>& area : record.givenAreas) {
        j["areas"].push_back(area ? NumberToJson(*area) : json());
    }
    // The digest is raw bytes, which a JSON string, being UTF-8, cannot hold; hence the hex
    // digits.
    j["points"] = record.points.toHex().toStdString();
    if (!withFit) {
        return j;
    }
    // The map's key is a pair of peak and quantity, which cannot be a JSON key, so each hold
    // becomes an object of its own in an array. A list of pairs that each start with a string is
    // taken by nlohmann::json as an object, whereas the two numbers of "columns" above make an
    // array.
    j["holds"] = json::array();
    for (const auto& [key, value] : record.peaks.holds) {
        j["holds"].push_back({{"peak", key.first + 1},
                              {"parameter", analysis::HeldName(key.second)},
                              {"value", NumberToJson(value)}});
    }
    j["bounds"] = json::array();
    for (const auto& [key, range] : record.peaks.bounds) {
        j["bounds"].push_back({{"peak", key.first + 1},
                               {"parameter", analysis::HeldName(key.second)},
                               {"lower", NumberToJson(range.lower)},
                               {"upper", NumberToJson(range.upper)}});
    }
    j["starts"] = json::array();
    for (const auto& [peak, tm] : record.peaks.starts) {
        j["starts"].push_back({{"peak", peak + 1}, {"tm", NumberToJson(tm)}});
    }
    j["peak_kinetics"] = json::array();
    for (const auto& [peak, kinetics] : record.peaks.kinetics) {
        j["peak_kinetics"].push_back(
            {{"peak", peak + 1}, {"kinetics", analysis::NameOf(kinetics)}});
    }
    // The key is left out when there is no fit, and its absence is what reads back as an empty
    // optional.
    if (record.result) {
        j["result"] = ResultToJson(*record.result);
    }
    if (record.series) {
        j["series_result"] = SeriesResultToJson(*record.series);
    }
    return j;
}

CurveRecord RecordFromJson(const json& j) {
    CurveRecord record;
    if (j.contains("columns")) {
        record.reading.temperatureColumn = j["columns"].at(0).get<int>();
        record.reading.valueColumn = j["columns"].at(1).get<int>();
    }
    record.reading.celsius = j.value("celsius", false);
    ReadName(j, "sign", record.sign, [](const std::string& name) {
        return analysis::ValueNamed<analysis::ValueSign>(name);
    });
    if (j.contains("range")) {
        record.rangeFrom = Text(j["range"].at(0));
        record.rangeTo = Text(j["range"].at(1));
    }
    if (j.contains("peaks")) {
        ReadPeakCountName(j["peaks"].get<std::string>(), record.choices.peakCount);
    }
    if (j.contains("background")) {
        ReadBackgroundName(j["background"].get<std::string>(), record.choices.background);
    }
    ReadName(j, "kinetics", record.choices.kinetics, KineticsSettingNamed);
    record.choices.robust = j.value("robust", false);
    ReadName(j, "method", record.method,
             [](const std::string& name) -> std::optional<analysis::SeriesMethod> {
                 for (const auto& [method, known] : MethodNames) {
                     if (name == known) {
                         return method;
                     }
                 }
                 return std::nullopt;
             });
    // An absent key gives an empty array, so the loop does nothing and older or shorter JSON is
    // still read. A null entry becomes an unset rate in its place.
    for (const json& rate : j.value("heating_rates", json::array())) {
        record.typedRates.push_back(rate.is_null() ? std::nullopt
                                                   : std::optional(NumberFromJson(rate)));
    }
    for (const json& area : j.value("areas", json::array())) {
        record.givenAreas.push_back(area.is_null() ? std::nullopt
                                                   : std::optional(NumberFromJson(area)));
    }
    record.points = QByteArray::fromHex(QByteArray::fromStdString(j.value("points", "")));
    // Stored by key, so of two entries for the same peak and quantity the later one wins. A
    // missing "peak", "parameter" or "value" throws through at().
    for (const json& hold : j.value("holds", json::array())) {
        record.peaks.holds[{PeakOf(hold), Quantity(hold)}] = NumberFromJson(hold.at("value"));
    }
    // Both limits are required: a bound with only one of them throws instead of being read as open
    // on the other side.
    for (const json& bound : j.value("bounds", json::array())) {
        record.peaks.bounds[{PeakOf(bound), Quantity(bound)}] = {NumberFromJson(bound.at("lower")),
                                                                 NumberFromJson(bound.at("upper"))};
    }
    for (const json& start : j.value("starts", json::array())) {
        record.peaks.starts[PeakOf(start)] = NumberFromJson(start.at("tm"));
    }
    for (const json& chosen : j.value("peak_kinetics", json::array())) {
        // An unknown name drops this entry and leaves the peak without a choice of its own; the
        // peak's number is checked only once the name is known.
        if (const auto kinetics = analysis::ValueNamed<analysis::Kinetics>(
                chosen.at("kinetics").get<std::string>())) {
            record.peaks.kinetics[PeakOf(chosen)] = *kinetics;
        }
    }
    if (j.contains("result")) {
        record.result = ResultFromJson(j["result"]);
    }
    if (j.contains("series_result")) {
        record.series = SeriesResultFromJson(j["series_result"]);
    }
    return record;
}

} // namespace vorn
