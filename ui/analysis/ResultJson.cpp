/*
 * Turns the result of one fit, or of a series of fits, into a JSON tree and builds it again from
 * such a tree. ResultToJson and ResultFromJson carry a single fit; the two series functions carry
 * what the curves share and call the single-fit functions for each curve. The small helpers above
 * them come in pairs, one writing a key and one reading it, so a key added, renamed or dropped on
 * one side needs the same change on the other. Numbers go through NumberToJson and NumberFromJson
 * where they may be infinite or not a number, and enumerations go by name. A reader starts from a
 * default-constructed struct and fills in the keys it finds; unknown names throw
 * std::invalid_argument, and values of the wrong JSON type throw the library's own exceptions.
 */
#include "ui/analysis/ResultJson.h"

#include "analysis/PeakFields.h"
#include "analysis/SettingNames.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace vorn {

namespace {

using nlohmann::json;
using namespace analysis;

// The names of a series' methods, as vorn-cli fit --method takes them.
constexpr std::pair<SeriesMethod, const char*> MethodNames[] = {
    {SeriesMethod::EachCurve, "each"},
    {SeriesMethod::HeatingRate, "heating-rate"},
    {SeriesMethod::Global, "global"},
};

// Looks the method up in MethodNames, the same table MethodNamed reads, so one row serves both
// directions.
const char* MethodName(SeriesMethod method) {
    for (const auto& [value, name] : MethodNames) {
        if (value == method) {
            return name;
        }
    }
    // A method without a row is written under the name of EachCurve, and so reads back as
    // EachCurve.
    return "each";
}

// The match is exact, including case and hyphen: "heating-rate" gives HeatingRate, while
// "Heating-Rate" throws.
SeriesMethod MethodNamed(const std::string& name) {
    for (const auto& [value, known] : MethodNames) {
        if (name == known) {
            return value;
        }
    }
    throw std::invalid_argument("unknown series method " + name);
}

// Reads an enumeration written with NameOf. The caller names the type, as in Named<Kinetics>,
// because the JSON string alone does not tell which set of names applies. A JSON value that is not
// a string throws in get.
template <typename Setting> Setting Named(const json& j) {
    const std::string name = j.get<std::string>();
    const std::optional<Setting> value = ValueNamed<Setting>(name);
    if (!value) {
        throw std::invalid_argument("unknown name " + name);
    }
    return *value;
}

// Finds the code by writing out the name of each candidate and comparing, so there is no second
// table to keep in step with WarningCodeName.
WarningCode WarningNamed(const std::string& name) {
    // The search runs over the values from 0 to CurveNotFitted, which has to stay the highest
    // code: one placed after it would be written by WarningToJson but refused here.
    for (int code = 0; code <= static_cast<int>(WarningCode::CurveNotFitted); ++code) {
        if (name == WarningCodeName(static_cast<WarningCode>(code))) {
            return static_cast<WarningCode>(code);
        }
    }
    throw std::invalid_argument("unknown warning " + name);
}

// Reads the names that HeldName writes, both for the held quantities of a peak and for the
// parameters of a covariance.
PeakQuantity QuantityNamed(const json& j) {
    const std::optional<PeakQuantity> quantity = HeldNamed(j.get<std::string>());
    if (!quantity) {
        throw std::invalid_argument("unknown parameter " + j.get<std::string>());
    }
    return *quantity;
}

// Optional values are left out when empty.
void Put(json& j, const char* key, const std::optional<double>& value) {
    // A missing key stands for an empty optional. Zero is a value like any other and is written.
    if (value) {
        j[key] = NumberToJson(*value);
    }
}
void Put(json& j, const char* key, double value) {
    j[key] = NumberToJson(value);
}
// A missing key and a null both leave the value as it was, which for the fresh structs of the
// callers is their default. The has-key test also has to come first because operator[] on a const
// json requires the key to exist.
void Get(const json& j, const char* key, std::optional<double>& value) {
    if (j.contains(key) && !j[key].is_null()) {
        value = NumberFromJson(j[key]);
    }
}
// Unlike the optional overload, this one does not skip a null: it goes on to NumberFromJson, which
// throws for it.
void Get(const json& j, const char* key, double& value) {
    if (j.contains(key)) {
        value = NumberFromJson(j[key]);
    }
}
// For counts, flags and texts, which the library converts itself. The strings "inf", "-inf" and
// "nan" are not understood here, so a double that may take those values belongs in Get.
template <typename T> void GetPlain(const json& j, const char* key, T& value) {
    if (j.contains(key)) {
        value = j[key].get<T>();
    }
}

// The two counts are stored as they are, and the other figures go through Put, so that a ratio
// that came out infinite or undefined survives the trip.
json StatisticsToJson(const FitStatistics& s) {
    json j;
    j["points"] = s.points;
    j["free_parameters"] = s.freeParameters;
    Put(j, "objective", s.objective);
    Put(j, "fom_percent", s.fomPercent);
    Put(j, "r2", s.r2);
    Put(j, "chi2_reduced", s.chi2Reduced);
    Put(j, "dispersion", s.dispersion);
    Put(j, "scatter_over_noise", s.scatterOverNoise);
    Put(j, "residual_autocorrelation", s.residualAutocorrelation);
    Put(j, "residual_correlation_time", s.residualCorrelationTime);
    Put(j, "aic", s.aic);
    Put(j, "bic", s.bic);
    return j;
}

// Has to name the same keys as StatisticsToJson: a misspelt key raises no error, it just leaves
// the field at its default.
FitStatistics StatisticsFromJson(const json& j) {
    FitStatistics s;
    GetPlain(j, "points", s.points);
    GetPlain(j, "free_parameters", s.freeParameters);
    Get(j, "objective", s.objective);
    Get(j, "fom_percent", s.fomPercent);
    Get(j, "r2", s.r2);
    Get(j, "chi2_reduced", s.chi2Reduced);
    Get(j, "dispersion", s.dispersion);
    Get(j, "scatter_over_noise", s.scatterOverNoise);
    Get(j, "residual_autocorrelation", s.residualAutocorrelation);
    Get(j, "residual_correlation_time", s.residualCorrelationTime);
    Get(j, "aic", s.aic);
    Get(j, "bic", s.bic);
    return s;
}

// Writes one peak flat, except for the model-free estimates, which get an object of their own.
// Optional fields without a value leave no key behind.
json PeakToJson(const PeakResult& p) {
    json j;
    Put(j, "tm", p.tm);
    Put(j, "tm_sigma", p.tmSigma);
    Put(j, "im", p.im);
    Put(j, "im_sigma", p.imSigma);
    Put(j, "e", p.e);
    Put(j, "e_sigma", p.eSigma);
    // The interval is a two-element array, low before high. Each end goes through NumberToJson, so
    // one from 0.8 to infinity becomes [0.8, "inf"].
    if (p.eInterval) {
        j["e_interval"] = {NumberToJson(p.eInterval->low), NumberToJson(p.eInterval->high)};
    }
    Put(j, "nu", p.nu);
    Put(j, "nu_sigma", p.nuSigma);
    Put(j, "tm_sigma_model", p.tmSigmaModel);
    Put(j, "tm_sigma_total", p.tmSigmaTotal);
    Put(j, "e_sigma_model", p.eSigmaModel);
    Put(j, "e_sigma_total", p.eSigmaTotal);
    Put(j, "nu_sigma_model", p.nuSigmaModel);
    Put(j, "nu_sigma_total", p.nuSigmaTotal);
    Put(j, "effective_frequency", p.effectiveFrequency);
    j["kinetics"] = NameOf(p.kinetics);
    Put(j, "parameter", p.parameter);
    Put(j, "parameter_sigma", p.parameterSigma);
    Put(j, "trap_density", p.trapDensity);
    Put(j, "charge", p.charge);
    Put(j, "area", p.area);
    Put(j, "fwhm", p.fwhm);
    Put(j, "symmetry_factor", p.symmetryFactor);
    // Starts as null and becomes an object with the first key put into it. If nothing is put,
    // "model_free" is written as null, which PeakFromJson accepts, since contains is false for
    // each key of a null.
    json free;
    Put(free, "initial_rise_e", p.modelFree.initialRiseE);
    Put(free, "initial_rise_e_sigma", p.modelFree.initialRiseESigma);
    Put(free, "peak_shape_e", p.modelFree.peakShapeE);
    Put(free, "bucci_fieschi_e", p.modelFree.bucciFieschiE);
    Put(free, "bucci_fieschi_tau0", p.modelFree.bucciFieschiTau0);
    j["model_free"] = free;
    // Created as an array up front, so a peak with nothing held gives [] and not null.
    j["held"] = json::array();
    for (const PeakQuantity q : p.held) {
        j["held"].push_back(HeldName(q));
    }
    j["degenerate"] = p.degenerate;
    return j;
}

// Mirrors PeakToJson key by key. No single key is required, but one that is there with an unknown
// name or the wrong type makes the whole read fail.
PeakResult PeakFromJson(const json& j) {
    PeakResult p;
    Get(j, "tm", p.tm);
    Get(j, "tm_sigma", p.tmSigma);
    Get(j, "im", p.im);
    Get(j, "im_sigma", p.imSigma);
    Get(j, "e", p.e);
    Get(j, "e_sigma", p.eSigma);
    // Both ends are needed once the key is there: at throws for an array that is too short, so
    // half an interval is never taken over.
    if (j.contains("e_interval")) {
        p.eInterval =
            Interval{NumberFromJson(j["e_interval"].at(0)), NumberFromJson(j["e_interval"].at(1))};
    }
    Get(j, "nu", p.nu);
    Get(j, "nu_sigma", p.nuSigma);
    Get(j, "tm_sigma_model", p.tmSigmaModel);
    Get(j, "tm_sigma_total", p.tmSigmaTotal);
    Get(j, "e_sigma_model", p.eSigmaModel);
    Get(j, "e_sigma_total", p.eSigmaTotal);
    Get(j, "nu_sigma_model", p.nuSigmaModel);
    Get(j, "nu_sigma_total", p.nuSigmaTotal);
    Get(j, "effective_frequency", p.effectiveFrequency);
    if (j.contains("kinetics")) {
        p.kinetics = Named<Kinetics>(j["kinetics"]);
    }
    Get(j, "parameter", p.parameter);
    Get(j, "parameter_sigma", p.parameterSigma);
    Get(j, "trap_density", p.trapDensity);
    Get(j, "charge", p.charge);
    Get(j, "area", p.area);
    Get(j, "fwhm", p.fwhm);
    Get(j, "symmetry_factor", p.symmetryFactor);
    if (j.contains("model_free")) {
        const json& free = j["model_free"];
        Get(free, "initial_rise_e", p.modelFree.initialRiseE);
        Get(free, "initial_rise_e_sigma", p.modelFree.initialRiseESigma);
        Get(free, "peak_shape_e", p.modelFree.peakShapeE);
        Get(free, "bucci_fieschi_e", p.modelFree.bucciFieschiE);
        Get(free, "bucci_fieschi_tau0", p.modelFree.bucciFieschiTau0);
    }
    if (j.contains("held")) {
        for (const json& q : j["held"]) {
            p.held.push_back(QuantityNamed(q));
        }
    }
    GetPlain(j, "degenerate", p.degenerate);
    return p;
}

json WarningToJson(const FitWarning& w) {
    json j;
    // A warning tied to no peak has no "peak" key. Peak 0, if given, is written, since the test is
    // for the presence of a value and not for its size.
    if (w.peak) {
        j["peak"] = *w.peak;
    }
    j["code"] = WarningCodeName(w.code);
    j["message"] = w.message;
    return j;
}

FitWarning WarningFromJson(const json& j) {
    FitWarning w;
    if (j.contains("peak")) {
        w.peak = j["peak"].get<int>();
    }
    // The code is the one key a warning must have: at throws when it is missing, whereas a missing
    // message leaves the text at its default.
    w.code = WarningNamed(j.at("code").get<std::string>());
    GetPlain(j, "message", w.message);
    return w;
}

json WarningsToJson(const std::vector<FitWarning>& warnings) {
    json j = json::array();
    for (const FitWarning& w : warnings) {
        j.push_back(WarningToJson(w));
    }
    return j;
}

// Takes the parent object and the key, so that a parent without the key yields an empty list and
// the callers need no test of their own.
std::vector<FitWarning> WarningsFromJson(const json& j, const char* key) {
    std::vector<FitWarning> warnings;
    if (j.contains(key)) {
        for (const json& w : j[key]) {
            warnings.push_back(WarningFromJson(w));
        }
    }
    return warnings;
}

// What CountTried and KineticsTried share.
template <typename Tried> void PutTried(json& j, const Tried& t) {
    // Writes into the object the caller has already begun, beside the caller's own keys (the peak
    // count and background, or the peak), so those names must not be used here.
    j["kinetics"] = NameOf(t.kinetics);
    j["statistics"] = StatisticsToJson(t.statistics);
    Put(j, "selection_bic", t.selectionBic);
    j["dropped"] = t.dropped;
    j["chosen"] = t.chosen;
    Put(j, "model_weight", t.modelWeight);
}

// Reads the shared keys from the same flat object the caller reads its own from; the template
// works for both types because their members have the same names.
template <typename Tried> void GetTried(const json& j, Tried& t) {
    if (j.contains("kinetics")) {
        t.kinetics = Named<Kinetics>(j["kinetics"]);
    }
    if (j.contains("statistics")) {
        t.statistics = StatisticsFromJson(j["statistics"]);
    }
    Get(j, "selection_bic", t.selectionBic);
    GetPlain(j, "dropped", t.dropped);
    GetPlain(j, "chosen", t.chosen);
    Get(j, "model_weight", t.modelWeight);
}

// Begins as an object and not as null, so a range with neither bound set is written as {}. Each
// bound stands alone: a range with only a lower one has just the key "lower".
json RangeToJson(const FitRange& range) {
    json j = json::object();
    Put(j, "lower", range.lower);
    Put(j, "upper", range.upper);
    return j;
}

FitRange RangeFromJson(const json& j) {
    FitRange range;
    Get(j, "lower", range.lower);
    Get(j, "upper", range.upper);
    return range;
}

} // namespace

// JSON has no literal for infinity or NaN, and the library would print them as null, which could
// not be told from a missing value. They become the strings "inf", "-inf" and "nan", the exact
// spellings NumberFromJson knows.
json NumberToJson(double value) {
    if (std::isfinite(value)) {
        return value;
    }
    // NaN is tested first because it compares false with everything: without that test, value > 0
    // would fail for it and it would be written as "-inf".
    return std::isnan(value) ? "nan" : value > 0 ? "inf" : "-inf";
}

// Accepts a JSON number or one of the three strings. Other text, even a number in quotes such as
// "1.5", throws, and so does a null; callers that allow null test for it first.
double NumberFromJson(const json& j) {
    if (j.is_string()) {
        const std::string text = j.get<std::string>();
        if (text == "inf") {
            return std::numeric_limits<double>::infinity();
        }
        if (text == "-inf") {
            return -std::numeric_limits<double>::infinity();
        }
        if (text == "nan") {
            return std::numeric_limits<double>::quiet_NaN();
        }
        throw std::invalid_argument("not a number: " + text);
    }
    return j.get<double>();
}

// Builds the whole tree for one fit. Lists are written even when empty, while optional numbers
// without a value and an absent covariance leave their key out.
json ResultToJson(const FitResult& r) {
    json j;
    j["peaks"] = json::array();
    for (const PeakResult& p : r.peaks) {
        j["peaks"].push_back(PeakToJson(p));
    }
    json background;
    background["kind"] = NameOf(r.background.kind);
    background["coefficients"] = json::array();
    for (const double c : r.background.coefficients) {
        background["coefficients"].push_back(NumberToJson(c));
    }
    background["sigmas"] = json::array();
    // An empty sigma is written as null and not left out, to keep the places of those after it:
    // 0.1, none, 0.3 becomes [0.1, null, 0.3]. An infinite sigma is the string "inf", so the two
    // stay apart.
    for (const std::optional<double>& s : r.background.sigmas) {
        background["sigmas"].push_back(s ? NumberToJson(*s) : json());
    }
    background["model_parameters"] = json::array();
    for (const double c : r.background.modelParameters) {
        background["model_parameters"].push_back(NumberToJson(c));
    }
    j["background"] = background;
    j["statistics"] = StatisticsToJson(r.statistics);
    j["counts_tried"] = json::array();
    for (const CountTried& t : r.countsTried) {
        json c;
        c["peak_count"] = t.peakCount;
        c["background"] = NameOf(t.background);
        PutTried(c, t);
        j["counts_tried"].push_back(c);
    }
    j["kinetics_tried"] = json::array();
    for (const KineticsTried& t : r.kineticsTried) {
        json k;
        k["peak"] = t.peak;
        PutTried(k, t);
        j["kinetics_tried"].push_back(k);
    }
    j["warnings"] = WarningsToJson(r.warnings);
    // The covariance is written as its parameters, in order, and the matrix as one flat list of
    // numbers. The order of the parameters must be kept, as it is what gives the matrix entries
    // their meaning.
    if (r.covariance) {
        json c;
        c["parameters"] = json::array();
        for (const FitParameter& p : r.covariance->parameters) {
            c["parameters"].push_back({{"peak", p.peak},
                                       {"quantity", HeldName(p.quantity)},
                                       {"coordinate", p.coordinate}});
        }
        c["matrix"] = json::array();
        for (const double v : r.covariance->matrix) {
            c["matrix"].push_back(NumberToJson(v));
        }
        j["covariance"] = c;
    }
    Put(j, "start_temperature", r.startTemperature);
    Put(j, "end_temperature", r.endTemperature);
    Put(j, "fit_from", r.fitFrom);
    Put(j, "fit_to", r.fitTo);
    j["fit_range"] = RangeToJson(r.fitRange);
    Put(j, "heating_rate", r.heatingRate);
    Put(j, "area", r.area);
    j["unit"] = NameOf(r.unit);
    j["robust"] = r.robust;
    j["likelihood"] = NameOf(r.likelihood);
    json choice;
    choice["reason"] = NameOf(r.objectiveChoice.reason);
    Put(choice, "noise_ratio_model_free", r.objectiveChoice.noiseRatioModelFree);
    Put(choice, "noise_exponent", r.objectiveChoice.noiseExponent);
    Put(choice, "poisson_dispersion", r.objectiveChoice.poissonDispersion);
    j["objective_choice"] = choice;
    Put(j, "sigma_widening", r.sigmaWidening);
    j["sign"] = NameOf(r.sign);
    j["points_read"] = r.pointsRead;
    j["bin_width"] = r.binWidth;
    return j;
}

// Accepts a tree with keys missing, which then keep the defaults of FitResult, but the root must
// be a JSON object: value throws for anything else. Nothing is returned when a part fails, since
// the exception leaves before the result is handed out.
FitResult ResultFromJson(const json& j) {
    FitResult r;
    if (j.contains("peaks")) {
        for (const json& p : j["peaks"]) {
            r.peaks.push_back(PeakFromJson(p));
        }
    }
    if (j.contains("background")) {
        const json& b = j["background"];
        if (b.contains("kind")) {
            r.background.kind = Named<Background>(b["kind"]);
        }
        // value gives an empty array when the key is missing, so the loop needs no test around it.
        for (const json& c : b.value("coefficients", json::array())) {
            r.background.coefficients.push_back(NumberFromJson(c));
        }
        // Turns the nulls back into empty optionals in their places. The null test must come
        // before NumberFromJson, which throws for a null.
        for (const json& s : b.value("sigmas", json::array())) {
            r.background.sigmas.push_back(s.is_null() ? std::nullopt
                                                      : std::optional(NumberFromJson(s)));
        }
        for (const json& c : b.value("model_parameters", json::array())) {
            r.background.modelParameters.push_back(NumberFromJson(c));
        }
    }
    if (j.contains("statistics")) {
        r.statistics = StatisticsFromJson(j["statistics"]);
    }
    // Each entry gets a fresh CountTried, so a key missing from one entry cannot carry over the
    // value of the entry before.
    for (const json& c : j.value("counts_tried", json::array())) {
        CountTried t;
        GetPlain(c, "peak_count", t.peakCount);
        if (c.contains("background")) {
            t.background = Named<Background>(c["background"]);
        }
        GetTried(c, t);
        r.countsTried.push_back(std::move(t));
    }
    for (const json& k : j.value("kinetics_tried", json::array())) {
        KineticsTried t;
        GetPlain(k, "peak", t.peak);
        GetTried(k, t);
        r.kineticsTried.push_back(std::move(t));
    }
    r.warnings = WarningsFromJson(j, "warnings");
    // The covariance as a whole may be missing, but once it is there its parameters and matrix are
    // required, as are the peak and quantity of each parameter. Only the coordinate has a
    // fallback, 0.
    if (j.contains("covariance")) {
        const json& c = j["covariance"];
        FitCovariance covariance;
        for (const json& p : c.at("parameters")) {
            covariance.parameters.push_back({p.at("peak").get<int>(),
                                             QuantityNamed(p.at("quantity")),
                                             p.value("coordinate", 0)});
        }
        for (const json& v : c.at("matrix")) {
            covariance.matrix.push_back(NumberFromJson(v));
        }
        // The flat matrix must be square over the parameters: 3 parameters need 9 numbers, and 8
        // or 10 throw. Code that indexes the matrix by parameter would otherwise read the wrong
        // entry or run past the end.
        if (covariance.matrix.size() !=
            covariance.parameters.size() * covariance.parameters.size()) {
            throw std::invalid_argument("a covariance of the wrong size");
        }
        // Set only after the size has been checked, so a covariance in the result has a matrix
        // that fits its parameters.
        r.covariance = std::move(covariance);
    }
    Get(j, "start_temperature", r.startTemperature);
    Get(j, "end_temperature", r.endTemperature);
    Get(j, "fit_from", r.fitFrom);
    Get(j, "fit_to", r.fitTo);
    if (j.contains("fit_range")) {
        r.fitRange = RangeFromJson(j["fit_range"]);
    }
    Get(j, "heating_rate", r.heatingRate);
    Get(j, "area", r.area);
    if (j.contains("unit")) {
        r.unit = Named<CurrentUnit>(j["unit"]);
    }
    GetPlain(j, "robust", r.robust);
    if (j.contains("likelihood")) {
        r.likelihood = Named<Likelihood>(j["likelihood"]);
    }
    // The reason and the three figures behind it are read one by one, so an object with only some
    // of them fills in just those.
    if (j.contains("objective_choice")) {
        const json& c = j["objective_choice"];
        if (c.contains("reason")) {
            r.objectiveChoice.reason = Named<ObjectiveReason>(c["reason"]);
        }
        Get(c, "noise_ratio_model_free", r.objectiveChoice.noiseRatioModelFree);
        Get(c, "noise_exponent", r.objectiveChoice.noiseExponent);
        Get(c, "poisson_dispersion", r.objectiveChoice.poissonDispersion);
    }
    Get(j, "sigma_widening", r.sigmaWidening);
    if (j.contains("sign")) {
        r.sign = Named<ValueSign>(j["sign"]);
    }
    GetPlain(j, "points_read", r.pointsRead);
    GetPlain(j, "bin_width", r.binWidth);
    return r;
}

// Writes the shared peaks with their heating-rate points, then each curve with its full fit nested
// under "fit", so a curve's part has the same layout as a fit saved alone. The order of peaks,
// points and curves is kept.
json SeriesResultToJson(const SeriesResult& r) {
    json j;
    j["method"] = MethodName(r.method);
    j["peaks"] = json::array();
    for (const SharedPeak& p : r.peaks) {
        json s;
        s["peak"] = p.peak;
        s["kinetics"] = NameOf(p.kinetics);
        Put(s, "e", p.e);
        Put(s, "e_sigma", p.eSigma);
        Put(s, "nu", p.nu);
        Put(s, "nu_sigma", p.nuSigma);
        Put(s, "parameter", p.parameter);
        Put(s, "parameter_sigma", p.parameterSigma);
        // Set before the loop, so that a peak without heating-rate points still has an array, an
        // empty one.
        s["points"] = json::array();
        for (const HeatingRatePoint& point : p.points) {
            json q;
            q["curve"] = point.curve;
            Put(q, "heating_rate", point.heatingRate);
            Put(q, "tm", point.tm);
            Put(q, "tm_sigma", point.tmSigma);
            Put(q, "inverse_tm", point.inverseTm);
            Put(q, "log_tm2_over_beta", point.logTm2OverBeta);
            s["points"].push_back(q);
        }
        Put(s, "r2", p.r2);
        Put(s, "line_chi2_reduced", p.lineChi2Reduced);
        j["peaks"].push_back(s);
    }
    j["curves"] = json::array();
    for (const SeriesCurveResult& c : r.curves) {
        // The braces make an object, since the library takes a list of pairs that each begin with
        // a string as keys and values.
        j["curves"].push_back({{"name", c.name}, {"fit", ResultToJson(c.fit)}});
    }
    j["warnings"] = WarningsToJson(r.warnings);
    return j;
}

// Mirrors SeriesResultToJson, with the same tolerance for missing keys as ResultFromJson. One
// curve that cannot be read makes the whole series fail, since the exception is not caught here.
SeriesResult SeriesResultFromJson(const json& j) {
    SeriesResult r;
    if (j.contains("method")) {
        r.method = MethodNamed(j["method"].get<std::string>());
    }
    for (const json& s : j.value("peaks", json::array())) {
        SharedPeak p;
        GetPlain(s, "peak", p.peak);
        if (s.contains("kinetics")) {
            p.kinetics = Named<Kinetics>(s["kinetics"]);
        }
        Get(s, "e", p.e);
        Get(s, "e_sigma", p.eSigma);
        Get(s, "nu", p.nu);
        Get(s, "nu_sigma", p.nuSigma);
        Get(s, "parameter", p.parameter);
        Get(s, "parameter_sigma", p.parameterSigma);
        for (const json& q : s.value("points", json::array())) {
            HeatingRatePoint point;
            GetPlain(q, "curve", point.curve);
            Get(q, "heating_rate", point.heatingRate);
            Get(q, "tm", point.tm);
            Get(q, "tm_sigma", point.tmSigma);
            Get(q, "inverse_tm", point.inverseTm);
            Get(q, "log_tm2_over_beta", point.logTm2OverBeta);
            p.points.push_back(std::move(point));
        }
        Get(s, "r2", p.r2);
        Get(s, "line_chi2_reduced", p.lineChi2Reduced);
        r.peaks.push_back(std::move(p));
    }
    for (const json& c : j.value("curves", json::array())) {
        // A curve without a name gets an empty one, but a curve without its fit throws. The values
        // are given by position, name and then fit, so the order of the members in
        // SeriesCurveResult matters here.
        r.curves.push_back({c.value("name", std::string()), ResultFromJson(c.at("fit"))});
    }
    r.warnings = WarningsFromJson(j, "warnings");
    return r;
}

} // namespace vorn
