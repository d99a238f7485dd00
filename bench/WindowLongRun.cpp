// A long Run in the window, timed: from the click to the progress display, the longest gap between
// two progress updates, the whole Run, and the process's peak memory. One Run per process, so that
// the peak belongs to it:
//
//   xvfb-run vorn_window_long_run POINTS [STEP]
//
// runs 1 .. POINTS K (one point per kelvin) with the integration step STEP K (default 10000), with
// the real progress display, memos and chart.

#include "ui/Fonts.h"
#include "ui/Unit1.h"
#include "ui/common/QtDialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

// The real dialogs, with the progress display's openings and updates timed.
class TimedDialogs final : public vorn::Dialogs {
public:
    // Keeps only a reference to the clock, so it may be built before the clock is started, but the
    // clock must outlive it.
    explicit TimedDialogs(const QElapsedTimer& clock) : clock_(clock) {}

    // Every dialog but Progress goes straight to the real one, so the Run meets the same boxes as
    // in normal use.
    void Validation(QWidget* owner, const QString& text) override { real_.Validation(owner, text); }
    void Error(QWidget* owner, const QString& caption, const QString& text) override {
        real_.Error(owner, caption, text);
    }
    void RangeError(const QString& caption, const QString& text) override {
        real_.RangeError(caption, text);
    }
    std::optional<QString> SaveFileName(QWidget* owner, const QString& proposed) override {
        return real_.SaveFileName(owner, proposed);
    }
    std::optional<QStringList> OpenFileNames(QWidget* owner, const QString& folder) override {
        return real_.OpenFileNames(owner, folder);
    }
    std::optional<QString> ExportFileName(QWidget* owner, const QString& proposed,
                                          const QString& filter, const QString& note) override {
        return real_.ExportFileName(owner, proposed, filter, note);
    }
    bool Confirm(QWidget* owner, const QString& caption, const QString& text) override {
        return real_.Confirm(owner, caption, text);
    }
    std::optional<vorn::FigureOptions> Figure(QWidget* owner,
                                              const vorn::FigureOptions& proposed) override {
        return real_.Figure(owner, proposed);
    }
    std::unique_ptr<vorn::TaskProgress> FitProgress(QWidget* owner,
                                                    std::function<void()> cancel) override {
        return real_.FitProgress(owner, std::move(cancel));
    }
    // The opening time is taken before the real display is built, so the cost of building it
    // counts in the gap up to the first update. A second Run would overwrite openedAt but append
    // to updates, which is why the figures hold for one Run per process.
    std::unique_ptr<vorn::SweepProgress> Progress(QWidget* owner,
                                                  std::uint64_t totalPoints) override {
        openedAt = clock_.nsecsElapsed();
        return std::make_unique<TimedProgress>(*this, real_.Progress(owner, totalPoints));
    }

    // Nanoseconds on clock_; stays -1 while no progress display has been asked for.
    qint64 openedAt = -1;
    std::vector<qint64> updates;

private:
    // Wraps the real display and writes into its owner's list, so it must not outlive the
    // TimedDialogs that made it.
    class TimedProgress final : public vorn::SweepProgress {
    public:
        TimedProgress(TimedDialogs& owner, std::unique_ptr<vorn::SweepProgress> real)
            : owner_(owner), real_(std::move(real)) {}
        // The time is noted after the real update returns, so the drawing done by an update
        // belongs to the gap that ends with it. The real answer is handed back unchanged, which
        // keeps the display's say in whether the Run goes on.
        bool Update(std::uint64_t pointsDone) override {
            const bool goOn = real_->Update(pointsDone);
            owner_.updates.push_back(owner_.clock_.nsecsElapsed());
            return goOn;
        }

    private:
        TimedDialogs& owner_;
        std::unique_ptr<vorn::SweepProgress> real_;
    };

    const QElapsedTimer& clock_;
    vorn::QtDialogs real_;
};

double Ms(qint64 ns) {
    return static_cast<double>(ns) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s POINTS [STEP]\n", argv[0]);
        return 2;
    }
    const QString points = QString::fromLocal8Bit(argv[1]);
    const QString step = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("10000");
    vorn::RegisterFontSubstitutions();
    QElapsedTimer clock;
    TimedDialogs dialogs(clock);
    TForm1 form(dialogs);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        std::fprintf(stderr, "the window was never shown\n");
        return 1;
    }
    form.findChild<QLineEdit*>(QStringLiteral("Edit4"))->setText(QStringLiteral("1"));
    form.findChild<QLineEdit*>(QStringLiteral("Edit5"))->setText(points);
    form.findChild<QLineEdit*>(QStringLiteral("Edit8"))->setText(step);
    // Handles the events left by showing the window and filling the fields, so that they are not
    // charged to the Run.
    app.processEvents();

    clock.start();
    // click() calls the handler directly and returns when it is done, so the next reading spans
    // the whole Run.
    form.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    const qint64 total = clock.nsecsElapsed();

    // The gaps run from the display's opening through each update to the end of the Run. Opened at
    // 200 ms, updated at 300 and 450, ended at 700: gaps of 100, 150 and 250, so 250 is reported.
    qint64 longestGap = 0;
    qint64 previous = dialogs.openedAt;
    for (const qint64 at : dialogs.updates) {
        longestGap = std::max(longestGap, at - previous);
        previous = at;
    }
    // The stretch after the last update counts too; with no display at all, the gap is in effect
    // the whole Run.
    longestGap = std::max(longestGap, total - previous);
    struct rusage usage {};
    // Read before toPlainText below copies the memo's text, so that copy is not in the peak. Linux
    // gives ru_maxrss in KiB, hence the division by 1024 for MiB.
    getrusage(RUSAGE_SELF, &usage);
    const auto* memo = form.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
    std::printf(
        "points %s: Run %.0f ms, progress display at %.0f ms (-1: none), %zu updates, longest gap "
        "%.0f ms, peak memory %.0f MiB, Memo1 lines %d\n",
        qPrintable(points), Ms(total), Ms(dialogs.openedAt), dialogs.updates.size(), Ms(longestGap),
        static_cast<double>(usage.ru_maxrss) / 1024,
        static_cast<int>(memo->toPlainText().count(QLatin1Char('\n'))));
    return 0;
}
