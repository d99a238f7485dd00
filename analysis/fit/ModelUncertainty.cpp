/*
 * Weighs competing fits of one curve against each other and turns their disagreement about each
 * peak into an added uncertainty. The correlation time of the residuals sets one widening factor,
 * which both stretches the standard errors and softens the evidence that separates the rivals.
 * Peaks are paired between fits by temperature, their squared differences averaged by weight, and
 * the result joined in quadrature with the widened standard error. The spread from a second
 * objective builds on the stored widening and model terms, so it has to come afterwards.
 */
#include "analysis/fit/ModelUncertainty.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace vorn::analysis {

namespace {

// Beyond it the residuals are one curve, not many: f stays below 10.
constexpr double LongestCorrelationTime = 100;
// The lags looked at: far beyond any peak's width in points after the search's binning.
constexpr std::size_t MostLags = 500;
// tau within this many 1/sqrt(n) of 1 is noise's.
constexpr double NoiseCorrelationTime = 6;

// The index of the peak of `peaks` nearest in Tm to `tm`.
std::optional<std::size_t> Nearest(const std::vector<PeakResult>& peaks, double tm) {
    std::optional<std::size_t> best;
    for (std::size_t j = 0; j < peaks.size(); ++j) {
        // The strict comparison keeps the earlier index on a tie; an empty list gives none.
        if (!best || std::abs(peaks[j].tm - tm) < std::abs(peaks[*best].tm - tm)) {
            best = j;
        }
    }
    return best;
}

// The rival's peak that matches the chosen fit's peak k, if any.
const PeakResult* Match(const FitResult& chosen, std::size_t k, const FitResult& rival) {
    const PeakResult& p = chosen.peaks[k];
    const auto j = Nearest(rival.peaks, p.tm);
    // The choice must hold both ways, so one rival peak cannot stand for two peaks of the chosen
    // fit.
    if (!j || Nearest(chosen.peaks, rival.peaks[*j].tm) != k) {
        return nullptr;
    }
    const PeakResult& q = rival.peaks[*j];
    const double width = std::max(p.fwhm.value_or(0.0), q.fwhm.value_or(0.0));
    // With FWHMs of 30 and 40 K the peaks must lie less than 20 K apart. If neither width is known
    // the limit is zero and nothing matches. The pointer refers into the rival, which must outlive
    // its use.
    return std::abs(q.tm - p.tm) < 0.5 * width ? &q : nullptr;
}

std::optional<double> Total(const std::optional<double>& sigma, double widening,
                            const std::optional<double>& model) {
    // Without a standard error there is no total, even if the model's spread is known. Otherwise
    // sigma 0.01, widening 2 and model 0.015 give hypot(0.02, 0.015) = 0.025.
    if (!sigma) {
        return std::nullopt;
    }
    const double widened = widening * *sigma;
    return model ? std::hypot(widened, *model) : widened;
}

} // namespace

double CorrelationTime(const std::vector<double>& residuals) {
    const std::size_t n = residuals.size();
    double squares = 0;
    for (const double r : residuals) {
        squares += r * r;
    }
    // Too few residuals, or all of them zero, count as uncorrelated.
    if (n < 4 || !(squares > 0)) {
        return 1;
    }
    // No mean is subtracted, so a constant offset in the residuals counts as correlation. Dividing
    // by the full sum of squares also damps long lags, which have fewer products.
    auto rho = [&](std::size_t lag) {
        double sum = 0;
        for (std::size_t i = lag; i < n; ++i) {
            sum += residuals[i] * residuals[i - lag];
        }
        return sum / squares;
    };
    // Geyer's initial positive sequence: the sums of pairs of neighbouring autocorrelations stay
    // positive as long as they are the correlation's, not the estimate's noise.
    double tau = -1;
    // Starting tau at -1 offsets the doubled rho_0 = 1 of the first pair: pairs of 1.5 and 0.375
    // give -1 + 3 + 0.75 = 2.75. Below 8 points no pair is read and the clamp returns 1.
    const std::size_t lags = std::min(MostLags, n / 4);
    for (std::size_t m = 0; 2 * m + 1 < lags; ++m) {
        const double pair = (m == 0 ? 1.0 : rho(2 * m)) + rho(2 * m + 1);
        if (!(pair > 0)) {
            break;
        }
        tau += 2 * pair;
    }
    return std::clamp(tau, 1.0, LongestCorrelationTime);
}

double SigmaWidening(const FitStatistics& statistics) {
    const auto tau = statistics.residualCorrelationTime;
    if (!tau || statistics.points < 4) {
        return 1;
    }
    // For 900 points the threshold is 1 + 6 / 30 = 1.2, so tau = 1.15 leaves the errors alone
    // while tau = 4 doubles them.
    if (!(*tau > 1 + NoiseCorrelationTime / std::sqrt(static_cast<double>(statistics.points)))) {
        return 1;
    }
    return std::sqrt(*tau);
}

std::vector<double> AddModelUncertainty(FitResult& chosen, const std::vector<Rival>& rivals) {
    const double f = SigmaWidening(chosen.statistics);
    chosen.sigmaWidening = f;
    const double tau = f * f;
    std::vector<double> weights(rivals.size(), 0.0);
    std::vector<double> widened(rivals.size(), INFINITY);
    double lowest = INFINITY;
    for (std::size_t i = 0; i < rivals.size(); ++i) {
        const FitStatistics& s = rivals[i].result->statistics;
        // A rival without a finite BIC keeps its infinite entry, and so weight 0, but still has
        // its place in the returned weights.
        if (!std::isfinite(rivals[i].bic) || s.points < 1) {
            continue;
        }
        const double logPoints = std::log(static_cast<double>(s.points));
        const double penalty = s.freeParameters * logPoints;
        // With BIC 200, 5 parameters, 1000 points and tau = 4, the penalty is 34.5 and the result
        // 165.5 / 4 + 5 * (6.91 - 1.39) = 69.0. The floor at 0 keeps parameters from being
        // rewarded when tau exceeds the number of points.
        widened[i] = (rivals[i].bic - penalty) / tau +
                     s.freeParameters * std::max(logPoints - std::log(tau), 0.0);
        lowest = std::min(lowest, widened[i]);
    }
    double sum = 0;
    int competing = 0;
    for (std::size_t i = 0; i < rivals.size(); ++i) {
        if (std::isfinite(widened[i])) {
            // Taking the lowest value off first gives the best rival exp(0) = 1, so the sum cannot
            // underflow to zero. A gap of 2 gives 0.37, hence weights of 0.73 and 0.27.
            weights[i] = std::exp(-0.5 * (widened[i] - lowest));
            sum += weights[i];
            ++competing;
        }
    }
    for (double& w : weights) {
        w = sum > 0 ? w / sum : 0;
    }
    const bool rivalled = competing > 1;

    for (std::size_t k = 0; k < chosen.peaks.size(); ++k) {
        PeakResult& p = chosen.peaks[k];
        if (rivalled) {
            double wTm = 0, wNu = 0, tm = 0, e = 0, logNu = 0;
            for (std::size_t i = 0; i < rivals.size(); ++i) {
                if (weights[i] <= 0) {
                    continue;
                }
                const PeakResult* q = Match(chosen, k, *rivals[i].result);
                // A rival without a usable match enters neither the sums nor wTm, so the divisions
                // below renormalise the weights over those that match.
                if (q == nullptr || q->degenerate) {
                    continue;
                }
                wTm += weights[i];
                tm += weights[i] * (q->tm - p.tm) * (q->tm - p.tm);
                e += weights[i] * (q->e - p.e) * (q->e - p.e);
                // Frequency factors are compared only within one kinetics, with a weight sum of
                // their own, and both must be positive for the logarithm.
                if (q->kinetics == p.kinetics && q->nu > 0 && p.nu > 0) {
                    wNu += weights[i];
                    const double d = std::log(q->nu / p.nu);
                    logNu += weights[i] * d * d;
                }
            }
            if (wTm > 0) {
                p.tmSigmaModel = std::sqrt(tm / wTm);
                p.eSigmaModel = std::sqrt(e / wTm);
            }
            if (wNu > 0) {
                // The spread in ln nu is a relative one; multiplying by nu brings it back to the
                // unit of nuSigma.
                p.nuSigmaModel = p.nu * std::sqrt(logNu / wNu);
            }
        }
        p.tmSigmaTotal = Total(p.tmSigma, f, p.tmSigmaModel);
        p.eSigmaTotal = Total(p.eSigma, f, p.eSigmaModel);
        p.nuSigmaTotal = Total(p.nuSigma, f, p.nuSigmaModel);
    }
    return weights;
}

void AddObjectiveSpread(FitResult& chosen, const FitResult& otherObjective) {
    const double f = chosen.sigmaWidening;
    auto grown = [](const std::optional<double>& model, double difference) {
        // Half the squared difference is added: 0.04 eV between the fits contributes 0.028, which
        // with an earlier 0.03 makes 0.041. A missing model term starts from 0. Each call adds its
        // share again, so call once per objective.
        return std::hypot(model.value_or(0.0), difference / std::sqrt(2.0));
    };
    for (std::size_t k = 0; k < chosen.peaks.size(); ++k) {
        PeakResult& p = chosen.peaks[k];
        const PeakResult* q = Match(chosen, k, otherObjective);
        // An unmatched peak keeps the totals it already has.
        if (q == nullptr || q->degenerate) {
            continue;
        }
        p.tmSigmaModel = grown(p.tmSigmaModel, q->tm - p.tm);
        p.eSigmaModel = grown(p.eSigmaModel, q->e - p.e);
        if (q->kinetics == p.kinetics && q->nu > 0 && p.nu > 0) {
            p.nuSigmaModel = grown(p.nuSigmaModel, p.nu * std::log(q->nu / p.nu));
        }
        // Rebuilt from the standard error and the grown model term, not from the old total, which
        // would count the earlier spread twice.
        p.tmSigmaTotal = Total(p.tmSigma, f, p.tmSigmaModel);
        p.eSigmaTotal = Total(p.eSigma, f, p.eSigmaModel);
        p.nuSigmaTotal = Total(p.nuSigma, f, p.nuSigmaModel);
    }
}

} // namespace vorn::analysis
