/*
 * The sweep drives the progress display through its own stop question, which gets past the clock
 * at most once per poll interval, creates the display when it is due and updates it. A stop, once
 * set, stays set.
 */
#include "ui/RunProgress.h"

namespace vorn {

RunProgress::RunProgress(Dialogs& dialogs, QWidget* owner, std::uint64_t totalPoints,
                         ProgressTiming timing, std::function<void()> beforeShowing)
    : dialogs_(dialogs), owner_(owner), totalPoints_(totalPoints), timing_(timing),
      beforeShowing_(std::move(beforeShowing)) {
    clock_.start();
}

bool RunProgress::StopRequested() {
    if (stop_) {
        return true;
    }
    const std::chrono::milliseconds now{clock_.elapsed()};
    // With the default 50 ms, a question at 30 ms ends here and one at 50 ms goes on.
    if (now - lastPoll_ < timing_.pollInterval) {
        return false;
    }
    lastPoll_ = now;
    if (progress_ == nullptr) {
        if (now < timing_.showAfter) {
            return false;
        }
        // Runs before the display is created; an empty function is allowed.
        if (beforeShowing_) {
            beforeShowing_();
        }
        progress_ = dialogs_.Progress(owner_, totalPoints_);
    }
    // The display lets events through, among them a close of the window that sets stop_.
    if (!progress_->Update(pointsDone_)) {
        stop_ = true;
    }
    return stop_;
}

} // namespace vorn
