/*
 * Fits decay curves taken at several constant temperatures with one common trap level.
 * FitIsothermal checks the series, estimates a first-order rate per curve, draws a line through
 * the rates for starting values of E and ln k, and solves a joint Ceres problem with one
 * IsothermalResiduals per curve. The solver works with ln k at a reference temperature, so the
 * frequency factor and its error are converted back at the end. Share and Rate are templates so
 * that the same formulas serve plain numbers and Ceres' automatic derivatives.
 */
#include "analysis/fit/IsothermalFit.h"

#include "analysis/AnalysisError.h"
#include "analysis/KineticParameters.h"
#include "analysis/Messages.h"
#include "analysis/fit/Likelihood.h"
#include "analysis/fit/WeightedLine.h"
#include "analysis/model/PhysicalConstants.h"

#include <ceres/ceres.h>
#include <ceres/jet.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <set>

namespace vorn::analysis {

namespace {

using Jet = ceres::Jet<double, 4>;
// The first three slots equal the positions in the shared block, which lets Evaluate copy
// derivatives by index. ln n0 keeps slot 3 even when first order leaves slot 2 unused.
constexpr int SlotE = 0, SlotLogRate = 1, SlotParameter = 2, SlotLogN0 = 3;
constexpr std::size_t LeastPoints = 5;
constexpr double PoissonFloor = 1e-9;

template <typename T> T Share(Kinetics kinetics, const T& parameter, const T& j) {
    using std::exp;
    using std::pow;
    // All forms give 1 at J = 0. At J = 1, first order gives 0.368, general order with b = 2 gives
    // 1/2, and mixed order with alpha = 0.5 gives 0.184 / 0.816 = 0.225.
    switch (kinetics) {
    case Kinetics::GeneralOrder: {
        const T c = parameter - 1.0;
        return pow(1.0 + c * j, -1.0 / c);
    }
    case Kinetics::MixedOrder: {
        const T e = exp(-j);
        return (1.0 - parameter) * e / (1.0 - parameter * e);
    }
    default:
        return exp(-j);
    }
}

// -du/dJ at J.
template <typename T> T Rate(Kinetics kinetics, const T& parameter, const T& j) {
    using std::exp;
    using std::pow;
    switch (kinetics) {
    case Kinetics::GeneralOrder:
        return pow(Share(kinetics, parameter, j), parameter);
    case Kinetics::MixedOrder: {
        const T e = exp(-j);
        const T d = 1.0 - parameter * e;
        return (1.0 - parameter) * e / (d * d);
    }
    default:
        return exp(-j);
    }
}

// The edges of each point's channel: halfway to its neighbours.
std::vector<double> ChannelEdges(const std::vector<double>& times) {
    const std::size_t n = times.size();
    std::vector<double> edges(n + 1);
    for (std::size_t i = 1; i < n; ++i) {
        edges[i] = (times[i - 1] + times[i]) / 2;
    }
    // Times 1, 2, 4 give the edges 0.5, 1.5, 3, 5. The first edge is held at zero, since nothing
    // was released before the hold began. At least two times are needed; FitIsothermal asks for
    // more before it gets here.
    edges[0] = std::max(0.0, times[0] - (edges[1] - times[0]));
    edges[n] = times[n - 1] + (times[n - 1] - edges[n - 1]);
    return edges;
}

// The residuals of one curve over two parameter blocks: the shared one (E, ln k at the reference
// and, beyond first order, the kinetics' parameter) and the curve's ln n0. It keeps a reference to
// the curve, which must outlive it.
class IsothermalResiduals final : public ceres::CostFunction {
public:
    IsothermalResiduals(const IsothermalCurve& curve, Kinetics kinetics, double inverseReference)
        : curve_(curve), kinetics_(kinetics), edges_(ChannelEdges(curve.times)),
          offset_(KelvinPerElectronvolt * (1 / curve.temperature - inverseReference)),
          shared_(kinetics == Kinetics::FirstOrder ? 2 : 3) {
        set_num_residuals(static_cast<int>(curve.times.size()));
        mutable_parameter_block_sizes()->push_back(shared_);
        mutable_parameter_block_sizes()->push_back(1);
    }

    // The model at point i with its derivatives in E, ln k, the parameter and ln n0.
    Jet Mean(const double* shared, double logN0, std::size_t i) const {
        const Jet e(shared[0], SlotE);
        const Jet logRate(shared[1], SlotLogRate);
        const Jet p = shared_ > 2 ? Jet(shared[2], SlotParameter) : Jet(1.0);
        const Jet n0 = exp(Jet(logN0, SlotLogN0));
        // Moves the rate from the reference to this curve's temperature. With E = 1 and an offset
        // of 0.5 the curve is colder than the reference and its rate is e^-0.5, about 0.61, of the
        // reference rate.
        const Jet k = exp(logRate - e * offset_);
        // The difference of shares is the exact integral of the rate over the channel, so wide
        // channels need no numerical integration.
        if (curve_.counts) {
            return n0 *
                   (Share(kinetics_, p, k * edges_[i]) - Share(kinetics_, p, k * edges_[i + 1]));
        }
        return n0 * k * Rate(kinetics_, p, k * curve_.times[i]);
    }

    bool Evaluate(double const* const* parameters, double* residuals,
                  double** jacobians) const override {
        for (std::size_t i = 0; i < curve_.times.size(); ++i) {
            const Jet mean = Mean(parameters[0], parameters[1][0], i);
            // Returning false tells Ceres that the evaluation failed, so a trial step into an
            // overflowing region is rejected instead of spreading NaN.
            if (!std::isfinite(mean.a)) {
                return false;
            }
            // The derivative of the residual by the mean, which the chain rule below multiplies
            // into the model's derivatives; it stays 1 for a plain difference.
            double slope = 1;
            if (curve_.counts) {
                const PoissonResidual r = DevianceResidual(curve_.values[i], mean.a, PoissonFloor);
                residuals[i] = r.value;
                slope = r.slope;
            } else {
                residuals[i] = mean.a - curve_.values[i];
            }
            // Ceres passes null for derivatives it does not need, for all blocks or for a single
            // one. The shared block is filled row by row, one row per point.
            if (jacobians != nullptr && jacobians[0] != nullptr) {
                for (int c = 0; c < shared_; ++c) {
                    jacobians[0][i * shared_ + c] = slope * mean.v[c];
                }
            }
            if (jacobians != nullptr && jacobians[1] != nullptr) {
                jacobians[1][i] = slope * mean.v[SlotLogN0];
            }
        }
        return true;
    }

private:
    const IsothermalCurve& curve_;
    Kinetics kinetics_;
    std::vector<double> edges_;
    double offset_; // (1/T - 1/T_ref) / k_B, per eV
    int shared_;
};

// First order's rate from the mean time of the signal over a record of length L,
// <t> = 1/k - L / (e^(kL) - 1), by bisection in ln k: a start for every kinetics.
double StartRate(const IsothermalCurve& curve) {
    double sum = 0, weighted = 0;
    for (std::size_t i = 0; i < curve.times.size(); ++i) {
        const double y = std::max(curve.values[i], 0.0);
        sum += y;
        weighted += y * curve.times[i];
    }
    const double length = curve.times.back();
    const double mean = sum > 0 ? weighted / sum : length / 2;
    // Falls from length / 2 at small k towards 1/k at large k, which is what lets the bisection
    // choose a side. For a length of 100 and k = 0.1 it is about 9.995. A mean time of length / 2
    // or more, as for a signal without decay, drives the result to the low end of the bracket.
    auto meanTime = [&](double k) { return 1 / k - length / std::expm1(k * length); };
    double low = std::log(1e-3 / length), high = std::log(1e3 / curve.times.front() + 1e3);
    for (int step = 0; step < 200; ++step) {
        const double mid = (low + high) / 2;
        (meanTime(std::exp(mid)) > mean ? low : high) = mid;
    }
    return std::exp((low + high) / 2);
}

} // namespace

double IsothermalShare(Kinetics kinetics, double parameter, double j) {
    return Share(kinetics, parameter, j);
}

IsothermalSolution FitIsothermal(const std::vector<IsothermalCurve>& curves, Kinetics kinetics) {
    if (kinetics != Kinetics::FirstOrder && kinetics != Kinetics::GeneralOrder &&
        kinetics != Kinetics::MixedOrder) {
        throw ESettingsError(messages::IsothermalKinetics);
    }
    std::set<double> temperatures;
    for (const IsothermalCurve& c : curves) {
        temperatures.insert(c.temperature);
        if (c.times.size() < LeastPoints) {
            throw ESettingsError(messages::IsothermalTooFewPoints);
        }
    }
    if (temperatures.size() < 2) {
        throw ESettingsError(messages::FillAll(messages::IsothermalTooFewTemperatures,
                                               {std::to_string(temperatures.size())}));
    }
    // Averaged over curves, so a temperature measured twice counts twice. The x values below then
    // sum to zero, and the line's intercept is ln k at the reference.
    double inverseReference = 0;
    for (const IsothermalCurve& c : curves) {
        inverseReference += 1 / c.temperature;
    }
    inverseReference /= static_cast<double>(curves.size());

    // The starts: each curve's first-order rate, and E and ln k at the reference from the line
    // ln k = ln s - E / kT through them.
    std::vector<double> x, y, weights;
    std::vector<double> rates;
    for (const IsothermalCurve& c : curves) {
        rates.push_back(StartRate(c));
        x.push_back(KelvinPerElectronvolt * (1 / c.temperature - inverseReference));
        y.push_back(std::log(rates.back()));
        weights.push_back(1);
    }
    double startE = 1, startLogRate = std::accumulate(y.begin(), y.end(), 0.0) / y.size();
    if (x.size() >= 3) {
        if (const auto line = FitWeightedLine(x, y, weights)) {
            startE = -line->slope;
            startLogRate = line->intercept;
        }
    } else {
        // Two curves are left here, and their temperatures are known to differ. With x = -0.5 and
        // 0.5 and ln k = -2 and -3, E starts at 1 and ln k at -2.5.
        startE = -(y[1] - y[0]) / (x[1] - x[0]);
        startLogRate = y[0] + startE * x[0];
    }
    // Keeps the start strictly inside the bounds set below, as Ceres refuses a start that violates
    // them.
    startE = std::clamp(startE, 1.1 * MinActivationEnergy, 0.9 * MaxActivationEnergy);
    const auto own = KineticParameterOf(kinetics);
    std::vector<double> shared = {startE, startLogRate};
    if (own) {
        // General order starts away from b = 1, where Share would divide by zero.
        shared.push_back(kinetics == Kinetics::GeneralOrder ? 1.5 : 0.5);
    }
    // Sized once, because the problem keeps pointers to its elements and to those of shared;
    // neither vector may grow from here on.
    std::vector<double> logN0(curves.size());
    ceres::Problem::Options problemOptions;
    problemOptions.cost_function_ownership = ceres::TAKE_OWNERSHIP;
    ceres::Problem problem(problemOptions);
    for (std::size_t j = 0; j < curves.size(); ++j) {
        const IsothermalCurve& c = curves[j];
        double total = 0;
        const std::vector<double> edges = ChannelEdges(c.times);
        for (std::size_t i = 0; i < c.times.size(); ++i) {
            total += std::max(c.values[i], 0.0) * (c.counts ? 1.0 : edges[i + 1] - edges[i]);
        }
        // The part a first-order decay releases by the end of the record, used as the start for
        // the other kinetics too. A total of 6321 with a released part of 0.632 starts n0 near
        // 10000. The floors keep the logarithm finite for a curve without signal.
        const double released = -std::expm1(-rates[j] * edges.back());
        logN0[j] = std::log(std::max(total, 1e-300) / std::max(released, 1e-12));
        problem.AddResidualBlock(new IsothermalResiduals(c, kinetics, inverseReference), nullptr,
                                 shared.data(), &logN0[j]);
    }
    problem.SetParameterLowerBound(shared.data(), 0, MinActivationEnergy);
    problem.SetParameterUpperBound(shared.data(), 0, MaxActivationEnergy);
    if (own) {
        problem.SetParameterLowerBound(shared.data(), 2, own->lowest);
        problem.SetParameterUpperBound(shared.data(), 2, own->highest);
    }
    ceres::Solver::Options options;
    options.max_num_iterations = 500;
    options.function_tolerance = 1e-14;
    options.parameter_tolerance = 1e-12;
    options.num_threads = 1;
    ceres::Solver::Summary summary;
    ceres::Solve(options, &problem, &summary);
    if (!summary.IsSolutionUsable()) {
        throw EAnalysisError(messages::IsothermalNotFitted);
    }

    IsothermalSolution solution;
    int points = 0;
    for (std::size_t j = 0; j < curves.size(); ++j) {
        // Evaluated again at the solution because Ceres reports half the sum of squares over all
        // curves together, while each curve's full sum is wanted here.
        const IsothermalResiduals residuals(curves[j], kinetics, inverseReference);
        const double* blocks[] = {shared.data(), &logN0[j]};
        std::vector<double> r(curves[j].times.size());
        residuals.Evaluate(blocks, r.data(), nullptr);
        IsothermalCurveFit fit;
        fit.n0 = std::exp(logN0[j]);
        fit.points = static_cast<int>(r.size());
        for (const double v : r) {
            fit.objective += v * v;
        }
        solution.objective += fit.objective;
        points += fit.points;
        solution.curves.push_back(fit);
    }
    const int free = static_cast<int>(shared.size() + curves.size());
    const bool counts = curves.front().counts;
    double scale = 1;
    // The smallest series let through has 10 points against at most 5 free values. For counts, a
    // deviance of 240 over 120 degrees doubles the variances, while 96 over 120 leaves them as
    // they are.
    if (points > free) {
        const double perDegree = solution.objective / (points - free);
        if (counts) {
            solution.dispersion = perDegree;
            scale = std::max(1.0, perDegree);
        } else {
            scale = perDegree;
        }
    }

    const double xReference = KelvinPerElectronvolt * inverseReference;
    SharedPeak& level = solution.level;
    level.peak = 1;
    level.kinetics = kinetics;
    level.e = shared[0];
    // Undoes the shift to the reference: ln k = ln s - E x, so ln s is ln k plus E times x at the
    // reference.
    const double logS = shared[1] + shared[0] * xReference;
    level.nu = std::exp(logS);
    if (own) {
        level.parameter = shared[2];
    }

    ceres::Covariance::Options covarianceOptions;
    covarianceOptions.algorithm_type = ceres::DENSE_SVD;
    // With -1 Ceres drops nearly singular directions by itself, so poorly determined parameters
    // need not make the computation fail.
    covarianceOptions.null_space_rank = -1;
    ceres::Covariance covariance(covarianceOptions);
    std::vector<std::pair<const double*, const double*>> blocks = {{shared.data(), shared.data()}};
    // The loop must take references: Ceres recognises a parameter block by its address, and a copy
    // would be unknown to it.
    for (const double& n : logN0) {
        blocks.emplace_back(&n, &n);
    }
    // Without a covariance the fitted values are still returned, with each n0Sigma left empty.
    if (!covariance.Compute(blocks, &problem)) {
        return solution;
    }
    const std::size_t m = shared.size();
    std::vector<double> c(m * m);
    covariance.GetCovarianceBlock(shared.data(), shared.data(), c.data());
    for (double& v : c) {
        v *= scale;
    }
    level.eSigma = std::sqrt(c[0]);
    // The variance of ln k + x E, with its covariance term. The matrix is stored by rows, so with
    // m = 3 the entries are c[4] for ln k, c[0] for E and c[1] between them. The terms can nearly
    // cancel, so a result rounded below zero is cut off before the root.
    const double logSVariance = c[m + 1] + xReference * xReference * c[0] + 2 * xReference * c[1];
    level.nuSigma = level.nu * std::sqrt(std::max(logSVariance, 0.0));
    if (own) {
        level.parameterSigma = std::sqrt(c[2 * m + 2]);
    }
    for (std::size_t j = 0; j < curves.size(); ++j) {
        double v = 0;
        covariance.GetCovarianceBlock(&logN0[j], &logN0[j], &v);
        // The error of ln n0 is a relative error of n0. The scale is applied here because the loop
        // above covered the shared block's matrix alone.
        solution.curves[j].n0Sigma = solution.curves[j].n0 * std::sqrt(v * scale);
    }
    return solution;
}

} // namespace vorn::analysis
