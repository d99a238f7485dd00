#pragma once

#include "calc/ComputeCurve.h"
#include "ui/common/Dialogs.h"

#include <chrono>
#include <functional>
#include <memory>

namespace vorn {

struct ProgressTiming {
    // A Run still busy after this long gets the progress display.
    std::chrono::milliseconds showAfter{500};
    // How often the sweep's stop questions look further than the clock: the pending result lines
    // go into the memos, the progress display is brought up to date and the user's input comes
    // through.
    std::chrono::milliseconds pollInterval{50};
};

// Follows a Run's sweep: hands the lines computed so far to the memos at every poll, opens the
// progress display once the Run has taken a while, keeps it up to date, and stops the sweep when
// the user cancels there or the window closes.
//
// The sweep asks StopRequested() after every point and every few thousand trapezoids, far more
// often than anyone can see; only one question per poll interval goes further than the clock.
// The interval counts from the end of the previous poll, so a poll that takes long (many lines to
// insert, a slow repaint) never makes the next question a poll again.
//
// A memo takes lines several times slower than the sweep computes them, so a poll also comes
// after a number of points whose lines the memos can take in about a tenth of a second, learnt
// from the polls before: the display is brought up to date several times a second however fast
// the sweep runs, and the whole Run still grows only linearly with its points.
class RunProgress final : public SweepObserver {
public:
    // The time since the Run began; tests give a clock of their own.
    using Clock = std::function<std::chrono::nanoseconds()>;

    RunProgress(Dialogs& dialogs, QWidget* owner, ProgressTiming timing,
                std::function<void()> onPoll, Clock clock = {});

    void SweepStarting(std::uint64_t totalPoints) override { totalPoints_ = totalPoints; }
    bool StopRequested() override;
    void PointDone(std::uint64_t pointsDone) override { pointsDone_ = pointsDone; }

    // Ends the sweep at its next stop question.
    void RequestStop() { stop_ = true; }

private:
    Dialogs& dialogs_;
    QWidget* owner_;
    ProgressTiming timing_;
    std::function<void()> onPoll_;

    Clock clock_;
    std::chrono::nanoseconds lastPoll_{0};
    std::uint64_t totalPoints_ = 0;
    std::uint64_t pointsDone_ = 0;
    std::uint64_t pointsAtLastPoll_ = 0;
    std::uint64_t pointsPerPoll_;
    bool stop_ = false;
    std::unique_ptr<SweepProgress> progress_;
};

} // namespace vorn
