/*
 * Turns a peak's Tm and E into one residual and its derivatives for Ceres: a hinge on ln s, flat
 * between the two bounds and rising in a straight line outside them.
 */
#include "analysis/fit/FrequencyPenalty.h"

#include "analysis/model/PeakParameters.h"
#include "analysis/model/PhysicalConstants.h"

#include <cmath>

namespace vorn::analysis {

FrequencyPenalty::FrequencyPenalty(int blockSize, double heatingRateSI, double logLowest,
                                   double logHighest, double weight)
    : blockSize_(blockSize), logHeatingRate_(std::log(heatingRateSI)), logLowest_(logLowest),
      logHighest_(logHighest), weight_(weight) {
    set_num_residuals(1);
    mutable_parameter_block_sizes()->push_back(blockSize);
}

double FrequencyPenalty::LogFrequency(double tm, double e, double heatingRateSI) {
    const double x = e * KelvinPerElectronvolt / tm;
    return std::log(heatingRateSI) + std::log(x / tm) + x;
}

bool FrequencyPenalty::Evaluate(double const* const* parameters, double* residuals,
                                double** jacobians) const {
    const double tm = parameters[0][TmIndex];
    const double e = parameters[0][EIndex];
    // The negated comparisons turn NaN away too, before a logarithm is taken; false tells Ceres
    // that the point cannot be evaluated.
    if (!(tm > 0) || !(e > 0)) {
        return false;
    }
    const double x = e * KelvinPerElectronvolt / tm;
    const double logS = logHeatingRate_ + std::log(x / tm) + x;
    // d ln s / dE = 1/E + K/Tm; d ln s / dTm = -2/Tm - E K / Tm^2.
    double slope = 0;
    // With a lower bound of 10, ln s = 8 and a weight of 100, the residual is 200 and the slope
    // -100: raising ln s lowers the penalty. Inside the bounds the slope stays 0, and with it the
    // whole Jacobian.
    if (logS < logLowest_) {
        residuals[0] = weight_ * (logLowest_ - logS);
        slope = -weight_;
    } else if (logS > logHighest_) {
        residuals[0] = weight_ * (logS - logHighest_);
        slope = weight_;
    } else {
        residuals[0] = 0;
    }
    if (jacobians != nullptr && jacobians[0] != nullptr) {
        // Only Tm and E enter ln s, so the block's other derivatives must be written as zero.
        for (int j = 0; j < blockSize_; ++j) {
            jacobians[0][j] = 0;
        }
        jacobians[0][TmIndex] = slope * (-2 / tm - x / tm);
        jacobians[0][EIndex] = slope * (1 / e + KelvinPerElectronvolt / tm);
    }
    return true;
}

} // namespace vorn::analysis
