// Files read on a worker, in the real window: the event loop goes on while a sequence file of
// many records or a long text file is read and shown, the progress display's Cancel ends the
// read, a close of the window ends it at once, and a long curve is drawn without a copy of each
// point beside the session's own.

#include "tests/ui/FakeDialogs.h"
#include "tests/ui/UiTestMain.h"

#include "analysis/EvaluateFit.h"
#include "ui/Unit1.h"
#include "ui/analysis/AnalysisPage.h"
#include "ui/analysis/FitChart.h"
#include "ui/analysis/FitLines.h"
#include "ui/analysis/FitPlot.h"
#include "ui/analysis/ResidualStrip.h"
#include "ui/common/LineDecimation.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <qpa/qwindowsysteminterface.h>

#include <chrono>
#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString DataFolder = QStringLiteral(VORN_ANALYSIS_TEST_DATA);

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A glow peak of `points` points from 300 K, one point a line.
QByteArray LongCurve(int points) {
    QByteArray text;
    text.reserve(points * 16);
    for (int i = 0; i < points; ++i) {
        const double t = 300 + i * (200.0 / points);
        const double x = (t - 400) / 25;
        text += QByteArray::number(t, 'f', 6) + ' ' +
                QByteArray::number(100 * std::exp(-x * x) + (i % 5), 'f', 2) + '\n';
    }
    return text;
}

} // namespace

class ReadingTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FakeDialogs> dialogs;
    std::unique_ptr<TForm1> form;
    vorn::AnalysisPage* page = nullptr;
    QPushButton* openButton = nullptr;
    QTemporaryDir dir;
    // Written once: a sequence file of 2,000 TL records, a text file of 3 * 10^6 lines.
    QString sequence;
    QString longText;

    void Open(const QString& path) {
        dialogs->openAnswers.push_back(path);
        QTest::mouseClick(openButton, Qt::LeftButton);
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        // The records of a reader's sequence file follow one another, each with its own length:
        // the test file's two records a thousand times over are a sequence of 2,000.
        const QByteArray two = FileBytes(DataFolder + u"/instrument/BINfile_V8.binx"_s);
        QByteArray many;
        for (int i = 0; i < 1000; ++i) {
            many += two;
        }
        sequence = dir.filePath(u"sequence.binx"_s);
        WriteFile(sequence, many);
        longText = dir.filePath(u"long.txt"_s);
        WriteFile(longText, LongCurve(3'000'000));
    }

    void init() {
        QSettings(u"vorn"_s, u"vorn"_s).clear();
        dialogs = std::make_unique<FakeDialogs>();
        form = std::make_unique<TForm1>(*dialogs);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        page = form->findChild<vorn::AnalysisPage*>();
        openButton = form->findChild<QPushButton*>(u"openButton"_s);
        QVERIFY(page != nullptr && openButton != nullptr);
        page->SetProgressTiming({std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
    }

    void cleanup() {
        form.reset();
        VERIFY_NO_STRAY_MODAL_WINDOWS();
        const QStringList unanswered = dialogs->Unanswered();
        QVERIFY2(unanswered.isEmpty(), qPrintable(unanswered.join(u", "_s)));
        QCOMPARE(dialogs->fitProgressOpen, 0);
        dialogs.reset();
    }

    // The open returns at once, the page busy and locked as during a fit, with the progress
    // display; a timer goes on firing until the records are read and shown, and the longest it
    // waited is told (not judged: speed is the benchmarks').
    void ASequenceOfManyRecordsOpensWhileTheEventLoopRuns() {
        QElapsedTimer clock;
        qint64 last = 0;
        qint64 longest = 0;
        int ticksWhileBusy = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, now - last);
            last = now;
            ticksWhileBusy += page->IsBusy() ? 1 : 0;
        });
        clock.start();
        timer.start(10);
        Open(sequence);
        QVERIFY(page->IsBusy());
        QVERIFY(!openButton->isEnabled());
        QVERIFY(!form->findChild<QPushButton*>(u"fitButton"_s)->isEnabled());
        QVERIFY(!form->findChild<QPushButton*>(u"Button1"_s)->isEnabled());
        QCOMPARE(dialogs->fitProgressOpen, 1);
        QTRY_VERIFY_WITH_TIMEOUT(!page->IsBusy(), 60000);
        const qint64 took = clock.elapsed();
        QTest::qWait(50);
        timer.stop();
        QVERIFY(ticksWhileBusy > 0);
        QCOMPARE(page->SeriesCurveCount(), 2000);
        // Drawn as a series each, the other curves took the event loop for 40 seconds: those of
        // one colour share one series, without their fits.
        vorn::FitPlot* plot = form->findChild<vorn::FitChart*>()->Plot();
        QCOMPARE(plot->OtherCurveSeries().size(), std::size_t{10});
        QVERIFY(plot->OtherFitSeries().empty());
        QCOMPARE(dialogs->fitProgressOpen, 0);
        QVERIFY(openButton->isEnabled());
        qInfo("2,000 records read and shown in %lld ms, the timer's longest wait %lld ms", took,
              longest);
    }

    // Cancel in the progress display ends the read: the page keeps the curve it showed.
    void CancelEndsTheRead() {
        Open(DataFolder + u"/beo-2.csv"_s);
        QTRY_VERIFY(!page->IsBusy());
        const std::size_t shown = page->Curve()->temperatures.size();
        dialogs->cancelFit = true;
        Open(longText);
        QTRY_VERIFY_WITH_TIMEOUT(!page->IsBusy(), 2000);
        QCOMPARE(page->CurvePath(), DataFolder + u"/beo-2.csv"_s);
        QCOMPARE(page->Curve()->temperatures.size(), shown);
        QVERIFY(openButton->isEnabled());
    }

    // The window system's close during a read closes the window at once and ends the read: the
    // window is gone before the file could have been read, and so is the read.
    void AClosedWindowEndsTheRead() {
        Open(longText);
        QVERIFY(page->IsBusy());
        QElapsedTimer clock;
        clock.start();
        QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
            form->windowHandle());
        QVERIFY(!form->isVisible());
        QVERIFY(!page->IsBusy());
        form.reset();
        qInfo("closed and gone %lld ms after the close", clock.elapsed());
    }

    // A curve of more points than the chart keeps is drawn from what the chart keeps of it, its
    // fit through every so many of its temperatures; the residuals are of every point.
    void ALongCurveIsDrawnThinned() {
        Open(longText);
        QTRY_VERIFY_WITH_TIMEOUT(!page->IsBusy(), 60000);
        const vorn::analysis::MeasuredCurve& curve = *page->Curve();
        QCOMPARE(curve.temperatures.size(), std::size_t{3'000'000});
        vorn::FitPlot* plot = form->findChild<vorn::FitChart*>()->Plot();
        QVERIFY(plot->MeasuredPoints().size() <= vorn::MostKeptPoints + 1);
        QCOMPARE(plot->MeasuredPoints().front().x(), curve.temperatures.front());
        QCOMPARE(plot->MeasuredPoints().back().x(), curve.temperatures.back());

        vorn::analysis::FitResult fit;
        vorn::analysis::PeakResult peak;
        peak.tm = 400;
        peak.e = 1;
        peak.im = 100;
        fit.peaks.push_back(peak);
        fit.startTemperature = curve.temperatures.front();
        const vorn::FitLines lines = vorn::LinesOfFit(curve, fit);
        QVERIFY(lines.lineTemperatures.size() < curve.temperatures.size() / 10);
        QCOMPARE(lines.lineTemperatures.front(), curve.temperatures.front());
        QCOMPARE(lines.lineTemperatures.back(), curve.temperatures.back());
        QCOMPARE(lines.residuals.size(), curve.temperatures.size());
        // The residuals, computed a block at a time, are those of the fit at each point.
        for (const std::size_t i : {std::size_t{0}, std::size_t{65535}, std::size_t{65536},
                                    std::size_t{1'234'567}, curve.temperatures.size() - 1}) {
            const double model = vorn::analysis::EvaluateFit(fit, {curve.temperatures[i]}).total[0];
            QCOMPARE(lines.residuals[i], curve.values[i] - model);
        }
    }
};

int RunUiTests(int argc, char** argv) {
    ReadingTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ReadingTest.moc"
