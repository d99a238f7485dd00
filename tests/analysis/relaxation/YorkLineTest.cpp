#include "analysis/relaxation/YorkLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace vorn::analysis {
namespace {

// Points whose errors are strongly correlated ellipses tilted against the line, as a relaxation's
// E and ln tau0 are: the scatter along each ellipse pulls an ordinary fit's slope towards the
// ellipses' own.
struct Ellipse {
    double sx, sy, rho;
};

std::vector<ErrorPoint> PointsOn(double a, double b, const std::vector<double>& xs,
                                 const std::vector<Ellipse>& ellipses) {
    std::vector<ErrorPoint> points;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        const Ellipse& e = ellipses[i % ellipses.size()];
        points.push_back({xs[i], a + b * xs[i], e.sx * e.sx, e.sy * e.sy, e.rho * e.sx * e.sy});
    }
    return points;
}

// sum W(b) (y - a - b x)^2 with a at its optimum for b: the quantity York's slope minimises.
double Objective(const std::vector<ErrorPoint>& points, double b) {
    double sw = 0, swx = 0, swy = 0;
    std::vector<double> w;
    for (const ErrorPoint& p : points) {
        w.push_back(1 / (p.yVariance - 2 * b * p.covariance + b * b * p.xVariance));
        sw += w.back();
        swx += w.back() * p.x;
        swy += w.back() * p.y;
    }
    const double a = (swy - b * swx) / sw;
    double chi2 = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double r = points[i].y - a - b * points[i].x;
        chi2 += w[i] * r * r;
    }
    return chi2;
}

const std::vector<Ellipse> Ellipses = {
    {0.02, 0.7, -0.999}, {0.05, 1.6, -0.998}, {0.01, 0.3, -0.99}};

TEST(YorkLine, PointsOnTheLineGiveItWhateverTheirErrors) {
    const auto points = PointsOn(-16, -25.8, {2.2, 2.5, 2.8, 3.2, 3.7}, Ellipses);
    const auto line = FitYorkLine(points);
    ASSERT_TRUE(line);
    EXPECT_NEAR(line->slope, -25.8, 1e-9);
    EXPECT_NEAR(line->intercept, -16, 1e-8);
    EXPECT_NEAR(line->chi2Reduced, 0, 1e-12);
}

// Scattered points: the slope is where the objective is least, found here by a golden-section
// search of its own, and the objective is higher on either side.
TEST(YorkLine, TheSlopeMinimisesTheSumOfSquaresAcrossTheLine) {
    std::mt19937 generator(11);
    std::normal_distribution<double> normal;
    auto points = PointsOn(-16, -25.8, {2.0, 2.3, 2.6, 2.9, 3.3, 3.8, 4.2}, Ellipses);
    for (ErrorPoint& p : points) {
        const double sx = std::sqrt(p.xVariance), sy = std::sqrt(p.yVariance);
        const double rho = p.covariance / (sx * sy);
        const double u = normal(generator), v = normal(generator);
        p.x += sx * u;
        p.y += sy * (rho * u + std::sqrt(1 - rho * rho) * v);
    }
    const auto line = FitYorkLine(points);
    ASSERT_TRUE(line);
    double low = -40, high = -10;
    const double golden = (std::sqrt(5.0) - 1) / 2;
    for (int i = 0; i < 200; ++i) {
        const double m1 = high - golden * (high - low), m2 = low + golden * (high - low);
        if (Objective(points, m1) < Objective(points, m2)) {
            high = m2;
        } else {
            low = m1;
        }
    }
    EXPECT_NEAR(line->slope, (low + high) / 2, 1e-6);
    EXPECT_LT(Objective(points, line->slope), Objective(points, line->slope + 0.01));
    EXPECT_LT(Objective(points, line->slope), Objective(points, line->slope - 0.01));
}

// The slope's and the intercept's standard errors against their scatter over noisy copies: a
// variance that left out the covariance of the points' errors would be far off.
TEST(YorkLine, TheStandardErrorsAreThoseOfTheSlopeAndInterceptOverCopies) {
    std::mt19937 generator(5);
    std::normal_distribution<double> normal;
    const auto exact = PointsOn(-16, -25.8, {2.0, 2.4, 2.8, 3.2, 3.6, 4.0}, Ellipses);
    const int copies = 2000;
    double sb = 0, sbb = 0, sa = 0, saa = 0, reportedB = 0, reportedA = 0;
    for (int c = 0; c < copies; ++c) {
        auto points = exact;
        for (ErrorPoint& p : points) {
            const double sx = std::sqrt(p.xVariance), sy = std::sqrt(p.yVariance);
            const double rho = p.covariance / (sx * sy);
            const double u = normal(generator), v = normal(generator);
            p.x += sx * u;
            p.y += sy * (rho * u + std::sqrt(1 - rho * rho) * v);
        }
        const auto line = FitYorkLine(points);
        ASSERT_TRUE(line);
        sb += line->slope;
        sbb += line->slope * line->slope;
        sa += line->intercept;
        saa += line->intercept * line->intercept;
        reportedB += std::sqrt(line->slopeVariance) / copies;
        reportedA += std::sqrt(line->interceptVariance) / copies;
    }
    const double spreadB = std::sqrt(sbb / copies - (sb / copies) * (sb / copies));
    const double spreadA = std::sqrt(saa / copies - (sa / copies) * (sa / copies));
    EXPECT_NEAR(sb / copies, -25.8, 3 * spreadB / std::sqrt(copies) + 0.01 * spreadB);
    EXPECT_NEAR(reportedB / spreadB, 1, 0.1);
    EXPECT_NEAR(reportedA / spreadA, 1, 0.1);
}

TEST(YorkLine, NoneWithoutALine) {
    const struct {
        const char* name;
        std::vector<ErrorPoint> points;
    } cases[] = {
        {"two points", {{1, 1, 1, 1, 0}, {2, 2, 1, 1, 0}}},
        {"an error of zero", {{1, 1, 1, 1, 0}, {2, 2, 0, 1, 0}, {3, 3, 1, 1, 0}}},
        {"a covariance beyond the variances", {{1, 1, 1, 1, 0}, {2, 2, 1, 1, 1}, {3, 3, 1, 1, 0}}},
        {"one x", {{2, 1, 1, 1, 0}, {2, 2, 1, 1, 0}, {2, 3, 1, 1, 0}}},
        {"a number that is none", {{1, 1, 1, 1, 0}, {2, NAN, 1, 1, 0}, {3, 3, 1, 1, 0}}},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(FitYorkLine(c.points)) << c.name;
    }
}

} // namespace
} // namespace vorn::analysis
