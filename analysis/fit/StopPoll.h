#pragma once

#include "analysis/FitObserver.h"

#include <chrono>
#include <cstddef>

namespace vorn::analysis {

// The observer's stop request, looked at from the fit's inner loops. A loop may ask at every
// point or every residual block; the observer itself (behind a mutex when two searches share it)
// is asked at most once per Interval, the clock read costs some 20 ns. So a stop is honoured
// within about Interval plus the longest step that cannot be cut (a solver iteration's linear
// algebra on the fitted points, milliseconds), and a fit that is not stopped loses nothing
// measurable. Once seen, a request stays seen. One per thread: it is not shared.
class StopPoll {
public:
    static constexpr std::chrono::milliseconds Interval{10};
    // A loop over points reads the clock once per this many (a few hundred microseconds).
    static constexpr std::size_t PointsPerLook = 1 << 16;

    explicit StopPoll(FitObserver* observer) : observer_(observer) {}

    // Whether a stop has been requested, asking the observer when Interval has passed.
    bool Requested() {
        if (stopped_ || observer_ == nullptr) {
            return stopped_;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= next_) {
            next_ = now + Interval;
            stopped_ = observer_->StopRequested();
        }
        return stopped_;
    }
    // The observer asked now, whatever the time since the last question.
    bool AskNow() {
        next_ = {};
        return Requested();
    }
    // For a loop over points: looks only at every PointsPerLook-th point.
    bool RequestedAt(std::size_t point) { return point % PointsPerLook == 0 && Requested(); }
    bool Stopped() const { return stopped_; }
    // Ends the fit (EFitCancelled) when a stop has been requested.
    void ThrowIfRequested();

private:
    FitObserver* observer_;
    std::chrono::steady_clock::time_point next_{};
    bool stopped_ = false;
};

} // namespace vorn::analysis
