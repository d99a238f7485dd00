#pragma once

#include "analysis/EvaluateFit.h"
#include "analysis/FitObserver.h"
#include "analysis/FitResult.h"
#include "analysis/FitSettings.h"
#include "analysis/MeasuredCurve.h"

#include <QFutureWatcher>
#include <QObject>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

// What a fit hands back to the window: the result with the curves the chart draws, computed on
// the fit's thread as well, or why it ended without one.
struct FitOutcome {
    std::optional<analysis::FitResult> result;
    // The fitted curve at temperatures close enough for smooth lines: the measured ones, or an
    // even grid over the data where the data have few points.
    std::vector<double> lineTemperatures;
    analysis::FitComponents lines;
    // Measured value less the fit, at each measured point.
    std::vector<double> residuals;
    // The message of the exception that ended the fit; empty for a result and for a cancel.
    std::string error;
    bool cancelled = false;
};

// Runs one fit on a thread of Qt's pool, so that the window's event loop goes on meanwhile.
// Where the fit is arrives by Progressed and the outcome by Finished, both on the thread that
// made the task. The task holds its own copies of the curve and the settings.
class FitTask final : public QObject {
    Q_OBJECT

public:
    FitTask(analysis::MeasuredCurve curve, analysis::FitSettings settings,
            QObject* parent = nullptr);
    // Asks a running fit to stop and waits for it: no thread outlives its task.
    ~FitTask() override;

    // The fit ends with a cancelled outcome at its next question to the observer (between
    // iterations of the solver, a few milliseconds on a large curve).
    void RequestStop();
    bool IsRunning() const { return watcher_.isRunning(); }

    // The whole fit on the calling thread; the pool's thread runs this.
    static FitOutcome Run(const analysis::MeasuredCurve& curve,
                          const analysis::FitSettings& settings, analysis::FitObserver* observer);

signals:
    void Progressed(const analysis::FitProgress& progress);
    void Finished(const vorn::FitOutcome& outcome);

private:
    class Observer;

    std::shared_ptr<Observer> observer_;
    QFutureWatcher<FitOutcome> watcher_;
};

} // namespace vorn
