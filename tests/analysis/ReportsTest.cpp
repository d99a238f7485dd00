#include "analysis/Reports.h"

#include "analysis/EvaluateFit.h"
#include "analysis/FitCurve.h"
#include "tests/analysis/SyntheticCurves.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>

namespace vorn::analysis {
namespace {

using testing::EvenTemperatures;
using testing::ModelCurve;

const std::vector<PeakParameters> TwoPeaks = {{400, 1.0, 1.0, 1}, {440, 0.6, 1.2, 1}};

FitResult TwoPeakFit(std::optional<int> count, CurrentUnit unit, Background background) {
    MeasuredCurve curve = ModelCurve(TwoPeaks, EvenTemperatures(300, 520, 221));
    for (double& value : curve.values) {
        value += background == Background::None ? 0 : 0.01;
    }
    FitSettings settings;
    settings.peakCount = count;
    settings.maxPeaks = 3;
    settings.unit = unit;
    settings.background = background;
    return FitCurve(curve, settings);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

const std::vector<std::string> PeakKeys = {"tm_K",
                                           "tm_sigma_K",
                                           "im",
                                           "im_sigma",
                                           "e_eV",
                                           "e_sigma_eV",
                                           "nu_Hz",
                                           "nu_sigma_Hz",
                                           "nt_cm2",
                                           "charge_C",
                                           "area",
                                           "fwhm_K",
                                           "mu_g",
                                           "initial_rise_e_eV",
                                           "peak_shape_e_eV",
                                           "bucci_fieschi_e_eV",
                                           "bucci_fieschi_tau0_s"};

TEST(Reports, JsonHasTheIssuesKeysWithNullWhereAValueIsMissing) {
    struct Case {
        std::optional<int> count;
        CurrentUnit unit;
        Background background;
    };
    for (const Case& c : {Case{2, CurrentUnit::Nanoampere, Background::Constant},
                          Case{std::nullopt, CurrentUnit::Counts, Background::Constant}}) {
        const FitResult result = TwoPeakFit(c.count, c.unit, c.background);
        const auto json = nlohmann::json::parse(JsonReport(result));
        for (const char* key : {"peak_count", "fom_percent", "r2", "chi2_reduced", "aic", "bic",
                                "background", "peaks"}) {
            EXPECT_TRUE(json.contains(key)) << key;
        }
        EXPECT_EQ(json["peak_count"], 2);
        EXPECT_EQ(json.contains("counts_tried"), !c.count.has_value());
        if (!c.count) {
            ASSERT_EQ(json["counts_tried"].size(), 3u);
            EXPECT_EQ(json["counts_tried"][1]["peak_count"], 2);
            EXPECT_EQ(json["counts_tried"][1]["bic"], json["bic"]);
        }
        EXPECT_EQ(json["background"]["kind"], "constant");
        EXPECT_NEAR(json["background"]["a"].get<double>(), 0.01, 1e-8);
        ASSERT_EQ(json["peaks"].size(), 2u);
        double previous = 0;
        for (const auto& peak : json["peaks"]) {
            for (const std::string& key : PeakKeys) {
                EXPECT_TRUE(peak.contains(key)) << key;
            }
            EXPECT_GT(peak["tm_K"].get<double>(), previous);
            previous = peak["tm_K"].get<double>();
            const bool current = c.unit != CurrentUnit::Counts;
            EXPECT_EQ(peak["nt_cm2"].is_null(), !current);
            EXPECT_EQ(peak["charge_C"].is_null(), !current);
            EXPECT_EQ(peak["bucci_fieschi_e_eV"].is_null(), !current);
            EXPECT_FALSE(peak.contains("b"));
        }
    }
}

TEST(Reports, PeakTableAndComponents) {
    const FitResult result = TwoPeakFit(2, CurrentUnit::Nanoampere, Background::Linear);
    const std::vector<std::string> table = Lines(PeakTableCsv(result));
    ASSERT_EQ(table.size(), 3u);
    std::string header = "peak";
    for (const std::string& key : PeakKeys) {
        header += "," + key;
    }
    EXPECT_EQ(table[0], header);
    EXPECT_NEAR(std::stod(table[1].substr(2)), 400, 1e-6);
    EXPECT_TRUE(table[2].starts_with("2,4"));

    const MeasuredCurve curve = ModelCurve(TwoPeaks, EvenTemperatures(300, 520, 221));
    const std::vector<std::string> components = Lines(ComponentsCsv(curve, result));
    ASSERT_EQ(components.size(), curve.temperatures.size() + 1);
    EXPECT_EQ(components[0], "temperature_K,measured,fit,peak1,peak2,background");
    // fit = peak1 + peak2 + background on every line.
    for (std::size_t i = 1; i < components.size(); ++i) {
        double v[6];
        ASSERT_EQ(std::sscanf(components[i].c_str(), "%lf,%lf,%lf,%lf,%lf,%lf", &v[0], &v[1], &v[2],
                              &v[3], &v[4], &v[5]),
                  6);
        EXPECT_EQ(v[0], curve.temperatures[i - 1]);
        EXPECT_NEAR(v[2], v[3] + v[4] + v[5], 1e-12);
    }
}

TEST(Reports, TextReportHasOneLinePerPeak) {
    const FitResult result = TwoPeakFit(std::nullopt, CurrentUnit::Nanoampere, Background::None);
    const std::vector<std::string> lines = Lines(TextReport(result, "two.csv"));
    ASSERT_GT(lines.size(), 8u);
    EXPECT_EQ(lines[0], "Fit of two.csv: 2 first-order peaks, background none, 221 points");
    EXPECT_TRUE(lines[3].starts_with("peak  Tm (K)"));
    EXPECT_TRUE(lines[4].starts_with("1     400 ± "));
    EXPECT_TRUE(lines[5].starts_with("2     440 ± "));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "counts tried (smallest BIC kept):"),
              lines.end());
}

TEST(EvaluateFit, DrawsTheFittedModelAnywhere) {
    const FitResult result = TwoPeakFit(2, CurrentUnit::Nanoampere, Background::Constant);
    const std::vector<double> fine = EvenTemperatures(250, 600, 701);
    const FitComponents drawn = EvaluateFit(result, fine);
    ASSERT_EQ(drawn.peaks.size(), 2u);
    ASSERT_EQ(drawn.background.size(), fine.size());
    const MeasuredCurve exact = ModelCurve(TwoPeaks, EvenTemperatures(300, 600, 601));
    for (std::size_t i = 0; i < fine.size(); ++i) {
        if (fine[i] < 300) {
            // Below the data's first temperature only the background is drawn.
            EXPECT_EQ(drawn.total[i], drawn.background[i]);
        } else {
            EXPECT_NEAR(drawn.total[i], exact.values[i - 100] + 0.01, 1e-7) << fine[i];
        }
    }
}

} // namespace
} // namespace vorn::analysis
