// The heating-rate line ln(Tm^2/beta) = (E/k)(1/Tm) + ln(E/(k nu)): E and nu back from the peak
// temperatures of a known level, the standard errors against a Monte Carlo of the points, R^2
// and chi-square per degree of freedom against their definitions, a line that is not straight.

#include "analysis/fit/HeatingRateLine.h"

#include "analysis/model/PhysicalConstants.h"
#include "tests/analysis/SyntheticCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <vector>

namespace vorn::analysis {
namespace {

constexpr double LevelEnergy = 1.2;     // eV
constexpr double LevelFrequency = 3e12; // s^-1
// From 0.05 to 20 K/s: Tm moves by some 90 K.
const double Rates[] = {0.05, 0.2, 1, 4, 20};

HeatingRatePoint PointAt(double tm, double rate, std::optional<double> sigma) {
    HeatingRatePoint p;
    p.heatingRate = rate * 60;
    p.tm = tm;
    p.tmSigma = sigma;
    p.inverseTm = 1 / tm;
    p.logTm2OverBeta = std::log(tm * tm / rate);
    return p;
}

// The level's peak temperatures, each known to `sigma` (K, growing with the rate as a fast
// heating's thermal lag does) or without an error.
std::vector<HeatingRatePoint> LevelPoints(bool withErrors, double e = LevelEnergy,
                                          double nu = LevelFrequency) {
    std::vector<HeatingRatePoint> points;
    for (std::size_t i = 0; i < std::size(Rates); ++i) {
        const double tm = testing::FirstOrderPeakTemperature(e, nu, Rates[i]);
        points.push_back(
            PointAt(tm, Rates[i], withErrors ? std::optional(0.2 + 0.15 * i) : std::nullopt));
    }
    return points;
}

double EnergyOf(const HeatingRateLineFit& line) {
    return line.slope / KelvinPerElectronvolt;
}

double FrequencyOf(const HeatingRateLineFit& line) {
    return line.slope * std::exp(-line.intercept);
}

TEST(HeatingRateLine, GivesTheLevelBackFromItsPeakTemperatures) {
    const struct {
        double e, nu;
    } levels[] = {{LevelEnergy, LevelFrequency}, {0.7, 1e8}, {2.1, 1e16}};
    for (const auto& level : levels) {
        for (const bool withErrors : {false, true}) {
            SCOPED_TRACE(::testing::Message() << level.e << " eV, errors " << withErrors);
            const HeatingRateLineFit line =
                FitHeatingRateLine(LevelPoints(withErrors, level.e, level.nu));
            EXPECT_EQ(line.weighted, withErrors);
            EXPECT_NEAR(EnergyOf(line) / level.e, 1, 1e-9);
            EXPECT_NEAR(FrequencyOf(line) / level.nu, 1, 1e-7);
            EXPECT_NEAR(line.r2, 1, 1e-12);
            EXPECT_NEAR(line.chi2Reduced, 0, 1e-9);
            EXPECT_FALSE(line.notStraight);
        }
    }
}

// The points of a copy: each Tm off the level's by Gaussian noise of its sigma, and the point
// moved along (dx, dy) with it.
std::vector<HeatingRatePoint> NoisyCopy(const std::vector<HeatingRatePoint>& exact,
                                        std::mt19937& generator) {
    std::normal_distribution<double> normal(0, 1);
    std::vector<HeatingRatePoint> copy;
    for (const HeatingRatePoint& p : exact) {
        const double rate = p.heatingRate / 60;
        copy.push_back(PointAt(p.tm + *p.tmSigma * normal(generator), rate, p.tmSigma));
    }
    return copy;
}

double Variance(const std::vector<double>& v) {
    double mean = 0;
    for (const double x : v) {
        mean += x / static_cast<double>(v.size());
    }
    double sum = 0;
    for (const double x : v) {
        sum += (x - mean) * (x - mean);
    }
    return sum / static_cast<double>(v.size() - 1);
}

// With the errors of Tm known, the line's variances are those of the points' errors: over
// copies of the points, the slope and the intercept spread as the variances of the exact
// points say, chi-square per degree of freedom is 1 on average, and a line is called not
// straight about once in a thousand. 4000 copies: the spread's variance is known to 2 %.
TEST(HeatingRateLine, StandardErrorsMatchAMonteCarloOfThePoints) {
    const std::vector<HeatingRatePoint> exact = LevelPoints(true);
    const HeatingRateLineFit reference = FitHeatingRateLine(exact);
    std::mt19937 generator(4242);
    constexpr int Copies = 4000;
    std::vector<double> slopes, intercepts;
    double chi2 = 0, products = 0;
    int notStraight = 0;
    for (int copy = 0; copy < Copies; ++copy) {
        const HeatingRateLineFit line = FitHeatingRateLine(NoisyCopy(exact, generator));
        slopes.push_back(line.slope);
        intercepts.push_back(line.intercept);
        chi2 += line.chi2Reduced / Copies;
        products +=
            (line.slope - reference.slope) * (line.intercept - reference.intercept) / Copies;
        notStraight += line.notStraight;
    }
    EXPECT_NEAR(Variance(slopes) / reference.slopeVariance, 1, 0.07);
    EXPECT_NEAR(Variance(intercepts) / reference.interceptVariance, 1, 0.07);
    EXPECT_NEAR(products / reference.covariance, 1, 0.07);
    // Three degrees of freedom: the mean of 4000 has a standard error of 0.013.
    EXPECT_NEAR(chi2, 1, 0.05);
    EXPECT_LE(notStraight, 12);
}

// Without errors the scatter gives them: for points scattered in y by sigma, chi-square per
// degree of freedom is sigma^2 on average and the variances the scatter implies match the
// spread of the slope over copies.
TEST(HeatingRateLine, WithoutErrorsTheScatterGivesThem) {
    const std::vector<HeatingRatePoint> exact = LevelPoints(false);
    std::mt19937 generator(777);
    std::normal_distribution<double> normal(0, 1);
    constexpr double Sigma = 0.02;
    constexpr int Copies = 4000;
    std::vector<double> slopes;
    double chi2 = 0, slopeVariance = 0;
    for (int copy = 0; copy < Copies; ++copy) {
        std::vector<HeatingRatePoint> points = exact;
        for (HeatingRatePoint& p : points) {
            p.logTm2OverBeta += Sigma * normal(generator);
        }
        const HeatingRateLineFit line = FitHeatingRateLine(points);
        ASSERT_FALSE(line.weighted);
        slopes.push_back(line.slope);
        chi2 += line.chi2Reduced / Copies;
        slopeVariance += line.slopeVariance / Copies;
    }
    EXPECT_NEAR(chi2 / (Sigma * Sigma), 1, 0.05);
    EXPECT_NEAR(Variance(slopes) / slopeVariance, 1, 0.07);
}

// At the line fitted, R^2 and chi-square are what they are defined as: each point weighed by the
// inverse of its effective variance sigma_Tm^2 (2/Tm + b/Tm^2)^2 at the slope b found (or alike
// without errors), r its residual from the line, chi^2 = sum w r^2 over n - 2, and
// R^2 = 1 - sum w r^2 / sum w (y - mean_w y)^2. The line is the weighted least-squares one:
// its residuals have no weighted sum and no weighted moment in x.
TEST(HeatingRateLine, RSquaredAndChiSquareAreThoseOfTheWeightedResiduals) {
    std::mt19937 generator(99);
    for (const bool withErrors : {false, true}) {
        SCOPED_TRACE(withErrors ? "with errors" : "without");
        std::vector<HeatingRatePoint> points = NoisyCopy(LevelPoints(true), generator);
        if (!withErrors) {
            for (HeatingRatePoint& p : points) {
                p.tmSigma.reset();
            }
        }
        const HeatingRateLineFit line = FitHeatingRateLine(points);
        double sw = 0, swy = 0;
        std::vector<double> w;
        for (const HeatingRatePoint& p : points) {
            const double along =
                withErrors ? *p.tmSigma * (2 / p.tm + line.slope / (p.tm * p.tm)) : 1;
            w.push_back(1 / (along * along));
            sw += w.back();
            swy += w.back() * p.logTm2OverBeta;
        }
        double chi2 = 0, total = 0, sumR = 0, momentR = 0, scale = 0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const double y = points[i].logTm2OverBeta;
            const double r = y - line.intercept - line.slope * points[i].inverseTm;
            chi2 += w[i] * r * r;
            total += w[i] * (y - swy / sw) * (y - swy / sw);
            sumR += w[i] * r;
            momentR += w[i] * r * points[i].inverseTm;
            scale += w[i] * std::abs(r);
        }
        // The effective variance is iterated a few times, not to the last digit.
        EXPECT_NEAR(sumR, 0, 1e-6 * scale);
        EXPECT_NEAR(momentR, 0, 1e-6 * scale * points.front().inverseTm);
        EXPECT_NEAR(line.chi2Reduced, chi2 / (points.size() - 2), 1e-6 * line.chi2Reduced);
        EXPECT_NEAR(line.r2, 1 - chi2 / total, 1e-9);
        EXPECT_GT(line.r2, 0.99);
        EXPECT_LT(line.r2, 1);
    }
}

// One peak's Tm 8 K off at the middle rate, far beyond its error of half a kelvin, bends the
// line: with errors chi-square says so, without them R^2 below 0.999 does.
TEST(HeatingRateLine, SaysWhenThePointsAreNotOnALine) {
    for (const bool withErrors : {false, true}) {
        SCOPED_TRACE(withErrors ? "with errors" : "without");
        std::vector<HeatingRatePoint> points = LevelPoints(withErrors);
        const HeatingRatePoint& middle = points[2];
        points[2] = PointAt(middle.tm + 8, Rates[2], middle.tmSigma);
        const HeatingRateLineFit line = FitHeatingRateLine(points);
        EXPECT_TRUE(line.notStraight);
        if (withErrors) {
            EXPECT_GT(line.chi2Reduced, 50);
        } else {
            EXPECT_LT(line.r2, 0.999);
        }
        // The errors are widened by the scatter, so that they still cover the truth.
        EXPECT_LT(std::abs(EnergyOf(line) - LevelEnergy),
                  3 * std::sqrt(line.slopeVariance) / KelvinPerElectronvolt);
    }
}

} // namespace
} // namespace vorn::analysis
