// Timed runs of the analysis page in the real window, printed rather than asserted:
//
// - a measured curve of 1,000 points opened and fitted with four peaks: from the open (the file
//   chosen) to the curve drawn, and from the click on 解析実行 to the peak table shown;
// - the event loop while an automatic-count fit runs on its worker thread: the longest delay of a
//   10 ms timer, for a fit that ends before its progress display would open and for one that
//   shows it.
//
// Each figure is the median of several runs one after the other. Run it under a real X server:
//
//   xvfb-run build/bench/vorn_analysis_page_timing tests/analysis/data [RUNS]

#include "analysis/SolverLog.h"
#include "ui/Fonts.h"
#include "ui/Unit1.h"
#include "ui/analysis/AnalysisPage.h"
#include "ui/analysis/AnalysisTask.h"
#include "ui/common/QtDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Ms(qint64 ns) {
    return static_cast<double>(ns) / 1e6;
}

// The page reads its files on a worker: they are open once it is idle again.
void WaitForRead(const vorn::AnalysisPage& page) {
    while (page.IsBusy()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
}

struct Page {
    vorn::AnalysisPage* page;
    QComboBox* peakCount;
    QComboBox* kinetics;
    QComboBox* unit;
    QLineEdit* heatingRate;
    QPushButton* fit;
    QTableView* table;
};

// The settings of the measured curves: counts, heated at 1 K/s.
void Choose(const Page& p, int peaks, int kinetics) {
    p.peakCount->setCurrentIndex(peaks);
    p.kinetics->setCurrentIndex(kinetics);
    p.unit->setCurrentIndex(p.unit->count() - 1);
    p.heatingRate->setText(QStringLiteral("60"));
}

// From the click on 解析実行 to the table painted with the fit's peaks.
double FitToTableShown(const Page& p) {
    QSignalSpy ended(p.page, &vorn::AnalysisPage::FitEnded);
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(p.fit, Qt::LeftButton);
    if (!ended.wait(60000)) {
        std::fprintf(stderr, "the fit did not end\n");
        return -1;
    }
    p.table->viewport()->repaint();
    return Ms(clock.nsecsElapsed());
}

// The longest delay of a 10 ms timer between the click on 解析実行 and the table shown.
double LongestTimerDelay(const Page& p) {
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last - 10'000'000);
        last = now;
    });
    QSignalSpy ended(p.page, &vorn::AnalysisPage::FitEnded);
    clock.start();
    timer.start(10);
    QTest::mouseClick(p.fit, Qt::LeftButton);
    if (!ended.wait(120000)) {
        std::fprintf(stderr, "the fit did not end\n");
    }
    timer.stop();
    return Ms(longest);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s TEST-DATA-FOLDER [RUNS]\n", argv[0]);
        return 2;
    }
    const QString data = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    vorn::RegisterFontSubstitutions();
    vorn::analysis::QuietSolverLog();
    vorn::QtDialogs dialogs;
    TForm1 form(dialogs);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        std::fprintf(stderr, "the window was never shown\n");
        return 1;
    }
    form.findChild<QTabWidget*>(QStringLiteral("PageControl1"))->setCurrentIndex(1);
    const Page p{form.findChild<vorn::AnalysisPage*>(),
                 form.findChild<QComboBox*>(QStringLiteral("peakCountBox")),
                 form.findChild<QComboBox*>(QStringLiteral("kineticsBox")),
                 form.findChild<QComboBox*>(QStringLiteral("unitBox")),
                 form.findChild<QLineEdit*>(QStringLiteral("heatingRateEdit")),
                 form.findChild<QPushButton*>(QStringLiteral("fitButton")),
                 form.findChild<QTableView*>(QStringLiteral("peakTable"))};
    app.processEvents();

    std::vector<double> opens, fits, totals, alone;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        p.page->OpenFile(data + QStringLiteral("/lbo.csv"));
        WaitForRead(*p.page);
        form.repaint();
        const double open = Ms(clock.nsecsElapsed());
        Choose(p, 4, 0);
        const double fit = FitToTableShown(p);
        opens.push_back(open);
        fits.push_back(fit);
        totals.push_back(open + fit);
        // The same fit without the window: what of the click's time is the fit's own.
        clock.start();
        vorn::analysis::FitSettings settings;
        settings.peakCount = 4;
        settings.background.reset(); // 背景 自動, the page's default
        settings.unit = vorn::analysis::CurrentUnit::Counts;
        settings.heatingRate = 60;
        vorn::AnalysisTask::RunFit(*p.page->Curve(), settings, nullptr);
        alone.push_back(Ms(clock.nsecsElapsed()));
    }
    std::printf("lbo.csv (1,000 points), medians of %d runs:\n", runs);
    std::printf("  open to curve drawn                          %8.1f ms\n", Median(opens));
    std::printf("  解析実行, 4 peaks, click to table shown        %8.1f ms\n", Median(fits));
    std::printf("  both                                         %8.1f ms\n", Median(totals));
    std::printf("  the fit and its curves alone, no window      %8.1f ms\n", Median(alone));

    struct Latency {
        const char* what;
        const char* file;
        int kinetics;
    };
    const Latency latencies[] = {
        {"lbo.csv, automatic count, first order", "lbo.csv", 0},
        {"al2o3c.csv, automatic count, general order", "al2o3c.csv", 1},
    };
    for (const Latency& latency : latencies) {
        std::vector<double> delays;
        std::vector<double> durations;
        for (int i = 0; i < runs; ++i) {
            p.page->OpenFile(data + QLatin1Char('/') + QLatin1String(latency.file));
            WaitForRead(*p.page);
            Choose(p, 0, latency.kinetics);
            QElapsedTimer clock;
            clock.start();
            delays.push_back(LongestTimerDelay(p));
            durations.push_back(Ms(clock.nsecsElapsed()));
        }
        std::printf("%s, medians of %d runs:\n", latency.what, runs);
        std::printf("  whole fit                                    %8.1f ms\n", Median(durations));
        std::printf("  longest delay of a 10 ms timer meanwhile     %8.1f ms\n", Median(delays));
    }
    return 0;
}
