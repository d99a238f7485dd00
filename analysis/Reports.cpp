#include "analysis/Reports.h"

#include "analysis/EvaluateFit.h"
#include "analysis/Messages.h"
#include "text/ShortestNumber.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace vorn::analysis {

namespace {

using Json = nlohmann::ordered_json;

struct PeakColumn {
    const char* name;
    std::function<std::optional<double>(const PeakResult&)> value;
    bool generalOrderOnly = false;
};

const std::vector<PeakColumn>& PeakColumns() {
    static const std::vector<PeakColumn> columns = {
        {"tm_K", [](const PeakResult& p) { return std::optional(p.tm); }},
        {"tm_sigma_K", [](const PeakResult& p) { return p.tmSigma; }},
        {"im", [](const PeakResult& p) { return std::optional(p.im); }},
        {"im_sigma", [](const PeakResult& p) { return p.imSigma; }},
        {"e_eV", [](const PeakResult& p) { return std::optional(p.e); }},
        {"e_sigma_eV", [](const PeakResult& p) { return p.eSigma; }},
        {"nu_Hz", [](const PeakResult& p) { return std::optional(p.nu); }},
        {"nu_sigma_Hz", [](const PeakResult& p) { return p.nuSigma; }},
        {"b", [](const PeakResult& p) { return std::optional(p.order); }, true},
        {"b_sigma", [](const PeakResult& p) { return p.orderSigma; }, true},
        {"nt_cm2", [](const PeakResult& p) { return p.trapDensity; }},
        {"charge_C", [](const PeakResult& p) { return p.charge; }},
        {"area", [](const PeakResult& p) { return std::optional(p.area); }},
        {"fwhm_K", [](const PeakResult& p) { return p.fwhm; }},
        {"mu_g", [](const PeakResult& p) { return p.symmetryFactor; }},
        {"initial_rise_e_eV", [](const PeakResult& p) { return p.modelFree.initialRiseE; }},
        {"peak_shape_e_eV", [](const PeakResult& p) { return p.modelFree.peakShapeE; }},
        {"bucci_fieschi_e_eV", [](const PeakResult& p) { return p.modelFree.bucciFieschiE; }},
        {"bucci_fieschi_tau0_s", [](const PeakResult& p) { return p.modelFree.bucciFieschiTau0; }},
    };
    return columns;
}

bool Shown(const PeakColumn& column, const FitResult& result) {
    return !column.generalOrderOnly || result.kinetics == Kinetics::GeneralOrder;
}

Json JsonNumber(std::optional<double> value) {
    if (!value || !std::isfinite(*value)) {
        return nullptr;
    }
    return *value;
}

// Shortest text that reads back to the same double; empty for a missing value.
std::string CsvNumber(std::optional<double> value) {
    if (!value || !std::isfinite(*value)) {
        return "";
    }
    return text::ShortestText(*value);
}

std::string Printf(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

std::string TextNumber(std::optional<double> value, const char* format = "%.6g") {
    return value && std::isfinite(*value) ? Printf(format, *value) : "-";
}

std::string WithSigma(double value, std::optional<double> sigma) {
    return TextNumber(value) + " ± " + TextNumber(sigma, "%.2g");
}

std::string Padded(std::string text, std::size_t width) {
    // The ± sign takes two bytes in UTF-8 and one column on screen.
    const std::size_t columns = text.size() - (text.find("±") != std::string::npos ? 1 : 0);
    if (columns < width) {
        text.append(width - columns, ' ');
    }
    return text;
}

const char* BackgroundCoefficientNames[] = {"a", "b", "c"};

// The padded columns leave blanks at the ends of lines.
std::string WithoutTrailingBlanks(const std::string& text) {
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::size_t last = end;
        while (last > start && text[last - 1] == ' ') {
            --last;
        }
        out.append(text, start, last - start);
        if (end < text.size()) {
            out += '\n';
        }
        start = end + 1;
    }
    return out;
}

void AddStatistics(Json& j, const FitStatistics& s) {
    j["fom_percent"] = JsonNumber(s.fomPercent);
    j["r2"] = JsonNumber(s.r2);
    j["chi2_reduced"] = JsonNumber(s.chi2Reduced);
    j["dispersion"] = JsonNumber(s.dispersion);
    j["aic"] = JsonNumber(s.aic);
    j["bic"] = JsonNumber(s.bic);
    j["objective_value"] = JsonNumber(s.objective);
}

Json JsonWarnings(const std::vector<FitWarning>& warnings) {
    Json list = Json::array();
    for (const FitWarning& w : warnings) {
        Json item;
        item["peak"] = w.peak ? Json(*w.peak) : Json(nullptr);
        item["code"] = WarningCodeName(w.code);
        item["message"] = w.message;
        list.push_back(item);
    }
    return list;
}

// The objective in words: what the fit minimised.
std::string ObjectiveText(const FitResult& result) {
    std::string text =
        result.likelihood == Likelihood::Poisson ? "Poisson deviance" : "sum of squares";
    return result.robust ? text + " (soft-L1 loss)" : text;
}

} // namespace

const char* BackgroundName(Background background) {
    switch (background) {
    case Background::None:
        return "none";
    case Background::Constant:
        return "constant";
    case Background::Linear:
        return "linear";
    case Background::Exponential:
        return "exponential";
    }
    return "";
}

const char* UnitName(CurrentUnit unit) {
    switch (unit) {
    case CurrentUnit::Nanoampere:
        return "nA";
    case CurrentUnit::Picoampere:
        return "pA";
    case CurrentUnit::Microampere:
        return "uA";
    case CurrentUnit::Ampere:
        return "A";
    case CurrentUnit::Counts:
        return "counts";
    }
    return "";
}

const char* KineticsName(Kinetics kinetics) {
    return kinetics == Kinetics::GeneralOrder ? "general" : "first";
}

std::string JsonReport(const FitResult& result) {
    Json j;
    j["peak_count"] = result.peaks.size();
    AddStatistics(j, result.statistics);
    Json background;
    background["kind"] = BackgroundName(result.background.kind);
    for (std::size_t i = 0; i < result.background.coefficients.size(); ++i) {
        const std::string name = BackgroundCoefficientNames[i];
        background[name] = JsonNumber(result.background.coefficients[i]);
        background[name + "_sigma"] = JsonNumber(result.background.sigmas[i]);
    }
    j["background"] = background;
    if (!result.countsTried.empty()) {
        Json counts = Json::array();
        for (const CountTried& tried : result.countsTried) {
            Json entry;
            entry["peak_count"] = tried.peakCount;
            entry["background"] = BackgroundName(tried.background);
            AddStatistics(entry, tried.statistics);
            entry["bic_dispersion_scaled"] = JsonNumber(tried.selectionBic);
            entry["dropped"] = tried.dropped.empty() ? Json(nullptr) : Json(tried.dropped);
            entry["chosen"] = tried.chosen;
            counts.push_back(entry);
        }
        j["counts_tried"] = counts;
    }
    j["warnings"] = JsonWarnings(result.warnings);
    Json peaks = Json::array();
    for (const PeakResult& peak : result.peaks) {
        Json p;
        for (const PeakColumn& column : PeakColumns()) {
            if (Shown(column, result)) {
                p[column.name] = JsonNumber(column.value(peak));
            }
        }
        p["degenerate"] = peak.degenerate;
        peaks.push_back(p);
    }
    j["peaks"] = peaks;
    j["kinetics"] = KineticsName(result.kinetics);
    j["objective"] =
        result.likelihood == Likelihood::Poisson ? "poisson_deviance" : "least_squares";
    j["points"] = result.statistics.points;
    j["points_read"] = result.pointsRead;
    j["bin_width"] = result.binWidth;
    j["free_parameters"] = result.statistics.freeParameters;
    j["heating_rate_K_min"] = result.heatingRate;
    j["area_mm2"] = result.area;
    j["unit"] = UnitName(result.unit);
    j["robust"] = result.robust;
    return j.dump(2) + "\n";
}

std::string PeakTableCsv(const FitResult& result) {
    std::string out = "peak";
    for (const PeakColumn& column : PeakColumns()) {
        if (Shown(column, result)) {
            out += ',';
            out += column.name;
        }
    }
    out += '\n';
    for (std::size_t k = 0; k < result.peaks.size(); ++k) {
        out += std::to_string(k + 1);
        for (const PeakColumn& column : PeakColumns()) {
            if (Shown(column, result)) {
                out += ',';
                out += CsvNumber(column.value(result.peaks[k]));
            }
        }
        out += '\n';
    }
    return out;
}

std::string ComponentsCsv(const MeasuredCurve& curve, const FitResult& result) {
    const FitComponents components = EvaluateFit(result, curve.temperatures);
    std::string out = "temperature_K,measured,fit";
    for (std::size_t k = 0; k < components.peaks.size(); ++k) {
        out += ",peak" + std::to_string(k + 1);
    }
    if (!components.background.empty()) {
        out += ",background";
    }
    out += '\n';
    for (std::size_t i = 0; i < curve.temperatures.size(); ++i) {
        out += CsvNumber(curve.temperatures[i]) + ',' + CsvNumber(curve.values[i]) + ',' +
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

std::string TextReport(const FitResult& result, const std::string& source) {
    const FitStatistics& s = result.statistics;
    std::string out;
    out += "Fit of " + source + ": " + std::to_string(result.peaks.size()) + " " +
           KineticsName(result.kinetics) + "-order peak" + (result.peaks.size() == 1 ? "" : "s") +
           ", background " + BackgroundName(result.background.kind) + ", " +
           std::to_string(result.pointsRead) + " points" +
           (result.binWidth > 1 ? " fitted as " + std::to_string(s.points) + " averages of " +
                                      std::to_string(result.binWidth)
                                : "") +
           "\n";
    out += "heating rate " + TextNumber(result.heatingRate) + " K/min, area " +
           TextNumber(result.area) + " mm2, unit " + UnitName(result.unit) + ", objective " +
           ObjectiveText(result) + "\n";
    for (const FitWarning& w : result.warnings) {
        out += messages::FillAll(messages::WarningLine, {w.message}) + "\n";
    }
    out += "\n";

    const bool general = result.kinetics == Kinetics::GeneralOrder;
    const bool current = result.unit != CurrentUnit::Counts;
    out += Padded("peak", 6) + Padded("Tm (K)", 22) + Padded("E (eV)", 22) +
           Padded(std::string("Im (") + UnitName(result.unit) + ")", 24) + Padded("nu (Hz)", 22) +
           (general ? Padded("b", 18) : "") + (current ? "Nt (cm-2)" : "") + "\n";
    for (std::size_t k = 0; k < result.peaks.size(); ++k) {
        const PeakResult& p = result.peaks[k];
        out += Padded(std::to_string(k + 1), 6) + Padded(WithSigma(p.tm, p.tmSigma), 22) +
               Padded(WithSigma(p.e, p.eSigma), 22) + Padded(WithSigma(p.im, p.imSigma), 24) +
               Padded(WithSigma(p.nu, p.nuSigma), 22) +
               (general ? Padded(WithSigma(p.order, p.orderSigma), 18) : "") +
               (current ? TextNumber(p.trapDensity, "%.4g") : "") + "\n";
    }
    out += '\n';
    out += Padded("peak", 6) + Padded("FWHM (K)", 10) + Padded("mu_g", 7) +
           Padded("E initial rise", 16) + Padded("E peak shape", 14) +
           Padded("E Bucci-Fieschi", 17) + "tau0 (s)\n";
    for (std::size_t k = 0; k < result.peaks.size(); ++k) {
        const PeakResult& p = result.peaks[k];
        const ModelFreeEstimates& m = p.modelFree;
        out += Padded(std::to_string(k + 1), 6) + Padded(TextNumber(p.fwhm, "%.4g"), 10) +
               Padded(TextNumber(p.symmetryFactor, "%.3f"), 7) +
               Padded(TextNumber(m.initialRiseE, "%.4g"), 16) +
               Padded(TextNumber(m.peakShapeE, "%.4g"), 14) +
               Padded(TextNumber(m.bucciFieschiE, "%.4g"), 17) +
               TextNumber(m.bucciFieschiTau0, "%.3g") + "\n";
    }
    if (result.background.kind != Background::None) {
        out += "\nbackground " + std::string(BackgroundName(result.background.kind)) + ":";
        for (std::size_t i = 0; i < result.background.coefficients.size(); ++i) {
            out += std::string(" ") + BackgroundCoefficientNames[i] + " = " +
                   WithSigma(result.background.coefficients[i], result.background.sigmas[i]);
        }
        out += result.background.kind == Background::Linear        ? "  (a + b T)"
               : result.background.kind == Background::Exponential ? "  (a + b exp(T/c))"
                                                                   : "";
        out += "\n";
    }
    out += "\nFOM " + TextNumber(s.fomPercent, "%.3f") + " %, R2 " + TextNumber(s.r2, "%.6f") +
           ", reduced chi2 " + TextNumber(s.chi2Reduced, "%.4g") +
           (s.dispersion ? ", dispersion " + TextNumber(s.dispersion, "%.4g") : "") + ", AIC " +
           TextNumber(s.aic, "%.2f") + ", BIC " + TextNumber(s.bic, "%.2f") + "\n";
    out += ObjectiveText(result) + " " + TextNumber(s.objective, "%.8g") + "\n";
    if (!result.countsTried.empty()) {
        out += "\ncounts tried (the smallest dispersion-scaled BIC among fits without a degenerate "
               "peak kept):\n";
        // The BIC column as wide as its widest figure and two blanks (a count far off the
        // curve has a BIC of ten digits and more).
        std::size_t bicWidth = 12;
        for (const CountTried& tried : result.countsTried) {
            bicWidth = std::max(bicWidth, TextNumber(tried.selectionBic, "%.2f").size() + 2);
        }
        for (const CountTried& tried : result.countsTried) {
            out += "  " + Padded(std::to_string(tried.peakCount), 4) +
                   Padded(BackgroundName(tried.background), 13) + "scaled BIC " +
                   Padded(TextNumber(tried.selectionBic, "%.2f"), bicWidth) + "FOM " +
                   Padded(TextNumber(tried.statistics.fomPercent, "%.3f") + " %", 10) +
                   (tried.chosen ? "<" : "") +
                   (tried.dropped.empty() ? "" : "除外: " + tried.dropped) + "\n";
        }
    }
    return WithoutTrailingBlanks(out);
}

} // namespace vorn::analysis
