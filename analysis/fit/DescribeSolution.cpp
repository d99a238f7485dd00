/*
 * Turns a solved parameter vector into the fit's result: statistics, peaks with their errors,
 * background and covariance. DescribeSolution computes the statistics first because the covariance
 * is scaled with them, then brings the parameters into the curve's unit and describes block after
 * block. The blocks keep the solver's order until the peaks are sorted by Tm; the same permutation
 * then names the covariance entries, so peak numbers agree in both.
 */
#include "analysis/fit/DescribeSolution.h"

#include "analysis/KineticParameters.h"
#include "analysis/fit/DescribeBackground.h"
#include "analysis/fit/DescribePeak.h"
#include "analysis/fit/FitStatistics.h"
#include "analysis/fit/ScaledCovariance.h"

#include <algorithm>
#include <numeric>

namespace vorn::analysis {

namespace {

// The determined parameters' covariance as the result names them: the peaks in the order of
// their Tm (`order` the block of each), each peak's quantities in the order of its block, then
// the background's coordinates.
FitCovariance CovarianceOfResult(const ParameterCovariance& covariance, const ModelLayout& layout,
                                 const std::vector<int>& order) {
    constexpr PeakQuantity Shared[] = {PeakQuantity::Tm, PeakQuantity::Im, PeakQuantity::E};
    std::vector<int> indices;
    FitCovariance result;
    // Keeps a parameter only if the layout has it and the covariance covers it. `indices` and
    // `result.parameters` grow together, so entry i of one belongs to entry i of the other.
    const auto take = [&](int index, const FitParameter& parameter) {
        if (index >= 0 && covariance.Has(index)) {
            indices.push_back(index);
            result.parameters.push_back(parameter);
        }
    };
    for (std::size_t rank = 0; rank < order.size(); ++rank) {
        const int k = order[rank];
        const int peak = static_cast<int>(rank) + 1;
        for (const PeakQuantity quantity : Shared) {
            take(layout.IndexOf(k, quantity), {peak, quantity, 0});
        }
        if (const auto own = KineticParameterOf(layout.kinetics[static_cast<std::size_t>(k)])) {
            take(layout.IndexOf(k, own->quantity), {peak, own->quantity, 0});
        }
    }
    for (int j = 0; j < layout.backgroundSize; ++j) {
        // Peak 0 marks the background; Tm merely fills the field there, and j tells the
        // coordinates apart.
        take(layout.BackgroundOffset() + j, {0, PeakQuantity::Tm, j});
    }
    // Written row by row in the order of `parameters`: 5 kept parameters give 25 values, with row
    // 1, column 2 at 1 * 5 + 2 = 7.
    for (const int r : indices) {
        for (const int c : indices) {
            result.matrix.push_back(covariance.At(r, c));
        }
    }
    return result;
}

} // namespace

FitStatistics SolutionStatistics(const SolutionContext& context, const Solution& solution) {
    std::vector<double> fitted = ModelValues(context.data, context.layout, solution.parameters);
    for (double& value : fitted) {
        value *= context.data.scale;
    }
    // A held parameter costs no degree of freedom: a layout of 9 with 2 held leaves 7.
    const int free = context.layout.Size() - static_cast<int>(context.fixed.size());
    return ComputeStatistics(context.measured, fitted, context.multiplicity,
                             context.data.likelihood, free);
}

FitResult DescribeSolution(const SolutionContext& context, const Solution& solution) {
    const FitData& data = context.data;
    const ModelLayout& layout = context.layout;

    FitResult result;
    result.startTemperature = data.heatingStart;
    result.fitFrom = data.fitFrom;
    result.fitTo = data.fitTo;
    result.heatingRate = context.heatingRate;
    result.heating = data.heating;
    result.area = context.area;
    result.unit = context.unit;
    result.robust = data.robust;
    result.likelihood = data.likelihood;
    result.statistics = SolutionStatistics(context, solution);

    const std::optional<ParameterCovariance> covariance =
        ScaledCovariance(context, solution, result.statistics);
    const std::vector<double> factors = UnitFactors(data, layout);
    std::vector<double> p = solution.parameters;
    for (int i = 0; i < layout.Size(); ++i) {
        p[i] *= factors[i];
    }
    // Until the sort below, result.peaks[k] is block k, which the comparator relies on.
    for (int k = 0; k < layout.peakCount; ++k) {
        const int at = layout.PeakOffset(k);
        result.peaks.push_back(DescribePeak(k, &p[at], at, context, covariance));
    }
    // Each block's place among the peaks sorted by Tm, as the result counts them.
    std::vector<int> order(static_cast<std::size_t>(layout.peakCount));
    std::iota(order.begin(), order.end(), 0);
    // Only the indices are sorted: blocks with Tm 450 and 400 give the order {1, 0}, so block 1
    // becomes peak 1. Equal Tm keep their block order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return result.peaks[static_cast<std::size_t>(a)].tm <
               result.peaks[static_cast<std::size_t>(b)].tm;
    });
    std::vector<PeakResult> sorted;
    // The peaks may be moved out only now, since the comparator reads their Tm.
    for (const int k : order) {
        sorted.push_back(std::move(result.peaks[static_cast<std::size_t>(k)]));
    }
    result.peaks = std::move(sorted);
    result.background = DescribeBackground(&p[layout.BackgroundOffset()], context, covariance);
    if (covariance) {
        result.covariance = CovarianceOfResult(*covariance, layout, order);
    }
    return result;
}

} // namespace vorn::analysis
