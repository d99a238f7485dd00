#include "ui/analysis/FitTask.h"

#include "analysis/FitCurve.h"
#include "ui/analysis/FitLines.h"

#include <QtConcurrent>

#include <atomic>

namespace vorn {

// Called on the pool's thread: the stop flag is atomic, and the progress goes to the task's
// thread as a queued call. The task waits for the fit before it goes, and Qt drops the calls
// still queued for it when it does.
class FitTask::Observer final : public analysis::FitObserver {
public:
    explicit Observer(FitTask* task) : task_(task) {}

    bool StopRequested() override { return stop_.load(std::memory_order_relaxed); }
    void StartBegun(const analysis::FitProgress& progress) override {
        QMetaObject::invokeMethod(
            task_, [task = task_, progress] { emit task->Progressed(progress); },
            Qt::QueuedConnection);
    }
    void RequestStop() { stop_.store(true, std::memory_order_relaxed); }

private:
    FitTask* task_;
    std::atomic<bool> stop_{false};
};

FitTask::FitTask(analysis::MeasuredCurve curve, analysis::FitSettings settings, QObject* parent)
    : QObject(parent), observer_(std::make_shared<Observer>(this)) {
    connect(&watcher_, &QFutureWatcher<FitOutcome>::finished, this,
            [this] { emit Finished(watcher_.result()); });
    watcher_.setFuture(
        QtConcurrent::run([curve = std::move(curve), settings = std::move(settings),
                           observer = observer_] { return Run(curve, settings, observer.get()); }));
}

FitTask::~FitTask() {
    RequestStop();
    watcher_.waitForFinished();
}

void FitTask::RequestStop() {
    observer_->RequestStop();
}

FitOutcome FitTask::Run(const analysis::MeasuredCurve& curve, const analysis::FitSettings& settings,
                        analysis::FitObserver* observer) {
    return OutcomeOf<FitOutcome>([&](FitOutcome& outcome) {
        analysis::FitResult result = analysis::FitCurve(curve, settings, observer);
        FitLines drawn = LinesOfFit(curve, result);
        outcome.lineTemperatures = std::move(drawn.lineTemperatures);
        outcome.lines = std::move(drawn.lines);
        outcome.residuals = std::move(drawn.residuals);
        outcome.result = std::move(result);
    });
}

} // namespace vorn
