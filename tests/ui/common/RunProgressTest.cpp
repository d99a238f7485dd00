#include "ui/common/RunProgress.h"

#include "tests/ui/FakeDialogs.h"

#include <QtTest>

#include <chrono>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The sweep's side of a Run: points done one after another, a stop question after each, on a
// clock that the test moves.
struct SweepDriver {
    explicit SweepDriver(vorn::ProgressTiming timing)
        : progress(
              dialogs, nullptr, timing, [this] { OnPoll(); }, [this] { return now; }) {}

    // Runs `points` more points; returns whether the sweep was told to stop.
    bool RunPoints(std::uint64_t points, std::chrono::nanoseconds eachPointTakes = 0ns) {
        for (std::uint64_t i = 0; i < points; ++i) {
            now += eachPointTakes;
            progress.PointDone(++done);
            if (progress.StopRequested()) {
                return true;
            }
        }
        return false;
    }

    void OnPoll() {
        polls.push_back(done);
        now += pollTakesPerPoint * static_cast<std::int64_t>(done - lastPolled);
        lastPolled = done;
    }

    FakeDialogs dialogs;
    std::chrono::nanoseconds now = 0ns;
    std::chrono::nanoseconds pollTakesPerPoint = 0ns;
    std::uint64_t done = 0;
    std::uint64_t lastPolled = 0;
    std::vector<std::uint64_t> polls;
    vorn::RunProgress progress;
};

} // namespace

class RunProgressTest : public QObject {
    Q_OBJECT

private slots:
    // An update that takes longer than the poll interval must not make every following question
    // a poll: the interval counts from the end of the last poll.
    void ASlowUpdateDoesNotMakeEveryQuestionAPoll() {
        SweepDriver sweep({0ms, 50ms});
        sweep.progress.SweepStarting(1000);
        sweep.now = 50ms;
        sweep.dialogs.duringProgress = [&](std::uint64_t) { sweep.now += 80ms; };
        QVERIFY(!sweep.RunPoints(1000, 1us));
        QCOMPARE(sweep.dialogs.progressOpened, 1);
        QCOMPARE(sweep.polls.size(), std::size_t{1});
    }

    // The memos get their lines at every poll, before the display is up and after; the display
    // opens once, when the Run has taken showAfter, knowing the number of points.
    void TheDisplayOpensOnceAfterAWhileAndTheMemosGetLinesAllAlong() {
        SweepDriver sweep({500ms, 50ms});
        sweep.progress.SweepStarting(200);
        QVERIFY(!sweep.RunPoints(200, 10ms));
        QCOMPARE(sweep.dialogs.progressOpened, 1);
        QCOMPARE(sweep.dialogs.progressTotal, std::uint64_t{200});
        // A poll every five points of 10 ms; the display from the poll at 500 ms on.
        QCOMPARE(sweep.polls.size(), std::size_t{40});
        QCOMPARE(sweep.polls.front(), std::uint64_t{5});
        QCOMPARE(sweep.dialogs.lastPointsDone, std::uint64_t{200});
    }

    // However fast the sweep, a poll comes after as many points as the memos take in about a
    // tenth of a second, learnt from the polls before.
    void PollsComeAfterAsManyPointsAsTheMemosTakeInATenthOfASecond() {
        SweepDriver sweep({0ms, 1h});
        sweep.progress.SweepStarting(500000);
        sweep.pollTakesPerPoint = 1us;
        QVERIFY(!sweep.RunPoints(300000));
        QCOMPARE(sweep.polls, (std::vector<std::uint64_t>{10000, 110000, 210000}));
    }

    void CancelAndCloseStopTheSweep_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("Cancel on the display") << true;
        QTest::newRow("window closed") << false;
    }

    void CancelAndCloseStopTheSweep() {
        QFETCH(bool, cancel);
        SweepDriver sweep({0ms, 10ms});
        sweep.progress.SweepStarting(1000);
        if (cancel) {
            sweep.dialogs.cancelAtPoints = 20;
        } else {
            sweep.dialogs.duringProgress = [&](std::uint64_t done) {
                if (done >= 20) {
                    sweep.progress.RequestStop();
                }
            };
        }
        QVERIFY(sweep.RunPoints(1000, 1ms));
        QCOMPARE(sweep.done, std::uint64_t{20});
        QVERIFY(sweep.progress.StopRequested());
    }
};

QObject* NewRunProgressTest() {
    return new RunProgressTest;
}

#include "RunProgressTest.moc"
