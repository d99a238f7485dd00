/*
 * Takes one run from typed texts to a finished curve, with the shared state passed through each
 * step; the temperature check comes before the first append, so a refused run adds no lines.
 */
#include "results/RunCalculation.h"

namespace vorn {

std::optional<std::string> RunCalculation(CalcState& state, const ParameterTexts& texts,
                                          ResultLists& lists, const PointConsumer& onPoint,
                                          const SweepOptions& options) {
    ReadParameters(state, texts);
    if (std::optional<std::string> message = CheckTemperatures(state)) {
        return message;
    }
    WriteHeader(lists, state);
    state.PeakCurrent = 0;
    ComputeCurve(
        state,
        [&](double temperature, double current) {
            AppendDataLine(lists, temperature, current);
            // An empty consumer is allowed; the lists are filled all the same.
            if (onPoint) {
                onPoint(temperature, current);
            }
        },
        options);
    return std::nullopt;
}

} // namespace vorn
