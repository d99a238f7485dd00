// The pictures of a series for the documentation, made by the window itself on Qt's offscreen
// platform: the files given are opened together in the analysis page, put into its own window,
// fitted by the heating-rate method with the peak count given and no background; the page's
// export writes the heating-rate plot, and a picture of the window shows the page with the
// series, the curve given in detail.
//
//   vorn_series_pictures PEAKS SHOWN-CURVE HEATING-RATE.png PAGE.png FILE...
//
// scripts/series-pictures.sh runs it on curves of vorn-cli's calculation.

#include "tests/ui/FakeDialogs.h"
#include "tests/ui/analysis/PictureMaking.h"

#include "analysis/SolverLog.h"
#include "ui/Fonts.h"
#include "ui/Startup.h"
#include "ui/Unit1.h"
#include "ui/analysis/AnalysisPage.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using vorn::pictures::Child;
using vorn::pictures::Choose;
using vorn::pictures::Settle;
using vorn::pictures::WindowSize;

int Fail(const QString& message) {
    std::fprintf(stderr, "vorn_series_pictures: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Nothing of the user's settings is read or changed.
    const QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() < 6) {
        return Fail(QStringLiteral(
            "usage: vorn_series_pictures PEAKS SHOWN-CURVE HEATING-RATE.png PAGE.png FILE..."));
    }
    vorn::LoadQtJapanese(application);
    vorn::RegisterFontSubstitutions();
    vorn::analysis::QuietSolverLog();

    FakeDialogs dialogs;
    TForm1 form(dialogs);
    form.show();
    auto* page = form.findChild<vorn::AnalysisPage*>(QStringLiteral("AnalysisPage"));
    Child<QPushButton>(form, "windowButton")->click();
    QWidget* own = page->window();
    own->resize(WindowSize);

    page->OpenFiles(arguments.mid(5));
    // Read on a worker: the series is there once the page is idle again.
    while (page->IsBusy()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    if (page->SeriesCurveCount() < 2) {
        return Fail(QStringLiteral("the files are no series: ") + dialogs.Unanswered().join(u' '));
    }
    Choose(Child<QComboBox>(*page, "peakCountBox"), arguments[1]);
    Choose(Child<QComboBox>(*page, "backgroundBox"), QStringLiteral("なし"));
    Choose(Child<QComboBox>(*page, "methodBox"), QStringLiteral("温度上昇率法"));
    QEventLoop fitted;
    QObject::connect(page, &vorn::AnalysisPage::FitEnded, &fitted, &QEventLoop::quit);
    Child<QPushButton>(*page, "fitButton")->click();
    if (page->IsFitting()) {
        fitted.exec();
    }
    if (!page->SeriesFitResult()) {
        return Fail(QStringLiteral("no fit: ") + dialogs.Unanswered().join(u' '));
    }
    page->ShowCurveOfSeries(arguments[2].toInt());
    page->SelectPeak(0);
    Settle();

    dialogs.figureAnswers.push_back(FakeDialogs::AcceptFigure);
    dialogs.exportAnswers.push_back(arguments[3]);
    Child<QAction>(*page, "exportHeatingRatePngAction")->trigger();
    if (!own->grab().save(arguments[4], "PNG")) {
        return Fail(QStringLiteral("cannot write ") + arguments[4]);
    }
    const QStringList unanswered = dialogs.Unanswered();
    if (!unanswered.isEmpty() || !QFile::exists(arguments[3])) {
        return Fail(QStringLiteral("the export failed: ") + unanswered.join(u' '));
    }
    return 0;
}
