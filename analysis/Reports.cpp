/*
 * Writes a finished fit as JSON, as two CSV tables and as a readable text. The JSON and the peak
 * table walk one shared list of peak fields, which supplies the keys and the functions that read
 * each value, while the text report picks its own columns by hand. ComponentsCsv alone computes
 * curves, by evaluating the fit at the measured temperatures. Peaks are numbered from 1 in the
 * order they have in the result, so the numbers agree between the CSV and text tables.
 */
#include "analysis/Reports.h"

#include "analysis/EvaluateFit.h"
#include "analysis/Messages.h"
#include "analysis/PeakFields.h"
#include "analysis/ReportParts.h"
#include "analysis/SettingNames.h"
#include "text/ShortestNumber.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vorn::analysis {

namespace {

// The peak quantities of the machine-readable reports: every one, whatever the fit. The
// parameters of the kinetics a peak does not have, and Nt and the charge for counts, are empty,
// so that one layout serves every fit.
std::span<const PeakFieldInfo> ReportedFields(const FitResult&) {
    // JsonReport and both the header and the row loop of PeakTableCsv read this list, so a field
    // added to it or moved in it changes the keys and the columns together.
    return PeakFields();
}

// Returned as a std::string so that TextReport can join it to literals with +.
std::string Heading(PeakField field) {
    return InfoOf(field).heading;
}

// Indexed by the position of a background coefficient, in JsonReport and in TextReport, so a
// background may have at most three coefficients.
const char* BackgroundCoefficientNames[] = {"a", "b", "c"};

// Used for the fit itself and for each entry of counts_tried and kinetics_tried: a key added here
// appears in all three places.
void AddStatistics(Json& j, const FitStatistics& s) {
    j["fom_percent"] = JsonNumber(s.fomPercent);
    j["r2"] = JsonNumber(s.r2);
    j["chi2_reduced"] = JsonNumber(s.chi2Reduced);
    j["dispersion"] = JsonNumber(s.dispersion);
    j["aic"] = JsonNumber(s.aic);
    j["bic"] = JsonNumber(s.bic);
    j["objective_value"] = JsonNumber(s.objective);
    j["scatter_over_noise"] = JsonNumber(s.scatterOverNoise);
    j["residual_autocorrelation"] = JsonNumber(s.residualAutocorrelation);
    j["residual_correlation_time"] = JsonNumber(s.residualCorrelationTime);
}

// Why the objective was used, in the text report's words.
std::string ObjectiveChoiceText(const FitResult& result) {
    const ObjectiveChoice& c = result.objectiveChoice;
    // Both clauses are put together before the switch, and each stays empty when its figure was
    // not measured. The exponent is mentioned only along with the noise ratio.
    const std::string noise =
        c.noiseRatioModelFree
            ? "the curve's noise measured without a model: variance " +
                  TextNumber(c.noiseRatioModelFree, "%.3g") + " x counts" +
                  (c.noiseExponent ? ", growing as level^" + TextNumber(c.noiseExponent, "%.2f")
                                   : "")
            : "";
    // The quotient tells how far the misfit lies above the measured noise: a dispersion of 6 and a
    // noise ratio of 1.5 read "6 (4 times the noise)". A noise ratio of zero gives no finite
    // quotient, which TextNumber prints as "-".
    const std::string dispersion =
        c.poissonDispersion
            ? "the Poisson fit's dispersion " + TextNumber(c.poissonDispersion, "%.4g") +
                  (c.noiseRatioModelFree
                       ? " (" + TextNumber(*c.poissonDispersion / *c.noiseRatioModelFree, "%.3g") +
                             " times the noise)"
                       : "")
            : "";
    // There is no default case, so a compiler that checks enum switches can point out a new reason
    // without words. The return after the switch serves values outside the enumerators.
    switch (c.reason) {
    case ObjectiveReason::Asked:
        return "as asked (--weights)";
    case ObjectiveReason::Currents:
        return "least squares for a current";
    case ObjectiveReason::NotCounts:
        return "counts below zero are no Poisson counts";
    case ObjectiveReason::ReachesNoise:
        return "the model reaches the counting noise: " + dispersion + "; " + noise;
    case ObjectiveReason::AboveNoise:
        return "the model's misfit, not the counting noise, dominates: " + dispersion + "; " +
               noise;
    case ObjectiveReason::NoiseNotCounting:
        return "the noise does not grow as counting noise does: " + noise;
    case ObjectiveReason::NoiseUnmeasured:
        return "too few points to measure the noise: Poisson, as for counts";
    }
    return "";
}

// The objective in words: what the fit minimised.
std::string ObjectiveText(const FitResult& result) {
    std::string text =
        result.likelihood == Likelihood::Poisson ? "Poisson deviance" : "sum of squares";
    // The loss is named after either objective; JsonReport gives it as a separate key, "robust".
    return result.robust ? text + " (soft-L1 loss)" : text;
}

// The fit range as given: "320–480 K", "T >= 320 K", "T <= 480 K"; empty without one.
std::string RangeText(const FitRange& range) {
    if (range.lower && range.upper) {
        return TextNumber(*range.lower) + "–" + TextNumber(*range.upper) + " K";
    }
    if (range.lower) {
        return "T >= " + TextNumber(*range.lower) + " K";
    }
    if (range.upper) {
        return "T <= " + TextNumber(*range.upper) + " K";
    }
    // TextReport takes the empty text as the sign to leave the fit range out of its first line.
    return "";
}

// "first-order", "OTOR", ...: the kinetics all peaks share, in the header's words.
std::string KineticsPhrase(const FitResult& result) {
    // front() below needs at least one peak.
    if (result.peaks.empty()) {
        return "";
    }
    const Kinetics kinetics = result.peaks.front().kinetics;
    for (const PeakResult& p : result.peaks) {
        if (p.kinetics != kinetics) {
            // TextReport compares against exactly this text to decide whether its table gets a
            // kinetics column, so the two must change together.
            return "mixed-kinetics";
        }
    }
    switch (kinetics) {
    case Kinetics::FirstOrder:
        return "first-order";
    case Kinetics::GeneralOrder:
        return "general-order";
    case Kinetics::MixedOrder:
        return "mixed-order";
    case Kinetics::OneTrapOneCentre:
        return "OTOR";
    case Kinetics::GaussianEnergies:
        return "Gaussian-distribution";
    case Kinetics::ExponentialEnergies:
        return "exponential-distribution";
    }
    return "";
}

// Each lifetime asked of a peak: null values for a kinetics that has none.
Json JsonLifetimes(const FitResult& result, const PeakResult& peak) {
    // One entry for each temperature asked, in the order asked, also where the peak has no
    // lifetime, so that entry i belongs to temperature i for every peak.
    Json lifetimes = Json::array();
    for (const double t : result.lifetimeTemperatures) {
        const TrapLifetime* lifetime = LifetimeOf(peak, t);
        // The inner pairs each begin with a string, which makes nlohmann::json build an object
        // from the list and not an array of arrays.
        lifetimes.push_back(
            {{"temperature_K", t},
             {"lifetime_s", JsonNumber(lifetime ? std::optional(lifetime->tau) : std::nullopt)},
             {"lifetime_sigma_s", JsonNumber(lifetime ? lifetime->tauSigma : std::nullopt)},
             {"ln_lifetime_sigma", JsonNumber(lifetime ? lifetime->logTauSigma : std::nullopt)}});
    }
    return lifetimes;
}

// "lifetime_293.15K": the CSV's columns of a storage temperature.
std::string LifetimeColumn(double temperature) {
    // The shortest exact text keeps different temperatures apart in the column names, which a
    // rounded format might not. PeakTableCsv appends "_s" and "_sigma_s".
    return "lifetime_" + text::ShortestText(temperature) + "K";
}

// A lifetime in seconds and in years, the unit of a storage's stability.
std::string LifetimeText(const TrapLifetime& lifetime) {
    // A year of 365.25 days, 31557600 s.
    constexpr double SecondsPerYear = 365.25 * 86400;
    std::string out = Printf("%.3g s", lifetime.tau) + " (" +
                      Printf("%.3g a", lifetime.tau / SecondsPerYear) + ")";
    // The error is that of ln tau, so the 68 % range is a factor up and down and not symmetric
    // about tau: 100 s with an error of 0.5 gives 100·exp(-0.5) to 100·exp(0.5), printed as
    // "60.7–165 s".
    if (lifetime.logTauSigma) {
        out += ", ln tau ± " + Printf("%.2g", *lifetime.logTauSigma) + ", 68 % " +
               Printf("%.3g", lifetime.tau * std::exp(-*lifetime.logTauSigma)) + "–" +
               Printf("%.3g s", lifetime.tau * std::exp(*lifetime.logTauSigma));
    }
    return out;
}

} // namespace

// Json is an ordered_json, so keys appear in the file in the order of the assignments below;
// moving a statement moves its key.
std::string JsonReport(const FitResult& result) {
    Json j;
    j["peak_count"] = result.peaks.size();
    AddStatistics(j, result.statistics);
    Json background;
    background["kind"] = NameOf(result.background.kind);
    // The coefficients and their errors are read by the same index, so sigmas must hold an entry
    // for each coefficient. A background without coefficients is written with its kind alone.
    for (std::size_t i = 0; i < result.background.coefficients.size(); ++i) {
        const std::string name = BackgroundCoefficientNames[i];
        background[name] = JsonNumber(result.background.coefficients[i]);
        background[name + "_sigma"] = JsonNumber(result.background.sigmas[i]);
    }
    j["background"] = background;
    // The key is left out, not written as an empty list, when no peak counts were compared.
    // kinetics_tried below follows the same rule.
    if (!result.countsTried.empty()) {
        Json counts = Json::array();
        for (const CountTried& tried : result.countsTried) {
            Json entry;
            entry["peak_count"] = tried.peakCount;
            entry["background"] = NameOf(tried.background);
            entry["kinetics"] = NameOf(tried.kinetics);
            AddStatistics(entry, tried.statistics);
            entry["bic_dispersion_scaled"] = JsonNumber(tried.selectionBic);
            entry["model_weight"] = JsonNumber(tried.modelWeight);
            // A text giving the reason a fit was dropped, or null for one that was not.
            entry["dropped"] = tried.dropped.empty() ? Json(nullptr) : Json(tried.dropped);
            entry["chosen"] = tried.chosen;
            counts.push_back(entry);
        }
        j["counts_tried"] = counts;
    }
    if (!result.kineticsTried.empty()) {
        Json kinetics = Json::array();
        for (const KineticsTried& tried : result.kineticsTried) {
            Json entry;
            // Peak numbers start at 1; any other value stands for a trial with all peaks at once,
            // written as null here and as "all" in the text report.
            entry["peak"] = tried.peak > 0 ? Json(tried.peak) : Json(nullptr);
            entry["kinetics"] = NameOf(tried.kinetics);
            AddStatistics(entry, tried.statistics);
            entry["bic_dispersion_scaled"] = JsonNumber(tried.selectionBic);
            entry["model_weight"] = JsonNumber(tried.modelWeight);
            entry["dropped"] = tried.dropped.empty() ? Json(nullptr) : Json(tried.dropped);
            entry["chosen"] = tried.chosen;
            kinetics.push_back(entry);
        }
        j["kinetics_tried"] = kinetics;
    }
    j["warnings"] = JsonWarnings(result.warnings);
    // Made an array at once so that a fit without peaks gives [] and not null.
    Json peaks = Json::array();
    for (const PeakResult& peak : result.peaks) {
        Json p;
        p["kinetics"] = NameOf(peak.kinetics);
        for (const PeakFieldInfo& field : ReportedFields(result)) {
            p[field.key] = JsonNumber(field.value(peak));
            // A field without a function for its error gets no error key at all, whereas a
            // function that returns no value gives the key with null. The keys therefore depend on
            // the field list and not on the peak.
            if (field.sigma != nullptr) {
                p[field.sigmaKey] = JsonNumber(field.sigma(peak));
            }
            // The total is called without a check of its own: a field that has modelSigma must
            // have totalSigma too.
            if (field.modelSigma != nullptr) {
                p[field.modelSigmaKey] = JsonNumber(field.modelSigma(peak));
                p[field.totalSigmaKey] = JsonNumber(field.totalSigma(peak));
            }
        }
        p["e_interval_eV"] = peak.eInterval
                                 ? Json::array({peak.eInterval->low, peak.eInterval->high})
                                 : Json(nullptr);
        p["degenerate"] = peak.degenerate;
        // Depends on the temperatures asked and not on the peak, so either all peaks carry the key
        // or none does.
        if (!result.lifetimeTemperatures.empty()) {
            p["lifetimes"] = JsonLifetimes(result, peak);
        }
        peaks.push_back(p);
    }
    j["peaks"] = peaks;
    j["objective"] =
        result.likelihood == Likelihood::Poisson ? "poisson_deviance" : "least_squares";
    const ObjectiveChoice& choice = result.objectiveChoice;
    j["objective_choice"] = {{"reason", NameOf(choice.reason)},
                             {"noise_ratio_model_free", JsonNumber(choice.noiseRatioModelFree)},
                             {"noise_exponent", JsonNumber(choice.noiseExponent)},
                             {"poisson_dispersion", JsonNumber(choice.poissonDispersion)}};
    // The same figure as inside objective_choice, given at the top level as well; a change to one
    // belongs in both.
    j["noise_ratio_model_free"] = JsonNumber(choice.noiseRatioModelFree);
    j["sigma_widening"] = result.sigmaWidening;
    // The number of points fitted, which is smaller than points_read where readings were averaged
    // or a fit range left some out.
    j["points"] = result.statistics.points;
    j["points_read"] = result.pointsRead;
    j["bin_width"] = result.binWidth;
    j["free_parameters"] = result.statistics.freeParameters;
    j["heating_rate_K_min"] = result.heatingRate;
    j["heating"] = result.heating ? "measured" : "linear";
    j["area_mm2"] = result.area;
    j["unit"] = NameOf(result.unit);
    j["robust"] = result.robust;
    j["sign"] = NameOf(result.sign);
    // Two entries in any case: without a range they are [null, null], and with only a lower end of
    // 320 they are [320.0, null].
    j["fit_range_K"] =
        Json::array({JsonNumber(result.fitRange.lower), JsonNumber(result.fitRange.upper)});
    // Starts as an object so that it would be written as {} and not null if no field stated an
    // assumption.
    Json assumes = Json::object();
    for (const PeakFieldInfo& field : PeakFields()) {
        if (field.assumes != nullptr) {
            assumes[field.key] = field.assumes;
        }
    }
    j["model_free_assumes"] = assumes;
    // dump throws on text that is not valid UTF-8, so the warnings' messages and the reasons for
    // dropped fits must be UTF-8.
    return j.dump(2) + "\n";
}

// The header and the rows come from two separate loops that must test the same conditions in the
// same order. A column added to one and not to the other shifts the values under the wrong names.
std::string PeakTableCsv(const FitResult& result) {
    std::string out = "peak,kinetics";
    for (const PeakFieldInfo& field : ReportedFields(result)) {
        out += ',';
        out += field.key;
        if (field.sigma != nullptr) {
            out += ',';
            out += field.sigmaKey;
        }
        if (field.modelSigma != nullptr) {
            // Starting from a std::string makes each + join text; a single character plus a C
            // string would move a pointer instead.
            out += std::string(",") + field.modelSigmaKey + "," + field.totalSigmaKey;
        }
    }
    for (const double t : result.lifetimeTemperatures) {
        // For 293.15 this adds "lifetime_293.15K_s,lifetime_293.15K_sigma_s".
        out += ',' + LifetimeColumn(t) + "_s," + LifetimeColumn(t) + "_sigma_s";
    }
    out += '\n';
    for (std::size_t k = 0; k < result.peaks.size(); ++k) {
        out += std::to_string(k + 1) + ',' + NameOf(result.peaks[k].kinetics);
        for (const PeakFieldInfo& field : ReportedFields(result)) {
            out += ',';
            // A missing value leaves the field empty, but its comma is already written, so later
            // values stay in their columns.
            out += CsvNumber(field.value(result.peaks[k]));
            if (field.sigma != nullptr) {
                out += ',';
                out += CsvNumber(field.sigma(result.peaks[k]));
            }
            if (field.modelSigma != nullptr) {
                out += ',' + CsvNumber(field.modelSigma(result.peaks[k])) + ',' +
                       CsvNumber(field.totalSigma(result.peaks[k]));
            }
        }
        for (const double t : result.lifetimeTemperatures) {
            const TrapLifetime* lifetime = LifetimeOf(result.peaks[k], t);
            // A peak without a lifetime adds ",,", two empty fields. The tau is wrapped in an
            // optional because both branches of the conditional need a common type with nullopt.
            out += ',' + CsvNumber(lifetime ? std::optional(lifetime->tau) : std::nullopt) + ',' +
                   CsvNumber(lifetime ? lifetime->tauSigma : std::nullopt);
        }
        out += '\n';
    }
    return out;
}

// Writes a row for each temperature of the measured curve, not only for those inside the fit
// range. The values, the total and each component are read by the index of the temperature, so
// they must be at least as long as the temperatures.
std::string ComponentsCsv(const MeasuredCurve& curve, const FitResult& result) {
    const FitComponents components =
        EvaluateFit(result, curve.temperatures, curve.times.empty() ? nullptr : &curve.times);
    std::string out = "temperature_K,measured,fit";
    for (std::size_t k = 0; k < components.peaks.size(); ++k) {
        out += ",peak" + std::to_string(k + 1);
    }
    // The same test stands in the row loop below; together they decide whether the table has a
    // background column.
    if (!components.background.empty()) {
        out += ",background";
    }
    out += '\n';
    // The measured column with the sign the fit saw, so that it lies under the model.
    const std::vector<double> measured = AsFitted(result, curve.values);
    for (std::size_t i = 0; i < curve.temperatures.size(); ++i) {
        out += CsvNumber(curve.temperatures[i]) + ',' + CsvNumber(measured[i]) + ',' +
               CsvNumber(components.total[i]);
        for (const auto& peak : components.peaks) {
            out += ',' + CsvNumber(peak[i]);
        }
        if (!components.background.empty()) {
            out += ',' + CsvNumber(components.background[i]);
        }
        out += '\n';
    }
    return out;
}

// Builds the report from top to bottom in one string: settings and warnings, the peak tables,
// lifetimes, background, statistics and the fits tried. Sections without content are skipped, and
// the source is printed as given.
std::string TextReport(const FitResult& result, const std::string& source) {
    const FitStatistics& s = result.statistics;
    std::string out;
    // With 1000 points read and a bin width of 4 the line reads "1000 points fitted as 250
    // averages of 4"; a bin width of 1 leaves it at "1000 points". A fit range adds its limits and
    // the number of points fitted.
    out += "Fit of " + source + ": " + std::to_string(result.peaks.size()) + " " +
           KineticsPhrase(result) + " peak" + (result.peaks.size() == 1 ? "" : "s") +
           ", background " + NameOf(result.background.kind) + ", " +
           std::to_string(result.pointsRead) + " points" +
           (result.binWidth > 1 ? " fitted as " + std::to_string(s.points) + " averages of " +
                                      std::to_string(result.binWidth)
                                : "") +
           (RangeText(result.fitRange).empty() ? ""
                                               : ", fit range " + RangeText(result.fitRange) +
                                                     " (" + std::to_string(s.points) + " fitted)") +
           "\n";
    out += (result.heating ? "measured heating, mean rate " : "heating rate ") +
           TextNumber(result.heatingRate) + " K/min, area " + TextNumber(result.area) +
           " mm2, unit " + NameOf(result.unit) + ", objective " + ObjectiveText(result) +
           ", sign " + NameOf(result.sign) + "\n";
    for (const FitWarning& w : result.warnings) {
        out += messages::FillAll(messages::WarningLine, {w.message}) + "\n";
    }
    out += "\n";

    // The kinetics' parameters some peak has, each in a column of its own.
    std::vector<PeakFieldInfo> parameters;
    // Only parameters that apply to this fit get a column, unlike in the CSV. The list is built
    // once and used for both the heading and the rows, which keeps them aligned.
    for (const PeakFieldInfo& field : PeakFields()) {
        if (field.scope == FieldScope::KineticParameter && Applies(field, result)) {
            parameters.push_back(field);
        }
    }
    const bool severalKinetics = KineticsPhrase(result) == "mixed-kinetics";
    // The trap density is shown only where the unit is a current. As the last column it needs no
    // padding.
    const bool current = result.unit != CurrentUnit::Counts;
    // The widths 6, 13, 22, 22, 24, 22 and 20 are repeated in the row loop below and must be
    // changed in both places.
    out += Padded("peak", 6) + (severalKinetics ? Padded("kinetics", 13) : "") +
           Padded(Heading(PeakField::Tm), 22) + Padded(Heading(PeakField::E), 22) +
           Padded(Heading(PeakField::Im) + " (" + NameOf(result.unit) + ")", 24) +
           Padded(Heading(PeakField::Nu), 22);
    for (const PeakFieldInfo& field : parameters) {
        out += Padded(field.heading, 20);
    }
    out += (current ? Heading(PeakField::TrapDensity) : "") + "\n";
    for (std::size_t k = 0; k < result.peaks.size(); ++k) {
        const PeakResult& p = result.peaks[k];
        out += Padded(std::to_string(k + 1), 6) +
               (severalKinetics ? Padded(NameOf(p.kinetics), 13) : "") +
               Padded(WithSigma(p.tm, p.tmSigma), 22) + Padded(WithSigma(p.e, p.eSigma), 22) +
               Padded(WithSigma(p.im, p.imSigma), 24) + Padded(WithSigma(p.nu, p.nuSigma), 22);
        for (const PeakFieldInfo& field : parameters) {
            const auto value = field.value(p);
            // A peak whose kinetics lacks the parameter gets "-". The error is asked for only when
            // there is a value, and without a check that the field has such a function, so each
            // kinetic parameter must have one.
            out += Padded(value ? WithSigma(*value, field.sigma(p)) : "-", 20);
        }
        out += (current ? TextNumber(p.trapDensity, "%.4g") : "") + "\n";
    }
    out += '\n';
    // The second table, of widths and model-free estimates; its column widths 6, 10, 7, 22, 14 and
    // 17 recur in the rows.
    out +=
        Padded("peak", 6) + Padded(Heading(PeakField::Fwhm), 10) +
        Padded(Heading(PeakField::SymmetryFactor), 7) +
        Padded(Heading(PeakField::InitialRiseE), 22) + Padded(Heading(PeakField::PeakShapeE), 14) +
        Padded(Heading(PeakField::BucciFieschiE), 17) + Heading(PeakField::BucciFieschiTau0) + "\n";
    for (std::size_t k = 0; k < result.peaks.size(); ++k) {
        const PeakResult& p = result.peaks[k];
        const ModelFreeEstimates& m = p.modelFree;
        // The initial-rise error is joined on only when the estimate exists, so a missing estimate
        // reads "-" and not "- ± -".
        out += Padded(std::to_string(k + 1), 6) + Padded(TextNumber(p.fwhm, "%.4g"), 10) +
               Padded(TextNumber(p.symmetryFactor, "%.3f"), 7) +
               Padded(m.initialRiseE ? TextNumber(m.initialRiseE, "%.4g") + " ± " +
                                           TextNumber(m.initialRiseESigma, "%.2g")
                                     : "-",
                      22) +
               Padded(TextNumber(m.peakShapeE, "%.4g"), 14) +
               Padded(TextNumber(m.bucciFieschiE, "%.4g"), 17) +
               TextNumber(m.bucciFieschiTau0, "%.3g") + "\n";
    }
    // The standard errors given the model beside the uncertainty of the model and the totals.
    out += '\n' + Padded("peak", 6) + Padded("sigma E (eV): fit / model / total", 38) +
           Padded("sigma Tm (K): fit / model / total", 38) + "\n";
    // Parts that are missing keep their place: a fit error of 0.012, no model error and a total of
    // 0.02 give "0.012 / - / 0.02".
    auto three = [](std::optional<double> fit, std::optional<double> model,
                    std::optional<double> total) {
        return TextNumber(fit, "%.2g") + " / " + TextNumber(model, "%.2g") + " / " +
               TextNumber(total, "%.2g");
    };
    for (std::size_t k = 0; k < result.peaks.size(); ++k) {
        const PeakResult& p = result.peaks[k];
        out += Padded(std::to_string(k + 1), 6) +
               Padded(three(p.eSigma, p.eSigmaModel, p.eSigmaTotal), 38) +
               Padded(three(p.tmSigma, p.tmSigmaModel, p.tmSigmaTotal), 38) + "\n";
    }
    out += "model-free estimates assume:";
    for (const PeakFieldInfo& field : PeakFields()) {
        if (field.assumes != nullptr) {
            out += std::string(" ") + field.heading + " " + field.assumes + ";";
        }
    }
    // Turns the ";" after the last assumption into the line end. If no field stated one, the colon
    // would be replaced instead.
    out.back() = '\n';
    if (!result.lifetimeTemperatures.empty()) {
        out += "\nlifetimes (the trapped charge down to 1/e at a constant temperature):\n";
        for (std::size_t k = 0; k < result.peaks.size(); ++k) {
            // One line for each pair of peak and temperature: three peaks at two temperatures give
            // six lines, grouped by peak.
            for (const double t : result.lifetimeTemperatures) {
                const TrapLifetime* lifetime = LifetimeOf(result.peaks[k], t);
                out += Padded(std::to_string(k + 1), 6) + Padded(TextNumber(t) + " K", 12) +
                       (lifetime ? LifetimeText(*lifetime) : "- (no one lifetime)") + "\n";
            }
        }
    }
    if (result.background.kind != Background::None) {
        out += "\nbackground " + std::string(NameOf(result.background.kind)) + ":";
        for (std::size_t i = 0; i < result.background.coefficients.size(); ++i) {
            out += std::string(" ") + BackgroundCoefficientNames[i] + " = " +
                   WithSigma(result.background.coefficients[i], result.background.sigmas[i]);
        }
        // Shows how the letters printed before it enter the curve; other kinds of background get
        // no formula.
        out += result.background.kind == Background::Linear        ? "  (a + b T)"
               : result.background.kind == Background::Exponential ? "  (a + b exp(T/c))"
                                                                   : "";
        out += "\n";
    }
    // A missing dispersion drops out together with its label, while the other statistics keep
    // theirs and show "-".
    out += "\nFOM " + TextNumber(s.fomPercent, "%.3f") + " %, R2 " + TextNumber(s.r2, "%.6f") +
           ", reduced chi2 " + TextNumber(s.chi2Reduced, "%.4g") +
           (s.dispersion ? ", dispersion " + TextNumber(s.dispersion, "%.4g") : "") + ", AIC " +
           TextNumber(s.aic, "%.2f") + ", BIC " + TextNumber(s.bic, "%.2f") + "\n";
    out += ObjectiveText(result) + " " + TextNumber(s.objective, "%.8g") + "\n";
    out += "objective chosen: " + ObjectiveChoiceText(result) + "\n";
    out += "scatter over the noise " + TextNumber(s.scatterOverNoise, "%.3g") +
           ", neighbouring residuals correlated " + TextNumber(s.residualAutocorrelation, "%.3f") +
           " (correlation time " + TextNumber(s.residualCorrelationTime, "%.3g") + " points)" +
           ", standard errors widened x" + TextNumber(result.sigmaWidening, "%.3g") +
           " in the totals\n";
    if (!result.countsTried.empty()) {
        out += "\ncounts tried (the smallest dispersion-scaled BIC among fits without a degenerate "
               "or unphysical peak kept; weight: the fit's share in the uncertainty of the "
               "model):\n";
        // The BIC column as wide as its widest figure and two blanks (a count far off the
        // curve has a BIC of ten digits and more).
        std::size_t bicWidth = 12;
        // Measured with the same format as the rows, or the width would not fit them.
        // "1234567890.12" has 13 characters and widens the column to 15; shorter figures leave it
        // at 12.
        for (const CountTried& tried : result.countsTried) {
            bicWidth = std::max(bicWidth, TextNumber(tried.selectionBic, "%.2f").size() + 2);
        }
        // Fits are listed in the order they were tried, not by BIC; "<" marks the one chosen, and
        // a dropped fit ends with its reason.
        for (const CountTried& tried : result.countsTried) {
            out += "  " + Padded(std::to_string(tried.peakCount), 4) +
                   Padded(NameOf(tried.background), 13) + Padded(NameOf(tried.kinetics), 9) +
                   "scaled BIC " + Padded(TextNumber(tried.selectionBic, "%.2f"), bicWidth) +
                   "FOM " + Padded(TextNumber(tried.statistics.fomPercent, "%.3f") + " %", 10) +
                   "weight " + Padded(TextNumber(tried.modelWeight, "%.3f"), 7) +
                   (tried.chosen ? "<" : "") +
                   (tried.dropped.empty() ? "" : "除外: " + tried.dropped) + "\n";
        }
    }
    if (!result.kineticsTried.empty()) {
        out += "\nkinetics tried, for all peaks at once, then peak by peak (the smallest "
               "dispersion-scaled BIC among fits "
               "without a degenerate peak kept):\n";
        // Laid out like the counts table but with a fixed BIC column and without the model weight,
        // which the JSON report gives.
        for (const KineticsTried& tried : result.kineticsTried) {
            out += "  " + Padded(tried.peak > 0 ? std::to_string(tried.peak) : "all", 4) +
                   Padded(NameOf(tried.kinetics), 13) + "scaled BIC " +
                   Padded(TextNumber(tried.selectionBic, "%.2f"), 14) + "FOM " +
                   Padded(TextNumber(tried.statistics.fomPercent, "%.3f") + " %", 10) +
                   (tried.chosen ? "<" : "") +
                   (tried.dropped.empty() ? "" : "除外: " + tried.dropped) + "\n";
        }
    }
    // Trimmed once here, since any row may end in padding, as the peak table does for counts,
    // where the trap density is empty.
    return WithoutTrailingBlanks(out);
}

} // namespace vorn::analysis
