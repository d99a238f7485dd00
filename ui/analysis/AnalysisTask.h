#pragma once

#include "analysis/FitObserver.h"
#include "analysis/FitResult.h"
#include "analysis/FitSettings.h"
#include "analysis/MeasuredCurve.h"
#include "analysis/RelaxationSeries.h"
#include "analysis/SeriesFit.h"
#include "ui/analysis/FitLines.h"

#include <QFutureWatcher>
#include <QObject>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

// What a fit hands back to the window, with the lines the chart draws, computed on the fit's
// thread as well: of one curve its result and lines; of a series its result and each curve's
// lines, in the order of the curves; or why it ended without one.
struct AnalysisOutcome {
    std::optional<analysis::FitResult> fit;
    FitLines lines;
    std::optional<analysis::SeriesResult> series;
    std::vector<FitLines> seriesLines;
    // The message of the exception that ended the fit; empty for a result and for a cancel.
    std::string error;
    bool cancelled = false;
};

// Runs one fit, of a curve or of a series (analysis::FitSeries, which fits its curves in
// parallel), on a thread of Qt's pool, so that the window's event loop goes on meanwhile. Where a
// curve's fit is arrives by Progressed and StageReached, a series' curves done by CurvesDone, the
// outcome by Finished, all on the thread that made the task. The task holds its own copies of the
// curves and the settings.
class AnalysisTask final : public QObject {
    Q_OBJECT

public:
    AnalysisTask(analysis::MeasuredCurve curve, analysis::FitSettings settings,
                 QObject* parent = nullptr);
    AnalysisTask(std::vector<analysis::SeriesCurve> curves, analysis::FitSettings settings,
                 analysis::SeriesMethod method, analysis::RelaxationSettings relaxation = {},
                 QObject* parent = nullptr);
    // Asks a running fit to stop and waits for it: no thread outlives its task.
    ~AnalysisTask() override;

    // The fit ends with a cancelled outcome at its next question to the observer (between
    // iterations of the solver, a few milliseconds on a large curve), of any curve of a series.
    void RequestStop();
    // How the series is fitted; none for one curve.
    std::optional<analysis::SeriesMethod> Method() const { return method_; }

    // The whole fit on the calling thread; the pool's thread runs these.
    static AnalysisOutcome RunFit(const analysis::MeasuredCurve& curve,
                                  const analysis::FitSettings& settings,
                                  analysis::FitObserver* observer);
    static AnalysisOutcome RunSeries(const std::vector<analysis::SeriesCurve>& curves,
                                     const analysis::FitSettings& settings,
                                     analysis::SeriesMethod method,
                                     const analysis::RelaxationSettings& relaxation,
                                     analysis::SeriesObserver* observer);

signals:
    void Progressed(const analysis::FitProgress& progress);
    // A curve's fit has entered a stage, or a step of it.
    void StageReached(const analysis::StageProgress& stage);
    // `done` of `total` curves of a series are fitted each on its own; the global method's joint
    // fit follows the last.
    void CurvesDone(int done, int total);
    void Finished(const vorn::AnalysisOutcome& outcome);

private:
    class Observer;

    // Connects the outcome before the fit starts, so that a fit quicker than this line is not
    // missed.
    template <typename Job> void Start(Job job);

    std::optional<analysis::SeriesMethod> method_;
    std::shared_ptr<Observer> observer_;
    QFutureWatcher<AnalysisOutcome> watcher_;
};

} // namespace vorn
