#pragma once

#include "analysis/FitSettings.h"
#include "analysis/SeriesFit.h"
#include "ui/analysis/FitLines.h"

#include <QFutureWatcher>
#include <QObject>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

// What the fit of a series hands back to the window: the result with each curve's lines for the
// chart, in the order of the curves, computed on the fit's thread as well; or why it ended
// without one.
struct SeriesOutcome {
    std::optional<analysis::SeriesResult> result;
    std::vector<FitLines> lines;
    // The message of the exception that ended the fit; empty for a result and for a cancel.
    std::string error;
    bool cancelled = false;
};

// Runs the fit of a series (analysis::FitSeries, which fits its curves in parallel) on a thread
// of Qt's pool, as FitTask runs one fit: the event loop goes on, the curves done arrive by
// CurvesDone and the outcome by Finished, both on the thread that made the task, which holds
// its own copies of the curves and the settings.
class SeriesTask final : public QObject {
    Q_OBJECT

public:
    SeriesTask(std::vector<analysis::SeriesCurve> curves, analysis::FitSettings settings,
               analysis::SeriesMethod method, QObject* parent = nullptr);
    // Asks a running fit to stop and waits for it: no thread outlives its task.
    ~SeriesTask() override;

    // The fit ends with a cancelled outcome at the next question of any of its curves' fits.
    void RequestStop();
    analysis::SeriesMethod Method() const { return method_; }

    // The whole fit on the calling thread; the pool's thread runs this.
    static SeriesOutcome Run(const std::vector<analysis::SeriesCurve>& curves,
                             const analysis::FitSettings& settings, analysis::SeriesMethod method,
                             analysis::SeriesObserver* observer);

signals:
    // `done` of `total` curves are fitted each on its own; the global method's joint fit follows
    // the last.
    void CurvesDone(int done, int total);
    void Finished(const vorn::SeriesOutcome& outcome);

private:
    class Observer;

    analysis::SeriesMethod method_;
    std::shared_ptr<Observer> observer_;
    QFutureWatcher<SeriesOutcome> watcher_;
};

} // namespace vorn
