/*
 * Turns a pending stop request into an EFitCancelled exception.
 */
#include "analysis/fit/StopPoll.h"

#include "analysis/AnalysisError.h"

namespace vorn::analysis {

void StopPoll::ThrowIfRequested() {
    if (Requested()) {
        throw EFitCancelled();
    }
}

} // namespace vorn::analysis
