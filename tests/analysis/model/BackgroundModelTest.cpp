// The background's derivatives feed the fit's Jacobian and its natural coefficients feed the
// reported background with its errors: both against central differences, for every kind of
// background, over the whole range the fit evaluates it on.

#include "analysis/model/BackgroundModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace vorn::analysis {
namespace {

struct BackgroundCase {
    const char* name;
    Background kind;
    double t0, t1;
    std::vector<double> parameters; // in the fit's coordinates (BackgroundModel.h)
};

const BackgroundCase BackgroundCases[] = {
    {"none", Background::None, 300, 600, {}},
    {"constant", Background::Constant, 300, 600, {0.05}},
    {"constant below zero", Background::Constant, 300, 600, {-0.2}},
    {"rising line", Background::Linear, 300, 600, {0.1, 0.3}},
    {"line falling through zero", Background::Linear, 50, 450, {0.5, -0.1}},
    {"line over half a kelvin", Background::Linear, 300, 300.5, {0.2, 0.25}},
    {"exponential", Background::Exponential, 300, 600, {0.02, 0.4, 30}},
    {"exponential at its steepest", Background::Exponential, 300, 600, {0.02, 0.4, 3}},
    {"exponential at its flattest", Background::Exponential, 300, 600, {-0.1, 0.4, 3000}},
    {"exponential without a rise", Background::Exponential, 100, 700, {0.3, 0, 60}},
};

// The temperatures the fit sees: from T0 to T1.
std::vector<double> Temperatures(const BackgroundCase& c) {
    std::vector<double> t;
    for (int i = 0; i <= 24; ++i) {
        t.push_back(c.t0 + (c.t1 - c.t0) * i / 24);
    }
    return t;
}

// A step in the parameter's own size, at least that of a background in the scaled unit (0.1),
// where the parameter is near zero.
double StepFor(double parameter) {
    return 1e-6 * std::max(std::abs(parameter), 0.1);
}

TEST(BackgroundModel, DerivativesMatchCentralDifferences) {
    constexpr double Unwritten = -12345;
    for (const BackgroundCase& c : BackgroundCases) {
        SCOPED_TRACE(c.name);
        const BackgroundModel model(c.kind, c.t0, c.t1);
        const std::vector<double>& p = c.parameters;
        ASSERT_EQ(model.ParameterCount(), static_cast<int>(p.size()));
        for (const double t : Temperatures(c)) {
            // The slots past the background's own belong to the next parameter block of the
            // fit's Jacobian: they must stay as they were.
            std::vector<double> gradient(p.size() + 2, Unwritten);
            const double value = model.Evaluate(p.data(), t, gradient.data());
            ASSERT_TRUE(std::isfinite(value)) << t;
            EXPECT_EQ(gradient[p.size()], Unwritten) << t;
            EXPECT_EQ(gradient[p.size() + 1], Unwritten) << t;
            EXPECT_EQ(model.Evaluate(p.data(), t, nullptr), value) << t;
            for (std::size_t j = 0; j < p.size(); ++j) {
                const double h = StepFor(p[j]);
                std::vector<double> up = p, down = p;
                up[j] += h;
                down[j] -= h;
                const double numeric = (model.Evaluate(up.data(), t, nullptr) -
                                        model.Evaluate(down.data(), t, nullptr)) /
                                       (2 * h);
                EXPECT_NEAR(gradient[j], numeric, 1e-7 * (1 + std::abs(numeric)))
                    << "T " << t << " parameter " << j;
            }
        }
    }
}

// The natural coefficients describe the same curve (a; a + b T; a + b exp(T / c)), and their
// Jacobian, which carries the fit's covariance over to them, is theirs.
TEST(BackgroundModel, NaturalCoefficientsAndTheirJacobian) {
    for (const BackgroundCase& c : BackgroundCases) {
        SCOPED_TRACE(c.name);
        const BackgroundModel model(c.kind, c.t0, c.t1);
        const std::vector<double>& p = c.parameters;
        const std::vector<double> natural = model.Natural(p.data());
        ASSERT_EQ(natural.size(), p.size());
        for (const double t : Temperatures(c)) {
            double fromNatural = 0;
            switch (c.kind) {
            case Background::None:
                break;
            case Background::Constant:
                fromNatural = natural[0];
                break;
            case Background::Linear:
                fromNatural = natural[0] + natural[1] * t;
                break;
            case Background::Exponential:
                fromNatural = natural[0] + natural[1] * std::exp(t / natural[2]);
                break;
            }
            EXPECT_NEAR(fromNatural, model.Evaluate(p.data(), t, nullptr), 1e-12) << t;
        }

        const std::vector<std::vector<double>> jacobian = model.NaturalJacobian(p.data());
        ASSERT_EQ(jacobian.size(), p.size());
        for (std::size_t j = 0; j < p.size(); ++j) {
            const double h = StepFor(p[j]);
            std::vector<double> up = p, down = p;
            up[j] += h;
            down[j] -= h;
            const std::vector<double> above = model.Natural(up.data());
            const std::vector<double> below = model.Natural(down.data());
            for (std::size_t row = 0; row < p.size(); ++row) {
                ASSERT_EQ(jacobian[row].size(), p.size());
                const double numeric = (above[row] - below[row]) / (2 * h);
                EXPECT_NEAR(jacobian[row][j], numeric, 1e-7 * std::abs(numeric) + 1e-12)
                    << "coefficient " << row << " parameter " << j;
            }
        }
    }
}

} // namespace
} // namespace vorn::analysis
