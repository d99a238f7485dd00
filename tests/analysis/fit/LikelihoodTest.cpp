// The Poisson likelihood the fit of counts minimises, and the figures of merit of a fit: the
// residuals' squares must add up to the deviance, their slopes must be the deviance's, and no
// figure may come out as nan or infinity.

#include "analysis/fit/Likelihood.h"
#include "analysis/fit/FitStatistics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorn::analysis {
namespace {

// The deviance term straight from its definition, in long double: 2 [mu - y + y ln(y / mu)].
double DevianceByDefinition(double y, double mu) {
    const long double m = mu, c = y;
    const long double term = c > 0 ? m - c + c * std::log(c / m) : m;
    return static_cast<double>(2 * term);
}

TEST(DevianceResidual, SquaresToTheDevianceWithTheDeviancesSlope) {
    struct Case {
        const char* name;
        double count, mean;
    };
    const Case cases[] = {
        {"zero counts", 0, 3},
        {"model above the count", 3, 10},
        {"model below the count", 10, 3},
        {"model on the count", 7, 7},
        {"within a part in a million (the series)", 1e6, 1e6 + 3},
        {"a large count far off", 5e7, 4e7},
        {"a single count", 1, 0.2},
        // A tail written as 1e-250 counts: delta = mu / y would overflow its square.
        {"a count that rounds to zero against its mean", 1e-250, 100},
        {"a count of 1e-200", 1e-200, 5},
    };
    const double floor = 1e-9;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PoissonResidual r = DevianceResidual(c.count, c.mean, floor);
        const double expected = DevianceByDefinition(c.count, c.mean);
        EXPECT_NEAR(r.value * r.value, expected, 1e-12 * std::max(1.0, expected));
        EXPECT_NEAR(DevianceTerm(c.count, c.mean, floor), expected,
                    1e-12 * std::max(1.0, expected));
        // The sign says on which side the model lies.
        EXPECT_EQ(r.value > 0, c.mean > c.count);
        EXPECT_EQ(r.value < 0, c.mean < c.count);
        // dr/dmu against a central difference.
        const double h = 1e-6 * c.mean;
        const double numeric = (DevianceResidual(c.count, c.mean + h, floor).value -
                                DevianceResidual(c.count, c.mean - h, floor).value) /
                               (2 * h);
        EXPECT_NEAR(r.slope, numeric, 1e-6 * std::abs(numeric) + 1e-9);
    }
}

// A model at or below zero where counts were seen (a peak's tail, a background gone negative)
// costs much but finitely, and the cost keeps rising as the model falls: the solver is pushed
// back up, never handed an infinity.
TEST(DevianceResidual, FiniteAndRisingBelowTheFloor) {
    const double floor = 1e-3;
    double previous = 0;
    for (const double mean : {1e-2, 2e-3, 1e-3, 5e-4, 0.0, -1.0, -1e3}) {
        SCOPED_TRACE(mean);
        const PoissonResidual r = DevianceResidual(4, mean, floor);
        EXPECT_TRUE(std::isfinite(r.value) && std::isfinite(r.slope));
        EXPECT_GT(r.slope, 0);
        EXPECT_GT(DevianceTerm(4, mean, floor), previous);
        EXPECT_TRUE(std::isfinite(MinusTwoLogPoisson(4, mean, floor)));
        previous = DevianceTerm(4, mean, floor);
    }
    // Value and slope join at the floor.
    const PoissonResidual at = DevianceResidual(4, floor, floor);
    const PoissonResidual below = DevianceResidual(4, floor * (1 - 1e-9), floor);
    EXPECT_NEAR(below.value, at.value, 1e-6 * std::abs(at.value));
    EXPECT_NEAR(below.slope, at.slope, 1e-6 * std::abs(at.slope));
}

// -2 ln L of Poisson counts differs from the deviance by a constant of the data alone, so both
// rank models alike: a check of the log-factorial and of the y ln y the deviance leaves out.
TEST(MinusTwoLogPoisson, DiffersFromTheDevianceByTheSaturatedModel) {
    for (const double y : {0.0, 1.0, 12.0, 3e4}) {
        SCOPED_TRACE(y);
        const double saturated = MinusTwoLogPoisson(y, std::max(y, 1e-300), 1e-300);
        for (const double mu : {0.5, 11.0, 2.9e4}) {
            EXPECT_NEAR(MinusTwoLogPoisson(y, mu, 1e-9) - saturated, DevianceTerm(y, mu, 1e-9),
                        1e-9 * std::max(1.0, saturated));
        }
    }
}

// Figures that have no meaning for a fit are absent, never nan or infinity.
TEST(ComputeStatistics, FiguresWithoutMeaningAreAbsent) {
    struct Case {
        const char* name;
        std::vector<double> measured, fitted;
        Likelihood likelihood;
        bool fom, r2;
    };
    const Case cases[] = {
        {"a fit of ordinary currents",
         {1, 3, 2, 1},
         {1.1, 2.8, 2.1, 0.9},
         Likelihood::LeastSquares,
         true,
         true},
        // A background below zero can make the fitted sum zero or negative: 100 sum|r| / sum fit
        // is then no percentage.
        {"a fitted sum below zero",
         {1, -3, 1, -2},
         {0.5, -3, 0.5, -2},
         Likelihood::LeastSquares,
         false,
         true},
        {"a fitted sum of zero",
         {0, 0, 0, 0},
         {1, -1, 1, -1},
         Likelihood::LeastSquares,
         false,
         false},
        // A flat curve has no variation for R^2 to explain.
        {"a flat curve", {2, 2, 2, 2}, {2, 2, 2, 2}, Likelihood::LeastSquares, true, false},
        {"counts", {0, 4, 9, 3}, {0.5, 5, 8, 3}, Likelihood::Poisson, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FitStatistics s = ComputeStatistics(c.measured, c.fitted, {}, c.likelihood, 1);
        EXPECT_EQ(s.fomPercent.has_value(), c.fom);
        EXPECT_EQ(s.r2.has_value(), c.r2);
        for (const std::optional<double>& figure :
             {s.fomPercent, s.r2, s.chi2Reduced, s.dispersion, s.aic, s.bic}) {
            EXPECT_TRUE(!figure || std::isfinite(*figure));
        }
        EXPECT_TRUE(std::isfinite(s.objective));
        EXPECT_EQ(s.dispersion.has_value(), c.likelihood == Likelihood::Poisson);
    }
}

// The deviance reported is the true one, of the model's own means: the floor that keeps the
// solver's deviance finite (a mean of 1e-9 of the scale) is not the data's. A model that all but
// vanishes where counts were seen costs 2 y ln(y / mu) there, and one of zero is impossible.
TEST(ComputeStatistics, ThePoissonDevianceIsTheTrueOne) {
    struct Case {
        const char* name;
        double count, mean;
        double deviance; // of the point, 2 [mu - y + y ln(y / mu)]
    };
    const Case cases[] = {
        {"a mean far below the solver's floor", 3, 1e-12,
         2 * (1e-12 - 3 + 3 * std::log(3 / 1e-12))},
        {"a mean of zero where nothing was counted", 0, 0, 0},
        {"a mean of zero where counts were seen", 3, 0, INFINITY},
        {"a mean below zero where counts were seen", 3, -1, INFINITY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> measured = {c.count, 40, 90, 30};
        const std::vector<double> fitted = {c.mean, 40, 90, 30};
        const FitStatistics s = ComputeStatistics(measured, fitted, {}, Likelihood::Poisson, 1);
        if (std::isfinite(c.deviance)) {
            EXPECT_NEAR(s.objective, c.deviance, 1e-9 * std::max(1.0, c.deviance));
            EXPECT_TRUE(s.dispersion.has_value());
        } else {
            EXPECT_EQ(s.objective, INFINITY);
            EXPECT_FALSE(s.dispersion.has_value());
            EXPECT_FALSE(s.bic.has_value());
        }
    }
}

// A binned point that averages m points read weighs m times: the statistics of a curve binned
// from identical neighbours are those of the curve itself.
TEST(ComputeStatistics, BinnedPointsCountAsThePointsTheyAverage) {
    const std::vector<double> measured = {1, 3, 2, 1}, fitted = {1.1, 2.8, 2.1, 0.9};
    std::vector<double> doubled, doubledFit;
    for (std::size_t i = 0; i < measured.size(); ++i) {
        doubled.insert(doubled.end(), 2, measured[i]);
        doubledFit.insert(doubledFit.end(), 2, fitted[i]);
    }
    for (const Likelihood likelihood : {Likelihood::LeastSquares, Likelihood::Poisson}) {
        const FitStatistics binned =
            ComputeStatistics(measured, fitted, {2, 2, 2, 2}, likelihood, 1);
        const FitStatistics whole = ComputeStatistics(doubled, doubledFit, {}, likelihood, 1);
        EXPECT_NEAR(binned.objective, whole.objective, 1e-12);
        EXPECT_NEAR(*binned.fomPercent, *whole.fomPercent, 1e-12);
        EXPECT_NEAR(*binned.r2, *whole.r2, 1e-12);
    }
}

} // namespace
} // namespace vorn::analysis
