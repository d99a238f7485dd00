#pragma once

#include "analysis/FitObserver.h"

#include <mutex>

namespace vorn::analysis {

// The observer of a fit whose backgrounds are searched on two threads at once: one at a time.
class SharedObserver final : public FitObserver {
public:
    explicit SharedObserver(FitObserver* observer) : observer_(observer) {}
    bool StopRequested() override {
        const std::lock_guard lock(mutex_);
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
};

} // namespace vorn::analysis
