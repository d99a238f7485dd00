// The pictures of a thermal-windowing series for the documentation, made by the window itself on
// Qt's offscreen platform: the files given are opened together in the analysis page, in its own
// window, each window's Tp, Td and poling field typed into the series' list, analysed by 熱窓法
// in nA and first order; the page's exports write the relaxation map, the compensation plot and
// the Debye loss, and a picture of the window shows the page with the series.
//
//   vorn_relaxation_pictures MAP.png COMPENSATION.png LOSS.png PAGE.png FIELD FILE:TP:TD...
//
// scripts/relaxation-pictures.sh runs it on curves of vorn-cli's calculation.

#include "tests/ui/FakeDialogs.h"
#include "tests/ui/analysis/PictureMaking.h"

#include "analysis/SolverLog.h"
#include "ui/Fonts.h"
#include "ui/Startup.h"
#include "ui/Unit1.h"
#include "ui/analysis/AnalysisPage.h"
#include "ui/analysis/SeriesCurveModel.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using vorn::pictures::Child;
using vorn::pictures::Choose;
using vorn::pictures::Settle;
using vorn::pictures::WindowSize;

int Fail(const QString& message) {
    std::fprintf(stderr, "vorn_relaxation_pictures: %s\n", qPrintable(message));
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
    if (arguments.size() < 9) {
        return Fail(QStringLiteral("usage: vorn_relaxation_pictures MAP.png COMPENSATION.png "
                                   "LOSS.png PAGE.png FIELD FILE:TP:TD..."));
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

    QStringList files;
    QList<QStringList> windows;
    for (const QString& entry : arguments.mid(6)) {
        const QStringList parts = entry.split(u':');
        if (parts.size() != 3) {
            return Fail(QStringLiteral("not FILE:TP:TD: ") + entry);
        }
        files.append(parts[0]);
        windows.append(parts);
    }
    page->OpenFiles(files);
    if (page->SeriesCurveCount() < 3) {
        return Fail(QStringLiteral("the files are no series: ") + dialogs.Unanswered().join(u' '));
    }
    auto* list = Child<QAbstractItemView>(*page, "curveTable");
    auto* model = static_cast<vorn::SeriesCurveModel*>(list->model());
    for (int row = 0; row < static_cast<int>(windows.size()); ++row) {
        model->setData(model->index(row, vorn::SeriesCurveModel::PolingTemperatureColumn),
                       windows[row][1], Qt::EditRole);
        model->setData(model->index(row, vorn::SeriesCurveModel::FieldOffTemperatureColumn),
                       windows[row][2], Qt::EditRole);
        model->setData(model->index(row, vorn::SeriesCurveModel::FieldColumn), arguments[5],
                       Qt::EditRole);
    }
    Choose(Child<QComboBox>(*page, "unitBox"), QStringLiteral("nA"));
    Choose(Child<QComboBox>(*page, "kineticsBox"), QStringLiteral("一次"));
    Choose(Child<QComboBox>(*page, "methodBox"), QStringLiteral("熱窓法"));
    QEventLoop fitted;
    QObject::connect(page, &vorn::AnalysisPage::FitEnded, &fitted, &QEventLoop::quit);
    Child<QPushButton>(*page, "fitButton")->click();
    if (page->IsFitting()) {
        fitted.exec();
    }
    if (!page->SeriesFitResult()) {
        return Fail(QStringLiteral("no fit: ") + dialogs.Unanswered().join(u' '));
    }
    // The compensation plot beside the chart in the page's picture.
    Child<QTabWidget>(*page, "relaxationTabs")->setCurrentIndex(1);
    Settle();

    const char* actions[] = {"exportRelaxationMapPngAction", "exportCompensationPngAction",
                             "exportLossPngAction"};
    for (int i = 0; i < 3; ++i) {
        dialogs.figureAnswers.push_back(FakeDialogs::AcceptFigure);
        dialogs.exportAnswers.push_back(arguments[i + 1]);
        Child<QAction>(*page, actions[i])->trigger();
    }
    if (!own->grab().save(arguments[4], "PNG")) {
        return Fail(QStringLiteral("cannot write ") + arguments[4]);
    }
    const QStringList unanswered = dialogs.Unanswered();
    if (!unanswered.isEmpty()) {
        return Fail(QStringLiteral("the export failed: ") + unanswered.join(u' '));
    }
    return 0;
}
