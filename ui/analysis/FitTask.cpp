#include "ui/analysis/FitTask.h"

#include "analysis/AnalysisError.h"
#include "analysis/FitCurve.h"
#include "analysis/Messages.h"
#include "calc/Messages.h"

#include <QtConcurrent>

#include <atomic>
#include <new>

namespace vorn {

namespace {

// Fewer points than this give lines with visible corners; the fit is drawn on an even grid then.
constexpr std::size_t SmoothLinePoints = 600;

std::vector<double> LineTemperatures(const std::vector<double>& measured) {
    if (measured.size() >= SmoothLinePoints) {
        return measured;
    }
    std::vector<double> grid(SmoothLinePoints);
    const double first = measured.front();
    const double step = (measured.back() - first) / static_cast<double>(SmoothLinePoints - 1);
    for (std::size_t i = 0; i < grid.size(); ++i) {
        grid[i] = first + step * static_cast<double>(i);
    }
    grid.back() = measured.back();
    return grid;
}

} // namespace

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
    FitOutcome outcome;
    try {
        analysis::FitResult result = analysis::FitCurve(curve, settings, observer);
        outcome.lineTemperatures = LineTemperatures(curve.temperatures);
        outcome.lines = analysis::EvaluateFit(result, outcome.lineTemperatures);
        const std::vector<double> atPoints =
            outcome.lineTemperatures == curve.temperatures
                ? outcome.lines.total
                : analysis::EvaluateFit(result, curve.temperatures).total;
        // A fit of a curve of negative currents describes the curve with its sign turned.
        const std::vector<double> measured = analysis::AsFitted(result, curve.values);
        outcome.residuals.resize(measured.size());
        for (std::size_t i = 0; i < measured.size(); ++i) {
            outcome.residuals[i] = measured[i] - atPoints[i];
        }
        outcome.result = std::move(result);
    } catch (const EAbort&) {
        outcome = {};
        outcome.cancelled = true;
    } catch (const Exception& e) {
        outcome = {};
        outcome.error = e.Message();
    } catch (const std::bad_alloc&) {
        outcome = {};
        outcome.error = messages::OutOfMemory;
    }
    return outcome;
}

} // namespace vorn
