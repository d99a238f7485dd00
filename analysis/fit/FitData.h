#pragma once

#include "analysis/FitSettings.h"
#include "analysis/HeatingPath.h"
#include "analysis/model/ModelLayout.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace vorn::analysis {

// The curve as the solver sees it: values divided by `scale` (the largest value), so that peak
// heights are near 1 whatever the unit, and what the fit maximises.
struct FitData {
    std::vector<double> temperatures;
    std::vector<double> values;
    // The weight of each point's residual: sqrt(m) for a point that averages m points read; the
    // covariance of a Poisson fit is that of least squares weighted by the fitted model as well
    // (the Fisher information).
    std::vector<double> weights;
    double scale = 1;
    // A measured heating, where the curve follows one: the path the peaks are integrated along
    // and the time of each point (an average's mean time), at which the model is read.
    std::shared_ptr<const HeatingPath> heating;
    std::vector<double> times;
    // Two spans of temperature (K), each where it is meant:
    // - heatingStart, T0: the first temperature read. The heating, and with it the traps'
    //   emptying, starts there whatever part of the curve is fitted: every peak model integrates
    //   the rate equation from T0 (analysis/model/PeakModel.h), even when a fit range leaves the
    //   first points out.
    // - fitFrom, fitTo: the first and last temperatures of the points fitted (of the points read
    //   within the fit range, before any averaging). The peaks' maxima are bounded to it, the
    //   search places peaks over it, the background's coordinates are its values at its ends
    //   (analysis/model/BackgroundModel.h) and the points' spacing is taken over it.
    // Without a fit range fitFrom is T0 and fitTo the last temperature read.
    double heatingStart = 0;
    double fitFrom = 0;
    double fitTo = 0;
    // The kinetics of every peak the search places; `peakKinetics`, when it has as many entries as
    // a model has peaks, gives each peak its own (a fit of several kinetics is searched in first
    // or general order and then taken into them, analysis/fit/KineticsRefinement.h).
    Kinetics kinetics = Kinetics::FirstOrder;
    std::vector<Kinetics> peakKinetics;
    Background background = Background::None;
    // The background held at zero or above over the points fitted (BackgroundModel::Bounds):
    // counts, which have no negative background.
    bool nonNegativeBackground = false;
    Likelihood likelihood = Likelihood::LeastSquares;
    // The smallest mean the Poisson likelihood sees, in the scaled unit
    // (analysis/fit/Likelihood.h).
    double poissonFloor = 1e-9;
    bool robust = false;
    double robustScale = 1; // where the soft-L1 loss turns from squares to absolute values
    // Where given, every peak's first-order frequency is held within the frequencies of real
    // traps (analysis/fit/FrequencyPenalty.h): the automatic analysis's fits.
    struct FrequencyRange {
        double heatingRateSI = 1; // K/s
        double logLowest = 0;
        double logHighest = 0;
    };
    std::optional<FrequencyRange> frequencyRange;
    // The user's ranges of peak parameters, which ParameterBounds intersects with the model's.
    std::vector<ParameterBound> bounds;
};

// The residual of point i against the model value `model` (scaled) and its derivative in the
// model value: w (model - y) for least squares, the deviance residual for Poisson counts.
struct PointResidual {
    double value;
    double slope;
};
PointResidual ResidualAt(const FitData& data, std::size_t i, double model);

// The objective in the curve's own unit from the solver's cost (half the sum of squared
// residuals): the sum of squares, or the Poisson deviance.
double NaturalObjective(const FitData& data, double cost);

// The layout of a model of this curve's kinetics and background with `peaks` peaks.
inline ModelLayout LayoutOf(const FitData& data, int peaks) {
    if (data.peakKinetics.size() == static_cast<std::size_t>(peaks)) {
        return ModelLayout(data.peakKinetics, data.background);
    }
    return ModelLayout(peaks, data.kinetics, data.background);
}

// The model at each temperature of the data, and its parts.
std::vector<double> ModelValues(const FitData& data, const ModelLayout& layout,
                                const std::vector<double>& parameters);

} // namespace vorn::analysis
