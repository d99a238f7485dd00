/*
 * Writes the result of a series analysis as JSON, CSV or plain text, computing no physics of its
 * own and leaving the result unchanged. The method, and which lists of the result are filled,
 * decide the sections that appear. The reports of a single curve are reused rather than rebuilt:
 * the JSON one is parsed and merged, the CSV table is cut into lines and prefixed, the text one is
 * appended. Sections for the relaxation methods come from helpers called at fixed places, so a new
 * section has to be added to each format separately.
 */
#include "analysis/SeriesReports.h"

#include "analysis/Messages.h"
#include "analysis/PeakFields.h"
#include "analysis/RelaxationReports.h"
#include "analysis/RelaxationSeries.h"
#include "analysis/ReportParts.h"
#include "analysis/Reports.h"
#include "analysis/SettingNames.h"

#include <algorithm>

namespace vorn::analysis {

namespace {

// These words are written as the report's "method" value, so changing one changes the output
// format. Having no default lets a compiler that checks enum switches point out a method added
// without a name.
const char* MethodName(SeriesMethod method) {
    switch (method) {
    case SeriesMethod::EachCurve:
        return "each";
    case SeriesMethod::HeatingRate:
        return "heating_rate";
    case SeriesMethod::Global:
        return "global";
    case SeriesMethod::Windowing:
        return "windowing";
    case SeriesMethod::Bucci:
        return "bucci";
    case SeriesMethod::Distribution:
        return "distribution";
    case SeriesMethod::TmTstop:
        return "tm_tstop";
    }
    return "";
}

Json TstopJson(const SeriesResult& result) {
    // Made an array from the start, so that a result without points gives [] and not null.
    Json points = Json::array();
    for (const TstopPoint& p : result.tstop) {
        points.push_back({{"file", p.curve},
                          {"tstop_K", p.tstop},
                          {"tm_K", p.tm},
                          {"tm_sigma_K", JsonNumber(p.tmSigma)},
                          {"e_initial_rise_eV", JsonNumber(p.eInitialRise)},
                          {"e_initial_rise_sigma_eV", JsonNumber(p.eInitialRiseSigma)}});
    }
    return points;
}

// A level's tm_K and e_eV; a continuous stretch's at its low end, tm_to_K and e_to_eV at its
// high end.
Json PlateausJson(const SeriesResult& result) {
    Json levels = Json::array();
    // tm_to_K is written for a level as well, where it means nothing and is 0 unless the analysis
    // set it; a reader of the report has to look at "continuous" first.
    for (const TstopLevel& l : result.plateaus) {
        levels.push_back({{"tm_K", l.tm},
                          {"e_eV", JsonNumber(l.e)},
                          {"tstop_from_K", l.tstopFrom},
                          {"tstop_to_K", l.tstopTo},
                          {"continuous", l.continuous},
                          {"tm_to_K", l.tmTo},
                          {"e_to_eV", JsonNumber(l.eTo)},
                          {"curves", l.curves}});
    }
    return levels;
}

std::string TstopText(const SeriesResult& result) {
    std::string out =
        "\nTm and the initial-rise E of each curve's first maximum against its preheat:\n" +
        Padded("Tstop (K)", 12) + Padded("Tm (K)", 22) + "E initial rise (eV)\n";
    // The widths 12 and 22 repeat those of the heading above and must change with them. Without an
    // initial-rise E the row shows "-" and its sigma is not looked at.
    for (const TstopPoint& p : result.tstop) {
        out += Padded(TextNumber(p.tstop), 12) + Padded(WithSigma(p.tm, p.tmSigma), 22) +
               (p.eInitialRise ? WithSigma(*p.eInitialRise, p.eInitialRiseSigma) : "-") + "\n";
    }
    out += "\n";
    if (result.plateaus.empty()) {
        out += "no plateau of Tm and no steady rise found\n";
    }
    for (const TstopLevel& l : result.plateaus) {
        const std::string range =
            "Tstop " + TextNumber(l.tstopFrom) + "–" + TextNumber(l.tstopTo) + " K";
        if (l.continuous) {
            out += "continuous distribution: Tm rises " + TextNumber(l.tm, "%.4g") + "–" +
                   TextNumber(l.tmTo, "%.4g") + " K, E " + TextNumber(l.e, "%.3g") + "–" +
                   TextNumber(l.eTo, "%.3g") + " eV over " + range + "\n";
        } else {
            out += "level: Tm " + TextNumber(l.tm, "%.4g") + " K, E " + TextNumber(l.e, "%.3g") +
                   " eV over " + range + " (" + std::to_string(l.curves) + " curves)\n";
        }
    }
    return out;
}

// A shared peak as a fitted peak, so that the kinetics' parameters come from the one table of
// peak quantities.
PeakResult AsPeak(const SharedPeak& shared) {
    // Only the kinetics, E, nu and the parameter are filled; Tm and the rest keep their defaults.
    // The caller must therefore pick just the fields that rest on these.
    PeakResult p;
    p.kinetics = shared.kinetics;
    p.e = shared.e;
    p.eSigma = shared.eSigma;
    p.nu = shared.nu;
    p.nuSigma = shared.nuSigma;
    p.parameter = shared.parameter;
    p.parameterSigma = shared.parameterSigma;
    return p;
}

} // namespace

std::string SeriesJsonReport(const SeriesResult& result) {
    Json j;
    j["method"] = MethodName(result.method);
    Json peaks = Json::array();
    for (const SharedPeak& shared : result.peaks) {
        const PeakResult as = AsPeak(shared);
        Json p;
        p["peak"] = shared.peak;
        p["kinetics"] = NameOf(shared.kinetics);
        for (const PeakFieldInfo& field : PeakFields()) {
            // The filter matches what AsPeak fills: another quantity of the table would be
            // reported from a default value. Keys and values both come from the table, so a
            // kinetic parameter added there appears here without a change.
            if (field.field == PeakField::E || field.field == PeakField::Nu ||
                field.scope == FieldScope::KineticParameter) {
                p[field.key] = JsonNumber(field.value(as));
                p[field.sigmaKey] = JsonNumber(field.sigma(as));
            }
        }
        // The line and its points belong to the heating-rate method alone; a Global result has
        // shared peaks too, but its peaks are written without them.
        if (result.method == SeriesMethod::HeatingRate) {
            p["r2"] = JsonNumber(shared.r2);
            p["line_chi2_reduced"] = JsonNumber(shared.lineChi2Reduced);
            p["assumes"] = "first order";
            Json points = Json::array();
            for (const HeatingRatePoint& point : shared.points) {
                Json q;
                q["file"] = point.curve;
                q["beta_K_min"] = point.heatingRate;
                q["tm_K"] = point.tm;
                q["tm_sigma_K"] = JsonNumber(point.tmSigma);
                q["inverse_tm_per_K"] = point.inverseTm;
                q["ln_tm2_over_beta"] = point.logTm2OverBeta;
                points.push_back(q);
            }
            p["points"] = points;
        }
        peaks.push_back(p);
    }
    j["peaks"] = peaks;
    if (IsRelaxationMethod(result.method)) {
        AddRelaxationJson(j, result);
    }
    Json curves = Json::array();
    for (const SeriesCurveResult& curve : result.curves) {
        // JsonReport gives text, so it is parsed back to become members of this curve's object;
        // put in as it is, it would be one long quoted string.
        const Json own = Json::parse(JsonReport(curve.fit));
        Json c;
        c["file"] = curve.name;
        c["beta_K_min"] = curve.fit.heatingRate;
        c["fom_percent"] = JsonNumber(curve.fit.statistics.fomPercent);
        // The two keys passed over are already there: the heating rate as beta_K_min, and the
        // figure of merit written above from the same fit.
        for (const auto& [key, value] : own.items()) {
            if (key != "heating_rate_K_min" && key != "fom_percent") {
                c[key] = value;
            }
        }
        curves.push_back(c);
    }
    j["curves"] = curves;
    // Isothermal curves have their own list, since "curves" is empty for them. The objective and
    // dispersion stand at the top level because they belong to the joint fit, not to one curve.
    if (!result.isothermal.empty()) {
        Json isothermal = Json::array();
        for (const IsothermalCurveResult& c : result.isothermal) {
            isothermal.push_back({{"file", c.name},
                                  {"iso_K", c.temperature},
                                  {"n0", c.n0},
                                  {"n0_sigma", JsonNumber(c.n0Sigma)},
                                  {"objective_value", c.objective},
                                  {"points", c.points}});
        }
        j["isothermal"] = isothermal;
        j["objective_value"] = JsonNumber(result.isothermalObjective);
        j["dispersion"] = JsonNumber(result.isothermalDispersion);
    }
    if (result.method == SeriesMethod::TmTstop) {
        j["tstop"] = TstopJson(result);
        j["plateaus"] = PlateausJson(result);
    }
    j["warnings"] = JsonWarnings(result.warnings);
    return j.dump(2) + "\n";
}

// The default covers EachCurve, HeatingRate, Global and TmTstop. The Compensation and Loss tables
// are no method's default and have to be asked for by name.
SeriesTable DefaultTable(SeriesMethod method) {
    switch (method) {
    case SeriesMethod::Windowing:
        return SeriesTable::Windows;
    case SeriesMethod::Bucci:
        return SeriesTable::RelaxationMap;
    case SeriesMethod::Distribution:
        return SeriesTable::Distribution;
    default:
        return SeriesTable::Curves;
    }
}

std::string SeriesCsv(const SeriesResult& result) {
    return SeriesCsv(result, DefaultTable(result.method));
}

std::string SeriesCsv(const SeriesResult& result, SeriesTable table) {
    switch (table) {
    case SeriesTable::Windows:
        return WindowsCsv(result);
    case SeriesTable::Compensation:
        return CompensationCsv(result);
    case SeriesTable::RelaxationMap:
        return RelaxationMapCsv(result);
    case SeriesTable::Loss:
        return LossCsv(result);
    case SeriesTable::Distribution:
        return DistributionCsv(result);
    case SeriesTable::Curves:
        break;
    }
    // The Curves table: one row per fitted peak, each led by its curve's name and heating rate. A
    // result without curves gives an empty string, not even a header.
    std::string out;
    for (std::size_t c = 0; c < result.curves.size(); ++c) {
        const SeriesCurveResult& curve = result.curves[c];
        const std::string table = PeakTableCsv(curve.fit);
        const std::size_t headerEnd = table.find('\n');
        // The header is taken from the first curve only, which relies on PeakTableCsv giving the
        // same columns for each curve.
        if (c == 0) {
            out += "file,beta_K_min," + table.substr(0, headerEnd + 1);
        }
        const std::string prefix =
            CsvField(curve.name) + "," + CsvNumber(curve.fit.heatingRate) + ",";
        std::size_t start = headerEnd + 1;
        // Copies the rows below the header, each with its newline: a row from 40 to a newline at
        // 59 has length 59 - 40 + 1 = 20, and the next starts at 60. This needs every line of the
        // table, the last included, to end in a newline.
        while (start < table.size()) {
            const std::size_t end = table.find('\n', start);
            out += prefix + table.substr(start, end - start + 1);
            start = end + 1;
        }
    }
    return out;
}

std::string SeriesTextReport(const SeriesResult& result) {
    std::string out;
    const char* method =
        result.method == SeriesMethod::HeatingRate ? "the heating-rate method"
        : result.method == SeriesMethod::Global    ? "one fit of all curves, E and nu shared"
        : result.method == SeriesMethod::Windowing ? "thermal windowing, each window one relaxation"
        : result.method == SeriesMethod::Bucci ? "the relaxation map of Bucci, Fieschi and Guidi"
        : result.method == SeriesMethod::Distribution ? "a distribution of activation energies"
        : result.method == SeriesMethod::TmTstop
            ? "Tm-Tstop, each curve on its own after its preheat"
            : "each curve on its own";
    // Both lists are counted because an isothermal fit leaves curves empty: four isothermal curves
    // give 0 + 4.
    out += "Series of " + std::to_string(result.curves.size() + result.isothermal.size()) +
           " curves: " + method + (result.isothermal.empty() ? "" : " (isothermal)") + "\n";
    if (!result.peaks.empty()) {
        // The blanks in this heading match the Padded widths of the rows below (6, 13, 22, 24,
        // 22): "peak" and two blanks make 6. A width changed in one place has to change in the
        // other.
        out += "\npeak  kinetics     E (eV)                nu (Hz)                 parameter";
        if (result.method == SeriesMethod::HeatingRate) {
            out += "             line R2     chi2/dof";
        }
        out += "\n";
        for (const SharedPeak& p : result.peaks) {
            out += Padded(std::to_string(p.peak), 6) + Padded(NameOf(p.kinetics), 13) +
                   Padded(WithSigma(p.e, p.eSigma), 22) + Padded(WithSigma(p.nu, p.nuSigma), 24) +
                   Padded(p.parameter ? WithSigma(*p.parameter, p.parameterSigma) : "-", 22);
            if (result.method == SeriesMethod::HeatingRate) {
                out += Padded(TextNumber(p.r2, "%.6f"), 12) + TextNumber(p.lineChi2Reduced, "%.3g");
            }
            out += "\n";
        }
        if (result.method == SeriesMethod::HeatingRate) {
            out += "\n(ln(Tm^2/beta) against 1/Tm, beta in K/s: slope E/k, intercept ln(E/(k nu)); "
                   "exact for first order)\n";
            for (const SharedPeak& p : result.peaks) {
                out += "peak " + std::to_string(p.peak) + ":\n";
                // At least 24, or the longest name and two blanks: a name of 30 bytes gives 32. It
                // is found anew for each peak, so the columns of two peaks may differ.
                std::size_t curveWidth = 24;
                for (const HeatingRatePoint& q : p.points) {
                    curveWidth = std::max(curveWidth, q.curve.size() + 2);
                }
                // The rate is printed in K/min but enters the logarithm in K/s: 60 K/min is 1 K/s,
                // so a Tm of 400 K stands at 1/Tm 2.500000e-03 and ln(400^2 / 1) = 11.982929.
                for (const HeatingRatePoint& q : p.points) {
                    out += "  " + Padded(q.curve, curveWidth) +
                           Padded(TextNumber(q.heatingRate) + " K/min", 16) +
                           Padded("Tm " + WithSigma(q.tm, q.tmSigma) + " K", 28) + "1/Tm " +
                           TextNumber(q.inverseTm, "%.6e") + "  ln(Tm^2/beta) " +
                           TextNumber(q.logTm2OverBeta, "%.6f") + "\n";
                }
            }
        }
    }
    if (result.method == SeriesMethod::TmTstop) {
        out += TstopText(result);
    }
    // Dispersion is left out where the result has none, as for curves that are not counts.
    if (!result.isothermal.empty()) {
        out +=
            "\nisothermal curves (the level's E and s shared, each curve's n0 its own; objective " +
            TextNumber(result.isothermalObjective, "%.8g") +
            (result.isothermalDispersion
                 ? ", dispersion " + TextNumber(result.isothermalDispersion, "%.4g")
                 : "") +
            "):\n";
        std::size_t width = 26;
        for (const IsothermalCurveResult& c : result.isothermal) {
            width = std::max(width, c.name.size() + 2);
        }
        for (const IsothermalCurveResult& c : result.isothermal) {
            out += "  " + Padded(c.name, width) + Padded(TextNumber(c.temperature) + " K", 12) +
                   "n0 " + WithSigma(c.n0, c.n0Sigma) + "\n";
        }
    }
    // The names as wide as the longest, two blanks clear of the heating rates.
    std::size_t nameWidth = 26;
    for (const SeriesCurveResult& c : result.curves) {
        nameWidth = std::max(nameWidth, c.name.size() + 2);
    }
    // Skipped for an isothermal series, which would otherwise show a heading with no rows.
    if (!result.curves.empty()) {
        out += '\n';
        out += Padded("curve", nameWidth);
        out += "beta (K/min)  FOM (%)   Tm of each peak (K)\n";
        for (const SeriesCurveResult& c : result.curves) {
            out += Padded(c.name, nameWidth) + Padded(TextNumber(c.fit.heatingRate), 14) +
                   Padded(TextNumber(c.fit.statistics.fomPercent, "%.3f"), 10);
            // Peaks go on one line in the order of the fit, so curves with different peak counts
            // give lines of different length.
            for (const PeakResult& p : c.fit.peaks) {
                out += WithSigma(p.tm, p.tmSigma) + "  ";
            }
            out += "\n";
        }
    }
    if (IsRelaxationMethod(result.method)) {
        out += RelaxationText(result);
    }
    for (const FitWarning& w : result.warnings) {
        out += messages::FillAll(messages::WarningLine, {w.message}) + "\n";
    }
    // EachCurve has no shared result to show, so each curve's full report follows. The other
    // methods add just the curves' own warnings, with the curve's name in front since they stand
    // outside any curve's section.
    if (result.method == SeriesMethod::EachCurve) {
        for (const SeriesCurveResult& c : result.curves) {
            out += '\n';
            out += TextReport(c.fit, c.name);
        }
    } else {
        for (const SeriesCurveResult& c : result.curves) {
            for (const FitWarning& w : c.fit.warnings) {
                out += messages::FillAll(messages::WarningLine, {c.name + ": " + w.message}) + "\n";
            }
        }
    }
    // Padded columns and the two blanks after each Tm leave blanks at line ends, so the finished
    // text goes through this last; new sections belong before it.
    return WithoutTrailingBlanks(out);
}

} // namespace vorn::analysis
