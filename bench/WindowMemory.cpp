// The window's memory on a large measured curve: the analysis page opens the file given, draws
// it, fits one first-order peak to it and draws the fit, as a user would; the times are printed
// and the peak memory is read from outside:
//
//   /usr/bin/time -v xvfb-run -a build/bench/vorn_window_memory FILE
//
// (the line "Maximum resident set size"). Divided by the points read it gives the bytes the
// window takes per point, to set beside vorn-cli fit's on the same file.

#include "analysis/SolverLog.h"
#include "ui/Fonts.h"
#include "ui/Unit1.h"
#include "ui/analysis/AnalysisPage.h"
#include "ui/common/QtDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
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
    auto* page = form.findChild<vorn::AnalysisPage*>();
    QElapsedTimer clock;
    clock.start();
    page->OpenFile(QString::fromLocal8Bit(argv[1]));
    // The file is read on a worker: the curve is there once the page is idle again.
    while (page->IsBusy()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    if (!page->Curve()) {
        std::fprintf(stderr, "the file was not opened\n");
        return 1;
    }
    form.repaint();
    std::printf("%zu points read and drawn in %.1f s\n", page->Curve()->temperatures.size(),
                static_cast<double>(clock.elapsed()) / 1000);

    form.findChild<QComboBox*>(QStringLiteral("peakCountBox"))->setCurrentIndex(1);
    form.findChild<QComboBox*>(QStringLiteral("kineticsBox"))->setCurrentIndex(0);
    clock.start();
    QSignalSpy ended(page, &vorn::AnalysisPage::FitEnded);
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("fitButton")), Qt::LeftButton);
    if (!ended.wait(600000) || !page->Result()) {
        std::fprintf(stderr, "the fit did not give a result\n");
        return 1;
    }
    form.repaint();
    std::printf("fitted and drawn in %.1f s\n", static_cast<double>(clock.elapsed()) / 1000);
    return 0;
}
