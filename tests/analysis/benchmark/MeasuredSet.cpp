/*
 * Supplies what making and evaluating the measured references share: the curves' names, the
 * settings and data of a fit, the objective of a stored solution, and the JSON file that holds the
 * references. Both sides build their settings with MeasuredSettings and their data with
 * MeasuredFitData, so their objectives refer to the same points and weights. References are stored
 * in the curve's own units, so ObjectiveOfReference needs nothing from the solver that found them.
 */
#include "tests/analysis/benchmark/MeasuredSet.h"

#include "analysis/ReadMeasuredCurve.h"
#include "analysis/SettingNames.h"
#include "analysis/fit/PrepareFit.h"
#include "analysis/model/BackgroundModel.h"
#include "analysis/model/PeakModel.h"
#include "tests/analysis/benchmark/RecomputedObjective.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace vorn::analysis::testing {

namespace {

using Json = nlohmann::ordered_json;

// ReadMeasuredReferences compares against the same "poisson", so the two must change together.
const char* LikelihoodKey(Likelihood likelihood) {
    return likelihood == Likelihood::Poisson ? "poisson" : "least_squares";
}

} // namespace

// Each name is also the stem of a CSV file and the value stored as "curve", so renaming one breaks
// the link to references already written.
const char* const MeasuredCurveNames[7] = {"al2o3c", "beo",        "beo-2", "lbo",
                                           "mgo",    "quartz-1gy", "salt"};

MeasuredCurve ReadMeasured(const std::string& dataFolder, const std::string& name) {
    return ReadMeasuredCurveFile(dataFolder + "/" + name + ".csv");
}

// What is not set here keeps the default of FitSettings. The unit matters beyond labelling:
// MeasuredFitData bounds the background for counts only.
FitSettings MeasuredSettings(int peakCount, Likelihood likelihood, Background background) {
    FitSettings settings;
    settings.peakCount = peakCount;
    settings.likelihood = likelihood;
    settings.background = background;
    settings.heatingRate = MeasuredHeatingRate;
    settings.unit = CurrentUnit::Counts;
    return settings;
}

FitData MeasuredFitData(const MeasuredCurve& curve, const FitSettings& settings) {
    const FittedPoints points = BinnedPoints(curve, settings.fitRange);
    const LikelihoodChoice likelihood = ChooseLikelihood(points.values, settings);
    // Takes the likelihood that ChooseLikelihood returns, not the one in the settings. The
    // background must be set, as MeasuredSettings does.
    FitData data = MakeFitData(points, settings.kinetics, settings.background.value(),
                               likelihood.likelihood, settings.robust);
    // A single negative point lifts the bound: {3, 0, 5} keeps it, {3, -1, 5} does not.
    data.nonNegativeBackground =
        settings.unit == CurrentUnit::Counts &&
        std::none_of(points.values.begin(), points.values.end(), [](double y) { return y < 0; });
    return data;
}

// Expects heights and levels already multiplied by the data's scale, as ReferenceOf leaves them.
// Peaks and background are summed at each data temperature before the objective is taken.
double ObjectiveOfReference(const FitData& data, const MeasuredReference& reference) {
    std::vector<double> model(data.temperatures.size(), 0.0);
    for (const PeakParameters& peak : reference.peaks) {
        const PeakModel shape(peak, data.heatingStart);
        for (std::size_t i = 0; i < model.size(); ++i) {
            model[i] += shape.Evaluate(data.temperatures[i], nullptr);
        }
    }
    // Empty when there is no background, and the model is then the peaks alone.
    if (!reference.backgroundParameters.empty()) {
        const BackgroundModel background(reference.background, data.fitFrom, data.fitTo);
        for (std::size_t i = 0; i < model.size(); ++i) {
            model[i] += background.Evaluate(reference.backgroundParameters.data(),
                                            data.temperatures[i], nullptr);
        }
    }
    return ObjectiveOfModel(data, model);
}

std::vector<MeasuredReference> ReadMeasuredReferences(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    const Json set = Json::parse(in);
    std::vector<MeasuredReference> references;
    for (const Json& r : set["references"]) {
        MeasuredReference reference;
        reference.curve = r["curve"];
        reference.peakCount = r["peak_count"];
        // Any other word is read as least squares, whereas an unknown background below throws.
        reference.likelihood =
            r["objective_kind"] == "poisson" ? Likelihood::Poisson : Likelihood::LeastSquares;
        const auto background = ValueNamed<Background>(r["background"].get<std::string>());
        if (!background) {
            throw std::runtime_error("no background is named " + r["background"].dump());
        }
        reference.background = *background;
        reference.objective = r["objective"];
        reference.starts = r["starts"];
        reference.foundBy = r["found_by"];
        reference.kktResidual = r["kkt_residual"];
        for (const Json& p : r["peaks"]) {
            // The file stores no kinetics: references are first order, where the parameter 1 is
            // unused.
            reference.peaks.push_back({p["tm_K"], p["im"], p["e_eV"], 1, Kinetics::FirstOrder});
        }
        for (const Json& value : r["background_parameters"]) {
            reference.backgroundParameters.push_back(value);
        }
        references.push_back(std::move(reference));
    }
    return references;
}

void WriteMeasuredReferences(const std::string& path,
                             const std::vector<MeasuredReference>& references) {
    Json list = Json::array();
    for (const MeasuredReference& reference : references) {
        // Made an array explicitly, so that an empty list is written as [] and not as null.
        Json peaks = Json::array();
        for (const PeakParameters& p : reference.peaks) {
            peaks.push_back({{"tm_K", p.tm}, {"im", p.im}, {"e_eV", p.e}});
        }
        // The ordered JSON type keeps the keys in the order given here. Names and units in the
        // keys must match those ReadMeasuredReferences looks up.
        list.push_back({{"curve", reference.curve},
                        {"peak_count", reference.peakCount},
                        {"objective_kind", LikelihoodKey(reference.likelihood)},
                        {"background", NameOf(reference.background)},
                        {"objective", reference.objective},
                        {"starts", reference.starts},
                        {"found_by", reference.foundBy},
                        {"kkt_residual", reference.kktResidual},
                        {"peaks", peaks},
                        {"background_parameters", reference.backgroundParameters}});
    }
    std::ofstream out(path);
    // Doubles are written with enough digits to read back as the same value.
    out << Json{{"references", list}}.dump(1) << "\n";
    // Also catches a file that could not be opened, since writing to it fails.
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

} // namespace vorn::analysis::testing
