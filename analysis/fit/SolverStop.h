#pragma once

#include "analysis/fit/StopPoll.h"

#include <ceres/iteration_callback.h>

namespace vorn::analysis {

// Asked by Ceres after every iteration, successful or not: ends the solve when the fit's
// observer asks to stop (the solve then reports the user's abort, which the fit turns into
// EFitCancelled).
class SolverStop final : public ceres::IterationCallback {
public:
    explicit SolverStop(StopPoll& stop) : stop_(stop) {}
    ceres::CallbackReturnType operator()(const ceres::IterationSummary&) override {
        return stop_.AskNow() ? ceres::SOLVER_ABORT : ceres::SOLVER_CONTINUE;
    }

private:
    StopPoll& stop_;
};

} // namespace vorn::analysis
