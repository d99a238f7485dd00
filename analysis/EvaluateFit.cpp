/*
 * Rebuilds the fitted curve from a result by evaluating each peak and the background separately
 * and adding them into the total as it goes. Peaks are read by time when the result holds a
 * heating path, by temperature otherwise; the background is read by temperature in both cases.
 */
#include "analysis/EvaluateFit.h"

#include "analysis/model/BackgroundModel.h"
#include "analysis/model/PeakModel.h"

namespace vorn::analysis {

FitComponents EvaluateFit(const FitResult& result, const std::vector<double>& temperatures,
                          const std::vector<double>* times) {
    const std::size_t n = temperatures.size();
    FitComponents out;
    out.total.assign(n, 0.0);
    const HeatingPath* heating = result.heating.get();
    // Along a measured heating, each temperature at the time the heating first reached it.
    std::vector<double> reached;
    // Times of another length than the temperatures are ignored, and the path supplies the times
    // instead.
    if (heating != nullptr && times != nullptr && times->size() == n) {
        reached = *times;
    } else if (heating != nullptr) {
        for (const double t : temperatures) {
            reached.push_back(heating->TimeAt(t));
        }
    }
    for (const PeakResult& peak : result.peaks) {
        const PeakModel model(ParametersOf(peak), result.startTemperature, heating);
        std::vector<double> values(n, 0.0);
        for (std::size_t i = 0; i < n; ++i) {
            // Points below the start keep the 0 they were filled with, so they add nothing to the
            // total.
            if (temperatures[i] >= result.startTemperature) {
                values[i] = heating != nullptr ? model.EvaluateAtTime(reached[i], nullptr)
                                               : model.Evaluate(temperatures[i], nullptr);
            }
            out.total[i] += values[i];
        }
        out.peaks.push_back(std::move(values));
    }
    if (result.background.kind != Background::None) {
        const BackgroundModel model(result.background.kind, result.fitFrom, result.fitTo);
        out.background.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            out.background[i] =
                model.Evaluate(result.background.modelParameters.data(), temperatures[i], nullptr);
            out.total[i] += out.background[i];
        }
    }
    return out;
}

std::vector<double> AsFitted(const FitResult& result, std::vector<double> values) {
    if (result.sign == ValueSign::Flip) {
        for (double& value : values) {
            // Subtracting from 0.0 turns 0 into +0, where a unary minus would give -0.
            value = 0.0 - value;
        }
    }
    return values;
}

} // namespace vorn::analysis
