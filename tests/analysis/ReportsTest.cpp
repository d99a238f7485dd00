/*
 * Checks the JSON, text and CSV reports of a fit, and the model curves drawn from one, without
 * running a fit. Results are filled in by hand, which allows states that a real fit seldom gives,
 * such as an infinite frequency factor or a missing statistic. The tests then parse or split the
 * output and compare keys, columns and values with what was put in. Two shared peaks serve both as
 * the hand-made result and as the synthetic curve, so the drawn model can be checked against
 * numbers known in advance.
 */
#include "analysis/Reports.h"

#include "analysis/EvaluateFit.h"
#include "analysis/SettingNames.h"
#include "tests/analysis/SyntheticCurves.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace vorn::analysis {
namespace {

using testing::EvenTemperatures;
using testing::ModelCurve;

// Both maxima lie between 300 K and 520 K, the range of the results built below. They also start
// with the digit 4, which the check of the CSV rows relies on.
const std::vector<PeakParameters> TwoPeaks = {{400, 1.0, 1.0, 1}, {440, 0.6, 1.2, 1}};

// The two peaks of TwoPeaks as a fit of currents on a background would report them, built by
// hand: what EvaluateFit draws from it is the synthetic curve itself.
FitResult TwoPeakResult(Background background, std::vector<double> modelParameters) {
    // The range and the 221 points match a curve with a reading every 1 K. The unit and the sign
    // are left at the defaults of FitResult; the reports show these as nA and keep.
    FitResult r;
    r.startTemperature = 300;
    r.endTemperature = 520;
    r.fitFrom = 300;
    r.fitTo = 520;
    r.pointsRead = 221;
    // Only position, height and energy are copied; the kinetics stays at its default until a
    // caller sets it.
    for (const PeakParameters& p : TwoPeaks) {
        PeakResult peak;
        peak.tm = p.tm;
        peak.im = p.im;
        peak.e = p.e;
        r.peaks.push_back(peak);
    }
    r.background.kind = background;
    // How many parameters there are depends on the kind: none without a background, one for a
    // constant, two for a line.
    r.background.modelParameters = std::move(modelParameters);
    return r;
}

// A general-order fit of currents, built by hand: b with its sigma, Nt and the charge.
FitResult GeneralOrderOfCurrents() {
    // Picoamperes replace the default unit, so that the column heading can be seen to follow the
    // unit of the fit.
    FitResult r = TwoPeakResult(Background::None, {});
    r.unit = CurrentUnit::Picoampere;
    for (PeakResult& peak : r.peaks) {
        peak.kinetics = Kinetics::GeneralOrder;
        // What this number means depends on the kinetics. The reports write it as order_b for
        // general order, r_ratio for OTOR and e_width_eV for a Gaussian distribution.
        peak.parameter = 1.4;
        peak.parameterSigma = 0.05;
        peak.trapDensity = 2.5e9;
        peak.charge = 4e-12;
    }
    return r;
}

// A result as a fit could leave it, built by hand: an automatic count in counts, a peak without
// standard errors or model-free estimates, statistics that could not be computed, warnings.
FitResult HandBuilt() {
    FitResult r;
    // Counts have no charge and no trap density, so those entries of the reports must be empty for
    // this result.
    r.unit = CurrentUnit::Counts;
    r.likelihood = Likelihood::Poisson;
    r.sign = ValueSign::Flip;
    r.heatingRate = 60;
    r.area = 1;
    r.startTemperature = 300;
    r.endTemperature = 520;
    r.fitFrom = 300;
    r.fitTo = 520;
    r.pointsRead = 221;
    // The complete peak: its values are finite, and distinct enough to be recognised in the
    // reports.
    PeakResult sound;
    sound.tm = 400;
    sound.tmSigma = 0.25;
    sound.im = 1000;
    sound.imSigma = 12;
    sound.e = 1.0;
    sound.eSigma = 0.01;
    sound.nu = 3e11;
    sound.nuSigma = 2e10;
    sound.area = 30000;
    sound.fwhm = 30;
    sound.symmetryFactor = 0.42;
    sound.modelFree.initialRiseE = 0.98;
    // Four decimals on purpose: the JSON must keep 0.0123 while the text rounds it to 0.012.
    sound.modelFree.initialRiseESigma = 0.0123;
    sound.modelFree.peakShapeE = 1.01;
    // Another optimum of E near 2.9 eV fits about as well.
    sound.eInterval = Interval{0.97, 2.95};
    // The peak that went wrong: no height, no standard errors and no model-free estimates, so its
    // rows are mostly dashes or nulls.
    PeakResult empty;
    empty.tm = 470;
    empty.im = 0;
    empty.e = 5;
    // JSON has no way to write infinity, so this must come out as null there and as a dash in the
    // text.
    empty.nu = std::numeric_limits<double>::infinity();
    empty.degenerate = true;
    r.peaks = {sound, empty};
    // The figure of merit is not set and the AIC is NaN: one value is missing and the other not
    // finite, and the reports treat both alike.
    r.statistics.points = 221;
    r.statistics.freeParameters = 6;
    r.statistics.objective = 230.5;
    r.statistics.r2 = 0.999;
    r.statistics.chi2Reduced = 1.07;
    r.statistics.dispersion = 1.05;
    r.statistics.aic = NAN;
    r.statistics.bic = 1234.5;
    // The first warning belongs to peak 2, counted from 1; the second concerns the whole curve and
    // has no peak.
    r.warnings = {{2, WarningCode::EmptyPeak, "ピーク 2: 高さが雑音の範囲内です"},
                  {std::nullopt, WarningCode::PointsReordered, "3 点を温度の順に並べ替えました"}};
    // The second count has the smaller scaled BIC, 1250 against 1290, but carries a reason for
    // being dropped, and the first is marked as chosen. The reports have to show the marks they
    // are given rather than derive them from the numbers.
    CountTried one;
    one.peakCount = 1;
    one.statistics.bic = 1300;
    one.statistics.fomPercent = 4.5;
    one.selectionBic = 1290;
    one.chosen = true;
    CountTried two;
    two.peakCount = 2;
    two.background = Background::Exponential;
    two.statistics.bic = 1234.5;
    two.selectionBic = 1250;
    two.dropped = "ピーク 2: 高さが雑音の範囲内です";
    r.countsTried = {one, two};
    return r;
}

// Splits at line breaks. Empty lines in the middle are kept and count towards an index, while a
// break at the very end adds no extra line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The order matters: the column test compares it with the CSV heading and with the keys of a JSON
// peak. The row number, the kinetics, the interval of E and the degenerate mark are not listed,
// because not every test or format has them in this place.
const std::vector<std::string> PeakKeys = {"tm_K",
                                           "tm_sigma_K",
                                           "tm_sigma_model_K",
                                           "tm_sigma_total_K",
                                           "im",
                                           "im_sigma",
                                           "e_eV",
                                           "e_sigma_eV",
                                           "e_sigma_model_eV",
                                           "e_sigma_total_eV",
                                           "nu_Hz",
                                           "nu_sigma_Hz",
                                           "nu_sigma_model_Hz",
                                           "nu_sigma_total_Hz",
                                           "s_first_order_Hz",
                                           "order_b",
                                           "order_b_sigma",
                                           "alpha",
                                           "alpha_sigma",
                                           "r_ratio",
                                           "r_ratio_sigma",
                                           "e_width_eV",
                                           "e_width_sigma_eV",
                                           "nt_cm2",
                                           "charge_C",
                                           "area",
                                           "fwhm_K",
                                           "mu_g",
                                           "initial_rise_e_eV",
                                           "e_initial_rise_sigma_eV",
                                           "peak_shape_e_eV",
                                           "bucci_fieschi_e_eV",
                                           "bucci_fieschi_tau0_s"};

// A reader of the JSON should be able to rely on each key being there, so a missing value is
// written as null instead of being left out.
TEST(Reports, JsonHoldsEveryKeyWithNullWhereAValueIsMissingOrNotFinite) {
    // The parser accepts strict JSON alone, so a bare nan or inf in the report would already throw
    // here.
    const auto json = nlohmann::json::parse(JsonReport(HandBuilt()));
    for (const char* key :
         {"peak_count", "fom_percent", "r2", "chi2_reduced", "dispersion", "aic", "bic",
          "objective", "objective_value", "background", "peaks", "warnings", "counts_tried",
          "points", "points_read", "bin_width", "sign"}) {
        // A key whose value is null still counts as contained, which keeps a missing key apart
        // from a missing value.
        EXPECT_TRUE(json.contains(key)) << key;
    }
    EXPECT_EQ(json["objective"], "poisson_deviance");
    EXPECT_EQ(json["sign"], "flip");
    // This result never sets a sign, so it shows the default; HandBuilt covers the other one.
    EXPECT_EQ(nlohmann::json::parse(JsonReport(GeneralOrderOfCurrents()))["sign"], "keep");
    // Null because HandBuilt never sets it; the AIC below is null because it is NaN.
    EXPECT_TRUE(json["fom_percent"].is_null());
    EXPECT_TRUE(json["aic"].is_null());
    EXPECT_EQ(json["bic"], 1234.5);
    // Has to hold before the peaks are reached by index further down.
    ASSERT_EQ(json["peaks"].size(), 2u);
    for (const auto& peak : json["peaks"]) {
        for (const std::string& key : PeakKeys) {
            EXPECT_TRUE(peak.contains(key)) << key;
        }
        EXPECT_TRUE(peak["nt_cm2"].is_null());
        EXPECT_EQ(peak["kinetics"], "first");
        // A first-order peak has no parameter of a kinetics.
        for (const char* key : {"order_b", "alpha", "r_ratio", "e_width_eV"}) {
            EXPECT_TRUE(peak[key].is_null()) << key;
        }
    }
    EXPECT_FALSE(json["peaks"][0]["degenerate"]);
    EXPECT_TRUE(json["peaks"][1]["degenerate"]);
    // The interval is one array of lower and upper end, unlike the single numbers of the other
    // keys.
    EXPECT_EQ(json["peaks"][0]["e_interval_eV"], nlohmann::json::array({0.97, 2.95}));
    EXPECT_TRUE(json["peaks"][1]["e_interval_eV"].is_null()) << "one optimum";
    EXPECT_TRUE(json["peaks"][1]["nu_Hz"].is_null()) << "infinite";
    EXPECT_TRUE(json["peaks"][1]["tm_sigma_K"].is_null());
    EXPECT_EQ(json["peaks"][0]["e_initial_rise_sigma_eV"], 0.0123);
    EXPECT_TRUE(json["peaks"][1]["e_initial_rise_sigma_eV"].is_null());

    ASSERT_EQ(json["warnings"].size(), 2u);
    // A peak's number counts from 1, so this is the second entry of the peaks array,
    // json["peaks"][1].
    EXPECT_EQ(json["warnings"][0]["peak"], 2);
    EXPECT_EQ(json["warnings"][0]["code"], "empty_peak");
    EXPECT_EQ(json["warnings"][0]["message"], "ピーク 2: 高さが雑音の範囲内です");
    EXPECT_TRUE(json["warnings"][1]["peak"].is_null());
    EXPECT_EQ(json["warnings"][1]["code"], "points_reordered");

    ASSERT_EQ(json["counts_tried"].size(), 2u);
    EXPECT_EQ(json["counts_tried"][0]["chosen"], true);
    EXPECT_TRUE(json["counts_tried"][0]["dropped"].is_null());
    EXPECT_EQ(json["counts_tried"][1]["background"], "exponential");
    // This is selectionBic, the value used to compare counts; the plain BIC of the same fit is
    // 1234.5.
    EXPECT_EQ(json["counts_tried"][1]["bic_dispersion_scaled"], 1250);
    EXPECT_EQ(json["counts_tried"][1]["dropped"], "ピーク 2: 高さが雑音の範囲内です");
}

TEST(Reports, TextReportPrintsADashForWhatIsMissingAndTheWarnings) {
    const std::string text = TextReport(HandBuilt(), "glow.csv");
    // Both searches cover the whole report, so a label or a message containing these letters would
    // fail as well, for example the word "information".
    EXPECT_EQ(text.find("nan"), std::string::npos) << text;
    EXPECT_EQ(text.find("inf"), std::string::npos) << text;
    const std::vector<std::string> lines = Lines(text);
    // Guards the fixed indexes up to 7 used below.
    ASSERT_GT(lines.size(), 10u);
    EXPECT_EQ(lines[0], "Fit of glow.csv: 2 first-order peaks, background none, 221 points");
    EXPECT_EQ(lines[1], "heating rate 60 K/min, area 1 mm2, unit counts, objective Poisson "
                        "deviance, sign flip");
    // Warnings follow directly after the two heading lines, in the order of the result. Each takes
    // one line, so another warning in HandBuilt would push the peak rows below from 6 and 7 to 7
    // and 8.
    EXPECT_EQ(lines[2], "警告: ピーク 2: 高さが雑音の範囲内です");
    EXPECT_EQ(lines[3], "警告: 3 点を温度の順に並べ替えました");
    // The blank after the error belongs to the check: without it 0.25 would also match a longer
    // number such as 0.251.
    EXPECT_TRUE(lines[6].starts_with("1     400 ± 0.25 ")) << lines[6];
    EXPECT_TRUE(lines[7].starts_with("2     470 ± -    ")) << lines[7];
    // The model-free table: the initial rise with its standard error, a dash without an estimate.
    const auto modelFree = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.starts_with("peak  FWHM");
    });
    ASSERT_LT(modelFree + 2, lines.end());
    // Width 30, symmetry factor with three decimals, then the initial rise with its error rounded
    // from 0.0123 to 0.012.
    EXPECT_TRUE(modelFree[1].starts_with("1     30        0.420  0.98 ± 0.012          1.01 "))
        << modelFree[1];
    EXPECT_TRUE(modelFree[2].starts_with("2     -         -      -                     - "))
        << modelFree[2];
    // One line holds the statistics: a dash stands for the unset FOM and for the NaN AIC, and the
    // BIC is printed with two decimals.
    const auto statistics = std::find_if(
        lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("FOM "); });
    ASSERT_NE(statistics, lines.end());
    EXPECT_EQ(*statistics, "FOM - %, R2 0.999000, reduced chi2 1.07, dispersion 1.05, AIC -, BIC "
                           "1234.50");
    // The heading is compared as a whole line, because it also explains to the user how the count
    // was chosen.
    const auto counts = std::find(
        lines.begin(), lines.end(),
        "counts tried (the smallest dispersion-scaled BIC among fits without a degenerate or "
        "unphysical peak kept; weight: the fit's share in the uncertainty of the model):");
    ASSERT_NE(counts, lines.end());
    ASSERT_LT(counts + 2, lines.end());
    // The mark at the end of the line shows the chosen count; a count that was dropped ends with
    // its reason instead.
    EXPECT_TRUE(counts[1].ends_with("<")) << counts[1];
    EXPECT_TRUE(counts[2].ends_with("除外: ピーク 2: 高さが雑音の範囲内です")) << counts[2];
}

// Joins with commas and adds no quotes, which is enough for keys that contain neither.
std::string Joined(const std::vector<std::string>& keys) {
    std::string text;
    for (const std::string& key : keys) {
        text += (text.empty() ? "" : ",") + key;
    }
    return text;
}

// A fit of two kinetics, built by hand: an OTOR peak beside a Gaussian distribution.
FitResult TwoKinetics() {
    // The unit stays at its default, a current, so the text table has its Nt column although no
    // trap density is set here.
    FitResult r = TwoPeakResult(Background::None, {});
    r.peaks[0].kinetics = Kinetics::OneTrapOneCentre;
    r.peaks[0].parameter = 0.25;
    r.peaks[0].parameterSigma = 0.02;
    // The second peak gets no sigma for its parameter, so e_width_sigma_eV must be null beside a
    // width that is present.
    r.peaks[1].kinetics = Kinetics::GaussianEnergies;
    r.peaks[1].parameter = 0.04;
    return r;
}

// Every machine-readable report has one layout whatever the fit: the kinetics of each peak, the
// parameters of every kinetics (empty where the peak's has none), Nt and the charge (empty for
// counts). The text has the columns of the parameters some peak has, and Nt only for currents.
TEST(Reports, EachKindOfFitHasItsColumns) {
    // The kinetics stands before the keys of PeakKeys in the CSV as well as in the JSON.
    const std::vector<std::string> keys = [] {
        std::vector<std::string> k = PeakKeys;
        k.insert(k.begin(), "kinetics");
        return k;
    }();
    // The same list of keys is expected for all three fits, while the text heading differs from
    // one to the next. That is the contrast the test is about.
    const struct {
        const char* name;
        FitResult result;
        std::vector<std::string> keys;
        std::string textHeading;
    } cases[] = {
        {"first order, counts", HandBuilt(), keys,
         "peak  Tm (K)                E (eV)                Im (counts)             nu (Hz)"},
        {"general order, currents", GeneralOrderOfCurrents(), keys,
         "peak  Tm (K)                E (eV)                Im (pA)                 nu (Hz)"
         "               b                   Nt (cm-2)"},
        {"two kinetics, currents", TwoKinetics(), keys,
         "peak  kinetics     Tm (K)                E (eV)                Im (nA)                 "
         "nu (Hz)               R                   sigmaE (eV)         Nt (cm-2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One heading line and one row for each peak.
        const std::vector<std::string> table = Lines(PeakTableCsv(c.result));
        ASSERT_EQ(table.size(), c.result.peaks.size() + 1);
        EXPECT_EQ(table[0], "peak," + Joined(c.keys));
        for (std::size_t k = 1; k < table.size(); ++k) {
            // A row has a comma before each key's column, because the peak number comes first.
            // Empty fields keep their commas, so a value left out together with its separator is
            // noticed.
            EXPECT_EQ(std::count(table[k].begin(), table[k].end(), ','),
                      static_cast<std::ptrdiff_t>(c.keys.size()));
            // A row opens like "1,first,4": number, kinetics, then the first digit of Tm, which is
            // 400, 440 or 470 in these results.
            EXPECT_TRUE(table[k].starts_with(std::to_string(k) + ',' +
                                             NameOf(c.result.peaks[k - 1].kinetics) + ",4"))
                << table[k];
        }

        // Plain nlohmann::json sorts the keys by name; ordered_json keeps them as written, and
        // without that the comparison of the order below would mean nothing.
        const auto json = nlohmann::ordered_json::parse(JsonReport(c.result));
        std::vector<std::string> jsonKeys;
        for (const auto& item : json["peaks"][0].items()) {
            jsonKeys.push_back(item.key());
        }
        std::vector<std::string> expected = c.keys;
        // These two follow the shared keys in the JSON and have no column in the CSV.
        expected.push_back("e_interval_eV");
        expected.push_back("degenerate");
        EXPECT_EQ(jsonKeys, expected);

        const std::vector<std::string> text = Lines(TextReport(c.result, "glow.csv"));
        // The heading must match to the last blank, so a change of a column's width shows up here.
        EXPECT_NE(std::find(text.begin(), text.end(), c.textHeading), text.end())
            << TextReport(c.result, "glow.csv");
    }
    // The columns are settled above; these lines check that each parameter lands under the key of
    // its own kinetics and that the keys of the others stay null.
    const auto general = nlohmann::json::parse(JsonReport(GeneralOrderOfCurrents()));
    EXPECT_EQ(general["peaks"][1]["order_b"], 1.4);
    EXPECT_EQ(general["peaks"][1]["order_b_sigma"], 0.05);
    EXPECT_TRUE(general["peaks"][1]["alpha"].is_null());
    const auto two = nlohmann::json::parse(JsonReport(TwoKinetics()));
    EXPECT_EQ(two["peaks"][0]["kinetics"], "otor");
    EXPECT_EQ(two["peaks"][0]["r_ratio"], 0.25);
    EXPECT_TRUE(two["peaks"][0]["e_width_eV"].is_null());
    EXPECT_EQ(two["peaks"][1]["kinetics"], "gaussian");
    EXPECT_EQ(two["peaks"][1]["e_width_eV"], 0.04);
    EXPECT_TRUE(two["peaks"][1]["e_width_sigma_eV"].is_null());
    EXPECT_EQ(general["peaks"][1]["nt_cm2"], 2.5e9);
}

// The measured column has the sign the fit saw, so that a negated curve lies under its model.
TEST(Reports, ComponentsAddUpToTheFit) {
    const MeasuredCurve positive = ModelCurve(TwoPeaks, EvenTemperatures(300, 520, 221));
    for (const ValueSign sign : {ValueSign::Keep, ValueSign::Flip}) {
        SCOPED_TRACE(NameOf(sign));
        // The background is added to the result but not to the measured curve. The peaks alone
        // therefore reproduce the measurement, and the fit lies above it by the background.
        FitResult result = TwoPeakResult(Background::Linear, {0.01, 0.03});
        result.sign = sign;
        MeasuredCurve curve = positive;
        // Negated here and negated again by the report because of the Flip sign, so both runs must
        // give the same positive column.
        if (sign == ValueSign::Flip) {
            for (double& value : curve.values) {
                value = -value;
            }
        }
        const std::vector<std::string> components = Lines(ComponentsCsv(curve, result));
        // One row for each temperature of the curve, after the heading.
        ASSERT_EQ(components.size(), curve.temperatures.size() + 1);
        EXPECT_EQ(components[0], "temperature_K,measured,fit,peak1,peak2,background");
        for (std::size_t i = 1; i < components.size(); ++i) {
            double v[6];
            // A return value below 6 means that a column was empty or not a number; stopping there
            // keeps the rest of v from being read before it is set.
            ASSERT_EQ(std::sscanf(components[i].c_str(), "%lf,%lf,%lf,%lf,%lf,%lf", &v[0], &v[1],
                                  &v[2], &v[3], &v[4], &v[5]),
                      6)
                << components[i];
            EXPECT_EQ(v[0], curve.temperatures[i - 1]);
            // Compared exactly, so the CSV has to print enough digits for a double to survive
            // being written and read back.
            EXPECT_EQ(v[1], positive.values[i - 1]);
            EXPECT_NEAR(v[2], v[3] + v[4] + v[5], 1e-12);
            // The line through 0.01 at T0 and 0.03 at T1.
            EXPECT_NEAR(v[5], 0.01 + 0.02 * (v[0] - 300) / 220, 1e-12);
            EXPECT_NEAR(v[3] + v[4], positive.values[i - 1], 1e-12);
        }
    }
}

TEST(EvaluateFit, DrawsTheFittedModelAnywhere) {
    // The data of this result end at 520 K, yet the temperatures below go on to 600 K, so the
    // model is also drawn beyond the fitted range.
    const FitResult result = TwoPeakResult(Background::Constant, {0.01});
    // 350 K in 700 steps is 0.5 K each, so the temperature at index 100 is 300 K.
    const std::vector<double> fine = EvenTemperatures(250, 600, 701);
    const FitComponents drawn = EvaluateFit(result, fine);
    ASSERT_EQ(drawn.peaks.size(), 2u);
    ASSERT_EQ(drawn.background.size(), fine.size());
    // The same step of 0.5 K (300 K in 600 steps) but starting at 300 K, so index 0 here matches
    // index 100 of the fine temperatures.
    const MeasuredCurve exact = ModelCurve(TwoPeaks, EvenTemperatures(300, 600, 601));
    for (std::size_t i = 0; i < fine.size(); ++i) {
        if (fine[i] < 300) {
            // Below the data's first temperature only the background is drawn.
            EXPECT_EQ(drawn.total[i], drawn.background[i]);
        } else {
            // The shift by 100 lines up the two grids, and 0.01 is the constant background that
            // the synthetic curve does not contain. At index 300 both sides stand at 400 K, since
            // 200 steps of 0.5 K after 300 K end there.
            EXPECT_NEAR(drawn.total[i], exact.values[i - 100] + 0.01, 1e-12) << fine[i];
        }
    }
}

} // namespace
} // namespace vorn::analysis
