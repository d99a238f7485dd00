/*
 * Runs one fit on a thread of Qt's global pool, of a curve alone or of a whole series, and emits
 * its outcome from the thread the task lives on. Each constructor moves its inputs into a job,
 * which Start hands to QtConcurrent and watches until it finishes. The observer is shared by the
 * task and the job and works both ways: progress goes out through it as signals, and a request to
 * stop comes in as a flag the fit polls.
 */
#include "ui/analysis/AnalysisTask.h"

#include "analysis/FitCurve.h"

#include <QtConcurrent>

#include <atomic>

namespace vorn {

// Called on the pool's threads, several at once for a series: the stop flag is atomic, and what
// the fit tells goes to the task's thread as a queued call. The task waits for the fit before it
// goes, and Qt drops the calls still queued for it when it does.
class AnalysisTask::Observer final : public analysis::SeriesObserver {
public:
    explicit Observer(AnalysisTask* task) : task_(task) {}

    // Relaxed order is enough because the flag publishes no other data: the fit only has to see it
    // turn true at some later question.
    bool StopRequested() override { return stop_.load(std::memory_order_relaxed); }
    void StartBegun(const analysis::FitProgress& progress) override {
        // The lambda runs after this call has returned, so it captures a copy of `progress`, not
        // the reference.
        QMetaObject::invokeMethod(
            task_, [task = task_, progress] { emit task->Progressed(progress); },
            Qt::QueuedConnection);
    }
    void StageBegun(const analysis::StageProgress& stage) override {
        QMetaObject::invokeMethod(
            task_, [task = task_, stage] { emit task->StageReached(stage); }, Qt::QueuedConnection);
    }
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
    AnalysisTask* task_;
    std::atomic<bool> stop_{false};
};

AnalysisTask::AnalysisTask(analysis::MeasuredCurve curve, analysis::FitSettings settings,
                           QObject* parent)
    : QObject(parent), observer_(std::make_shared<Observer>(this)) {
    // The closure owns the curve, the settings and a share of the observer, so the references and
    // the raw pointer given to RunFit stay valid for as long as the job runs.
    Start([curve = std::move(curve), settings = std::move(settings), observer = observer_] {
        return RunFit(curve, settings, observer.get());
    });
}

AnalysisTask::AnalysisTask(std::vector<analysis::SeriesCurve> curves,
                           analysis::FitSettings settings, analysis::SeriesMethod method,
                           analysis::RelaxationSettings relaxation, QObject* parent)
    : QObject(parent), method_(method), observer_(std::make_shared<Observer>(this)) {
    Start([curves = std::move(curves), settings = std::move(settings), method,
           relaxation = std::move(relaxation), observer = observer_] {
        return RunSeries(curves, settings, method, relaxation, observer.get());
    });
}

template <typename Job> void AnalysisTask::Start(Job job) {
    // Connected before the future is set, so that even a job that ends at once is reported.
    connect(&watcher_, &QFutureWatcher<AnalysisOutcome>::finished, this,
            [this] { emit Finished(watcher_.result()); });
    watcher_.setFuture(QtConcurrent::run(std::move(job)));
}

AnalysisTask::~AnalysisTask() {
    // The flag goes first: waiting without it would block this thread for the rest of the fit.
    RequestStop();
    watcher_.waitForFinished();
}

void AnalysisTask::RequestStop() {
    observer_->RequestStop();
}

AnalysisOutcome AnalysisTask::RunFit(const analysis::MeasuredCurve& curve,
                                     const analysis::FitSettings& settings,
                                     analysis::FitObserver* observer) {
    return OutcomeOf<AnalysisOutcome>([&](AnalysisOutcome& outcome) {
        analysis::FitResult result = analysis::FitCurve(curve, settings, observer);
        // The lines are drawn from `result` before the next line moves it away.
        outcome.lines = LinesOfFit(curve, result);
        outcome.fit = std::move(result);
    });
}

AnalysisOutcome AnalysisTask::RunSeries(const std::vector<analysis::SeriesCurve>& curves,
                                        const analysis::FitSettings& settings,
                                        analysis::SeriesMethod method,
                                        const analysis::RelaxationSettings& relaxation,
                                        analysis::SeriesObserver* observer) {
    return OutcomeOf<AnalysisOutcome>([&](AnalysisOutcome& outcome) {
        analysis::SeriesResult result =
            analysis::AnalyseSeries(curves, settings, method, relaxation, observer);
        // Needs a fit in `result.curves` for each curve given, in the same order: with three
        // curves, `seriesLines[2]` belongs to `curves[2]`.
        for (std::size_t i = 0; i < curves.size(); ++i) {
            outcome.seriesLines.push_back(LinesOfFit(curves[i].curve, result.curves[i].fit));
        }
        outcome.series = std::move(result);
    });
}

} // namespace vorn
