#include "analysis/fit/DescribeSolution.h"

#include "analysis/fit/DescribeBackground.h"
#include "analysis/fit/DescribePeak.h"
#include "analysis/fit/FitStatistics.h"
#include "analysis/fit/ScaledCovariance.h"

#include <algorithm>

namespace vorn::analysis {

FitStatistics SolutionStatistics(const SolutionContext& context, const Solution& solution) {
    std::vector<double> fitted = ModelValues(context.data, context.layout, solution.parameters);
    for (double& value : fitted) {
        value *= context.data.scale;
    }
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
    for (int k = 0; k < layout.peakCount; ++k) {
        const int at = layout.PeakOffset(k);
        result.peaks.push_back(DescribePeak(k, &p[at], at, context, covariance));
    }
    std::stable_sort(result.peaks.begin(), result.peaks.end(),
                     [](const PeakResult& a, const PeakResult& b) { return a.tm < b.tm; });
    result.background = DescribeBackground(&p[layout.BackgroundOffset()], context, covariance);
    return result;
}

} // namespace vorn::analysis
