#include "ui/analysis/SeriesTask.h"

#include <QtConcurrent>

#include <atomic>

namespace vorn {

// Called on the threads that fit the curves, several at once: the stop flag is atomic, and each
// curve done goes to the task's thread as a queued call. The task waits for the fit before it
// goes, and Qt drops the calls still queued for it when it does.
class SeriesTask::Observer final : public analysis::SeriesObserver {
public:
    explicit Observer(SeriesTask* task) : task_(task) {}

    bool StopRequested() override { return stop_.load(std::memory_order_relaxed); }
    void CurveDone(std::size_t done, std::size_t total) override {
        QMetaObject::invokeMethod(
            task_,
            [task = task_, done = static_cast<int>(done), total = static_cast<int>(total)] {
                emit task->CurvesDone(done, total);
            },
            Qt::QueuedConnection);
    }
    void RequestStop() { stop_.store(true, std::memory_order_relaxed); }

private:
    SeriesTask* task_;
    std::atomic<bool> stop_{false};
};

SeriesTask::SeriesTask(std::vector<analysis::SeriesCurve> curves, analysis::FitSettings settings,
                       analysis::SeriesMethod method, QObject* parent)
    : QObject(parent), method_(method), observer_(std::make_shared<Observer>(this)) {
    connect(&watcher_, &QFutureWatcher<SeriesOutcome>::finished, this,
            [this] { emit Finished(watcher_.result()); });
    watcher_.setFuture(QtConcurrent::run(
        [curves = std::move(curves), settings = std::move(settings), method, observer = observer_] {
            return Run(curves, settings, method, observer.get());
        }));
}

SeriesTask::~SeriesTask() {
    RequestStop();
    watcher_.waitForFinished();
}

void SeriesTask::RequestStop() {
    observer_->RequestStop();
}

SeriesOutcome SeriesTask::Run(const std::vector<analysis::SeriesCurve>& curves,
                              const analysis::FitSettings& settings, analysis::SeriesMethod method,
                              analysis::SeriesObserver* observer) {
    return OutcomeOf<SeriesOutcome>([&](SeriesOutcome& outcome) {
        analysis::SeriesResult result = analysis::FitSeries(curves, settings, method, observer);
        for (std::size_t i = 0; i < curves.size(); ++i) {
            outcome.lines.push_back(LinesOfFit(curves[i].curve, result.curves[i].fit));
        }
        outcome.result = std::move(result);
    });
}

} // namespace vorn
