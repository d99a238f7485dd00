// The search and its solves against the references of the seven measured glow curves
// (tests/analysis/benchmark/measured.json): for each curve, peak count 1 to 6, least squares and
// the Poisson deviance, an exponential background and none, the best optimum that 300 random
// starts and a start at Vorn's own answer reached, each polished by the test tree's own
// bound-constrained solver (tests/analysis/benchmark/BoundedPolish.h), independent of Ceres.
// Many of these optima hold parameters on their bounds: E at 0.1 or 5 eV, a Tm at an end of the
// data, a height or a background's level at zero, the exponential's scale at an end of its box.
// Vorn's fit with the same count, objective and background must reach every one within 1e-6,
// judged on the objective recomputed from the fit's result (its model at the fitted points, the
// deviance with the solver's floor), as the reference's is.

#include "analysis/FitCurve.h"

#include "tests/analysis/benchmark/MeasuredSet.h"
#include "tests/analysis/benchmark/RecomputedObjective.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace vorn::analysis {
namespace {

using testing::MeasuredReference;

const std::vector<MeasuredReference>& References() {
    static const std::vector<MeasuredReference> references =
        testing::ReadMeasuredReferences(VORN_MEASURED_REFERENCES);
    return references;
}

class MeasuredBenchmark : public ::testing::TestWithParam<const char*> {};

TEST_P(MeasuredBenchmark, ReachesEveryReferenceOptimum) {
    const MeasuredCurve curve = testing::ReadMeasured(VORN_ANALYSIS_TEST_DATA, GetParam());
    int references = 0;
    for (const MeasuredReference& r : References()) {
        if (r.curve != GetParam()) {
            continue;
        }
        ++references;
        SCOPED_TRACE(std::to_string(r.peakCount) + " peaks, " +
                     (r.likelihood == Likelihood::Poisson ? "Poisson" : "least squares") +
                     (r.background == Background::None ? ", no background" : ", exponential"));
        const FitSettings settings =
            testing::MeasuredSettings(r.peakCount, r.likelihood, r.background);
        const FitData data = testing::MeasuredFitData(curve, settings);
        // The reference still is what it was made as: the models have not changed under it.
        EXPECT_NEAR(testing::ObjectiveOfReference(data, r) / r.objective, 1, 1e-12);
        const double objective = testing::ObjectiveOfResult(data, FitCurve(curve, settings));
        EXPECT_LE(objective, r.objective * (1 + 1e-6))
            << "short by " << (objective - r.objective) / r.objective;
    }
    EXPECT_GT(references, 0);
}

INSTANTIATE_TEST_SUITE_P(Curves, MeasuredBenchmark,
                         ::testing::ValuesIn(testing::MeasuredCurveNames),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
} // namespace vorn::analysis
