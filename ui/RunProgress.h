#pragma once

#include "calc/ComputeCurve.h"
#include "ui/Dialogs.h"

#include <QElapsedTimer>

#include <chrono>
#include <functional>

namespace vorn {

struct ProgressTiming {
    // A Run still busy after this long gets the progress display.
    std::chrono::milliseconds showAfter{500};
    // How often the sweep's stop questions look at the clock and let the user's input through.
    std::chrono::milliseconds pollInterval{50};
};

// Follows a Run's sweep: opens the progress display once the Run has taken a while, keeps it up
// to date, and stops the sweep when the user cancels there or the window closes.
//
// The sweep asks StopRequested() after every point and every few thousand trapezoids, far more
// often than anyone can see; only one question per poll interval goes further than the clock.
class RunProgress final : public SweepObserver {
public:
    RunProgress(Dialogs& dialogs, QWidget* owner, std::uint64_t totalPoints, ProgressTiming timing,
                std::function<void()> beforeShowing);

    bool StopRequested() override;
    void PointDone(std::uint64_t pointsDone) override { pointsDone_ = pointsDone; }

    // Ends the sweep at its next stop question.
    void RequestStop() { stop_ = true; }

private:
    Dialogs& dialogs_;
    QWidget* owner_;
    std::uint64_t totalPoints_;
    ProgressTiming timing_;
    std::function<void()> beforeShowing_;

    QElapsedTimer clock_;
    std::chrono::milliseconds lastPoll_{0};
    std::uint64_t pointsDone_ = 0;
    bool stop_ = false;
    std::unique_ptr<SweepProgress> progress_;
};

} // namespace vorn
