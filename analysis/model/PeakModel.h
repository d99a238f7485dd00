#pragma once

#include "analysis/model/DistributedPeak.h"
#include "analysis/model/OrderPeak.h"
#include "analysis/model/PeakParameters.h"
#include "analysis/model/RetrappingPeak.h"

#include <array>
#include <variant>

namespace vorn::analysis {

// One peak of any kinetics (PeakParameters::kinetics), parametrised by Tm, Im, E and the
// kinetics' own parameter: the model the fit, the description of a solution and the drawing of a
// result all evaluate. Each kinetics' derivation is in its own header.
class PeakModel {
public:
    using Shape = std::variant<OrderPeak, RetrappingPeak, DistributedPeak>;

    // With a `path` (kept by the caller while the model lives) the model also follows that
    // measured heating (EvaluateAtTime); everything else, Evaluate at a temperature included, is
    // the peak under the linear ramp at the path's reference rate, which defines Tm and Im.
    PeakModel(const PeakParameters& peak, double startTemperature,
              const HeatingPath* path = nullptr);

    // The peak at T, and in `gradient` (when not null) its derivatives with respect to Tm, Im,
    // E and the kinetics' parameter, as many as the peak's block has (PeakBlockSize).
    double Evaluate(double temperature, double* gradient) const;
    // The same at a time of the measured heating the model was made with.
    double EvaluateAtTime(double time, double* gradient) const;

    const PeakParameters& Parameters() const { return peak_; }
    double PeakTemperature() const { return peak_.tm; }

    // ln(nu / beta) with nu in s^-1 and beta in K/s: the frequency factor of the kinetics (s' in
    // general order, m s' in mixed order, the s of every level of a distribution).
    double LogNuOverBeta() const;
    // Its derivatives with respect to Tm, E and the kinetics' parameter (0 in first order): the
    // inverse problem of a fit across heating rates, which gives nu and asks for the Tm it puts
    // each curve's peak at.
    std::array<double, 3> LogNuOverBetaGradient() const;
    // The area under the whole peak, int[T0..inf] I dT, over Im, in kelvin. The charge the
    // peak releases, q n0 S, is this area over the heating rate in K/s.
    double AreaOverHeight() const;
    // The share of the peak's charge still trapped at T.
    double RemainingFraction(double temperature) const;

private:
    PeakParameters peak_;
    Shape shape_;
};

// The parameters of a peak's block: Tm, Im, E and, except in first order, the kinetics' own.
inline int PeakBlockSize(Kinetics kinetics) {
    return kinetics == Kinetics::FirstOrder ? 3 : 4;
}

} // namespace vorn::analysis
