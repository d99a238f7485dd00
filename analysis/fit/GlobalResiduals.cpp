/*
 * Computes one curve's residuals when its peaks are given by E and ln nu instead of by Tm. For
 * each peak, Newton's iteration first finds the Tm that belongs to the curve's heating rate, and a
 * peak model is built there. The models and the background are then summed point by point.
 * Derivatives are first collected for the model's value, with Tm's own dependence on the shared
 * block folded in, and then multiplied by the residual's slope. The Tm found is kept as the next
 * guess, so successive evaluations need few steps.
 */
#include "analysis/fit/GlobalResiduals.h"

#include "analysis/model/BackgroundModel.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vorn::analysis {

namespace {

// At 0.2 a step, 60 steps move ln Tm by 12 at most; a search that runs out of them returns none.
constexpr int MostNewtonSteps = 60;
// A step in ln Tm is held to this: the rate falls by about xm + 2 per unit of ln Tm, so that
// from any guess within a factor e^2 the iteration reaches the root in a few steps.
constexpr double LargestLogStep = 0.2;
// A step in ln Tm is a relative change of Tm, so this lies close to the rounding of a double.
constexpr double Converged = 1e-14;

} // namespace

std::optional<PeakAtRate> PeakTemperatureAtRate(Kinetics kinetics, double e, double parameter,
                                                double logRate, double startTemperature,
                                                double guess) {
    // ln Tm, kept above T0: the model starts there.
    const double lowest = std::log(startTemperature) + 1e-9;
    // Starts a little above the floor, so that a guess at or below T0 still gives the model a
    // temperature it can be built at.
    double logTm = std::max(std::log(guess), lowest + 1e-6);
    for (int step = 0; step < MostNewtonSteps; ++step) {
        const double tm = std::exp(logTm);
        std::optional<PeakModel> made;
        try {
            made.emplace(PeakParameters{tm, 1, e, parameter, kinetics}, startTemperature);
        } catch (const std::domain_error&) {
            // No frequency puts a maximum at this Tm (CurveResiduals says when).
            return std::nullopt;
        } catch (const std::runtime_error&) {
            return std::nullopt;
        }
        const PeakModel& model = *made;
        const double excess = model.LogNuOverBeta() - logRate;
        const std::array<double, 3> l = model.LogNuOverBetaGradient();
        // d ln(nu/beta) / d ln Tm, negative: a peak at a higher temperature has a lower rate.
        const double slope = l[0] * tm;
        // Newton's step points towards the root only while the slope is negative; the negated test
        // stops on NaN as well.
        if (!(slope < 0) || !std::isfinite(excess)) {
            return std::nullopt;
        }
        // An excess of 3 with a slope of -30 moves ln Tm up by 0.1, raising Tm by about 10.5 %. An
        // excess of 12 would ask for 0.4 and is cut to 0.2.
        const double move = std::clamp(-excess / slope, -LargestLogStep, LargestLogStep);
        if (std::abs(move) < Converged) {
            PeakAtRate at;
            // Returned before the step is applied, so that Tm and its gradient belong to the same
            // model. With L_Tm = -0.05 and L_E = 25, Tm rises by 500 K per eV and falls by 20 K
            // per unit of ln nu.
            at.tm = tm;
            // L(Tm, E, p) = ln nu - ln beta: L_Tm dTm + L_E dE + L_p dp = d ln nu.
            at.tmGradient = {-l[1] / l[0], 1 / l[0], -l[2] / l[0]};
            return at;
        }
        logTm = std::max(logTm + move, lowest);
        // Resting on the floor and still pushed down means that the wanted rate lies beyond what a
        // peak above T0 can have. The first three passes are let through, as an early step may
        // overshoot.
        if (logTm == lowest && move < 0 && step > 2) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// `data` is kept by reference and must outlive this object. `tmGuesses` needs one entry per peak,
// since Evaluate indexes it by peak.
GlobalCurveResiduals::GlobalCurveResiduals(const FitData& data, std::vector<Kinetics> kinetics,
                                           double logHeatingRate, double weight,
                                           std::vector<double> tmGuesses)
    : data_(data), kinetics_(std::move(kinetics)), logHeatingRate_(logHeatingRate), weight_(weight),
      tm_(std::move(tmGuesses)) {
    // Ceres sizes its arrays from these numbers, so the order of the blocks here must match the
    // way Evaluate reads `parameters`: shared blocks first, the curve's own last.
    set_num_residuals(static_cast<int>(data_.temperatures.size()));
    std::vector<int>& sizes = *mutable_parameter_block_sizes();
    for (const Kinetics k : kinetics_) {
        sizes.push_back(SharedBlockSize(k));
    }
    sizes.push_back(static_cast<int>(kinetics_.size()) +
                    BackgroundModel::ParameterCount(data_.background));
}

bool GlobalCurveResiduals::Evaluate(double const* const* parameters, double* residuals,
                                    double** jacobians) const {
    const std::size_t peaks = kinetics_.size();
    const double* own = parameters[peaks];
    std::vector<PeakModel> models;
    std::vector<std::array<double, 3>> tmGradients;
    models.reserve(peaks);
    for (std::size_t k = 0; k < peaks; ++k) {
        const double* shared = parameters[k];
        // A block without a kinetic parameter ends after ln nu; reading a third value would run
        // past it, so 1 stands in.
        const bool hasParameter = SharedBlockSize(kinetics_[k]) > SharedParameter;
        const double parameter = hasParameter ? shared[SharedParameter] : 1.0;
        const auto at = PeakTemperatureAtRate(kinetics_[k], shared[SharedE], parameter,
                                              shared[SharedLogNu] - logHeatingRate_,
                                              data_.heatingStart, tm_[k]);
        // Returning false lets the solver turn down a trial step to such a point instead of
        // working with made-up residuals.
        if (!at) {
            return false;
        }
        // Written although the method is const, so two threads must not evaluate the same object
        // at once. After a solve this is the Tm of the last point tried, which need not be the one
        // accepted.
        tm_[k] = at->tm;
        tmGradients.push_back(at->tmGradient);
        try {
            models.emplace_back(
                PeakParameters{at->tm, own[k], shared[SharedE], parameter, kinetics_[k]},
                data_.heatingStart, data_.heating.get());
        } catch (const std::domain_error&) {
            return false;
        } catch (const std::runtime_error&) {
            return false;
        }
    }
    const BackgroundModel background(data_.background, data_.fitFrom, data_.fitTo);
    const int backgroundSize = background.ParameterCount();
    const int ownSize = static_cast<int>(peaks) + backgroundSize;

    const std::size_t n = data_.temperatures.size();
    std::vector<double> gradient(4);
    std::vector<double> backgroundGradient(static_cast<std::size_t>(backgroundSize));
    for (std::size_t i = 0; i < n; ++i) {
        const double t = data_.temperatures[i];
        double model = 0;
        for (std::size_t k = 0; k < peaks; ++k) {
            // Ceres passes null for a block whose derivatives it does not need. The gradient is
            // still required if only the own block is asked for, because the height's derivative
            // comes from it.
            const bool wanted =
                jacobians != nullptr && (jacobians[k] != nullptr || jacobians[peaks] != nullptr);
            double* const into = wanted ? gradient.data() : nullptr;
            // With `heating` set the peaks are evaluated at the point's time; the background below
            // still takes its temperature.
            model += data_.heating ? models[k].EvaluateAtTime(data_.times[i], into)
                                   : models[k].Evaluate(t, into);
            if (!wanted) {
                continue;
            }
            // The model's derivatives by Tm, Im, E and p, Tm moving with the shared block.
            if (jacobians[k] != nullptr) {
                const int size = SharedBlockSize(kinetics_[k]);
                double* row = jacobians[k] + i * static_cast<std::size_t>(size);
                const std::array<double, 3>& tm = tmGradients[k];
                // E acts directly and by moving Tm: with 2 by E, 0.01 by Tm and 500 K per eV the
                // total is 2 + 0.01 * 500 = 7. ln nu acts through Tm alone.
                row[SharedE] = gradient[EIndex] + gradient[TmIndex] * tm[0];
                row[SharedLogNu] = gradient[TmIndex] * tm[1];
                if (size > SharedParameter) {
                    row[SharedParameter] = gradient[KineticIndex] + gradient[TmIndex] * tm[2];
                }
            }
            if (jacobians[peaks] != nullptr) {
                jacobians[peaks][i * static_cast<std::size_t>(ownSize) + k] = gradient[ImIndex];
            }
        }
        if (backgroundSize > 0) {
            const bool wanted = jacobians != nullptr && jacobians[peaks] != nullptr;
            model +=
                background.Evaluate(own + peaks, t, wanted ? backgroundGradient.data() : nullptr);
            if (wanted) {
                std::copy(backgroundGradient.begin(), backgroundGradient.end(),
                          jacobians[peaks] + i * static_cast<std::size_t>(ownSize) + peaks);
            }
        }
        const PointResidual r = ResidualAt(data_, i, model);
        residuals[i] = weight_ * r.value;
        if (!std::isfinite(residuals[i])) {
            return false;
        }
        if (jacobians == nullptr) {
            continue;
        }
        // Up to here the rows hold derivatives of the model. The factor depends on the complete
        // sum of peaks and background, so it can be applied only after both loops above.
        const double slope = weight_ * r.slope;
        for (std::size_t k = 0; k <= peaks; ++k) {
            if (jacobians[k] == nullptr) {
                continue;
            }
            const int size = k < peaks ? SharedBlockSize(kinetics_[k]) : ownSize;
            double* row = jacobians[k] + i * static_cast<std::size_t>(size);
            for (int j = 0; j < size; ++j) {
                row[j] *= slope;
            }
        }
    }
    return true;
}

} // namespace vorn::analysis
