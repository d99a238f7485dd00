/*
 * Moves the benchmark set between set.json and BenchmarkCurve. The JSON file holds names,
 * conditions, truth and references, while the measured points stay in one CSV per curve that
 * ReadBenchmarkCurve loads on demand. Reading and writing mirror each other, so a key changed in
 * one must be changed in the other. Optional parts are left out of the file when missing: an empty
 * trueBackground or referenceObjective stands for them in memory.
 */
#include "tests/analysis/benchmark/BenchmarkSet.h"

#include "analysis/ReadMeasuredCurve.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <stdexcept>

namespace vorn::analysis::testing {

namespace {

using Json = nlohmann::ordered_json;

// The frequency is derived from the level and the heating rate, in K/s, for whoever reads the
// file. LevelsOf ignores it, so editing nu_Hz by hand has no effect.
Json LevelsJson(const std::vector<TrueLevel>& levels, double heatingRate) {
    Json list = Json::array();
    for (const TrueLevel& level : levels) {
        list.push_back({{"tm_K", level.tm},
                        {"im", level.im},
                        {"e_eV", level.e},
                        {"nu_Hz", EscapeFrequency(level, heatingRate / 60)}});
    }
    return list;
}

std::vector<TrueLevel> LevelsOf(const Json& list) {
    std::vector<TrueLevel> levels;
    for (const Json& level : list) {
        levels.push_back({level["tm_K"], level["im"], level["e_eV"]});
    }
    return levels;
}

} // namespace

// Throws if set.json cannot be opened or parsed. Apart from the background and the reference, the
// keys read here must be present in every curve.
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
        // Any text other than "counts" is read as nanoampere; noise and background below treat
        // unknown words as "none" in the same way.
        curve.unit = c["unit"] == "counts" ? CurrentUnit::Counts : CurrentUnit::Nanoampere;
        curve.poisson = c["noise"] == "poisson";
        curve.background =
            c["background"] == "exponential" ? Background::Exponential : Background::None;
        curve.truth = LevelsOf(c["truth"]["levels"]);
        for (const char* key : {"a", "b", "c"}) {
            // Asked before indexing, since operator[] on a constant JSON object requires the key
            // to exist. Without a background the vector stays empty, which the writer takes as
            // none.
            if (c["truth"].contains("background")) {
                curve.trueBackground.push_back(c["truth"]["background"][key]);
            }
        }
        // Curves fresh from the tool's make command have no reference yet.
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

// Replaces the whole file, so callers that change one curve must pass the complete set.
void WriteBenchmarkSet(const std::string& folder, const std::vector<BenchmarkCurve>& curves) {
    Json list = Json::array();
    for (const BenchmarkCurve& curve : curves) {
        Json c;
        c["name"] = curve.name;
        c["file"] = curve.file;
        c["peak_count"] = curve.peakCount;
        c["heating_rate_K_min"] = curve.heatingRate;
        c["unit"] = curve.unit == CurrentUnit::Counts ? "counts" : "nA";
        c["noise"] = curve.poisson ? "poisson" : "none";
        c["background"] = curve.background == Background::Exponential ? "exponential" : "none";
        c["truth"]["levels"] = LevelsJson(curve.truth, curve.heatingRate);
        if (!curve.trueBackground.empty()) {
            c["truth"]["background"] = {{"a", curve.trueBackground[0]},
                                        {"b", curve.trueBackground[1]},
                                        {"c", curve.trueBackground[2]}};
        }
        if (curve.referenceObjective) {
            c["reference"] = {{"objective", *curve.referenceObjective},
                              {"starts", curve.referenceStarts},
                              {"found_by", curve.referenceFoundBy},
                              {"levels", LevelsJson(curve.referenceLevels, curve.heatingRate)}};
        }
        list.push_back(c);
    }
    std::ofstream out(folder + "/set.json");
    out << Json{{"curves", list}}.dump(1) << "\n";
    // Also catches a file that could not be opened, because writing to a failed stream leaves it
    // failed.
    if (!out) {
        throw std::runtime_error("cannot write " + folder + "/set.json");
    }
}

MeasuredCurve ReadBenchmarkCurve(const std::string& folder, const BenchmarkCurve& curve) {
    return ReadMeasuredCurveFile(folder + "/" + curve.file);
}

// The poisson flag is not passed on; in the benchmark tool, DataOf gets the likelihood from
// ChooseLikelihood with the values and these settings.
FitSettings BenchmarkSettings(const BenchmarkCurve& curve) {
    FitSettings settings;
    settings.peakCount = curve.peakCount;
    settings.background = curve.background;
    settings.heatingRate = curve.heatingRate;
    settings.unit = curve.unit;
    return settings;
}

} // namespace vorn::analysis::testing
