#include "analysis/fit/GlobalFit.h"

#include "analysis/AnalysisError.h"
#include "analysis/HeatingRate.h"
#include "analysis/KineticParameters.h"
#include "analysis/Messages.h"
#include "analysis/fit/DescribeBackground.h"
#include "analysis/fit/DescribePeak.h"
#include "analysis/fit/DescribeSolution.h"
#include "analysis/fit/FitStatistics.h"
#include "analysis/fit/GlobalResiduals.h"
#include "analysis/fit/ParameterCovariance.h"
#include "analysis/fit/PeakWarnings.h"
#include "analysis/fit/ScaledCovariance.h"
#include "analysis/fit/SolverStop.h"
#include "analysis/fit/StopPoll.h"
#include "analysis/model/BackgroundModel.h"

#include <ceres/ceres.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace vorn::analysis {

namespace {

// ln nu, nu in s^-1: from e^-50 (general order's s' n0^(b-1) may be that small in some units) to
// e^120, far beyond any trap.
constexpr double LowestLogNu = -50;
constexpr double HighestLogNu = 120;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The weight that puts a curve's residuals on the common scale (GlobalCurveResiduals): for least
// squares 1/sigma of its own fit's residuals in the scaled unit, sigma held above the curve's
// resolution so that a curve without noise does not weigh without bound; for Poisson sqrt(scale),
// which makes the deviance that of the counts.
double WeightOf(const GlobalCurve& c) {
    if (c.data.likelihood == Likelihood::Poisson) {
        return std::sqrt(c.data.scale);
    }
    const double variance = c.own.statistics.chi2Reduced.value_or(0);
    const double sigma =
        std::max(std::sqrt(std::max(variance, 0.0)), CurveResolution * c.largestValue) /
        c.data.scale;
    return 1 / sigma;
}

} // namespace

GlobalSolution FitGlobally(const std::vector<GlobalCurve>& curves,
                           const std::vector<Kinetics>& kinetics, FitObserver* observer) {
    const std::size_t peaks = kinetics.size();
    StopPoll poll(observer);

    // The starts: the medians of the curves' own fits.
    std::vector<std::vector<double>> shared(peaks);
    for (std::size_t k = 0; k < peaks; ++k) {
        std::vector<double> e, logNu, parameter;
        for (const GlobalCurve& c : curves) {
            const PeakResult& p = c.own.peaks[k];
            e.push_back(p.e);
            logNu.push_back(std::log(p.nu));
            parameter.push_back(p.parameter.value_or(1));
        }
        shared[k] = {Median(e), std::clamp(Median(logNu), LowestLogNu, HighestLogNu)};
        if (GlobalCurveResiduals::SharedBlockSize(kinetics[k]) > 2) {
            shared[k].push_back(Median(parameter));
        }
    }
    std::vector<std::vector<double>> own(curves.size());
    std::vector<ModelLayout> layouts;
    for (std::size_t c = 0; c < curves.size(); ++c) {
        const GlobalCurve& curve = curves[c];
        layouts.emplace_back(kinetics, curve.data.background);
        for (std::size_t k = 0; k < peaks; ++k) {
            own[c].push_back(curve.own.peaks[k].im / curve.data.scale);
        }
        const std::vector<double> factors = UnitFactors(curve.data, layouts.back());
        const std::vector<double>& background = curve.own.background.modelParameters;
        for (std::size_t j = 0; j < background.size(); ++j) {
            own[c].push_back(
                background[j] /
                factors[static_cast<std::size_t>(layouts.back().BackgroundOffset()) + j]);
        }
    }

    ceres::Problem::Options problemOptions;
    problemOptions.cost_function_ownership = ceres::DO_NOT_TAKE_OWNERSHIP;
    ceres::Problem problem(problemOptions);
    std::vector<std::unique_ptr<GlobalCurveResiduals>> residuals;
    for (std::size_t c = 0; c < curves.size(); ++c) {
        const GlobalCurve& curve = curves[c];
        std::vector<double> guesses;
        for (const PeakResult& p : curve.own.peaks) {
            guesses.push_back(p.tm);
        }
        residuals.push_back(std::make_unique<GlobalCurveResiduals>(
            curve.data, kinetics, std::log(PerSecond(curve.heatingRate)), WeightOf(curve),
            guesses));
        std::vector<double*> blocks;
        for (auto& s : shared) {
            blocks.push_back(s.data());
        }
        blocks.push_back(own[c].data());
        problem.AddResidualBlock(residuals.back().get(), nullptr, blocks);
        for (std::size_t k = 0; k < peaks; ++k) {
            problem.SetParameterLowerBound(own[c].data(), static_cast<int>(k), 0);
        }
        const auto bounds =
            BackgroundModel(curve.data.background, curve.data.fitFrom, curve.data.fitTo)
                .Bounds(curve.data.nonNegativeBackground);
        for (std::size_t j = 0; j < bounds.size(); ++j) {
            const int at = static_cast<int>(peaks + j);
            own[c][static_cast<std::size_t>(at)] =
                std::clamp(own[c][static_cast<std::size_t>(at)], bounds[j][0], bounds[j][1]);
            if (std::isfinite(bounds[j][0])) {
                problem.SetParameterLowerBound(own[c].data(), at, bounds[j][0]);
            }
            if (std::isfinite(bounds[j][1])) {
                problem.SetParameterUpperBound(own[c].data(), at, bounds[j][1]);
            }
        }
    }
    for (std::size_t k = 0; k < peaks; ++k) {
        problem.SetParameterLowerBound(shared[k].data(), 0, MinActivationEnergy);
        problem.SetParameterUpperBound(shared[k].data(), 0, MaxActivationEnergy);
        problem.SetParameterLowerBound(shared[k].data(), 1, LowestLogNu);
        problem.SetParameterUpperBound(shared[k].data(), 1, HighestLogNu);
        if (const auto box = KineticParameterOf(kinetics[k])) {
            shared[k][2] = std::clamp(shared[k][2], box->lowest, box->highest);
            problem.SetParameterLowerBound(shared[k].data(), 2, box->lowest);
            problem.SetParameterUpperBound(shared[k].data(), 2, box->highest);
        }
    }

    SolverStop stop(poll);
    ceres::Solver::Options options;
    options.trust_region_strategy_type = ceres::LEVENBERG_MARQUARDT;
    options.linear_solver_type = ceres::DENSE_QR;
    options.max_num_iterations = 500;
    options.function_tolerance = 1e-15;
    options.gradient_tolerance = 1e-20;
    options.parameter_tolerance = 1e-15;
    options.num_threads = 1;
    options.logging_type = ceres::SILENT;
    options.callbacks.push_back(&stop);
    ceres::Solver::Summary summary;
    ceres::Solve(options, &problem, &summary);
    if (poll.Stopped() || summary.termination_type == ceres::USER_FAILURE) {
        throw EFitCancelled();
    }
    if (!summary.IsSolutionUsable()) {
        throw EAnalysisError(messages::FitFoundNoSolution);
    }

    // The joint Jacobian, curve by curve: the shared blocks' columns first, then each curve's own.
    std::vector<int> sharedOffset, ownOffset;
    int columns = 0;
    for (std::size_t k = 0; k < peaks; ++k) {
        sharedOffset.push_back(columns);
        columns += static_cast<int>(shared[k].size());
    }
    for (std::size_t c = 0; c < curves.size(); ++c) {
        ownOffset.push_back(columns);
        columns += static_cast<int>(own[c].size());
    }
    std::size_t rows = 0;
    for (const GlobalCurve& c : curves) {
        rows += c.data.temperatures.size();
    }
    std::vector<double> jacobian(rows * static_cast<std::size_t>(columns), 0.0);
    double sumOfSquares = 0;
    std::size_t firstRow = 0;
    for (std::size_t c = 0; c < curves.size(); ++c) {
        const std::size_t n = curves[c].data.temperatures.size();
        std::vector<const double*> blocks;
        std::vector<std::vector<double>> blockJacobians;
        std::vector<int> offsets;
        for (std::size_t k = 0; k < peaks; ++k) {
            blocks.push_back(shared[k].data());
            blockJacobians.emplace_back(n * shared[k].size());
            offsets.push_back(sharedOffset[k]);
        }
        blocks.push_back(own[c].data());
        blockJacobians.emplace_back(n * own[c].size());
        offsets.push_back(ownOffset[c]);
        std::vector<double*> pointers;
        for (auto& j : blockJacobians) {
            pointers.push_back(j.data());
        }
        std::vector<double> r(n);
        if (!residuals[c]->Evaluate(blocks.data(), r.data(), pointers.data())) {
            throw EAnalysisError(messages::FitFoundNoSolution);
        }
        for (const double v : r) {
            sumOfSquares += v * v;
        }
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            const std::size_t size = blockJacobians[b].size() / n;
            for (std::size_t i = 0; i < n; ++i) {
                for (std::size_t j = 0; j < size; ++j) {
                    jacobian[(static_cast<std::size_t>(offsets[b]) + j) * rows + firstRow + i] =
                        blockJacobians[b][i * size + j];
                }
            }
        }
        firstRow += n;
    }
    std::vector<int> free(static_cast<std::size_t>(columns));
    for (int i = 0; i < columns; ++i) {
        free[static_cast<std::size_t>(i)] = i;
    }
    ParameterCovariance joint = CovarianceOfJacobian(jacobian.data(), rows, columns, free);
    const double freedom = static_cast<double>(rows) - columns;
    const bool poisson = std::all_of(curves.begin(), curves.end(), [](const GlobalCurve& c) {
        return c.data.likelihood == Likelihood::Poisson;
    });
    double variance = freedom > 0 ? sumOfSquares / freedom : 1;
    if (poisson) {
        variance = std::max(variance, 1.0);
    }
    for (double& v : joint.matrix) {
        v *= variance;
    }
    auto sigmaOf = [&](int i) -> std::optional<double> {
        if (!joint.Has(i) || !(joint.At(i, i) >= 0)) {
            return std::nullopt;
        }
        return std::sqrt(joint.At(i, i));
    };

    GlobalSolution solution;
    for (std::size_t k = 0; k < peaks; ++k) {
        SharedPeak p;
        p.peak = static_cast<int>(k) + 1;
        p.kinetics = kinetics[k];
        p.e = shared[k][0];
        p.eSigma = sigmaOf(sharedOffset[k]);
        p.nu = std::exp(shared[k][1]);
        if (const auto s = sigmaOf(sharedOffset[k] + 1)) {
            p.nuSigma = p.nu * *s;
        }
        if (shared[k].size() > 2) {
            p.parameter = shared[k][2];
            p.parameterSigma = sigmaOf(sharedOffset[k] + 2);
        }
        solution.peaks.push_back(p);
    }

    // Each curve as a fit of its own would describe it, with the joint covariance carried over:
    // its parameters (Tm, Im, E[, p]) per peak, then the background, as functions of the joint
    // ones, Tm through the shared block.
    for (std::size_t c = 0; c < curves.size(); ++c) {
        const GlobalCurve& curve = curves[c];
        const ModelLayout& layout = layouts[c];
        const int size = layout.Size();
        std::vector<double> parameters(static_cast<std::size_t>(size));
        // The map's rows: for each parameter of the layout, its derivatives by the joint ones.
        std::vector<std::vector<std::pair<int, double>>> map(static_cast<std::size_t>(size));
        for (std::size_t k = 0; k < peaks; ++k) {
            const bool hasParameter = shared[k].size() > 2;
            const double parameter = hasParameter ? shared[k][2] : 1.0;
            const auto at =
                PeakTemperatureAtRate(kinetics[k], shared[k][0], parameter,
                                      shared[k][1] - std::log(PerSecond(curve.heatingRate)),
                                      curve.data.heatingStart, residuals[c]->PeakTemperatures()[k]);
            if (!at) {
                throw EAnalysisError(messages::FitFoundNoSolution);
            }
            const int offset = layout.PeakOffset(static_cast<int>(k));
            const auto index = [&](int i) { return static_cast<std::size_t>(offset + i); };
            parameters[index(TmIndex)] = at->tm;
            parameters[index(ImIndex)] = own[c][k];
            parameters[index(EIndex)] = shared[k][0];
            const int s = sharedOffset[k];
            map[index(TmIndex)] = {{s, at->tmGradient[0]}, {s + 1, at->tmGradient[1]}};
            if (hasParameter) {
                map[index(TmIndex)].push_back({s + 2, at->tmGradient[2]});
                parameters[index(KineticIndex)] = parameter;
                map[index(KineticIndex)] = {{s + 2, 1.0}};
            }
            map[index(ImIndex)] = {{ownOffset[c] + static_cast<int>(k), 1.0}};
            map[index(EIndex)] = {{s, 1.0}};
        }
        for (int j = 0; j < layout.backgroundSize; ++j) {
            const std::size_t at = static_cast<std::size_t>(layout.BackgroundOffset() + j);
            parameters[at] = own[c][peaks + static_cast<std::size_t>(j)];
            map[at] = {{ownOffset[c] + static_cast<int>(peaks) + j, 1.0}};
        }
        const std::vector<double> factors = UnitFactors(curve.data, layout);
        ParameterCovariance covariance;
        covariance.matrix.assign(static_cast<std::size_t>(size) * size, 0.0);
        covariance.determined.assign(static_cast<std::size_t>(size), 1);
        for (int r = 0; r < size; ++r) {
            for (const auto& [column, weight] : map[static_cast<std::size_t>(r)]) {
                (void)weight;
                if (!joint.Has(column)) {
                    covariance.determined[static_cast<std::size_t>(r)] = 0;
                }
            }
        }
        for (int r = 0; r < size; ++r) {
            for (int q = 0; q < size; ++q) {
                double sum = 0;
                for (const auto& [a, wa] : map[static_cast<std::size_t>(r)]) {
                    for (const auto& [b, wb] : map[static_cast<std::size_t>(q)]) {
                        sum += wa * wb * joint.At(a, b);
                    }
                }
                covariance.matrix[static_cast<std::size_t>(r) * size + q] =
                    sum * factors[static_cast<std::size_t>(r)] *
                    factors[static_cast<std::size_t>(q)];
            }
        }
        const std::vector<FixedSlot> fixed;
        const SolutionContext context{
            curve.data,        layout,     fixed,     curve.measured, curve.multiplicity,
            curve.heatingRate, curve.area, curve.unit};
        Solution scaled;
        scaled.parameters = parameters;
        scaled.usable = true;
        FitResult result = curve.own;
        result.countsTried.clear();
        result.kineticsTried.clear();
        result.statistics = SolutionStatistics(context, scaled);
        std::vector<double> natural = parameters;
        for (int i = 0; i < size; ++i) {
            natural[static_cast<std::size_t>(i)] *= factors[static_cast<std::size_t>(i)];
        }
        const std::optional<ParameterCovariance> described = covariance;
        result.peaks.clear();
        for (std::size_t k = 0; k < peaks; ++k) {
            const int at = layout.PeakOffset(static_cast<int>(k));
            result.peaks.push_back(DescribePeak(static_cast<int>(k),
                                                &natural[static_cast<std::size_t>(at)], at, context,
                                                described));
        }
        result.background = DescribeBackground(
            &natural[static_cast<std::size_t>(layout.BackgroundOffset())], context, described);
        // The curve's own warnings are those of this description; the reader's and the sign's
        // stay.
        std::vector<FitWarning> kept;
        for (const FitWarning& w : curve.own.warnings) {
            if (!w.peak) {
                kept.push_back(w);
            }
        }
        const std::vector<FitWarning> assessed =
            AssessPeaks(result, curve.data.temperatures, NoiseOfFit(result, curve.largestValue));
        kept.insert(kept.end(), assessed.begin(), assessed.end());
        result.warnings = std::move(kept);
        solution.curves.push_back(std::move(result));
    }
    return solution;
}

} // namespace vorn::analysis
