/*
 * Carries the background from the solver's coordinates to its natural coefficients through the
 * background model, which supplies both the values and the Jacobian of the change. Each
 * coefficient's standard error combines its own Jacobian row with the background's part of the
 * covariance, which starts at the layout's background offset.
 */
#include "analysis/fit/DescribeBackground.h"

#include "analysis/model/BackgroundModel.h"

#include <algorithm>
#include <cmath>

namespace vorn::analysis {

BackgroundResult DescribeBackground(const double* parameters, const SolutionContext& context,
                                    const std::optional<ParameterCovariance>& covariance) {
    const FitData& data = context.data;
    const ModelLayout& layout = context.layout;
    const BackgroundModel background(data.background, data.fitFrom, data.fitTo);
    BackgroundResult bg;
    bg.kind = data.background;
    bg.modelParameters.assign(parameters, parameters + layout.backgroundSize);
    bg.coefficients = background.Natural(parameters);
    const auto jacobian = background.NaturalJacobian(parameters);
    const int at = layout.BackgroundOffset();
    for (std::size_t r = 0; r < jacobian.size(); ++r) {
        // Each natural coefficient needs the coordinates it depends on.
        bool determined = covariance.has_value();
        for (int i = 0; i < layout.backgroundSize && determined; ++i) {
            determined = jacobian[r][i] == 0 || covariance->Has(at + i);
        }
        // The empty entry keeps sigmas in step with the Jacobian's rows.
        if (!determined) {
            bg.sigmas.push_back(std::nullopt);
            continue;
        }
        // The quadratic form of row r with the covariance C: a row (1, 2) gives C00 + 4 C01 + 4
        // C11. Coordinates with a zero derivative are passed over, since they may have no
        // covariance.
        double variance = 0;
        for (int i = 0; i < layout.backgroundSize; ++i) {
            for (int j = 0; j < layout.backgroundSize; ++j) {
                if (jacobian[r][i] != 0 && jacobian[r][j] != 0) {
                    variance += jacobian[r][i] * jacobian[r][j] * covariance->At(at + i, at + j);
                }
            }
        }
        // Rounding can leave a tiny negative sum, whose root would be NaN.
        bg.sigmas.push_back(std::sqrt(std::max(variance, 0.0)));
    }
    return bg;
}

} // namespace vorn::analysis
