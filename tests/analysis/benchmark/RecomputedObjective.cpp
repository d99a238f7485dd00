/*
 * Sums a model's weighted misfit to the fitted points, where a fit's result is first turned into
 * model values at the data's temperatures.
 */
#include "tests/analysis/benchmark/RecomputedObjective.h"

#include "analysis/EvaluateFit.h"
#include "analysis/fit/Likelihood.h"

namespace vorn::analysis::testing {

double ObjectiveOfModel(const FitData& data, const std::vector<double>& model) {
    double objective = 0;
    for (std::size_t i = 0; i < model.size(); ++i) {
        // The values and the floor are stored divided by the scale, so both are multiplied back to
        // match the model's unit.
        const double y = data.values[i] * data.scale;
        const double w = data.weights[i] * data.weights[i];
        objective += data.likelihood == Likelihood::Poisson
                         ? w * DevianceTerm(y, model[i], data.poissonFloor * data.scale)
                         : w * (model[i] - y) * (model[i] - y);
    }
    return objective;
}

double ObjectiveOfResult(const FitData& data, const FitResult& result) {
    return ObjectiveOfModel(data, EvaluateFit(result, data.temperatures).total);
}

} // namespace vorn::analysis::testing
