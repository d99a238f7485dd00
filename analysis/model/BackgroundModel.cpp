/*
 * Computes a peak-free background and its parameter derivatives in the fit's own coordinates, then
 * converts fitted values to the usual coefficients. Each method switches on the same kind, so the
 * parameter count, gradient slots, Jacobian columns and bounds must keep one order. The object
 * holds only the kind and the span, while the parameters stay with the caller.
 */
#include "analysis/model/BackgroundModel.h"

#include <cmath>
#include <limits>

namespace vorn::analysis {

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();
// The exponential's scale c between a hundredth and ten times the data's range: steeper is a
// step, flatter is a line.
constexpr double SmallestScale = 0.01;
constexpr double LargestScale = 10;

} // namespace

int BackgroundModel::ParameterCount(Background kind) {
    switch (kind) {
    case Background::None:
        return 0;
    case Background::Constant:
        return 1;
    case Background::Linear:
        return 2;
    case Background::Exponential:
        return 3;
    }
    return 0;
}

// Writes one gradient entry per parameter, so the None case leaves the array untouched.
double BackgroundModel::Evaluate(const double* p, double temperature, double* gradient) const {
    switch (kind_) {
    case Background::None:
        return 0;
    case Background::Constant:
        if (gradient != nullptr) {
            gradient[0] = 1;
        }
        return p[0];
    case Background::Linear: {
        // The position t is 0 at T0 and 1 at T1, so the two derivatives are the shares 1 - t and
        // t. T0 and T1 must differ.
        const double t = (temperature - t0_) / (t1_ - t0_);
        if (gradient != nullptr) {
            gradient[0] = 1 - t;
            gradient[1] = t;
        }
        return p[0] + (p[1] - p[0]) * t;
    }
    case Background::Exponential: {
        // Measured from T1, the exponential is 1 there and stays at or below 1 across the span for
        // a positive scale; with c equal to the span it is e^-1, about 0.37, at T0.
        const double rise = std::exp((temperature - t1_) / p[2]);
        if (gradient != nullptr) {
            gradient[0] = 1;
            gradient[1] = rise;
            gradient[2] = -p[1] * rise * (temperature - t1_) / (p[2] * p[2]);
        }
        return p[0] + p[1] * rise;
    }
    }
    return 0;
}

std::vector<double> BackgroundModel::Natural(const double* p) const {
    switch (kind_) {
    case Background::None:
        return {};
    case Background::Constant:
        return {p[0]};
    case Background::Linear: {
        // Values 10 at 300 and 30 at 400 give a slope of 0.2 and an intercept of 10 - 0.2 * 300 =
        // -50.
        const double slope = (p[1] - p[0]) / (t1_ - t0_);
        return {p[0] - slope * t0_, slope};
    }
    case Background::Exponential:
        return {p[0], p[1] * std::exp(-t1_ / p[2]), p[2]};
    }
    return {};
}

std::vector<std::vector<double>> BackgroundModel::NaturalJacobian(const double* p) const {
    switch (kind_) {
    case Background::None:
        return {};
    case Background::Constant:
        return {{1}};
    case Background::Linear: {
        const double span = t1_ - t0_;
        // Rows are a and b, columns y0 and y1. For T0 = 300 and a span of 100 the first row is {4,
        // -3}, which turns y0 = 10, y1 = 30 into -50, as Natural does.
        return {{1 + t0_ / span, -t0_ / span}, {-1 / span, 1 / span}};
    }
    case Background::Exponential: {
        const double factor = std::exp(-t1_ / p[2]);
        return {{1, 0, 0}, {0, factor, p[1] * factor * t1_ / (p[2] * p[2])}, {0, 0, 1}};
    }
    }
    return {};
}

std::vector<std::array<double, 2>> BackgroundModel::Bounds(bool nonNegative) const {
    const double span = t1_ - t0_;
    const double lowestLevel = nonNegative ? 0 : -Infinity;
    switch (kind_) {
    case Background::None:
        return {};
    case Background::Constant:
        return {{lowestLevel, Infinity}};
    case Background::Linear:
        return {{lowestLevel, Infinity}, {lowestLevel, Infinity}};
    // The amplitude is held at zero or above even without `nonNegative`, so this background never
    // falls with temperature. The scale's lower bound keeps Evaluate from dividing by zero; a span
    // of 200 allows 2 to 2000.
    case Background::Exponential:
        return {
            {lowestLevel, Infinity}, {0, Infinity}, {SmallestScale * span, LargestScale * span}};
    }
    return {};
}

} // namespace vorn::analysis
