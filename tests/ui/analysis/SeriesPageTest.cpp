// A series of curves on the analysis page, in the real window: several files opened through the
// fake dialogs, a sequence file's TL records, the list's heating rates, each method's result in
// the tables and the heating-rate plot, the series' exports against what vorn-cli fit writes, the
// progress and the cancel of a series' fit. The curves are exact first-order models of two trap
// levels at five heating rates, written into a temporary folder, so that the levels come back.

#include "tests/ui/FakeDialogs.h"
#include "tests/ui/UiTestMain.h"
#include "tests/ui/analysis/TestFiles.h"
#include "tests/ui/analysis/TwoLevelSeries.h"

#include "analysis/SeriesFit.h"
#include "analysis/fit/GlobalResiduals.h"
#include "calc/DecimalSeparator.h"
#include "ui/Unit1.h"
#include "ui/analysis/AnalysisPage.h"
#include "ui/analysis/CurveColors.h"
#include "ui/analysis/FitChart.h"
#include "ui/analysis/FitPlot.h"
#include "ui/analysis/HeatingRatePlot.h"
#include "ui/analysis/PageTexts.h"
#include "ui/analysis/PeakColors.h"
#include "ui/analysis/PeakTableModel.h"
#include "ui/analysis/PeakTableView.h"
#include "ui/analysis/RelaxationPlot.h"
#include "ui/analysis/SeriesCurveModel.h"
#include "ui/analysis/SeriesPanel.h"
#include "ui/analysis/SharedPeakModel.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScatterSeries>
#include <QSettings>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

using namespace Qt::StringLiterals;
using vorn::SeriesCurveModel;
using vorn::SharedPeakModel;
using vorn::analysis::SeriesMethod;

Q_DECLARE_METATYPE(vorn::analysis::SeriesMethod)

namespace {

using vorn::testing::CliOutput;
using vorn::testing::CurveAt;
using vorn::testing::CurveCount;
using vorn::testing::FileBytes;
using vorn::testing::RatesPerSecond;
using vorn::testing::TmAt;
using vorn::testing::Traps;

const QString DataFolder = QStringLiteral(VORN_ANALYSIS_TEST_DATA);

struct Window {
    double e;  // eV
    double tp; // K, its Td 5 K below
};
constexpr Window Windows[] = {{1.6, 300}, {2.0, 310}, {2.5, 320}};

} // namespace

class SeriesPageTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir folder;
    // The five curves, in the order of their rates, and the list file that gives vorn-cli fit
    // their heating rates.
    QStringList curveFiles;
    QString seriesList;
    // Three thermal windows, each one Debye relaxation on the compensation law Tc = 450 K,
    // tau_c = 1e-7 s, heated at 2 K/min, and the list that gives vorn-cli fit their columns.
    QStringList windowFiles;
    QString windowList;

    std::unique_ptr<FakeDialogs> dialogs;
    std::unique_ptr<TForm1> form;
    vorn::AnalysisPage* page = nullptr;
    QPushButton *openButton, *fitButton, *calculationButton, *exportButton;
    QComboBox *peakCountBox, *backgroundBox, *kineticsBox, *unitBox, *methodBox;
    QLineEdit* heatingRateEdit;
    QLabel *fileLabel, *statisticsLabel;
    QTabWidget* tableTabs;
    vorn::PeakTableView *curveTable, *sharedTable, *peakTable;
    vorn::FitChart* fitChart;
    vorn::HeatingRatePlot* heatingRatePlot;

    template <typename Widget> void Find(Widget*& widget, const char* name) {
        widget = form->findChild<Widget*>(QLatin1String(name));
        QVERIFY2(widget != nullptr, name);
    }
    SeriesCurveModel* Curves() const { return static_cast<SeriesCurveModel*>(curveTable->model()); }
    SharedPeakModel* Shared() const { return static_cast<SharedPeakModel*>(sharedTable->model()); }
    QString CurveCell(int row, int column) const {
        return Curves()->index(row, column).data().toString();
    }
    QString SharedCell(int row, SharedPeakModel::Quantity quantity) const {
        return Shared()->index(row, Shared()->ColumnOf(quantity)).data().toString();
    }
    static void Choose(QComboBox* box, int index) {
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    // Chooses the files in ファイルを開く's dialog and waits until they have been read.
    void OpenFiles(const QStringList& paths) {
        dialogs->openFilesAnswers.push_back(paths);
        QTest::mouseClick(openButton, Qt::LeftButton);
        QTRY_VERIFY(!page->IsBusy());
    }
    // Each curve's β typed into the list, as a user types it.
    void TypeHeatingRates() {
        for (int row = 0; row < CurveCount; ++row) {
            const QModelIndex cell = Curves()->index(row, SeriesCurveModel::HeatingRateColumn);
            QVERIFY(
                Curves()->setData(cell, QString::number(RatesPerSecond[row] * 60), Qt::EditRole));
        }
    }
    // The five curves, their β typed, two first-order peaks without a background, in counts.
    void OpenTheFiveCurves(SeriesMethod method) {
        OpenFiles(curveFiles);
        QCOMPARE(page->SeriesCurveCount(), CurveCount);
        TypeHeatingRates();
        Choose(unitBox, unitBox->findText(u"カウント"_s));
        Choose(backgroundBox, backgroundBox->findText(u"なし"_s));
        Choose(kineticsBox, kineticsBox->findText(u"一次"_s));
        Choose(peakCountBox, 2);
        Choose(methodBox, static_cast<int>(method));
    }
    // Clicks 解析実行 and waits until the fit has ended; with `displayAtOnce` the progress display
    // opens at once, before any curve is done.
    void Fit(bool displayAtOnce = false) {
        QSignalSpy ended(page, &vorn::AnalysisPage::FitEnded);
        if (displayAtOnce) {
            page->SetProgressTiming({std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
        }
        QTest::mouseClick(fitButton, Qt::LeftButton);
        if (displayAtOnce) {
            QCOMPARE(dialogs->fitProgressOpened, 1);
        }
        QVERIFY(ended.wait(60000));
        QCOMPARE(ended.count(), 1);
        QVERIFY(!page->IsFitting());
    }
    void ExpectErrorBox(const QString& text) {
        const QList<FakeDialogs::Box> boxes = dialogs->TakeBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].kind, u"error"_s);
        QCOMPARE(boxes[0].text, text);
    }

private slots:
    void initTestCase() {
        QVERIFY(folder.isValid());
        QString list = u"file,beta_K_min\n"_s;
        for (const double rate : RatesPerSecond) {
            const QString path = folder.filePath(u"rate-%1.csv"_s.arg(rate));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(CurveAt(rate));
            curveFiles.append(path);
            list += path + u',' + QString::number(rate * 60) + u'\n';
        }
        seriesList = folder.filePath(u"series.csv"_s);
        QFile file(seriesList);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(list.toUtf8());

        using namespace vorn::analysis;
        QString windows = u"file,beta_K_min,tp_K,td_K,field_V_m\n"_s;
        for (const Window& w : Windows) {
            const double logNu = w.e * 11604.518 / 450 - std::log(1e-7);
            const double tm = PeakTemperatureAtRate(Kinetics::FirstOrder, w.e, 1,
                                                    logNu - std::log(2.0 / 60), 250, 400)
                                  ->tm;
            const MeasuredCurve curve =
                testing::ModelCurve({{tm, 1.0, w.e, 1, Kinetics::FirstOrder}},
                                    testing::EvenTemperatures(250, 420, 681));
            const QString path = folder.filePath(u"window-%1.csv"_s.arg(w.tp));
            QFile windowFile(path);
            QVERIFY(windowFile.open(QIODevice::WriteOnly));
            windowFile.write(QByteArray::fromStdString(testing::CsvText(curve)));
            windowFiles.append(path);
            windows += u"%1,2,%2,%3,1e6\n"_s.arg(path).arg(w.tp).arg(w.tp - 5);
        }
        windowList = folder.filePath(u"windows.csv"_s);
        QFile windowListFile(windowList);
        QVERIFY(windowListFile.open(QIODevice::WriteOnly));
        windowListFile.write(windows.toUtf8());
    }

    void init() {
        QSettings(u"vorn"_s, u"vorn"_s).clear();
        dialogs = std::make_unique<FakeDialogs>();
        form = std::make_unique<TForm1>(*dialogs);
        Find(page, "AnalysisPage");
        Find(openButton, "openButton");
        Find(fitButton, "fitButton");
        Find(calculationButton, "calculationButton");
        Find(exportButton, "exportButton");
        Find(peakCountBox, "peakCountBox");
        Find(backgroundBox, "backgroundBox");
        Find(kineticsBox, "kineticsBox");
        Find(unitBox, "unitBox");
        Find(methodBox, "methodBox");
        Find(heatingRateEdit, "heatingRateEdit");
        Find(fileLabel, "fileLabel");
        Find(statisticsLabel, "statisticsLabel");
        Find(tableTabs, "tableTabs");
        Find(curveTable, "curveTable");
        Find(sharedTable, "sharedTable");
        Find(peakTable, "peakTable");
        Find(fitChart, "fitChart");
        Find(heatingRatePlot, "heatingRatePlot");
        form->show();
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        auto* tabs = form->findChild<QTabWidget*>(u"PageControl1"_s);
        tabs->setCurrentWidget(form->findChild<QWidget*>(u"TabSheet3"_s));
        QTRY_VERIFY(page->isVisible());
    }

    void cleanup() {
        form.reset();
        VERIFY_NO_STRAY_MODAL_WINDOWS();
        const QStringList unanswered = dialogs->Unanswered();
        QVERIFY2(unanswered.isEmpty(), qPrintable(unanswered.join(u", "_s)));
        QCOMPARE(dialogs->fitProgressOpen, 0);
        dialogs.reset();
    }

    // Several files chosen at once, a sequence file of several TL records, or both, are a
    // series: each curve a row with its name and its β (its file's, else the β field's), all
    // drawn, the first in detail. One curve afterwards is a curve alone again.
    void SeveralCurvesOpenAsASeries_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("heatingRates");
        QTest::addColumn<QString>("label");
        // The second curve as the chart's detail names it.
        QTest::addColumn<QString>("second");

        QStringList rates, names;
        for (const double rate : RatesPerSecond) {
            names.append(u"rate-%1.csv"_s.arg(rate));
            rates.append(u"2"_s);
        }
        // No files: the five curves.
        QTest::newRow("five text files")
            << QStringList{} << names << rates << u"系列  5 曲線 (5 ファイル)\nrate-0.1.csv ほか"_s
            << u"rate-0.3.csv"_s;
        // The records' descriptions tell the two positions apart; their β is the record's.
        const QString sequence = DataFolder + u"/instrument/BINfile_V8.binx"_s;
        const QString position1 = u"BINfile_V8.binx #1  位置 1, ラン 1, セット 2, 試料 BT 607"_s;
        const QString position2 = u"BINfile_V8.binx #2  位置 2, ラン 1, セット 2, 試料 BT 607"_s;
        QTest::newRow("a sequence file of two TL records")
            << QStringList{sequence} << QStringList{position1, position2}
            << QStringList{u"300"_s, u"300"_s} << u"系列  2 曲線 (1 ファイル)\nBINfile_V8.binx"_s
            << u"BINfile_V8.binx#2"_s;
        // "first" stands for the first of the five curves, written by initTestCase.
        QTest::newRow("a text file and a sequence file")
            << QStringList{u"first"_s, sequence}
            << QStringList{u"rate-0.1.csv"_s, position1, position2}
            << QStringList{u"2"_s, u"300"_s, u"300"_s}
            << u"系列  3 曲線 (2 ファイル)\nrate-0.1.csv ほか"_s << u"BINfile_V8.binx#1"_s;
    }

    void SeveralCurvesOpenAsASeries() {
        QFETCH(QStringList, files);
        QFETCH(QStringList, names);
        QFETCH(QStringList, heatingRates);
        QFETCH(QString, label);
        QFETCH(QString, second);
        if (files.isEmpty()) {
            files = curveFiles;
        }
        files.replaceInStrings(QRegularExpression(u"^first$"_s), curveFiles.front());

        OpenFiles(files);
        QCOMPARE(page->SeriesCurveCount(), names.size());
        QCOMPARE(fileLabel->text(), label);
        // The series' tab before those of the curve shown: its peaks, parameters, statistics.
        QCOMPARE(tableTabs->count(), 4);
        QCOMPARE(tableTabs->widget(0)->objectName(), u"seriesPanel"_s);
        QCOMPARE(tableTabs->currentWidget()->objectName(), u"seriesPanel"_s);
        for (int row = 0; row < names.size(); ++row) {
            QCOMPARE(CurveCell(row, SeriesCurveModel::NameColumn), names[row]);
            QCOMPARE(CurveCell(row, SeriesCurveModel::HeatingRateColumn), heatingRates[row]);
            QCOMPARE(Curves()
                         ->headerData(row, Qt::Vertical, Qt::DecorationRole)
                         .value<QIcon>()
                         .pixmap(12, 12)
                         .toImage()
                         .pixelColor(6, 6),
                     vorn::CurveColor(row));
        }
        // The first curve in detail, in its colour, over the others in theirs.
        QCOMPARE(page->ShownCurve(), 0);
        vorn::FitPlot* plot = fitChart->Plot();
        QCOMPARE(plot->MeasuredSeries()->color(), vorn::CurveColor(0));
        const std::vector<QScatterSeries*> others = plot->OtherCurveSeries();
        QCOMPARE(static_cast<int>(others.size()), names.size() - 1);
        for (std::size_t i = 0; i < others.size(); ++i) {
            QCOMPARE(others[i]->color().rgb(), vorn::CurveColor(static_cast<int>(i) + 1).rgb());
            QVERIFY(others[i]->count() > 0);
        }
        // Another curve chosen in the list is the one in detail.
        page->ShowCurveOfSeries(1);
        QCOMPARE(page->ShownCurve(), 1);
        QCOMPARE(plot->MeasuredSeries()->color(), vorn::CurveColor(1));
        QCOMPARE(plot->OtherCurveSeries().front()->color().rgb(), vorn::CurveColor(0).rgb());
        QCOMPARE(tableTabs->tabText(tableTabs->indexOf(peakTable)), u"ピーク表: "_s + second);
        // The series' exports are offered, not yet possible: nothing is fitted.
        QVERIFY(!exportButton->isEnabled());
        QVERIFY(form->findChild<QAction*>(u"exportSeriesJsonAction"_s)->isVisible());

        // One file again: a curve alone, its tables without the series' tab, no other curves
        // drawn.
        dialogs->openAnswers.push_back(curveFiles.front());
        QTest::mouseClick(openButton, Qt::LeftButton);
        QTRY_VERIFY(!page->IsBusy());
        QCOMPARE(page->SeriesCurveCount(), 0);
        QCOMPARE(page->ShownCurve(), -1);
        QCOMPARE(tableTabs->indexOf(page->findChild<QWidget*>(u"seriesPanel"_s)), -1);
        QVERIFY(plot->OtherCurveSeries().empty());
        QVERIFY(!form->findChild<QAction*>(u"exportSeriesJsonAction"_s)->isVisible());
        QCOMPARE(fileLabel->text().section(u'\n', 0, 0), u"rate-0.1.csv"_s);
    }

    // A β typed into the list is read as the β field is read, with its messages for a value it
    // cannot take, and the cell keeps what it had; emptied, it takes the field's again, and a
    // curve that follows the field shows each change of it.
    // The legend tells which colour is which curve, by its heating rate: the curve shown and
    // the others, and the peaks of the curve shown.
    void TheLegendTellsTheCurvesApart() {
        // The legend lays its markers out, and shows them, when the event loop runs.
        std::map<QString, QColor> named;
        const auto collect = [&] {
            named.clear();
            for (const QLegendMarker* marker : fitChart->Plot()->chart()->legend()->markers()) {
                const QString label = marker->label();
                if (marker->isVisible() &&
                    (label.startsWith(u"β "_s) || label.startsWith(u"rate-"_s))) {
                    named[label] = marker->brush().color();
                }
            }
            return static_cast<int>(named.size());
        };
        // All of one β, as the field gives it: each curve by its file's name.
        OpenFiles(curveFiles);
        QTRY_COMPARE(collect(), CurveCount);
        for (int curve = 0; curve < CurveCount; ++curve) {
            const QString label = QFileInfo(curveFiles[curve]).fileName();
            QVERIFY2(named.contains(label), qPrintable(label));
            QCOMPARE(named[label].rgb(), vorn::CurveColor(curve).rgb());
        }
        // Each of its own β: by the β.
        OpenTheFiveCurves(SeriesMethod::EachCurve);
        Fit();
        page->ShowCurveOfSeries(2);
        QTRY_COMPARE(collect(), CurveCount);
        for (int curve = 0; curve < CurveCount; ++curve) {
            const QString label =
                u"β %1 K/min"_s.arg(vorn::PageNumber(RatesPerSecond[curve] * 60, 4));
            QVERIFY2(named.contains(label), qPrintable(label));
            QCOMPARE(named[label].rgb(), vorn::CurveColor(curve).rgb());
        }
    }

    void HeatingRatesTypedIntoTheList_data() {
        QTest::addColumn<char>("separator");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<double>("rate");

        QTest::newRow("a number") << '.' << u"18"_s << QString() << 18.0;
        QTest::newRow("a decimal comma") << ',' << u"1,5"_s << QString() << 1.5;
        QTest::newRow("a letter") << '.' << u"x"_s << u"'x' は浮動小数点数ではありません."_s << 0.0;
        QTest::newRow("beyond double")
            << '.' << u"1e400"_s << u"浮動小数点数のオーバーフロー."_s << 0.0;
        QTest::newRow("zero") << '.' << u"0"_s << u"温度上昇率は正の値にして下さい."_s << 0.0;
        QTest::newRow("negative") << '.' << u"-6"_s << u"温度上昇率は正の値にして下さい."_s << 0.0;
        QTest::newRow("a point where the comma is the separator")
            << ',' << u"1.5"_s << u"'1.5' は浮動小数点数ではありません."_s << 0.0;
    }

    void HeatingRatesTypedIntoTheList() {
        QFETCH(char, separator);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(double, rate);
        const vorn::ScopedDecimalSeparator scoped(separator);
        OpenFiles(curveFiles);
        const QModelIndex cell = Curves()->index(1, SeriesCurveModel::HeatingRateColumn);
        heatingRateEdit->setText(u"7"_s);
        QCOMPARE(cell.data().toString(), u"7"_s);

        // As a user types: a key on the cell starts its edit, Return ends it.
        curveTable->setFocus();
        curveTable->setCurrentIndex(cell);
        QTest::keyClicks(curveTable, typed.left(1));
        QPointer<QLineEdit> editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor != nullptr && curveTable->isAncestorOf(editor));
        editor->setText(typed);
        // The delegate lets the editor see the key first and commits afterwards.
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(editor.isNull());

        if (!message.isEmpty()) {
            ExpectErrorBox(message);
            QCOMPARE(cell.data().toString(), u"7"_s);
            QVERIFY(!page->Session().OwnHeatingRate(1));
            return;
        }
        QCOMPARE(page->Session().OwnHeatingRate(1), std::optional(rate));
        QCOMPARE(cell.data().toString(), typed);
        QVERIFY(!cell.data(Qt::FontRole).value<QFont>().italic());
        // The typed β is the curve's own; the others follow the field.
        heatingRateEdit->setText(u"9"_s);
        QCOMPARE(cell.data().toString(), typed);
        QCOMPARE(Curves()->index(0, SeriesCurveModel::HeatingRateColumn).data().toString(), u"9"_s);
        const std::vector<vorn::analysis::SeriesCurve> series = page->Session().SeriesCurves(9);
        QCOMPARE(series[1].heatingRate, std::optional(rate));
        QCOMPARE(series[0].heatingRate, std::optional(9.0));
        QCOMPARE(series[1].name, curveFiles[1].toStdString());
        // Emptied, it is the field's again.
        QVERIFY(Curves()->setData(cell, QString(), Qt::EditRole));
        QCOMPARE(cell.data().toString(), u"9"_s);
        QVERIFY(cell.data(Qt::FontRole).value<QFont>().italic());
    }

    // Each method's result in the tables and the plot: curve by curve each curve's peaks, the
    // heating-rate method and the joint fit the two levels shared, E and ν back within their
    // tolerance, the line's R² only for the heating-rate method; each curve's Tm where its rate
    // puts it.
    void EachMethodShowsItsResult_data() {
        QTest::addColumn<SeriesMethod>("method");
        QTest::addColumn<double>("tolerance");
        QTest::newRow("曲線ごと") << SeriesMethod::EachCurve << 0.0;
        QTest::newRow("温度上昇率法") << SeriesMethod::HeatingRate << 1e-5;
        QTest::newRow("同時フィット") << SeriesMethod::Global << 1e-6;
    }

    void EachMethodShowsItsResult() {
        QFETCH(SeriesMethod, method);
        QFETCH(double, tolerance);
        OpenTheFiveCurves(method);
        QCOMPARE(methodBox->currentText(), vorn::MethodText(method));
        // No thermal windows: their three columns are not shown.
        for (const int column :
             {SeriesCurveModel::PolingTemperatureColumn,
              SeriesCurveModel::FieldOffTemperatureColumn, SeriesCurveModel::FieldColumn}) {
            QVERIFY(curveTable->isColumnHidden(column));
        }
        Fit();
        QVERIFY(dialogs->TakeBoxes().isEmpty());
        const std::optional<vorn::analysis::SeriesResult>& result = page->SeriesFitResult();
        QVERIFY(result.has_value());
        QCOMPARE(result->method, method);
        QVERIFY(exportButton->isEnabled());

        // Each curve: its FOM and both peaks' Tm and Im with their errors.
        QCOMPARE(Curves()->columnCount(), SeriesCurveModel::FomColumn + 1 + 2 * 4);
        for (int row = 0; row < CurveCount; ++row) {
            const vorn::analysis::FitResult& fit =
                result->curves[static_cast<std::size_t>(row)].fit;
            QCOMPARE(fit.heatingRate, RatesPerSecond[row] * 60);
            for (int k = 0; k < 2; ++k) {
                const int tm = SeriesCurveModel::FomColumn + 1 + 4 * k;
                QVERIFY2(std::abs(fit.peaks[static_cast<std::size_t>(k)].tm -
                                  TmAt(Traps[k], RatesPerSecond[row])) < 1e-3,
                         qPrintable(CurveCell(row, tm)));
                QCOMPARE(CurveCell(row, tm),
                         vorn::PageNumber(fit.peaks[static_cast<std::size_t>(k)].tm, 6));
                QVERIFY(!CurveCell(row, tm + 1).isEmpty());
                QCOMPARE(CurveCell(row, tm + 2),
                         vorn::PageNumber(fit.peaks[static_cast<std::size_t>(k)].im, 6));
            }
        }
        QCOMPARE(Curves()->headerData(SeriesCurveModel::FomColumn + 3, Qt::Horizontal).toString(),
                 u"1: Im (カウント)"_s);

        if (method == SeriesMethod::EachCurve) {
            QVERIFY(sharedTable->isHidden());
            QVERIFY(heatingRatePlot->isHidden());
            QVERIFY(!form->findChild<QAction*>(u"exportHeatingRatePngAction"_s)->isEnabled());
        } else {
            QVERIFY(!sharedTable->isHidden());
            QCOMPARE(Shared()->rowCount(), 2);
            for (int k = 0; k < 2; ++k) {
                const vorn::analysis::SharedPeak& level =
                    result->peaks[static_cast<std::size_t>(k)];
                QVERIFY2(std::abs(level.e / Traps[k].e - 1) < tolerance,
                         qPrintable(QString::number(level.e, 'g', 12)));
                QVERIFY2(std::abs(level.nu / Traps[k].nu - 1) < 100 * tolerance,
                         qPrintable(QString::number(level.nu, 'g', 12)));
                QCOMPARE(SharedCell(k, SharedPeakModel::Quantity::E), vorn::PageNumber(level.e, 6));
                QCOMPARE(SharedCell(k, SharedPeakModel::Quantity::ESigma),
                         vorn::PageNumber(*level.eSigma, 2));
                QCOMPARE(SharedCell(k, SharedPeakModel::Quantity::Nu),
                         vorn::PageNumber(level.nu, 6));
                QCOMPARE(SharedCell(k, SharedPeakModel::Quantity::Kinetics), u"一次"_s);
            }
            // First order has no parameter of its own; the line is the heating-rate method's.
            QCOMPARE(Shared()->ColumnOf(SharedPeakModel::Quantity::Parameter), -1);
            QCOMPARE(Shared()->ColumnOf(SharedPeakModel::Quantity::R2) >= 0,
                     method == SeriesMethod::HeatingRate);
            if (method == SeriesMethod::HeatingRate) {
                QCOMPARE(SharedCell(0, SharedPeakModel::Quantity::R2),
                         vorn::PageNumber(*result->peaks[0].r2, 6, true));
            }

            // The plot: each peak's five points at (10³/Tm, ln(Tm²/β)), on its line.
            QVERIFY(heatingRatePlot->isVisible());
            const std::vector<QScatterSeries*> points = heatingRatePlot->PointSeries();
            const std::vector<QLineSeries*> lines = heatingRatePlot->LineSeries();
            QCOMPARE(points.size(), std::size_t{2});
            QCOMPARE(lines.size(), std::size_t{2});
            for (std::size_t k = 0; k < 2; ++k) {
                QCOMPARE(points[k]->count(), CurveCount);
                QCOMPARE(points[k]->color(), vorn::PeakColor(static_cast<int>(k)));
                QVERIFY(lines[k] != nullptr && lines[k]->count() == 2);
                const QPointF a = lines[k]->at(0), b = lines[k]->at(1);
                for (int c = 0; c < CurveCount; ++c) {
                    const double tm = result->curves[static_cast<std::size_t>(c)].fit.peaks[k].tm;
                    const QPointF p = points[k]->at(c);
                    QCOMPARE(p.x(), 1000 / tm);
                    QVERIFY(std::abs(p.y() - std::log(tm * tm / RatesPerSecond[c])) < 1e-12);
                    const double onLine =
                        a.y() + (b.y() - a.y()) * (p.x() - a.x()) / (b.x() - a.x());
                    QVERIFY2(std::abs(onLine - p.y()) < 1e-4,
                             qPrintable(u"%1 off the line by %2"_s.arg(c).arg(onLine - p.y())));
                }
            }
            // The legend names each level with its E.
            QStringList legend;
            for (const QLegendMarker* marker : heatingRatePlot->chart()->legend()->markers()) {
                if (marker->isVisible()) {
                    legend.append(marker->label());
                }
            }
            QCOMPARE(legend,
                     (QStringList{u"1: E = %1 eV"_s.arg(vorn::PageNumber(result->peaks[0].e, 4)),
                                  u"2: E = %1 eV"_s.arg(vorn::PageNumber(result->peaks[1].e, 4))}));
            QVERIFY(form->findChild<QAction*>(u"exportHeatingRatePngAction"_s)->isEnabled());
        }

        // The curve shown in detail: its peaks in the chart and the table, its statistics, and
        // the other curves' fits drawn under it.
        page->ShowCurveOfSeries(3);
        QCOMPARE(page->Result()->heatingRate, RatesPerSecond[3] * 60);
        QCOMPARE(page->Result()->peaks[0].tm, result->curves[3].fit.peaks[0].tm);
        QCOMPARE(fitChart->Plot()->PeakSeries().size(), std::size_t{2});
        QVERIFY2(statisticsLabel->text().startsWith(
                     u"rate-3.csv (%1, β 180 K/min): ピーク 2 個"_s.arg(vorn::MethodText(method))),
                 qPrintable(statisticsLabel->text()));
        const std::vector<QLineSeries*> fits = fitChart->Plot()->OtherFitSeries();
        QCOMPARE(fits.size(), std::size_t{CurveCount - 1});
        for (const QLineSeries* fit : fits) {
            QVERIFY(fit->count() > 0);
        }
        if (method != SeriesMethod::EachCurve) {
            QCOMPARE(heatingRatePlot->HighlightedCurve(), 3);
        }
        // The curves do not share the table's starts: the table holds nothing in a series.
        const auto* peaks = static_cast<vorn::PeakTableModel*>(peakTable->model());
        QVERIFY(!(peaks->flags(peaks->index(0, 1)) & Qt::ItemIsUserCheckable));
    }

    // 計算ページへ takes a first-order peak of the curve shown, with that curve's β, as for a
    // curve alone; in counts there is no Nt, and the button says so.
    void CalculationTakesThePeakOfTheCurveShown() {
        OpenTheFiveCurves(SeriesMethod::HeatingRate);
        Choose(unitBox, unitBox->findText(u"pA"_s));
        QVERIFY(!calculationButton->isEnabled());
        Fit();
        page->ShowCurveOfSeries(2);
        page->SelectPeak(1);
        QVERIFY(calculationButton->isEnabled());
        dialogs->confirmAnswers = {true};
        QTest::mouseClick(calculationButton, Qt::LeftButton);
        QCOMPARE(dialogs->confirmations.size(), 1);
        QCOMPARE(form->findChild<QLineEdit*>(u"Edit6"_s)->text(), u"60"_s);
        QCOMPARE(form->findChild<QLineEdit*>(u"Edit4"_s)->text(), u"280"_s);

        auto* tabs = form->findChild<QTabWidget*>(u"PageControl1"_s);
        tabs->setCurrentWidget(form->findChild<QWidget*>(u"TabSheet3"_s));
        Choose(unitBox, unitBox->findText(u"カウント"_s));
        Fit();
        page->SelectPeak(0);
        QVERIFY(!calculationButton->isEnabled());
        QVERIFY(calculationButton->toolTip().contains(u"カウント単位では Nt が求まりません"_s));
    }

    // What the series cannot give comes in the error box, the analysis' message naming the curve
    // where it is one curve's; the page keeps its curves.
    void SeriesErrorsComeInTheErrorBox_data() {
        QTest::addColumn<SeriesMethod>("method");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("one heating rate for the heating-rate method")
            << SeriesMethod::HeatingRate << u"2"_s << false
            << u"温度上昇率法には 3 つ以上の異なる温度上昇率が必要です: 温度上昇率は 1 通りです."_s;
        QTest::newRow("a curve that takes a β of zero")
            << SeriesMethod::EachCurve << u"0"_s << false
            << u"曲線 %1: 温度上昇率は正の値にして下さい."_s;
        QTest::newRow("the field's β read as the field is, curves typed or not")
            << SeriesMethod::Global << u"x"_s << true << u"'x' は浮動小数点数ではありません."_s;
    }

    void SeriesErrorsComeInTheErrorBox() {
        QFETCH(SeriesMethod, method);
        QFETCH(QString, field);
        QFETCH(bool, typed);
        QFETCH(QString, message);
        OpenFiles(curveFiles);
        if (typed) {
            TypeHeatingRates();
        }
        Choose(peakCountBox, 2);
        Choose(backgroundBox, backgroundBox->findText(u"なし"_s));
        Choose(unitBox, unitBox->findText(u"カウント"_s));
        Choose(methodBox, static_cast<int>(method));
        heatingRateEdit->setText(field);
        QSignalSpy ended(page, &vorn::AnalysisPage::FitEnded);
        QTest::mouseClick(fitButton, Qt::LeftButton);
        if (page->IsFitting()) {
            QVERIFY(ended.wait(60000));
        }
        ExpectErrorBox(message.contains(u"%1"_s) ? message.arg(curveFiles.front()) : message);
        QVERIFY(!page->SeriesFitResult());
        QCOMPARE(page->SeriesCurveCount(), CurveCount);
    }

    // Each export of a series writes what `vorn-cli fit` writes for the same files, heating
    // rates and settings, the curve shown's peak table what it writes for that curve alone; the
    // heating-rate plot as a picture.
    void SeriesExportsWriteWhatTheCommandLineWrites_data() {
        QTest::addColumn<SeriesMethod>("method");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("cliArguments");

        const QStringList fit = {u"--peaks"_s,      u"2"_s,    u"--unit"_s,     u"counts"_s,
                                 u"--background"_s, u"none"_s, u"--kinetics"_s, u"first"_s};
        const auto series = [&fit](const char* method, const char* format) {
            return fit + QStringList{u"--method"_s, QString::fromLatin1(method), u"--format"_s,
                                     QString::fromLatin1(format)};
        };
        QTest::newRow("heating rate, text")
            << SeriesMethod::HeatingRate << u"exportSeriesTextAction"_s << u"rate-0.1-series.txt"_s
            << u"系列の報告 テキスト (*.txt)"_s << series("heating-rate", "text");
        QTest::newRow("heating rate, JSON")
            << SeriesMethod::HeatingRate << u"exportSeriesJsonAction"_s << u"rate-0.1-series.json"_s
            << u"系列の報告 JSON (*.json)"_s << series("heating-rate", "json");
        QTest::newRow("global, JSON")
            << SeriesMethod::Global << u"exportSeriesJsonAction"_s << u"rate-0.1-series.json"_s
            << u"系列の報告 JSON (*.json)"_s << series("global", "json");
        QTest::newRow("each curve, CSV")
            << SeriesMethod::EachCurve << u"exportSeriesCsvAction"_s << u"rate-0.1-series.csv"_s
            << u"系列の表 CSV (*.csv)"_s << series("each", "csv");
        QTest::newRow("the curve shown's peak table")
            << SeriesMethod::HeatingRate << u"exportPeakCsvAction"_s << u"rate-1-peaks.csv"_s
            << u"ピーク表 CSV (*.csv)"_s
            << fit + QStringList{u"--beta"_s, u"60"_s, u"--format"_s, u"csv"_s};
        QTest::newRow("heating-rate plot, PNG")
            << SeriesMethod::Global << u"exportHeatingRatePngAction"_s
            << u"rate-0.1-heating-rate.png"_s << u"温度上昇率プロット PNG (*.png)"_s
            << QStringList();
        QTest::newRow("heating-rate plot, SVG")
            << SeriesMethod::HeatingRate << u"exportHeatingRateSvgAction"_s
            << u"rate-0.1-heating-rate.svg"_s << u"温度上昇率プロット SVG (*.svg)"_s
            << QStringList();
    }

    void SeriesExportsWriteWhatTheCommandLineWrites() {
        QFETCH(SeriesMethod, method);
        QFETCH(QString, action);
        QFETCH(QString, proposed);
        QFETCH(QString, filter);
        QFETCH(QStringList, cliArguments);
        OpenTheFiveCurves(method);
        Fit();
        // The curve shown is the third, of 1 K/s.
        page->ShowCurveOfSeries(2);

        QTemporaryDir out;
        const QString chosen = out.filePath(u"exported"_s);
        if (cliArguments.isEmpty()) {
            dialogs->figureAnswers.push_back(FakeDialogs::AcceptFigure);
        }
        dialogs->exportAnswers.push_back(chosen);
        form->findChild<QAction*>(action)->trigger();
        QCOMPARE(dialogs->exportProposals, QStringList{folder.filePath(proposed)});
        QCOMPARE(dialogs->exportFilters, QStringList{filter});
        const QByteArray bytes = FileBytes(chosen + proposed.mid(proposed.lastIndexOf(u'.')));

        if (action == u"exportPeakCsvAction"_s) {
            QCOMPARE(bytes, CliOutput(QStringList{curveFiles[2]} + cliArguments));
        } else if (!cliArguments.isEmpty()) {
            QCOMPARE(bytes, CliOutput(QStringList{u"--series"_s, seriesList} + cliArguments));
        } else if (proposed.endsWith(u".png"_s)) {
            const QImage image = QImage::fromData(bytes, "PNG");
            QVERIFY(!image.isNull());
            QCOMPARE(image.size(), heatingRatePlot->size() * 2);
        } else {
            QVERIFY(QSvgRenderer(bytes).isValid());
            const QString svg = QString::fromUtf8(bytes);
            QVERIFY(svg.contains(u">温度上昇率プロット</text>"_s));
            QVERIFY(svg.contains(u">ln(Tm²/β)\u00a0 (β: K/s)</text>"_s));
        }
        // The picture rings no curve; the plot does again.
        QCOMPARE(heatingRatePlot->HighlightedCurve(), 2);
    }

    // Thermal windowing from the page: each window's Tp, Td and field typed into the list, the
    // relaxation map, the compensation plot with each window's ellipse and the loss beside the
    // chart, and their tables written as vorn-cli fit --table writes them of the same list.
    void WindowingShowsTheRelaxationPlots() {
        OpenFiles(windowFiles);
        QCOMPARE(page->SeriesCurveCount(), 3);
        for (int row = 0; row < 3; ++row) {
            const auto type = [&](int column, const QString& text) {
                QVERIFY(Curves()->setData(Curves()->index(row, column), text, Qt::EditRole));
            };
            type(SeriesCurveModel::HeatingRateColumn, u"2"_s);
            type(SeriesCurveModel::PolingTemperatureColumn, QString::number(Windows[row].tp));
            type(SeriesCurveModel::FieldOffTemperatureColumn, QString::number(Windows[row].tp - 5));
            type(SeriesCurveModel::FieldColumn, u"1e6"_s);
        }
        QCOMPARE(CurveCell(1, SeriesCurveModel::FieldOffTemperatureColumn), u"305"_s);
        // A Td not below its Tp is refused, the window kept.
        QVERIFY(!Curves()->setData(Curves()->index(0, SeriesCurveModel::FieldOffTemperatureColumn),
                                   u"301"_s, Qt::EditRole));
        ExpectErrorBox(u"電界を除く温度 Td 301 K が分極温度 Tp 300 K より低くありません."_s);
        QCOMPARE(CurveCell(0, SeriesCurveModel::FieldOffTemperatureColumn), u"295"_s);
        Choose(unitBox, unitBox->findText(u"nA"_s));
        Choose(kineticsBox, kineticsBox->findText(u"一次"_s));
        Choose(methodBox, methodBox->findText(u"熱窓法"_s));
        QVERIFY(!curveTable->isColumnHidden(SeriesCurveModel::PolingTemperatureColumn));
        // The loss at two temperatures typed, after one that is no temperature.
        auto* lossEdit = form->findChild<QLineEdit*>(u"lossTemperaturesEdit"_s);
        QVERIFY(lossEdit->isVisible());
        lossEdit->setText(u"300, -5"_s);
        emit lossEdit->editingFinished();
        ExpectErrorBox(u"誘電損失の温度 '-5' は正の数値ではありません."_s);
        QVERIFY(page->Session().Relaxation().lossTemperatures.empty());
        lossEdit->setText(u"300, 320.5"_s);
        emit lossEdit->editingFinished();
        QCOMPARE(page->Session().Relaxation().lossTemperatures, (std::vector<double>{300, 320.5}));
        Fit();

        auto* tabs = form->findChild<QTabWidget*>(u"relaxationTabs"_s);
        QVERIFY(tabs != nullptr && tabs->isVisible());
        const QList<vorn::RelaxationPlot*> plots = tabs->findChildren<vorn::RelaxationPlot*>();
        QCOMPARE(plots.size(), 4);
        for (vorn::RelaxationPlot* plot : plots) {
            // Windowing has no distribution, whose tab is hidden.
            QCOMPARE(plot->HasData(), plot->Shows() != vorn::RelaxationPlot::View::Distribution);
            QCOMPARE(tabs->isTabVisible(tabs->indexOf(plot)), plot->HasData());
            switch (plot->Shows()) {
            case vorn::RelaxationPlot::View::Map:
                // Each window's line and its dashed way to the compensation point.
                QCOMPARE(plot->PointSeries().size(), 3u);
                QCOMPARE(plot->LineSeries().size(), 6u);
                {
                    const QList<QAbstractSeries*> drawn = plot->chart()->series();
                    QVERIFY(std::any_of(drawn.begin(), drawn.end(), [](const QAbstractSeries* d) {
                        return d->objectName() == u"CompensationPoint"_s;
                    }));
                }
                break;
            case vorn::RelaxationPlot::View::Compensation:
                QCOMPARE(plot->PointSeries().size(), 3u);
                QCOMPARE(plot->EllipseSeries().size(), 3u);
                QCOMPARE(plot->LineSeries().size(), 1u);
                QVERIFY2(plot->LineSeries()[0]->name().startsWith(u"Tc = 450 K, τc = 1e-07 s"_s),
                         qPrintable(plot->LineSeries()[0]->name()));
                break;
            case vorn::RelaxationPlot::View::Loss:
                QCOMPARE(plot->LineSeries().size(), 2u);
                QCOMPARE(plot->LineSeries()[1]->name(), u"320.5 K"_s);
                break;
            case vorn::RelaxationPlot::View::Distribution:
                break;
            }
        }

        const QStringList cli = {u"--series"_s,
                                 windowList,
                                 u"--unit"_s,
                                 u"nA"_s,
                                 u"--kinetics"_s,
                                 u"first"_s,
                                 u"--method"_s,
                                 u"windowing"_s,
                                 u"--format"_s,
                                 u"csv"_s,
                                 u"--loss-temperatures"_s,
                                 u"300,320.5"_s};
        const std::pair<const char*, const char*> tables[] = {
            {"exportRelaxationMapCsvAction", "map"},
            {"exportCompensationCsvAction", "compensation"},
            {"exportLossCsvAction", "loss"},
        };
        for (const auto& [action, table] : tables) {
            QTemporaryDir out;
            const QString chosen = out.filePath(u"exported.csv"_s);
            dialogs->exportAnswers.push_back(chosen);
            form->findChild<QAction*>(QLatin1String(action))->trigger();
            QCOMPARE(FileBytes(chosen),
                     CliOutput(cli + QStringList{u"--table"_s, QLatin1String(table)}));
        }
        QTemporaryDir out;
        const QString chosen = out.filePath(u"exported.png"_s);
        // A figure of its own size: laid out anew for it, whichever tab is in front.
        dialogs->figureAnswers.push_back([](vorn::FigureOptions figure) {
            figure.width = 800;
            figure.height = 600;
            return std::optional(figure);
        });
        dialogs->exportAnswers.push_back(chosen);
        form->findChild<QAction*>(u"exportCompensationPngAction"_s)->trigger();
        QCOMPARE(QImage::fromData(FileBytes(chosen), "PNG").size(), QSize(800, 600));
        dialogs->exportProposals.clear();
        dialogs->exportFilters.clear();

        // Another method leaves the plots.
        Choose(methodBox, methodBox->findText(u"曲線ごと"_s));
        Fit();
        QVERIFY(!tabs->isVisible());
        QVERIFY(!form->findChild<QAction*>(u"exportLossCsvAction"_s)->isVisible());
        QVERIFY(!lossEdit->isVisible());
    }

    // A distribution of energies of each curve from the page: its plot alone beside the chart,
    // its table as vorn-cli fit writes it.
    void DistributionShowsEachCurvesDensity() {
        OpenFiles(windowFiles);
        for (int row = 0; row < 3; ++row) {
            QVERIFY(Curves()->setData(Curves()->index(row, SeriesCurveModel::HeatingRateColumn),
                                      u"2"_s, Qt::EditRole));
        }
        Choose(unitBox, unitBox->findText(u"nA"_s));
        Choose(kineticsBox, kineticsBox->findText(u"一次"_s));
        Choose(methodBox, methodBox->findText(u"分布"_s));
        QVERIFY(!form->findChild<QLineEdit*>(u"lossTemperaturesEdit"_s)->isVisible());
        Fit();
        auto* tabs = form->findChild<QTabWidget*>(u"relaxationTabs"_s);
        QVERIFY(tabs->isVisible());
        for (vorn::RelaxationPlot* plot : tabs->findChildren<vorn::RelaxationPlot*>()) {
            const bool distribution = plot->Shows() == vorn::RelaxationPlot::View::Distribution;
            QCOMPARE(plot->HasData(), distribution);
            if (distribution) {
                QCOMPARE(plot->LineSeries().size(), 3u);
            }
        }
        QTemporaryDir out;
        const QString chosen = out.filePath(u"exported.csv"_s);
        dialogs->exportAnswers.push_back(chosen);
        form->findChild<QAction*>(u"exportDistributionCsvAction"_s)->trigger();
        QCOMPARE(FileBytes(chosen), CliOutput({u"--series"_s, windowList, u"--unit"_s, u"nA"_s,
                                               u"--kinetics"_s, u"first"_s, u"--method"_s,
                                               u"distribution"_s, u"--format"_s, u"csv"_s}));
        dialogs->exportProposals.clear();
        dialogs->exportFilters.clear();
    }

    // The progress display of a series counts the curves done, and the joint fit after them.
    void ProgressCountsTheCurvesDone_data() {
        QTest::addColumn<SeriesMethod>("method");
        QTest::addColumn<QString>("last");
        QTest::newRow("温度上昇率法") << SeriesMethod::HeatingRate << u"解析中  曲線 5 / 5"_s;
        QTest::newRow("同時フィット")
            << SeriesMethod::Global << u"解析中  同時フィット (曲線 5 本)"_s;
    }

    void ProgressCountsTheCurvesDone() {
        QFETCH(SeriesMethod, method);
        QFETCH(QString, last);
        OpenTheFiveCurves(method);
        Fit(true);
        QCOMPARE(dialogs->fitProgressOpened, 1);
        QCOMPARE(dialogs->fitProgressOpen, 0);
        QVERIFY(!dialogs->fitProgressTexts.isEmpty());
        QCOMPARE(dialogs->fitProgressTexts.front(), u"解析中  曲線 0 / 5"_s);
        QCOMPARE(dialogs->fitProgressTexts.back(), last);
        QVERIFY(page->SeriesFitResult().has_value());
    }

    // Cancel in the progress display ends the series' fit and leaves the page as it was: the
    // earlier result stays, no box; a new file or the window's end stops a running one too.
    void CancellingASeriesFitKeepsThePage() {
        OpenTheFiveCurves(SeriesMethod::HeatingRate);
        Fit();
        const double e = page->SeriesFitResult()->peaks[0].e;
        const QString statistics = statisticsLabel->text();

        Choose(methodBox, static_cast<int>(SeriesMethod::Global));
        dialogs->cancelFit = true;
        Fit(true);
        QCOMPARE(dialogs->fitProgressOpened, 1);
        QCOMPARE(dialogs->fitProgressOpen, 0);
        QCOMPARE(page->SeriesFitResult()->method, SeriesMethod::HeatingRate);
        QCOMPARE(page->SeriesFitResult()->peaks[0].e, e);
        QCOMPARE(statisticsLabel->text(), statistics);
        QVERIFY(heatingRatePlot->isVisible());
        QCOMPARE(dialogs->TakeBoxes().size(), 0);

        // The window goes in the middle of a fit: its thread is stopped and waited for.
        dialogs->cancelFit = false;
        QTest::mouseClick(fitButton, Qt::LeftButton);
        QVERIFY(page->IsFitting());
        form.reset();
    }
};

int RunUiTests(int argc, char** argv) {
    SeriesPageTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "SeriesPageTest.moc"
