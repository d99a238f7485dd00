#pragma once

#include "analysis/FitObserver.h"

#include <chrono>
#include <mutex>
#include <optional>

namespace vorn::analysis {

// The observer of a fit whose searches run on several threads at once: one call at a time. It
// also keeps the fit's wall-clock ceiling: past it every look at the stop request is answered yes,
// so that the fit ends from wherever it is, and OverTime says why.
class SharedObserver final : public FitObserver {
public:
    explicit SharedObserver(FitObserver* observer) : observer_(observer) {}
    void SetDeadline(std::chrono::steady_clock::time_point deadline) {
        const std::lock_guard lock(mutex_);
        deadline_ = deadline;
    }
    bool OverTime() {
        const std::lock_guard lock(mutex_);
        return overTime_;
    }
    bool StopRequested() override {
        const std::lock_guard lock(mutex_);
        if (deadline_ && std::chrono::steady_clock::now() >= *deadline_) {
            overTime_ = true;
            return true;
        }
        return observer_ != nullptr && observer_->StopRequested();
    }
    void StartBegun(const FitProgress& progress) override {
        const std::lock_guard lock(mutex_);
        if (observer_ != nullptr) {
            observer_->StartBegun(progress);
        }
    }
    void StageBegun(const StageProgress& progress) override {
        const std::lock_guard lock(mutex_);
        if (observer_ != nullptr) {
            observer_->StageBegun(progress);
        }
    }

private:
    FitObserver* observer_;
    std::mutex mutex_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    bool overTime_ = false;
};

} // namespace vorn::analysis
