/*
 * Turns the benchmark set's set.json into BenchmarkCurve records and back, and derives the
 * settings a fit of such a curve runs with. set.json holds the truths, the references and the
 * names of the curve files; the measured points stay in those files and are read from them on
 * demand. Writing can itself read a curve file, because the frequency of a level that is not of
 * first order depends on the temperature where heating starts. Such files must therefore exist
 * before the set is written.
 */
#include "tests/analysis/benchmark/BenchmarkSet.h"

#include "analysis/ReadMeasuredCurve.h"
#include "analysis/SettingNames.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <functional>
#include <stdexcept>

namespace vorn::analysis::testing {

namespace {

using Json = nlohmann::ordered_json;

// A level as the set's files hold it. A first-order level has no kinetics written (the set's
// first curves were all of first order, and read so still); its frequency does not depend on
// the heating's start, that of the other kinetics does.
Json LevelsJson(const std::vector<TrueLevel>& levels, double heatingRate,
                const std::function<double()>& startTemperature) {
    Json list = Json::array();
    for (const TrueLevel& level : levels) {
        Json l = {{"tm_K", level.tm}, {"im", level.im}, {"e_eV", level.e}};
        const bool first = level.kinetics == Kinetics::FirstOrder;
        if (!first) {
            l["kinetics"] = NameOf(level.kinetics);
            l["parameter"] = level.parameter;
        }
        // K/min becomes K/s here: 300 is passed as 5. The start temperature is asked for only when
        // the kinetics needs it, so a set of first-order curves is written without opening a curve
        // file.
        l["nu_Hz"] = EscapeFrequency(level, heatingRate / 60, first ? 0 : startTemperature());
        list.push_back(l);
    }
    return list;
}

// Inverse of LevelsJson, except that nu_Hz is ignored: it is derived again at each write, so
// editing it in the file changes nothing.
std::vector<TrueLevel> LevelsOf(const Json& list) {
    std::vector<TrueLevel> levels;
    for (const Json& level : list) {
        TrueLevel l{level["tm_K"], level["im"], level["e_eV"]};
        if (level.contains("kinetics")) {
            const auto kinetics = ValueNamed<Kinetics>(level["kinetics"].get<std::string>());
            // An unknown name stops the reading; otherwise the level would pass for one with the
            // default kinetics.
            if (!kinetics) {
                throw std::runtime_error("no kinetics is named " + level["kinetics"].dump());
            }
            l.kinetics = *kinetics;
            l.parameter = level["parameter"];
        }
        levels.push_back(l);
    }
    return levels;
}

} // namespace

std::vector<BenchmarkCurve> ReadBenchmarkSet(const std::string& folder) {
    std::ifstream in(folder + "/set.json");
    if (!in) {
        throw std::runtime_error("cannot read " + folder + "/set.json");
    }
    const Json set = Json::parse(in);
    std::vector<BenchmarkCurve> curves;
    for (const Json& c : set["curves"]) {
        BenchmarkCurve curve;
        curve.name = c["name"];
        curve.file = c["file"];
        curve.peakCount = c["peak_count"];
        curve.heatingRate = c["heating_rate_K_min"];
        // Any unit but "counts" reads as nanoampere; noise and background below likewise fall back
        // to none.
        curve.unit = c["unit"] == "counts" ? CurrentUnit::Counts : CurrentUnit::Nanoampere;
        curve.poisson = c["noise"] == "poisson";
        curve.background =
            c["background"] == "exponential" ? Background::Exponential : Background::None;
        curve.truth = LevelsOf(c["truth"]["levels"]);
        // A curve without levels passes, since front() is evaluated only inside the loop.
        for (const TrueLevel& level : curve.truth) {
            if (level.kinetics != curve.truth.front().kinetics) {
                throw std::runtime_error(curve.name + ": the levels of a curve share one kinetics");
            }
        }
        // The order matters: a, b and c land at indices 0, 1 and 2, by which the writer takes
        // them. Without a background the vector stays empty.
        for (const char* key : {"a", "b", "c"}) {
            if (c["truth"].contains("background")) {
                curve.trueBackground.push_back(c["truth"]["background"][key]);
            }
        }
        if (c.contains("reference")) {
            const Json& r = c["reference"];
            curve.referenceObjective = r["objective"].get<double>();
            curve.referenceStarts = r["starts"];
            curve.referenceFoundBy = r["found_by"];
            curve.referenceLevels = LevelsOf(r["levels"]);
        }
        curves.push_back(std::move(curve));
    }
    return curves;
}

void WriteBenchmarkSet(const std::string& folder, const std::vector<BenchmarkCurve>& curves) {
    Json list = Json::array();
    for (const BenchmarkCurve& curve : curves) {
        // NAN marks a start not read yet. The truth and the reference levels share this value, so
        // the curve file is read at most once per curve.
        double start = NAN;
        auto startTemperature = [&] {
            if (std::isnan(start)) {
                start = ReadBenchmarkCurve(folder, curve).temperatures.front();
            }
            return start;
        };
        Json c;
        c["name"] = curve.name;
        c["file"] = curve.file;
        c["peak_count"] = curve.peakCount;
        c["heating_rate_K_min"] = curve.heatingRate;
        c["unit"] = curve.unit == CurrentUnit::Counts ? "counts" : "nA";
        c["noise"] = curve.poisson ? "poisson" : "none";
        c["background"] = curve.background == Background::Exponential ? "exponential" : "none";
        c["truth"]["levels"] = LevelsJson(curve.truth, curve.heatingRate, startTemperature);
        if (!curve.trueBackground.empty()) {
            c["truth"]["background"] = {{"a", curve.trueBackground[0]},
                                        {"b", curve.trueBackground[1]},
                                        {"c", curve.trueBackground[2]}};
        }
        // The objective decides whether a reference exists; without it the starts, the finder and
        // the levels are not written.
        if (curve.referenceObjective) {
            c["reference"] = {
                {"objective", *curve.referenceObjective},
                {"starts", curve.referenceStarts},
                {"found_by", curve.referenceFoundBy},
                {"levels", LevelsJson(curve.referenceLevels, curve.heatingRate, startTemperature)}};
        }
        list.push_back(c);
    }
    // Opening empties the old file, so it comes after the whole list is built: a curve file that
    // fails to read throws earlier and leaves the old set intact.
    std::ofstream out(folder + "/set.json");
    // Doubles are dumped with enough digits to read back exactly, which the exact comparisons of
    // SameDesign rely on.
    out << Json{{"curves", list}}.dump(1) << "\n";
    if (!out) {
        throw std::runtime_error("cannot write " + folder + "/set.json");
    }
}

MeasuredCurve ReadBenchmarkCurve(const std::string& folder, const BenchmarkCurve& curve) {
    return ReadMeasuredCurveFile(folder + "/" + curve.file);
}

// The first level speaks for all; a curve without levels counts as first order.
Kinetics CurveKinetics(const BenchmarkCurve& curve) {
    return curve.truth.empty() ? Kinetics::FirstOrder : curve.truth.front().kinetics;
}

// The noise is not among the settings set here, and the heating rate stays in K/min.
FitSettings BenchmarkSettings(const BenchmarkCurve& curve) {
    FitSettings settings;
    settings.peakCount = curve.peakCount;
    settings.background = curve.background;
    settings.heatingRate = curve.heatingRate;
    settings.unit = curve.unit;
    settings.kinetics = CurveKinetics(curve);
    return settings;
}

} // namespace vorn::analysis::testing
