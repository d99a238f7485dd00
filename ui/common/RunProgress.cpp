#include "ui/common/RunProgress.h"

#include <QElapsedTimer>

#include <algorithm>

namespace vorn {

namespace {

// How long one poll may spend handing lines to the memos, and the number of points to start with
// before the memos' speed is known (a tenth of a second's worth on a slow machine).
constexpr double PollWorkNs = 100e6;
constexpr std::uint64_t FirstPointsPerPoll = 10000;
constexpr std::uint64_t FewestPointsPerPoll = 1000;

} // namespace

RunProgress::RunProgress(Dialogs& dialogs, QWidget* owner, ProgressTiming timing,
                         std::function<void()> onPoll, Clock clock)
    : dialogs_(dialogs), owner_(owner), timing_(timing), onPoll_(std::move(onPoll)),
      clock_(std::move(clock)), pointsPerPoll_(FirstPointsPerPoll) {
    if (!clock_) {
        auto sinceStart = std::make_shared<QElapsedTimer>();
        sinceStart->start();
        clock_ = [sinceStart] { return std::chrono::nanoseconds(sinceStart->nsecsElapsed()); };
    }
}

bool RunProgress::StopRequested() {
    if (stop_) {
        return true;
    }
    const std::chrono::nanoseconds now = clock_();
    const std::uint64_t newPoints = pointsDone_ - pointsAtLastPoll_;
    if (now - lastPoll_ < timing_.pollInterval && newPoints < pointsPerPoll_) {
        return false;
    }
    // The display first, so that it is up before the first lines go into the memos.
    if (progress_ == nullptr && now >= timing_.showAfter) {
        progress_ = dialogs_.Progress(owner_, totalPoints_);
    }
    if (onPoll_) {
        const std::chrono::nanoseconds before = clock_();
        onPoll_();
        const double tookNs = static_cast<double>((clock_() - before).count());
        if (newPoints >= FewestPointsPerPoll && tookNs > 0) {
            pointsPerPoll_ = std::max(
                FewestPointsPerPoll,
                static_cast<std::uint64_t>(static_cast<double>(newPoints) * PollWorkNs / tookNs));
        }
    }
    pointsAtLastPoll_ = pointsDone_;
    // The display lets events through, among them a close of the window that sets stop_.
    if (progress_ != nullptr && !progress_->Update(pointsDone_)) {
        stop_ = true;
    }
    lastPoll_ = clock_();
    return stop_;
}

} // namespace vorn
