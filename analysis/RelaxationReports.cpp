/*
 * Writes the relaxation results of a series as keys of a JSON object, as a plain-text report and
 * as CSV tables. The series method steers the JSON and the text: a distribution analysis gets its
 * distributions and nothing else, windowing gets a table of windows first, and then the
 * compensation line, the relaxation map and the dielectric loss follow. The JSON windows and the
 * windows CSV draw on one shared list of fields, so their names and order agree. Results are only
 * read, and optional values stay optional until the number formatters, so a missing quantity is
 * passed on as missing.
 */
#include "analysis/RelaxationReports.h"

#include "analysis/Messages.h"
#include "analysis/relaxation/BucciMap.h"

#include <cmath>
#include <functional>
#include <numbers>

namespace vorn::analysis {

namespace {

using Value = std::function<std::optional<double>(const WindowResult&)>;

// One quantity of a window: the name it is written under and the function that takes it from the
// window. `key` must point to text that outlives the table, as a string literal does.
struct WindowField {
    const char* key;
    Value value;
};

// Turns a standard error of ln x into one of log10 x. As log10 x = ln x / ln 10, the error scales
// by the same constant: 0.2303 in ln gives 0.1 in log10. A missing error stays missing.
std::optional<double> Log10Sigma(std::optional<double> logSigma) {
    if (!logSigma) {
        return std::nullopt;
    }
    return *logSigma / std::numbers::ln10;
}

// Scales a covariance to a correlation. With covariance 0.018, sigma E 0.01 and sigma ln tau0 2 it
// is 0.018 / 0.02 = 0.9. The result also holds for log10 tau0, because changing the base scales
// the covariance and the sigma by the same factor.
std::optional<double> Correlation(std::optional<double> covariance, std::optional<double> eSigma,
                                  std::optional<double> logSigma) {
    // Written as !(x > 0) rather than x <= 0 so that a NaN sigma is turned away along with zero
    // and negative ones, before the division.
    if (!covariance || !eSigma || !logSigma || !(*eSigma > 0) || !(*logSigma > 0)) {
        return std::nullopt;
    }
    return *covariance / (*eSigma * *logSigma);
}

// The quantities of a window after its file and peak, in the order of the JSON's objects and
// the table's columns.
const std::vector<WindowField>& WindowFields() {
    // Built at the first call and then reused. An entry added here appears both in the JSON and as
    // a CSV column, but not in the text report, which lays out its own columns. The entries for
    // tau0 errors take the stored ln values and convert them, to match the log10 in their keys.
    static const std::vector<WindowField> fields = {
        {"tp_K", [](const WindowResult& w) { return w.conditions.polingTemperature; }},
        {"td_K", [](const WindowResult& w) { return w.conditions.fieldOffTemperature; }},
        {"field_V_m", [](const WindowResult& w) { return w.conditions.field; }},
        {"tm_K", [](const WindowResult& w) { return std::optional<double>(w.tm); }},
        {"tm_sigma_K", [](const WindowResult& w) { return w.tmSigma; }},
        {"e_eV", [](const WindowResult& w) { return std::optional<double>(w.e); }},
        {"e_sigma_eV", [](const WindowResult& w) { return w.eSigma; }},
        {"tau0_s", [](const WindowResult& w) { return std::optional<double>(w.tau0); }},
        {"log10_tau0_sigma", [](const WindowResult& w) { return Log10Sigma(w.logTau0Sigma); }},
        {"e_log10_tau0_correlation",
         [](const WindowResult& w) {
             return Correlation(w.eLogTau0Covariance, w.eSigma, w.logTau0Sigma);
         }},
        {"tau_at_tm_s", [](const WindowResult& w) { return std::optional<double>(w.tauAtTm); }},
        {"delta_h_eV", [](const WindowResult& w) { return std::optional<double>(w.deltaH); }},
        {"delta_h_sigma_eV", [](const WindowResult& w) { return w.deltaHSigma; }},
        {"delta_s_eV_K", [](const WindowResult& w) { return std::optional<double>(w.deltaS); }},
        {"delta_s_sigma_eV_K", [](const WindowResult& w) { return w.deltaSSigma; }},
        {"charge_C", [](const WindowResult& w) { return w.charge; }},
        {"delta_epsilon", [](const WindowResult& w) { return w.dielectricStrength; }},
    };
    return fields;
}

// Gives the fixed word for a verdict in the JSON; VerdictText gives the sentence for readers. A
// new verdict needs a case in both.
const char* VerdictName(CompensationVerdict verdict) {
    switch (verdict) {
    case CompensationVerdict::Significant:
        return "significant";
    case CompensationVerdict::WithinErrors:
        return "within_errors";
    case CompensationVerdict::NoConvergence:
        return "no_convergence";
    }
    // Reached only by a value outside the cases above; a switch without a default lets compilers
    // warn about an enumerator left out.
    return "";
}

// Explains a verdict in the text report. Both "not significant" cases begin alike and differ in
// the reason: points that spread no further than their errors allow, or a slope that gives no
// finite Tc.
const char* VerdictText(CompensationVerdict verdict) {
    switch (verdict) {
    case CompensationVerdict::Significant:
        return "significant: the windows spread along the line far beyond their error ellipses "
               "and the lines converge";
    case CompensationVerdict::WithinErrors:
        return "not significant: the windows lie along the line within their own error "
               "ellipses, as the correlation of E and ln tau0 in each fit puts them (intrinsic "
               "compensation)";
    case CompensationVerdict::NoConvergence:
        return "not significant: the slope is not negative beyond its errors, so the lines "
               "converge at no finite Tc";
    }
    return "";
}

// Two-way choice: whatever is not NoField is named no_charge, so a third kind of absence would
// need its own branch.
const char* LossAbsenceName(LossAbsence absence) {
    return absence == LossAbsence::NoField ? "no_field" : "no_charge";
}

// Two-way choice as well: whatever is not Gcv is named l_curve. RelaxationText makes the same
// choice with its own wording.
const char* RegularisationName(Regularisation r) {
    return r == Regularisation::Gcv ? "gcv" : "l_curve";
}

// Names where the frequency factor of a distribution came from. The text report tells the sources
// apart by its wording instead of these words.
const char* SourceName(FrequencySource source) {
    switch (source) {
    case FrequencySource::Given:
        return "given";
    case FrequencySource::Compensation:
        return "compensation";
    case FrequencySource::Fit:
        return "fit";
    }
    return "";
}

// Writes the fitted line of ln tau0 against E together with what follows from it. The intercept
// goes out as ln_tau_c, in natural logarithms, while the error beside tau_c_s is converted to
// log10. `points` is here the number of points, not a list.
Json CompensationJson(const CompensationResult& c) {
    Json j;
    j["tc_K"] = JsonNumber(c.tc);
    j["tc_sigma_K"] = JsonNumber(c.tcSigma);
    j["tau_c_s"] = JsonNumber(c.tauC);
    j["log10_tau_c_sigma"] = JsonNumber(Log10Sigma(c.logTauCSigma));
    j["significant"] = c.Significant();
    j["verdict"] = VerdictName(c.verdict);
    j["slope_per_eV"] = JsonNumber(c.slope);
    j["slope_sigma_per_eV"] = JsonNumber(c.slopeSigma);
    j["ln_tau_c"] = JsonNumber(c.intercept);
    j["ln_tau_c_sigma"] = JsonNumber(c.interceptSigma);
    j["line_chi2_reduced"] = JsonNumber(c.chi2Reduced);
    j["spread_over_errors"] = JsonNumber(c.spreadOverErrors);
    j["points"] = c.points;
    return j;
}

// Writes the Arrhenius line of one curve of the map, or null when the curve has none, so the
// "line" key is present either way. Units and logarithms follow the windows' keys: tau0 in
// seconds, its error in log10, the covariance as a correlation.
Json LineJson(const std::optional<ArrheniusLine>& line) {
    if (!line) {
        return nullptr;
    }
    Json j;
    j["e_eV"] = JsonNumber(line->e);
    j["e_sigma_eV"] = JsonNumber(line->eSigma);
    j["tau0_s"] = JsonNumber(line->tau0);
    j["log10_tau0_sigma"] = JsonNumber(Log10Sigma(line->logTau0Sigma));
    j["e_log10_tau0_correlation"] =
        JsonNumber(Correlation(line->eLogTau0Covariance, line->eSigma, line->logTau0Sigma));
    return j;
}

// Writes one distribution with its source, regularisation, misfit and points. The frequency and
// both compensation values are written whatever the source is, so a consumer should read
// frequency_source to know which of them the distribution rests on.
Json DistributionJson(const EnergyDistribution& d) {
    Json j;
    j["file"] = d.curve;
    j["frequency_source"] = SourceName(d.source);
    j["nu_Hz"] = JsonNumber(d.frequency);
    j["tc_K"] = JsonNumber(d.compensationTemperature);
    j["tau_c_s"] = JsonNumber(d.compensationTime);
    // The `counts` flag sets the unit of the density, and so also that of the total, which is in
    // counts or in coulombs.
    j["density_unit"] = d.counts ? "counts/eV" : "C/eV";
    j["total"] = JsonNumber(d.total);
    Json modes = Json::array();
    for (const double e : d.modes) {
        modes.push_back(e);
    }
    j["modes_eV"] = modes;
    j["regularisation"] = {{"method", RegularisationName(d.regularisation)},
                           {"lambda", JsonNumber(d.lambda)},
                           {"effective_parameters", JsonNumber(d.effectiveParameters)}};
    j["misfit"] = {{"weighted_sum_of_squares", JsonNumber(d.misfit)},
                   {"chi2_reduced", JsonNumber(d.chi2Reduced)},
                   {"fom_percent", JsonNumber(d.fomPercent)}};
    // An array made explicitly, so that a distribution without points gives [] and not null; the
    // modes above are handled the same way.
    Json points = Json::array();
    for (const DistributionPoint& p : d.points) {
        points.push_back({{"e_eV", p.e}, {"density", JsonNumber(p.density)}});
    }
    j["points"] = points;
    return j;
}

// The points the compensation plot shows: (file, E, ln tau0, sigmas, covariance).
struct PlotPoint {
    std::string file;
    double e = 0;
    // The natural logarithm, as the compensation line is fitted in it: a tau0 of 1e-12 s is about
    // -27.63 here.
    double logTau0 = 0;
    // Errors and covariance refer to ln tau0, not log10, and each may be missing on its own.
    std::optional<double> eSigma, logTau0Sigma, covariance;
};

// Collects the points according to the method. Windowing gives one point per window; otherwise
// each curve of the relaxation map gives one from its Arrhenius line. The logarithm is taken here,
// so tau0 has to be positive for a finite point.
std::vector<PlotPoint> PlotPoints(const SeriesResult& result) {
    std::vector<PlotPoint> points;
    const RelaxationResult& r = result.relaxation;
    if (result.method == SeriesMethod::Windowing) {
        for (const WindowResult& w : r.windows) {
            points.push_back(
                {w.curve, w.e, std::log(w.tau0), w.eSigma, w.logTau0Sigma, w.eLogTau0Covariance});
        }
    } else {
        for (const RelaxationMapCurve& c : r.relaxationMap) {
            // A curve whose map has no line has neither E nor tau0 to plot and is left out.
            if (c.line) {
                points.push_back({c.curve, c.line->e, std::log(c.line->tau0), c.line->eSigma,
                                  c.line->logTau0Sigma, c.line->eLogTau0Covariance});
            }
        }
    }
    return points;
}

} // namespace

// Adds the relaxation keys to an object the caller has already begun; keys of the same name are
// replaced and others stay. Each part that can be absent is written as null next to a reason key,
// so a consumer can tell an absent result from an unknown key.
void AddRelaxationJson(Json& j, const SeriesResult& result) {
    const RelaxationResult& r = result.relaxation;
    if (result.method == SeriesMethod::Distribution) {
        Json distributions = Json::array();
        for (const EnergyDistribution& d : r.distributions) {
            distributions.push_back(DistributionJson(d));
        }
        j["distribution"] = distributions;
        // A distribution analysis ends here, so compensation, relaxation_map and dielectric are
        // not even present as null.
        return;
    }
    if (result.method == SeriesMethod::Windowing) {
        Json windows = Json::array();
        for (const WindowResult& w : r.windows) {
            Json item;
            item["file"] = w.curve;
            item["peak"] = w.peak;
            for (const WindowField& field : WindowFields()) {
                item[field.key] = JsonNumber(field.value(w));
            }
            windows.push_back(item);
        }
        j["windows"] = windows;
    }
    // Exactly one of this key and compensation_reason is null. Both branches are spelled as Json
    // because the conditional operator needs one common type.
    j["compensation"] = r.compensation ? CompensationJson(*r.compensation) : Json(nullptr);
    j["compensation_reason"] = r.compensation ? Json(nullptr) : Json("too_few_relaxations");
    Json map = Json::array();
    // Curves without a line are kept here, with their points and a null line, though PlotPoints
    // skips them.
    for (const RelaxationMapCurve& c : r.relaxationMap) {
        Json item;
        item["file"] = c.curve;
        Json points = Json::array();
        for (const RelaxationTimePoint& p : c.points) {
            points.push_back({{"t_K", p.t}, {"tau_s", p.tau}});
        }
        item["points"] = points;
        item["line"] = LineJson(c.line);
        map.push_back(item);
    }
    j["relaxation_map"] = map;
    // Without a loss the reason is written and the function ends. A loss missing without a
    // recorded absence is reported as no_field, the same fallback the text report uses.
    if (!r.loss) {
        j["dielectric"] = nullptr;
        j["dielectric_reason"] = r.lossAbsence ? LossAbsenceName(*r.lossAbsence) : "no_field";
        return;
    }
    Json dielectric;
    Json relaxations = Json::array();
    for (const DebyeRelaxation& d : r.loss->relaxations) {
        relaxations.push_back({{"file", d.curve},
                               {"peak", d.peak},
                               {"delta_epsilon", JsonNumber(d.strength)},
                               {"e_eV", d.e},
                               {"tau0_s", JsonNumber(d.tau0)}});
    }
    dielectric["relaxations"] = relaxations;
    // The frequencies are written once for all spectra: entry i of each epsilon_loss array belongs
    // to entry i of this list.
    dielectric["frequencies_Hz"] = r.loss->frequencies;
    Json spectra = Json::array();
    for (const LossSpectrum& s : r.loss->spectra) {
        Json loss = Json::array();
        for (const double v : s.loss) {
            loss.push_back(JsonNumber(v));
        }
        spectra.push_back({{"t_K", s.temperature}, {"epsilon_loss", loss}});
    }
    dielectric["loss"] = spectra;
    j["dielectric"] = dielectric;
    j["dielectric_reason"] = nullptr;
}

// Builds the report section by section, each opening with a line break so that it can follow other
// text. Table columns are padded to the widths of their headings, which must be changed together
// with the rows; the last column is left unpadded.
std::string RelaxationText(const SeriesResult& result) {
    const RelaxationResult& r = result.relaxation;
    std::string out;
    if (result.method == SeriesMethod::Distribution) {
        for (const EnergyDistribution& d : r.distributions) {
            out += "\nDistribution of activation energies of " + d.curve + ": ";
            // Only the values the distribution rests on are shown: Tc and tau_c for the
            // compensation law, otherwise nu, with a remark when nu came from a fit.
            out += d.source == FrequencySource::Compensation
                       ? "compensation law Tc " + TextNumber(d.compensationTemperature) +
                             " K, tau_c " + TextNumber(d.compensationTime, "%.4g") + " s"
                       : "nu " + TextNumber(d.frequency, "%.4g") + " Hz" +
                             (d.source == FrequencySource::Fit ? " (of the fit of one peak)" : "");
            out +=
                "\nregularisation " +
                std::string(d.regularisation == Regularisation::Gcv ? "by GCV" : "by the L-curve") +
                ": lambda " + TextNumber(d.lambda, "%.3g") + ", effective parameters " +
                TextNumber(d.effectiveParameters, "%.3g") + "; misfit chi2/dof " +
                TextNumber(d.chi2Reduced, "%.4g") + ", FOM " + TextNumber(d.fomPercent, "%.3f") +
                " %\n";
            out += "total " + TextNumber(d.total, "%.6g") + (d.counts ? " counts" : " C") +
                   ", modes at";
            // Each mode brings its own leading blank, so modes 0.8 and 0.95 read "modes at 0.8
            // 0.95 eV".
            for (const double e : d.modes) {
                out += ' ';
                out += TextNumber(e, "%.4g");
            }
            out += " eV\n" + Padded("E (eV)", 12) + (d.counts ? "counts/eV" : "C/eV") + "\n";
            for (const DistributionPoint& p : d.points) {
                out += Padded(TextNumber(p.e, "%.4f"), 12) + TextNumber(p.density, "%.6g") + "\n";
            }
        }
        return out;
    }
    if (result.method == SeriesMethod::Windowing) {
        out += "\nThermal windows (each curve's largest peak; tau(T) = tau0 exp(E/kT), Eyring dH "
               "and dS at Tm):\n";
        out += Padded("curve", 26) + Padded("Tp (K)", 9) + Padded("Td (K)", 9) +
               Padded("Tm (K)", 20) + Padded("E (eV)", 22) + Padded("tau0 (s)", 12) +
               Padded("log10 sigma", 13) + Padded("tau(Tm) (s)", 13) + Padded("dH (eV)", 22) +
               Padded("dS (eV/K)", 24) + Padded("Q (C)", 13) + "d_eps\n";
        // The widths here repeat those of the heading above, column by column. The error of tau0
        // stands in its own column in log10, as tau0 itself is printed without one.
        for (const WindowResult& w : r.windows) {
            out += Padded(w.curve, 26) + Padded(TextNumber(w.conditions.polingTemperature), 9) +
                   Padded(TextNumber(w.conditions.fieldOffTemperature), 9) +
                   Padded(WithSigma(w.tm, w.tmSigma), 20) + Padded(WithSigma(w.e, w.eSigma), 22) +
                   Padded(TextNumber(w.tau0, "%.4g"), 12) +
                   Padded(TextNumber(Log10Sigma(w.logTau0Sigma), "%.3g"), 13) +
                   Padded(TextNumber(w.tauAtTm, "%.4g"), 13) +
                   Padded(WithSigma(w.deltaH, w.deltaHSigma), 22) +
                   Padded(WithSigma(w.deltaS, w.deltaSSigma), 24) +
                   Padded(TextNumber(w.charge, "%.4g"), 13) +
                   TextNumber(w.dielectricStrength, "%.4g") + "\n";
        }
    }
    out += "\nCompensation (ln tau0 against E, a line with errors in both, each point's "
           "covariance taken): ";
    if (!r.compensation) {
        out += "fewer than three relaxations with standard errors\n";
    } else {
        const CompensationResult& c = *r.compensation;
        // Tc may be missing even when a line was fitted, as a slope that is not negative gives no
        // finite temperature; a dash then takes its place.
        out += "Tc " + (c.tc ? WithSigma(*c.tc, c.tcSigma) : std::string("-")) + " K, tau_c " +
               TextNumber(c.tauC, "%.4g") + " s (log10 sigma " +
               TextNumber(Log10Sigma(c.logTauCSigma), "%.3g") + "), slope " +
               WithSigma(c.slope, c.slopeSigma) + " per eV, chi2/dof " +
               TextNumber(c.chi2Reduced, "%.3g") + ", spread over errors " +
               TextNumber(c.spreadOverErrors, "%.3g") + " (" + std::to_string(c.points) +
               " points)\n" + VerdictText(c.verdict) + "\n";
    }
    // LowestShare is a fraction and is printed in percent, so the text follows the constant: 0.1
    // would read "10 %".
    out += "\nRelaxation map (Bucci: tau = P/I, from " + TextNumber(100 * LowestShare, "%g") +
           " % of the peak to its maximum):\n";
    out += Padded("curve", 26) + Padded("points", 8) + Padded("T (K)", 18) + Padded("E (eV)", 22) +
           "tau0 (s)\n";
    for (const RelaxationMapCurve& c : r.relaxationMap) {
        // The temperature range is taken from the first and last points, so it runs from lowest to
        // highest only if the points are stored in rising order: 280.5 and 301.2 print as
        // "280.5-301.2". A curve without points or without a line shows dashes.
        out += Padded(c.curve, 26) + Padded(std::to_string(c.points.size()), 8) +
               Padded(c.points.empty() ? "-"
                                       : TextNumber(c.points.front().t, "%.5g") + "-" +
                                             TextNumber(c.points.back().t, "%.5g"),
                      18) +
               Padded(c.line ? WithSigma(c.line->e, c.line->eSigma) : "-", 22) +
               (c.line ? TextNumber(c.line->tau0, "%.4g") : "-") + "\n";
    }
    if (!r.loss) {
        // Any absence other than NoCharge, an unrecorded one included, is put down to a missing
        // poling field.
        out += "\nDielectric loss: " +
               std::string(r.lossAbsence == LossAbsence::NoCharge
                               ? "none: the values are no current"
                               : "none: a curve without its poling field (field_V_m)") +
               "\n";
        return out;
    }
    out += "\nDielectric strengths (delta_eps = P0/(eps0 E_p)):";
    for (const DebyeRelaxation& d : r.loss->relaxations) {
        // File and peak number together name a relaxation, as in "a.txt#2", since one file may
        // contribute several peaks.
        out += " " + d.curve + "#" + std::to_string(d.peak) + " " + TextNumber(d.strength, "%.4g");
    }
    out += "\nDebye loss eps''(f): the maximum of each spectrum\n" + Padded("T (K)", 12) +
           Padded("f (Hz)", 14) + "eps''\n";
    for (const LossSpectrum& s : r.loss->spectra) {
        // Finds the position of the largest loss, which also picks its frequency from the shared
        // list. The strict comparison keeps the first of equal maxima: 0.1, 0.4, 0.4 gives
        // position 1.
        std::size_t top = 0;
        for (std::size_t i = 1; i < s.loss.size(); ++i) {
            if (s.loss[i] > s.loss[top]) {
                top = i;
            }
        }
        out += Padded(TextNumber(s.temperature, "%.6g"), 12) +
               Padded(TextNumber(r.loss->frequencies[top], "%.4g"), 14) +
               TextNumber(s.loss.empty() ? std::nullopt : std::optional(s.loss[top]), "%.4g") +
               "\n";
    }
    return out;
}

// Writes one row per window. Heading and rows both walk WindowFields, so a column cannot drift
// from its name. The file name goes through CsvField because it is free text; the keys are fixed
// words. Without windows only the heading is returned.
std::string WindowsCsv(const SeriesResult& result) {
    std::string out = "file,peak";
    for (const WindowField& field : WindowFields()) {
        out += std::string(",") + field.key;
    }
    out += "\n";
    for (const WindowResult& w : result.relaxation.windows) {
        out += CsvField(w.curve);
        out += ',';
        out += std::to_string(w.peak);
        for (const WindowField& field : WindowFields()) {
            out += ',';
            out += CsvNumber(field.value(w));
        }
        out += "\n";
    }
    return out;
}

// Writes the points of the compensation plot, from windows or from map lines as PlotPoints
// chooses. Errors and covariance stay in ln tau0, unlike the log10 errors of the windows table, so
// they can be used directly in a fit of the ln_tau0 column.
std::string CompensationCsv(const SeriesResult& result) {
    std::string out = "file,e_eV,e_sigma_eV,ln_tau0,ln_tau0_sigma,e_ln_tau0_covariance_eV\n";
    for (const PlotPoint& p : PlotPoints(result)) {
        out += CsvField(p.file) + "," + CsvNumber(p.e) + "," + CsvNumber(p.eSigma) + "," +
               CsvNumber(p.logTau0) + "," + CsvNumber(p.logTau0Sigma) + "," +
               CsvNumber(p.covariance) + "\n";
    }
    return out;
}

// Writes one row per point, repeating the file name, so the curves share one table. A curve
// without points leaves no row, and the fitted lines are not part of this table.
std::string RelaxationMapCsv(const SeriesResult& result) {
    std::string out = "file,t_K,tau_s\n";
    for (const RelaxationMapCurve& c : result.relaxation.relaxationMap) {
        for (const RelaxationTimePoint& p : c.points) {
            out += CsvField(c.curve) + "," + CsvNumber(p.t) + "," + CsvNumber(p.tau) + "\n";
        }
    }
    return out;
}

// Writes the spectra in long form, all frequencies of one temperature before the next: 3
// temperatures and 5 frequencies give 15 rows. Without a loss the heading alone is returned, so
// the columns are the same either way.
std::string LossCsv(const SeriesResult& result) {
    std::string out = "t_K,f_Hz,epsilon_loss\n";
    if (!result.relaxation.loss) {
        return out;
    }
    const DielectricLoss& loss = *result.relaxation.loss;
    for (const LossSpectrum& s : loss.spectra) {
        // Runs over the shared frequencies, so each spectrum must hold one loss value per
        // frequency, in the same order.
        for (std::size_t i = 0; i < loss.frequencies.size(); ++i) {
            out += CsvNumber(s.temperature) + "," + CsvNumber(loss.frequencies[i]) + "," +
                   CsvNumber(s.loss[i]) + "\n";
        }
    }
    return out;
}

// Writes the points of all distributions below one another, told apart by file name. The heading
// gives no unit for the density, which is counts/eV or C/eV depending on the distribution's
// `counts`; the JSON states it as density_unit.
std::string DistributionCsv(const SeriesResult& result) {
    std::string out = "file,e_eV,density\n";
    for (const EnergyDistribution& d : result.relaxation.distributions) {
        for (const DistributionPoint& p : d.points) {
            out += CsvField(d.curve) + "," + CsvNumber(p.e) + "," + CsvNumber(p.density) + "\n";
        }
    }
    return out;
}

} // namespace vorn::analysis
