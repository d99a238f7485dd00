// The analysis page in the real window: open, fit, table, 計算ページへ and export, driven through
// the page's buttons and the fake dialogs, on the measured curves of tests/analysis/data and on
// a curve the calculation page itself saved.

#include "tests/ui/FakeDialogs.h"
#include "tests/ui/UiTestMain.h"
#include "tests/ui/analysis/TestFiles.h"

#include "analysis/CalculationLevel.h"
#include "analysis/TrapLifetime.h"
#include "calc/DecimalSeparator.h"
#include "results/NumberText.h"
#include "ui/Unit1.h"
#include "ui/analysis/AnalysisPage.h"
#include "ui/analysis/FitChart.h"
#include "ui/analysis/FitPlot.h"
#include "ui/analysis/PageTexts.h"
#include "ui/analysis/PeakColors.h"
#include "ui/analysis/PeakTableModel.h"
#include "ui/analysis/PeakTableView.h"
#include "ui/analysis/ResidualStrip.h"
#include "ui/common/AxisLabels.h"
#include "ui/common/ChartPicture.h"
#include "ui/common/ErrorBox.h"

#include <QAbstractAxis>
#include <QApplication>
#include <QBuffer>
#include <QChart>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScatterSeries>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSvgGenerator>
#include <QSvgRenderer>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <qpa/qplatformdrag.h>
#include <qpa/qwindowsysteminterface.h>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;
using Column = vorn::PeakTableModel::Column;
using vorn::analysis::PeakField;

namespace {

using vorn::testing::CliOutput;
using vorn::testing::FileBytes;

const QString DataFolder = QStringLiteral(VORN_ANALYSIS_TEST_DATA);

QString DataFile(const QString& name) {
    return DataFolder + u'/' + name;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class AnalysisPageTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FakeDialogs> dialogs;
    std::unique_ptr<TForm1> form;
    vorn::AnalysisPage* page = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QPushButton *openButton, *fitButton, *calculationButton, *exportButton, *windowButton;
    QComboBox *peakCountBox, *backgroundBox, *kineticsBox, *unitBox;
    QSpinBox *temperatureColumnBox, *valueColumnBox;
    QCheckBox *celsiusCheck, *robustCheck;
    QLineEdit *heatingRateEdit, *areaEdit;
    QLabel *fileLabel, *statisticsLabel;
    vorn::PeakTableView* peakTable;
    vorn::FitChart* fitChart;

    template <typename Widget> void Find(Widget*& widget, const char* name) {
        widget = form->findChild<Widget*>(QLatin1String(name));
        QVERIFY2(widget != nullptr, name);
    }
    vorn::PeakTableModel* Model() const {
        return static_cast<vorn::PeakTableModel*>(peakTable->model());
    }
    QLineEdit* Edit(int number) const {
        return form->findChild<QLineEdit*>(u"Edit%1"_s.arg(number));
    }
    QList<QPushButton*> CalculationCommands() const {
        QList<QPushButton*> buttons;
        for (const char* name : {"Button1", "Button2", "Button3", "Button4"}) {
            buttons.append(form->findChild<QPushButton*>(QLatin1String(name)));
        }
        return buttons;
    }
    QStringList MemoTexts() const {
        QStringList texts;
        for (const char* name : {"Memo1", "Memo2", "Memo3"}) {
            texts.append(form->findChild<QPlainTextEdit*>(QLatin1String(name))->toPlainText());
        }
        return texts;
    }
    QString Cell(int row, Column column) const {
        return Model()->index(row, Model()->ColumnOf(column)).data().toString();
    }

    void ShowPage() {
        PageControl1->setCurrentWidget(form->findChild<QWidget*>(u"TabSheet3"_s));
        QTRY_VERIFY(page->isVisible());
    }
    // Chooses the file in ファイルを開く's dialog and waits until it has been read.
    void Open(const QString& path) {
        dialogs->openAnswers.push_back(path);
        QTest::mouseClick(openButton, Qt::LeftButton);
        WaitForRead();
    }
    // Files are read on a worker: what a read shows comes once the page is idle again.
    void WaitForRead() { QTRY_VERIFY(!page->IsBusy()); }
    // A user's choice in a box: the signal a click on an item gives.
    static void Choose(QComboBox* box, int index) {
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    // The measured curves of the tests: heated at 1 K/s, in counts, fitted without a background
    // as vorn-cli fit fits a count given without one.
    void SetCountsAt60KPerMinute() {
        Choose(unitBox, unitBox->findText(u"カウント"_s));
        heatingRateEdit->setText(u"60"_s);
        Choose(backgroundBox, backgroundBox->findText(u"なし"_s));
    }
    // Clicks 解析実行 and waits until the fit has ended.
    void Fit() {
        QSignalSpy ended(page, &vorn::AnalysisPage::FitEnded);
        QTest::mouseClick(fitButton, Qt::LeftButton);
        QVERIFY(ended.wait(60000));
        QCOMPARE(ended.count(), 1);
        QVERIFY(!page->IsFitting());
    }
    void OpenAndFit(const QString& name, int peaks) {
        Open(DataFile(name));
        QVERIFY(page->Curve() != nullptr);
        SetCountsAt60KPerMinute();
        Choose(peakCountBox, peaks);
        Fit();
        QVERIFY(page->Result().has_value());
        QCOMPARE(static_cast<int>(page->Result()->peaks.size()), peaks);
    }
    void ExpectErrorBox(const QString& text) {
        const QList<FakeDialogs::Box> boxes = dialogs->TakeBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].kind, u"error"_s);
        QCOMPARE(boxes[0].text, text);
        QCOMPARE(boxes[0].owner, form.get());
    }
    // Runs the calculation page on one trap level, 250-450 K at 3 K/s, and saves its listing.
    QString SaveCalculatedLevel(const QTemporaryDir& dir) {
        const QString saved = dir.filePath(u"level.txt"_s);
        const QStringList fields = {u"1e13"_s, u"0.8"_s, u"1e8"_s, u"250"_s,
                                    u"450"_s,  u"3"_s,   u"2"_s,   u"0.1"_s};
        for (int i = 0; i < 8; ++i) {
            Edit(i + 1)->setText(fields[i]);
        }
        QTest::mouseClick(form->findChild<QPushButton*>(u"Button1"_s), Qt::LeftButton);
        dialogs->saveAnswers.push_back(saved);
        QTest::mouseClick(form->findChild<QPushButton*>(u"Button3"_s), Qt::LeftButton);
        return saved;
    }
    // Clicks 別ウィンドウで開く and returns the page's own window.
    QWidget* PutInOwnWindow() {
        QTest::mouseClick(windowButton, Qt::LeftButton);
        QWidget* own = page->window();
        [&] {
            QVERIFY(own != form.get());
            QTRY_VERIFY(own->isVisible());
        }();
        return own;
    }
    // How many rows of the peak table fit its viewport.
    int RowsShown() const {
        return peakTable->viewport()->height() / peakTable->verticalHeader()->defaultSectionSize();
    }
    // The viewport position of a value on the fit's plot.
    QPoint PlotPosition(double temperature, double value) const {
        vorn::FitPlot* plot = fitChart->Plot();
        const QRectF area = plot->PlotAreaInViewport();
        const auto x = plot->BottomAxisRange();
        const auto y = plot->LeftAxisRange();
        return QPoint(qRound(area.left() + (temperature - x.min) / (x.max - x.min) * area.width()),
                      qRound(area.bottom() - (value - y.min) / (y.max - y.min) * area.height()));
    }

private slots:
    void init() {
        // Each test starts as the program's first start does: nothing kept from before.
        QSettings(u"vorn"_s, u"vorn"_s).clear();
        dialogs = std::make_unique<FakeDialogs>();
        form = std::make_unique<TForm1>(*dialogs);
        Find(page, "AnalysisPage");
        Find(PageControl1, "PageControl1");
        Find(openButton, "openButton");
        Find(fitButton, "fitButton");
        Find(calculationButton, "calculationButton");
        Find(exportButton, "exportButton");
        Find(windowButton, "windowButton");
        Find(peakCountBox, "peakCountBox");
        Find(backgroundBox, "backgroundBox");
        Find(kineticsBox, "kineticsBox");
        Find(unitBox, "unitBox");
        Find(temperatureColumnBox, "temperatureColumnBox");
        Find(valueColumnBox, "valueColumnBox");
        Find(celsiusCheck, "celsiusCheck");
        Find(robustCheck, "robustCheck");
        Find(heatingRateEdit, "heatingRateEdit");
        Find(areaEdit, "areaEdit");
        Find(fileLabel, "fileLabel");
        Find(statisticsLabel, "statisticsLabel");
        Find(peakTable, "peakTable");
        Find(fitChart, "fitChart");
        form->show();
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        ShowPage();
    }

    void cleanup() {
        form.reset();
        VERIFY_NO_STRAY_MODAL_WINDOWS();
        const QStringList unanswered = dialogs->Unanswered();
        QVERIFY2(unanswered.isEmpty(), qPrintable(unanswered.join(u", "_s)));
        QCOMPARE(dialogs->fitProgressOpen, 0);
        dialogs.reset();
    }

    // Qt Charts shortens an axis label that has too little room to "..."; the strip, low as it is,
    // chooses no more ticks than it can label in full, at any height.
    void StripLabelsAreWholeAtEveryHeight() {
        std::vector<double> temperatures, residuals;
        for (int i = 0; i < 200; ++i) {
            temperatures.push_back(300 + i);
            residuals.push_back(1.7e5 * std::sin(i * 0.3));
        }
        std::size_t mostTicks = 0;
        for (int height = 40; height <= 240; height += 5) {
            vorn::ResidualStrip strip;
            strip.resize(400, height);
            strip.show();
            strip.ShowResiduals(temperatures, residuals);
            QTRY_VERIFY(strip.isVisible());
            for (int i = 0; i < 3; ++i) {
                QCoreApplication::processEvents();
                strip.viewport()->repaint();
            }
            QStringList labels;
            for (QGraphicsItem* item : strip.scene()->items()) {
                auto* text = dynamic_cast<QGraphicsTextItem*>(item);
                if (text != nullptr && text->isVisible() && !text->toPlainText().isEmpty()) {
                    labels.append(text->toPlainText());
                }
            }
            QVERIFY2(!labels.join(u' ').contains(u"..."_s) && !labels.join(u' ').contains(u"…"_s),
                     qPrintable(u"%1 px: "_s.arg(height) + labels.join(u", "_s)));
            mostTicks = std::max(mostTicks, strip.LeftAxisTicks().size());
        }
        // The taller strips do show the round bounds around zero.
        QVERIFY(mostTicks >= 3);
    }

    void BeforeAFileOnlyOpenWorks() {
        QCOMPARE(PageControl1->tabText(PageControl1->indexOf(page->parentWidget())), u"解析"_s);
        QVERIFY(openButton->isEnabled());
        QVERIFY(!fitButton->isEnabled());
        QVERIFY(!calculationButton->isEnabled());
        QVERIFY(!exportButton->isEnabled());
        QCOMPARE(peakCountBox->currentText(), u"自動"_s);
        QCOMPARE(peakCountBox->count(), 14);
        QCOMPARE(unitBox->currentText(), u"nA"_s);
        QCOMPARE(temperatureColumnBox->text(), u"自動"_s);
        // The form's defaults of β and S.
        QCOMPARE(heatingRateEdit->text(), u"2"_s);
        QCOMPARE(areaEdit->text(), u"1"_s);
        // A cancelled open dialog changes nothing.
        dialogs->openAnswers.push_back(std::nullopt);
        QTest::mouseClick(openButton, Qt::LeftButton);
        QVERIFY(!page->Curve());
        QCOMPARE(dialogs->openFolders, QStringList{QString()});
    }

    // The whole way: a curve that the calculation page saved, opened and fitted with one peak,
    // the trap level sent back to the calculation page, which then draws the same curve.
    void FromASavedCalculationBackToTheCalculation() {
        QTemporaryDir dir;
        const QString saved = SaveCalculatedLevel(dir);
        const QString listing = form->findChild<QPlainTextEdit*>(u"Memo1"_s)->toPlainText();
        const double peakTemperature = form->Calculation().PeakTemperature;

        ShowPage();
        Open(saved);
        QCOMPARE(fileLabel->text(), u"level.txt\n201 点  250–450 K"_s);
        QCOMPARE(fileLabel->toolTip(), saved);
        // β and S from the saved file's header.
        QCOMPARE(heatingRateEdit->text(), u"3"_s);
        QCOMPARE(areaEdit->text(), u"2"_s);
        QCOMPARE(fitChart->Plot()->MeasuredPoints().size(), 201);
        QVERIFY(!calculationButton->isEnabled());

        Choose(peakCountBox, 1);
        Choose(backgroundBox, backgroundBox->findText(u"なし"_s));
        Fit();
        QCOMPARE(Model()->rowCount(), 1);
        const vorn::analysis::PeakResult& peak = page->Result()->peaks[0];
        QVERIFY2(std::abs(peak.e / 0.8 - 1) < 1e-3, qPrintable(QString::number(peak.e)));
        QVERIFY2(std::abs(peak.nu / 1e8 - 1) < 0.02, qPrintable(QString::number(peak.nu)));
        QVERIFY2(std::abs(*peak.trapDensity / 1e13 - 1) < 0.01,
                 qPrintable(QString::number(*peak.trapDensity)));
        QCOMPARE(Cell(0, Column{PeakField::E}), vorn::PageNumber(peak.e, 6));
        QVERIFY(statisticsLabel->text().startsWith(u"ピーク 1 個　FOM "_s));

        // The one peak of the fit is chosen with it, and ready to be sent; none chosen, nothing
        // is.
        QCOMPARE(page->SelectedPeak(), 0);
        QVERIFY(calculationButton->isEnabled());
        page->SelectPeak(-1);
        QVERIFY(!calculationButton->isEnabled());
        page->SelectPeak(0);
        QVERIFY(calculationButton->isEnabled());
        // The user sees each value that changes, old and new, and may keep the old ones.
        const QStringList before = [this] {
            QStringList texts;
            for (int i = 1; i <= 8; ++i) {
                texts.append(Edit(i)->text());
            }
            return texts;
        }();
        dialogs->confirmAnswers = {false};
        QTest::mouseClick(calculationButton, Qt::LeftButton);
        QCOMPARE(dialogs->confirmations.size(), 1);
        const QString question = dialogs->confirmations.front();
        QVERIFY2(question.contains(u"積分精度:  0.1  →  0.01"_s), qPrintable(question));
        // Only what changes: the listing's T0 and Tend were those of the saved Run.
        QVERIFY(!question.contains(u"250  →"_s));
        for (int i = 1; i <= 8; ++i) {
            QCOMPARE(Edit(i)->text(), before[i - 1]);
        }
        QCOMPARE(PageControl1->currentWidget(), form->findChild<QWidget*>(u"TabSheet3"_s));

        dialogs->confirmAnswers = {true};
        QTest::mouseClick(calculationButton, Qt::LeftButton);
        QCOMPARE(dialogs->confirmations.size(), 2);
        QCOMPARE(PageControl1->currentIndex(), 0);
        // Exactly: the shortest texts that read back to the values.
        const auto text = [](double value) { return vorn::ExactNumber(value); };
        // The level in the calculation's constants, which draws the same curve.
        const auto level = vorn::analysis::ForCalculation(peak);
        QVERIFY(level.has_value());
        QVERIFY2(std::abs(level->energy / 0.8 - 1) < 1e-3,
                 qPrintable(QString::number(level->energy)));
        const QStringList expected = {text(level->trapDensity),
                                      text(level->energy),
                                      text(level->escapeFrequency),
                                      u"250"_s,
                                      u"450"_s,
                                      u"3"_s,
                                      u"2"_s,
                                      u"0.01"_s};
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(Edit(i + 1)->text(), expected[i]);
            // Each field shows its first digits.
            QCOMPARE(Edit(i + 1)->cursorPosition(), 0);
        }
        QCOMPARE(std::stod(Edit(1)->text().toStdString()), level->trapDensity);
        // Nothing ran: the listing is the one of the Run before.
        QCOMPARE(form->findChild<QPlainTextEdit*>(u"Memo1"_s)->toPlainText(), listing);

        // The fitted level draws its curve with the peak where it was: the saved curve, summed
        // at 0.1 K, lagged by about a step, the fitted level is drawn at 0.01 K.
        QTest::mouseClick(form->findChild<QPushButton*>(u"Button1"_s), Qt::LeftButton);
        QVERIFY2(std::abs(form->Calculation().PeakTemperature - peakTemperature) <= 0.15,
                 qPrintable(QString::number(form->Calculation().PeakTemperature)));

        // Handing the same level over again changes nothing, and asks nothing.
        ShowPage();
        page->SelectPeak(0);
        QTest::mouseClick(calculationButton, Qt::LeftButton);
        QCOMPARE(dialogs->confirmations.size(), 2);
    }

    // One level fitted with three peaks: the peaks the data cannot hold are marked in the table
    // and the fit's warnings stand under the statistics, the first in the label, all in its tip.
    void PeaksTheDataCannotHoldAreFlagged() {
        QTemporaryDir dir;
        const QString saved = SaveCalculatedLevel(dir);
        ShowPage();
        Open(saved);
        Choose(peakCountBox, 3);
        Choose(backgroundBox, backgroundBox->findText(u"なし"_s));
        Fit();
        const vorn::analysis::FitResult& result = *page->Result();
        QCOMPARE(static_cast<int>(result.peaks.size()), 3);
        QVERIFY(!result.warnings.empty());

        auto* warningLabel = form->findChild<QLabel*>(u"warningLabel"_s);
        QVERIFY(warningLabel->isVisible());
        QVERIFY(warningLabel->text().startsWith(
            u"⚠ "_s + QString::fromStdString(result.warnings.front().message)));
        const QStringList tipLines = warningLabel->toolTip().split(u'\n');
        QCOMPARE(tipLines.size(), static_cast<int>(result.warnings.size()));
        if (result.warnings.size() > 1) {
            QVERIFY(warningLabel->text().endsWith(u"(他 %1 件)"_s.arg(result.warnings.size() - 1)));
        }

        int flagged = 0;
        for (int row = 0; row < 3; ++row) {
            const bool degenerate = result.peaks[static_cast<std::size_t>(row)].degenerate;
            const QString header = Model()->headerData(row, Qt::Vertical).toString();
            QCOMPARE(header.endsWith(u"⚠"_s), degenerate);
            flagged += degenerate ? 1 : 0;
        }
        // One level holds one peak: at least two of the three are not the data's.
        QVERIFY(flagged >= 2);

        // A sound fit clears the warnings.
        Choose(peakCountBox, 1);
        Fit();
        QVERIFY(page->Result()->warnings.empty());
        QVERIFY(!warningLabel->isVisible());
    }

    void CalculationPageTakesFirstOrderCurrentPeaksOnly_data() {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("kinetics");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("current, first order") << u"pA"_s << 0 << true;
        QTest::newRow("counts: no Nt") << u"カウント"_s << 0 << false;
        QTest::newRow("general order") << u"nA"_s << 1 << false;
    }

    void CalculationPageTakesFirstOrderCurrentPeaksOnly() {
        QFETCH(QString, unit);
        QFETCH(int, kinetics);
        QFETCH(bool, enabled);
        Open(DataFile(u"beo-2.csv"_s));
        heatingRateEdit->setText(u"60"_s);
        Choose(unitBox, unitBox->findText(unit));
        Choose(kineticsBox, kinetics);
        Choose(peakCountBox, 2);
        Fit();
        page->SelectPeak(1);
        QCOMPARE(calculationButton->isEnabled(), enabled);
        QCOMPARE(Model()->ColumnOf(Column{PeakField::TrapDensity}) >= 0, unit != u"カウント"_s);
        QCOMPARE(Model()->ColumnOf(Column{PeakField::Order}) >= 0, kinetics == 1);
        QCOMPARE(Model()
                     ->headerData(Model()->ColumnOf(Column{PeakField::Im}), Qt::Horizontal)
                     .toString(),
                 u"Im (%1)"_s.arg(unit));
        // In general order the pre-exponential factor is s′; b comes with its standard error.
        QCOMPARE(Model()
                     ->headerData(Model()->ColumnOf(Column{PeakField::Nu}), Qt::Horizontal)
                     .toString(),
                 kinetics == 1 ? u"s′ (Hz)"_s : u"ν (Hz)"_s);
        QCOMPARE(Model()->ColumnOf(Column{PeakField::Order, true}) >= 0, kinetics == 1);
        for (const PeakField field : {PeakField::Tm, PeakField::Im, PeakField::E}) {
            QVERIFY(!Cell(0, Column{field, true}).isEmpty());
        }
        // Tm and E have their total uncertainty beside the standard error given the model: the
        // standard error widened for the residuals' correlation (a given count has no rivals).
        for (const PeakField field : {PeakField::Tm, PeakField::E}) {
            const Column total{field, false, false, true};
            QVERIFY(Model()->ColumnOf(total) == Model()->ColumnOf(Column{field, true}) + 1);
            const auto& peak = page->Result()->peaks[0];
            const double expected = field == PeakField::E ? *peak.eSigmaTotal : *peak.tmSigmaTotal;
            QCOMPARE(Model()
                         ->data(Model()->index(0, Model()->ColumnOf(total)),
                                vorn::PeakTableModel::ExactRole)
                         .toDouble(),
                     expected);
        }
        // Each row's heading carries its peak's colour as the chart draws it.
        for (int row = 0; row < 2; ++row) {
            const QIcon swatch =
                Model()->headerData(row, Qt::Vertical, Qt::DecorationRole).value<QIcon>();
            QVERIFY(!swatch.isNull());
            QCOMPARE(swatch.pixmap(12, 12).toImage().pixelColor(6, 6), vorn::PeakColor(row));
        }
    }

    // The statistics line gives the reduced chi-square, and a fitted background its
    // coefficients with their standard errors in its natural form.
    // The initial rise's cell shows its estimate; its tooltip the standard error and the bias
    // the method keeps. A peak without the estimate says that the method does not apply.
    void TheInitialRiseTellsItsStandardErrorAndItsBias() {
        OpenAndFit(u"beo.csv"_s, 2);
        const vorn::analysis::ModelFreeEstimates& rise = page->Result()->peaks[0].modelFree;
        QVERIFY(rise.initialRiseE && rise.initialRiseESigma);
        QVERIFY(!page->Result()->peaks[1].modelFree.initialRiseE);
        const int column = Model()->ColumnOf(Column{PeakField::InitialRiseE});
        const QString tip = Model()->index(0, column).data(Qt::ToolTipRole).toString();
        QVERIFY2(tip.contains(vorn::PageNumber(*rise.initialRiseE, 4) + u" ± "_s +
                              vorn::PageNumber(*rise.initialRiseESigma, 2) + u" eV"_s),
                 qPrintable(tip));
        QVERIFY2(tip.contains(u"低く"_s), qPrintable(tip));
        QCOMPARE(Model()->index(1, column).data(Qt::ToolTipRole).toString(),
                 u"この方法は適用できません"_s);
    }

    // The frequency's tooltip gives the trap's lifetime at room temperature with its 68 %
    // interval, the analysis' figure as the reports have it.
    void TheFrequencyTellsTheLifetimeAtRoomTemperature() {
        OpenAndFit(u"beo.csv"_s, 2);
        const int column = Model()->ColumnOf(Column{PeakField::Nu});
        const QString tip = Model()->index(0, column).data(Qt::ToolTipRole).toString();
        const auto lifetime = vorn::analysis::LifetimeAt(*page->Result(), 0, 293.15);
        QVERIFY(lifetime && lifetime->logTauSigma);
        QVERIFY2(tip.contains(u"τ(293.15 K) = "_s + vorn::PageNumber(lifetime->tau, 3) + u" s"_s),
                 qPrintable(tip));
        QVERIFY2(tip.contains(u"68 %"_s), qPrintable(tip));
    }

    void StatisticsShowChiSquareAndTheBackground() {
        OpenAndFit(u"beo-2.csv"_s, 2);
        QVERIFY(statisticsLabel->text().contains(u"χ²ᵣ "_s));
        QVERIFY(!statisticsLabel->text().contains(u"背景"_s));
        Choose(backgroundBox, backgroundBox->findText(u"直線"_s));
        Fit();
        const vorn::analysis::BackgroundResult& background = page->Result()->background;
        QCOMPARE(background.kind, vorn::analysis::Background::Linear);
        const QString text = statisticsLabel->text();
        QVERIFY2(text.contains(u"背景 直線 (a + b T): a = %1"_s.arg(
                     vorn::PageNumber(background.coefficients[0], 4))),
                 qPrintable(text));
        QVERIFY(
            text.contains(u", b = %1 ± "_s.arg(vorn::PageNumber(background.coefficients[1], 4))));
        Choose(backgroundBox, backgroundBox->findText(u"なし"_s));
    }

    // What the user did not change stays: naming the columns the reader chose keeps the fit and
    // the table; the table and the axis keep the unit of the fit shown until the next fit.
    void NothingChangesBehindTheUsersBack() {
        Open(DataFile(u"beo-2.csv"_s));
        SetCountsAt60KPerMinute();
        Choose(peakCountBox, 2);
        Fit();
        // The automatic columns were the first two: naming them reads the same points.
        temperatureColumnBox->setValue(1);
        WaitForRead();
        QCOMPARE(valueColumnBox->value(), 2);
        QVERIFY(page->Result().has_value());
        QCOMPARE(Model()->rowCount(), 2);

        const auto axisTitle = [this] {
            return fitChart->Plot()->chart()->axes(Qt::Vertical).front()->titleText();
        };
        QVERIFY(axisTitle().contains(u"カウント"_s));
        Choose(unitBox, unitBox->findText(u"pA"_s));
        QVERIFY(axisTitle().contains(u"カウント"_s));
        QCOMPARE(Model()
                     ->headerData(Model()->ColumnOf(Column{PeakField::Im}), Qt::Horizontal)
                     .toString(),
                 u"Im (カウント)"_s);
        Fit();
        QVERIFY(axisTitle().contains(u"pA"_s));
        QCOMPARE(Model()
                     ->headerData(Model()->ColumnOf(Column{PeakField::Im}), Qt::Horizontal)
                     .toString(),
                 u"Im (pA)"_s);
    }

    // A file that says what its values are shows it in the unit box and on the axis: a sequence
    // file's TL record counts photons. The unit the user chose for a plain curve comes back with
    // the next one.
    void AFilesWordOnItsUnitIsShownAndTheUsersComesBack() {
        QTemporaryDir dir;
        // The first of the two TL records of the fixture file, a sequence file of its own.
        const QString record = dir.filePath(u"one-record.binx"_s);
        WriteFile(record, vorn::testing::FileBytes(DataFile(u"instrument/BINfile_V8.binx"_s))
                              .left(507 + 250 * 4));
        const auto axisTitle = [this] {
            return fitChart->Plot()->chart()->axes(Qt::Vertical).front()->titleText();
        };
        Open(DataFile(u"beo-2.csv"_s));
        Choose(unitBox, unitBox->findText(u"pA"_s));

        Open(record);
        QCOMPARE(page->SeriesCurveCount(), 0);
        QCOMPARE(unitBox->currentText(), u"カウント"_s);
        QVERIFY(axisTitle().contains(u"カウント"_s));
        Choose(peakCountBox, 1);
        Fit();
        QCOMPARE(Model()
                     ->headerData(Model()->ColumnOf(Column{PeakField::Im}), Qt::Horizontal)
                     .toString(),
                 u"Im (カウント)"_s);

        Open(DataFile(u"beo-2.csv"_s));
        QCOMPARE(unitBox->currentText(), u"pA"_s);
        QVERIFY(axisTitle().contains(u"pA"_s));
    }

    // The next start finds the folder, the files, the user's β and unit, and each file's own
    // settings when it is opened again; before a file, and for a file not opened before, the
    // fit's choices are the defaults. A recent file opens again from its menu.
    void SettingsAndRecentFilesOutliveTheWindow() {
        QTemporaryDir dir;
        const QString first = dir.filePath(u"first.csv"_s);
        const QString second = dir.filePath(u"second.csv"_s);
        QVERIFY(QFile::copy(DataFile(u"beo-2.csv"_s), first));
        QVERIFY(QFile::copy(DataFile(u"beo-2.csv"_s), second));
        auto* recent = form->findChild<QToolButton*>(u"recentButton"_s);
        QVERIFY(recent != nullptr);
        QVERIFY(!recent->isEnabled());
        Open(first);
        Open(second);
        heatingRateEdit->setText(u"7.5"_s);
        Choose(unitBox, unitBox->findText(u"pA"_s));
        Choose(kineticsBox, 1);
        form.reset();

        form = std::make_unique<TForm1>(*dialogs);
        Find(page, "AnalysisPage");
        recent = form->findChild<QToolButton*>(u"recentButton"_s);
        auto* kinetics = form->findChild<QComboBox*>(u"kineticsBox"_s);
        QCOMPARE(form->findChild<QLineEdit*>(u"heatingRateEdit"_s)->text(), u"7.5"_s);
        QCOMPARE(form->findChild<QComboBox*>(u"unitBox"_s)->currentText(), u"pA"_s);
        QCOMPARE(kinetics->currentText(), u"標準"_s);
        QVERIFY(recent->isEnabled());
        // The files, the last opened first, and under them the session's save, which waits for
        // a file.
        const QList<QAction*> actions = recent->menu()->actions();
        QCOMPARE(actions.size(), 4);
        QCOMPARE(actions[0]->text(), u"second.csv"_s);
        QCOMPARE(actions[1]->text(), u"first.csv"_s);
        QVERIFY(actions[2]->isSeparator());
        QCOMPARE(actions[3]->objectName(), u"saveSessionAction"_s);
        QVERIFY(!actions[3]->isEnabled());
        dialogs->openAnswers.push_back(std::nullopt);
        QTest::mouseClick(form->findChild<QPushButton*>(u"openButton"_s), Qt::LeftButton);
        QCOMPARE(dialogs->openFolders.back(), dir.path());
        actions[1]->trigger();
        WaitForRead();
        QVERIFY(page->Curve() != nullptr);
        QVERIFY(recent->menu()->actions().back()->isEnabled());
        QCOMPARE(recent->menu()->actions().front()->text(), u"first.csv"_s);
        QCOMPARE(kinetics->currentText(), u"標準"_s);
        recent->menu()->actions()[1]->trigger();
        WaitForRead();
        QCOMPARE(page->CurvePath(), second);
        QCOMPARE(kinetics->currentIndex(), 1);
        // The fixture's pointers belong to the window made in init(); this test's window goes.
        form.reset();
        form = std::make_unique<TForm1>(*dialogs);
    }

    // The chart's value axis names the unit chosen while no file is open, and a window made
    // afresh names the unit it kept.
    void TheEmptyChartNamesTheChosenUnit() {
        const auto axisTitle = [this] {
            const QList<QAbstractAxis*> axes =
                page->findChild<vorn::FitPlot*>(u"fitPlot"_s)->chart()->axes(Qt::Vertical);
            return axes.isEmpty() ? QString() : axes.front()->titleText();
        };
        QVERIFY(axisTitle().contains(u"nA"_s));
        Choose(unitBox, unitBox->findText(u"カウント"_s));
        QVERIFY2(axisTitle().contains(u"カウント"_s), qPrintable(axisTitle()));
        Choose(unitBox, unitBox->findText(u"pA"_s));
        QVERIFY2(axisTitle().contains(u"pA"_s), qPrintable(axisTitle()));
        Choose(unitBox, unitBox->findText(u"カウント"_s));
        form.reset();
        form = std::make_unique<TForm1>(*dialogs);
        Find(page, "AnalysisPage");
        QCOMPARE(form->findChild<QComboBox*>(u"unitBox"_s)->currentText(), u"カウント"_s);
        QVERIFY2(axisTitle().contains(u"カウント"_s), qPrintable(axisTitle()));
        form.reset();
        form = std::make_unique<TForm1>(*dialogs);
    }

    // A depolarisation current of negative sign is fitted with its sign turned, says so, and is
    // drawn as fitted.
    void NegativeCurrentsAndAFitRange() {
        QTemporaryDir dir;
        const QString negative = dir.filePath(u"negative.csv"_s);
        {
            QFile in(DataFile(u"beo-2.csv"_s));
            QFile out(negative);
            QVERIFY(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
            in.readLine(); // the heading line
            while (!in.atEnd()) {
                const QList<QByteArray> fields = in.readLine().trimmed().split(',');
                out.write(fields[0] + ",-" + fields[1] + "\n");
            }
        }
        Open(negative);
        heatingRateEdit->setText(u"60"_s);
        Choose(unitBox, unitBox->findText(u"nA"_s));
        Choose(peakCountBox, 2);
        Fit();
        const vorn::analysis::FitResult& flipped = *page->Result();
        QCOMPARE(flipped.sign, vorn::analysis::ValueSign::Flip);
        QVERIFY(std::any_of(flipped.warnings.begin(), flipped.warnings.end(), [](const auto& w) {
            return w.code == vorn::analysis::WarningCode::SignFlipped;
        }));
        QVERIFY(!form->findChild<QLabel*>(u"warningLabel"_s)->isHidden());
        const QList<QPointF>& drawn = fitChart->Plot()->MeasuredPoints();
        QCOMPARE(drawn.front().y(), -page->Curve()->values.front());
        QVERIFY(std::all_of(flipped.peaks.begin(), flipped.peaks.end(),
                            [](const auto& peak) { return peak.im > 0; }));

        // The sign box and the range reach the fit: kept as it is, the sign leaves no peak.
        auto* signBox = form->findChild<QComboBox*>(u"signBox"_s);
        Choose(signBox, 1);
        QTest::mouseClick(fitButton, Qt::LeftButton);
        QTRY_VERIFY(!page->IsFitting());
        ExpectErrorBox(u"測定値に正の値がありません: ピークを求められません."_s);
        Choose(signBox, 0);
        auto* to = form->findChild<QLineEdit*>(u"rangeToEdit"_s);
        to->setText(u"600"_s);
        Fit();
        QCOMPARE(page->Result()->fitRange.upper, std::optional(600.0));
        to->clear();
    }

    // The value axis in decades: ticks at powers of ten labelled with the values, the points
    // drawn at their logarithm, the given values kept; a click still picks a peak; and back.
    void LogScaleShowsDecades() {
        OpenAndFit(u"beo-2.csv"_s, 2);
        vorn::FitPlot* plot = fitChart->Plot();
        const QStringList linear = plot->LeftAxisLabels();
        auto* box = form->findChild<QCheckBox*>(u"logScaleCheck"_s);
        QVERIFY(box != nullptr);
        box->setChecked(true);
        QVERIFY(plot->IsLogScale());
        const std::vector<double> ticks = plot->LeftAxisTicks();
        QVERIFY(ticks.size() >= 2);
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            QCOMPARE(ticks[i], std::round(ticks[i]));
            QCOMPARE(plot->LeftAxisLabels()[static_cast<qsizetype>(i)],
                     vorn::ScientificAxisLabel(std::pow(10.0, ticks[i])));
        }
        double highest = 0;
        for (const QPointF& p : plot->MeasuredPoints()) {
            highest = std::max(highest, p.y());
        }
        QVERIFY(plot->LeftAxisRange().max >= std::log10(highest));
        QVERIFY(plot->LeftAxisRange().max < std::log10(highest) + 1);
        const vorn::analysis::PeakResult& second = page->Result()->peaks[1];
        QTest::mouseClick(plot->viewport(), Qt::LeftButton, {},
                          PlotPosition(second.tm, std::log10(second.im) - 0.3));
        QCOMPARE(page->SelectedPeak(), 1);
        box->setChecked(false);
        QCOMPARE(plot->LeftAxisLabels(), linear);
    }

    // The exported SVG draws what the generator drew, in far fewer bytes: a thousand dots and
    // their lines no longer make two megabytes.
    void CompactSvgDrawsTheSame() {
        OpenAndFit(u"lbo.csv"_s, 2);
        QByteArray raw;
        {
            QBuffer buffer(&raw);
            QSvgGenerator generator;
            generator.setOutputDevice(&buffer);
            generator.setSize(fitChart->size());
            generator.setViewBox(QRect(QPoint(0, 0), fitChart->size()));
            QPainter painter(&generator);
            fitChart->render(&painter);
        }
        const QByteArray compact = vorn::CompactSvg(raw);
        QVERIFY2(compact.size() * 4 < raw.size(),
                 qPrintable(u"%1 of %2 bytes"_s.arg(compact.size()).arg(raw.size())));
        const auto drawn = [this](const QByteArray& svg) {
            QImage image(fitChart->size(), QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            QSvgRenderer(svg).render(&painter);
            return image;
        };
        const QImage before = drawn(raw);
        const QImage after = drawn(compact);
        qsizetype differing = 0;
        for (int y = 0; y < before.height(); ++y) {
            for (int x = 0; x < before.width(); ++x) {
                const QColor a = before.pixelColor(x, y), b = after.pixelColor(x, y);
                differing += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                                 std::abs(a.blue() - b.blue()) >
                             48;
            }
        }
        // Dots moved to where their translation put them may round a hair differently, and a
        // text joined from its runs is laid out whole; a line or a series lost would differ by
        // thousands of pixels.
        QVERIFY2(differing * 200 < before.width() * before.height(),
                 qPrintable(QString::number(differing)));
    }

    // The legend names every line, each peak with its kinetics and Tm; an exported picture
    // draws every peak alike whatever the table's selection, which stays.
    void LegendNamesThePeaksAndPicturesShowNoSelection() {
        QTemporaryDir dir;
        OpenAndFit(u"beo-2.csv"_s, 2);
        const QLegend* legend = fitChart->Plot()->chart()->legend();
        QVERIFY(legend->isVisible());
        QStringList names;
        for (const QLegendMarker* marker : legend->markers()) {
            names.append(marker->label());
        }
        const vorn::analysis::FitResult& result = *page->Result();
        for (int k = 0; k < 2; ++k) {
            QVERIFY2(names.contains(u"%1: 一次 %2 K"_s.arg(k + 1).arg(
                         vorn::PageNumber(result.peaks[k].tm, 1, true))),
                     qPrintable(names.join(u" | "_s)));
        }
        // The measured points, the fit and the background leave the room to the peaks and the
        // band.
        for (const QLegendMarker* marker : legend->markers()) {
            if (!marker->label().contains(u" K"_s) && marker->label() != u"95 % 信頼帯"_s) {
                QVERIFY2(!marker->isVisible(), qPrintable(marker->label()));
            }
        }
        // The highest point stands below the frame, with room above it.
        double highest = 0;
        for (const QPointF& p : fitChart->Plot()->MeasuredPoints()) {
            highest = std::max(highest, p.y());
        }
        QVERIFY(fitChart->Plot()->LeftAxisRange().max >= 1.04 * highest);

        const auto exported = [&](const QString& name) {
            dialogs->figureAnswers.push_back(FakeDialogs::AcceptFigure);
            dialogs->exportAnswers.push_back(dir.filePath(name));
            form->findChild<QAction*>(u"exportPngAction"_s)->trigger();
            return QImage::fromData(FileBytes(dir.filePath(name)), "PNG");
        };
        page->SelectPeak(-1);
        const QImage plain = exported(u"plain.png"_s);
        page->SelectPeak(1);
        const QImage selected = exported(u"selected.png"_s);
        QVERIFY(!plain.isNull());
        QCOMPARE(selected, plain);
        QCOMPARE(fitChart->Plot()->HighlightedPeak(), 1);
    }

    // Each export writes what `vorn-cli fit` writes for the same file and options, or the chart.
    void ExportsWriteWhatTheCommandLineWrites_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("cliArguments");

        const QStringList fit = {u"--peaks"_s, u"2"_s,      u"--unit"_s,
                                 u"counts"_s,  u"--beta"_s, u"60"_s};
        QTest::newRow("peak table, CSV")
            << u"exportPeakCsvAction"_s << u"beo-2-peaks.csv"_s << u"ピーク表 CSV (*.csv)"_s
            << fit + QStringList{u"--format"_s, u"csv"_s};
        QTest::newRow("peak table, JSON")
            << u"exportPeakJsonAction"_s << u"beo-2-peaks.json"_s << u"ピーク表 JSON (*.json)"_s
            << fit + QStringList{u"--format"_s, u"json"_s};
        QTest::newRow("components")
            << u"exportComponentsAction"_s << u"beo-2-components.csv"_s << u"成分 CSV (*.csv)"_s
            << fit + QStringList{u"--components"_s};
        QTest::newRow("chart, PNG") << u"exportPngAction"_s << u"beo-2-fit.png"_s
                                    << u"グラフ PNG (*.png)"_s << QStringList();
        QTest::newRow("chart, SVG") << u"exportSvgAction"_s << u"beo-2-fit.svg"_s
                                    << u"グラフ SVG (*.svg)"_s << QStringList();
    }

    void ExportsWriteWhatTheCommandLineWrites() {
        QFETCH(QString, action);
        QFETCH(QString, proposed);
        QFETCH(QString, filter);
        QFETCH(QStringList, cliArguments);

        QTemporaryDir dir;
        const QString curve = dir.filePath(u"beo-2.csv"_s);
        QVERIFY(QFile::copy(DataFile(u"beo-2.csv"_s), curve));
        Open(curve);
        SetCountsAt60KPerMinute();
        Choose(peakCountBox, 2);
        Fit();
        QVERIFY(exportButton->isEnabled());

        // A name without an extension gets the format's; a picture's figure is the chart's as
        // the screen shows it.
        const QString chosen = dir.filePath(u"exported"_s);
        if (cliArguments.isEmpty()) {
            dialogs->figureAnswers.push_back(FakeDialogs::AcceptFigure);
        }
        dialogs->exportAnswers.push_back(chosen);
        form->findChild<QAction*>(action)->trigger();
        QCOMPARE(dialogs->exportProposals, QStringList{dir.filePath(proposed)});
        QCOMPARE(dialogs->exportFilters, QStringList{filter});
        const QString written = chosen + proposed.mid(proposed.lastIndexOf(u'.'));
        const QByteArray bytes = FileBytes(written);

        if (cliArguments.contains(u"--components"_s)) {
            const QString components = dir.filePath(u"cli-components.csv"_s);
            CliOutput(QStringList{curve} + cliArguments + QStringList{components});
            QCOMPARE(bytes, FileBytes(components));
        } else if (!cliArguments.isEmpty()) {
            QCOMPARE(bytes, CliOutput(QStringList{curve} + cliArguments));
        } else if (written.endsWith(u".png"_s)) {
            const QImage image = QImage::fromData(bytes, "PNG");
            QVERIFY(!image.isNull());
            QCOMPARE(image.size(), fitChart->size() * 2);
        } else {
            QVERIFY(bytes.startsWith("<?xml"));
            QVERIFY(QSvgRenderer(bytes).isValid());
            // Texts stay texts, each whole (not in runs of one script each, which another
            // renderer would space apart): the chart's title is in the file.
            const QString svg = QString::fromUtf8(bytes);
            QVERIFY(svg.contains(u">測定曲線のピーク分離</text>"_s));
            // (The axis titles keep their double space as a no-break space and a space.)
            QVERIFY(svg.contains(u">温度\u00a0 T (K)</text>"_s));
            // Every font named ends in a generic family that any renderer has.
            static const QRegularExpression family(u"font-family=\"([^\"]*)\""_s);
            int families = 0;
            for (const QRegularExpressionMatch& match : family.globalMatch(svg)) {
                ++families;
                const QString list = match.captured(1);
                QVERIFY2(list.endsWith(u", serif"_s) || list.endsWith(u", sans-serif"_s),
                         qPrintable(list));
            }
            QVERIFY(families > 0);
        }

        // The next export proposes the folder of the last; a cancelled one writes nothing.
        if (cliArguments.isEmpty()) {
            dialogs->figureAnswers.push_back(FakeDialogs::AcceptFigure);
        }
        dialogs->exportAnswers.push_back(std::nullopt);
        form->findChild<QAction*>(action)->trigger();
        QCOMPARE(dialogs->exportProposals.value(1), dir.filePath(proposed));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(),
                 cliArguments.contains(u"--components"_s) ? 3 : 2);
    }

    void ExportIntoAMissingFolderFails() {
        OpenAndFit(u"beo-2.csv"_s, 2);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"missing/peaks.csv"_s);
        dialogs->exportAnswers.push_back(path);
        form->findChild<QAction*>(u"exportPeakCsvAction"_s)->trigger();
        ExpectErrorBox(u"ファイル "_s + path + u" を作成できません."_s);
    }

    // A file that cannot be read gives the box with its name and line, and the page keeps the
    // curve and the fit it shows.
    void ABadFileLeavesThePageAsItWas() {
        OpenAndFit(u"beo-2.csv"_s, 2);
        const QString label = fileLabel->text();
        const QString statistics = statisticsLabel->text();
        const auto peaks = page->Result()->peaks.size();

        QTemporaryDir dir;
        const QString bad = dir.filePath(u"bad.csv"_s);
        WriteFile(bad, "T,I\n300,1\n301,x\n302,3\n");
        Open(bad);
        ExpectErrorBox(u"ファイル "_s + bad + u" の 3 行目: 'x' は数値ではありません."_s);
        QCOMPARE(fileLabel->text(), label);
        QCOMPARE(statisticsLabel->text(), statistics);
        QCOMPARE(Model()->rowCount(), static_cast<int>(peaks));
        QCOMPARE(fitChart->Plot()->PeakSeries().size(), peaks);
    }

    // The reading options of vorn-cli fit, columns counted from 1 and degrees Celsius, apply to the
    // open file at once: the two columns go together, and options the file cannot be read with
    // go back in their boxes.
    void ReadingOptionsApplyToTheOpenFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"three.csv"_s);
        WriteFile(path, "t_C;other;I\n26,85;9;1,5\n27,85;8;2,5\n28,85;7;3,5\n29,85;6;2\n");
        Open(path);
        celsiusCheck->setChecked(true);
        WaitForRead();
        QCOMPARE(page->Curve()->temperatures.front(), 26.85 + 273.15);
        // Giving one column gives the other its neighbour.
        temperatureColumnBox->setValue(1);
        WaitForRead();
        QCOMPARE(valueColumnBox->value(), 2);
        valueColumnBox->setValue(3);
        WaitForRead();
        QCOMPARE(page->Curve()->values, (std::vector<double>{1.5, 2.5, 3.5, 2}));

        temperatureColumnBox->setValue(3);
        WaitForRead();
        ExpectErrorBox(u"温度の列と値の列は別の列にして下さい."_s);
        QCOMPARE(temperatureColumnBox->value(), 1);
        valueColumnBox->setValue(4);
        WaitForRead();
        ExpectErrorBox(u"ファイル "_s + path + u" の 5 行に数値データの行がありません."_s);
        QCOMPARE(valueColumnBox->value(), 3);
        // Automatic again: both columns at once.
        valueColumnBox->setValue(0);
        WaitForRead();
        QCOMPARE(temperatureColumnBox->value(), 0);
        QCOMPARE(page->Curve()->values, (std::vector<double>{9, 8, 7, 6}));
    }

    // β and S are read as the form reads its fields: a text that is not a number gives the error
    // box, and the program's decimal separator reads them and writes the statistics.
    void FieldsReadLikeTheFormsFields_data() {
        QTest::addColumn<char>("separator");
        QTest::addColumn<QString>("beta");
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("message");
        QTest::addColumn<double>("heatingRate");

        QTest::newRow("letter") << '.' << u"x"_s << u"1"_s << u"'x' は浮動小数点数ではありません."_s
                                << 0.0;
        QTest::newRow("decimal comma") << ',' << u"1,5"_s << u"0,5"_s << QString() << 1.5;
    }

    void FieldsReadLikeTheFormsFields() {
        QFETCH(char, separator);
        QFETCH(QString, beta);
        QFETCH(QString, area);
        QFETCH(QString, message);
        QFETCH(double, heatingRate);

        const vorn::ScopedDecimalSeparator scoped(separator);
        Open(DataFile(u"beo-2.csv"_s));
        Choose(peakCountBox, 1);
        heatingRateEdit->setText(beta);
        areaEdit->setText(area);
        if (message.isEmpty()) {
            Fit();
            QCOMPARE(page->Result()->heatingRate, heatingRate);
            QCOMPARE(page->Result()->area, 0.5);
            QVERIFY(statisticsLabel->text().contains(u','));
            return;
        }
        QSignalSpy ended(page, &vorn::AnalysisPage::FitEnded);
        QTest::mouseClick(fitButton, Qt::LeftButton);
        if (page->IsFitting()) {
            QVERIFY(ended.wait(60000));
        }
        ExpectErrorBox(message);
        QVERIFY(!page->Result());
        QCOMPARE(statisticsLabel->text(), QString());
    }

    // 別ウィンドウで開く moves the page, its curve, fit and table as they are, into a window of its
    // own that can grow where the form cannot: the settings keep their width, the chart and the
    // table take the room, and at 1400 by 900 a table of three peaks shows every column. The
    // form and its page control stay as they were.
    void OwnWindowGivesTheAnalysisRoom() {
        OpenAndFit(u"lbo.csv"_s, 3);
        page->SelectPeak(1);
        const vorn::analysis::FitResult result = *page->Result();
        const QString statistics = statisticsLabel->text();
        const std::size_t curvePoints = page->Curve()->temperatures.size();
        const qsizetype points = fitChart->Plot()->MeasuredPoints().size();
        auto* settings = form->findChild<QWidget*>(u"settingsPanel"_s);
        const int settingsWidth = settings->width();
        const int chartHeight = fitChart->height();
        const int rowsInTab = RowsShown();
        const QSize formSize = form->size();

        QWidget* own = PutInOwnWindow();
        QCOMPARE(own->windowTitle(),
                 u"lbo.csv - %1 解析"_s.arg(vorn::ApplicationTitle(vorn::ExecutableFileName())));
        QVERIFY(own->screen()->availableGeometry().contains(own->frameGeometry()));
        QCOMPARE(windowButton->text(), u"タブに戻す(&W)"_s);
        QCOMPARE(form->size(), formSize);
        QCOMPARE(PageControl1->size(), QSize(681, 529));
        QCOMPARE(PageControl1->count(), 3);
        QCOMPARE(PageControl1->currentWidget()->objectName(), u"TabSheet3"_s);
        QVERIFY(form->findChild<QWidget*>(u"analysisPlaceholder"_s)->isVisible());

        QCOMPARE(page->Curve()->temperatures.size(), curvePoints);
        QCOMPARE(fitChart->Plot()->MeasuredPoints().size(), points);
        QCOMPARE(fitChart->Plot()->PeakSeries().size(), std::size_t{3});
        QCOMPARE(Model()->rowCount(), 3);
        for (std::size_t k = 0; k < 3; ++k) {
            QCOMPARE(page->Result()->peaks[k].e, result.peaks[k].e);
        }
        QCOMPARE(statisticsLabel->text(), statistics);
        QCOMPARE(page->SelectedPeak(), 1);

        own->resize(1400, 900);
        QTRY_COMPARE(own->size(), QSize(1400, 900));
        QTRY_VERIFY(RowsShown() > rowsInTab);
        QCOMPARE(settings->width(), settingsWidth);
        QVERIFY(fitChart->height() > chartHeight);
        int columnsWidth = 0;
        for (int column = 0; column < Model()->columnCount(); ++column) {
            columnsWidth += peakTable->columnWidth(column);
        }
        QVERIFY2(columnsWidth <= peakTable->viewport()->width(),
                 qPrintable(u"%1 px of columns in %2 px"_s.arg(columnsWidth)
                                .arg(peakTable->viewport()->width())));
        QCOMPARE(peakTable->horizontalScrollBar()->maximum(), 0);
    }

    // Each way back puts the page into its tab with all it holds and hides the window; the next
    // 別ウィンドウで開く brings the same window back at the size it was left with.
    void EveryWayBackRestoresTheTab_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("タブに戻す on the page") << u"page"_s;
        QTest::newRow("タブに戻す on the tab") << u"tab"_s;
        QTest::newRow("the window manager's close") << u"close"_s;
    }

    void EveryWayBackRestoresTheTab() {
        QFETCH(QString, way);
        OpenAndFit(u"lbo.csv"_s, 2);
        const double e = page->Result()->peaks[0].e;
        QWidget* own = PutInOwnWindow();
        own->resize(1000, 700);
        auto* placeholder = form->findChild<QWidget*>(u"analysisPlaceholder"_s);
        if (way == u"page"_s) {
            QTest::mouseClick(windowButton, Qt::LeftButton);
        } else if (way == u"tab"_s) {
            QTest::mouseClick(form->findChild<QPushButton*>(u"analysisReturnButton"_s),
                              Qt::LeftButton);
        } else {
            QWindowSystemInterface::handleCloseEvent(own->windowHandle());
        }
        QTRY_VERIFY(!own->isVisible());
        QCOMPARE(page->window(), form.get());
        QCOMPARE(page->parentWidget()->objectName(), u"TabSheet3"_s);
        QVERIFY(page->isVisible());
        QVERIFY(!placeholder->isVisible());
        QCOMPARE(windowButton->text(), u"別ウィンドウで開く(&W)"_s);
        QCOMPARE(PageControl1->size(), QSize(681, 529));
        QCOMPARE(page->Result()->peaks[0].e, e);
        QCOMPARE(fitChart->Plot()->PeakSeries().size(), std::size_t{2});

        QCOMPARE(PutInOwnWindow(), own);
        QCOMPARE(own->size(), QSize(1000, 700));
    }

    // Each label's letter takes the focus to its field, in the tab and in the page's own window.
    void LabelLettersReachTheirFields_data() {
        QTest::addColumn<bool>("ownWindow");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("field");
        const std::pair<Qt::Key, const char*> letters[] = {
            {Qt::Key_T, "temperatureColumnBox"},
            {Qt::Key_V, "valueColumnBox"},
            {Qt::Key_D, "celsiusCheck"},
            {Qt::Key_U, "unitBox"},
            {Qt::Key_N, "peakCountBox"},
            {Qt::Key_B, "backgroundBox"},
            {Qt::Key_K, "kineticsBox"},
            {Qt::Key_H, "heatingRateEdit"},
            {Qt::Key_A, "areaEdit"},
            {Qt::Key_R, "robustCheck"},
        };
        for (const bool ownWindow : {false, true}) {
            for (const auto& [key, field] : letters) {
                QTest::addRow("%s, %s", ownWindow ? "own window" : "tab", field)
                    << ownWindow << int(key) << QString::fromLatin1(field);
            }
        }
    }

    void LabelLettersReachTheirFields() {
        QFETCH(bool, ownWindow);
        QFETCH(int, key);
        QFETCH(QString, field);
        QWidget* window = ownWindow ? PutInOwnWindow() : form.get();
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        openButton->setFocus();
        QTest::keyClick(window, Qt::Key(key), Qt::AltModifier);
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), field);
    }

    // Within the page and within the export menu every letter is taken once, so that Alt and a
    // letter acts at once instead of walking through the controls that share it.
    void EveryLetterIsTakenOnce() {
        QStringList pageTexts;
        // The table's corner button has no text.
        for (const QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
            if (!button->text().isEmpty()) {
                pageTexts.append(button->text());
            }
        }
        for (const QLabel* label : page->findChildren<QLabel*>()) {
            if (label->buddy() != nullptr) {
                pageTexts.append(label->text());
            }
        }
        QStringList menuTexts;
        for (const QAction* action : exportButton->menu()->actions()) {
            if (!action->isSeparator()) {
                menuTexts.append(action->text());
            }
        }
        for (const QStringList& texts : {pageTexts, menuTexts}) {
            QList<QKeySequence> letters;
            for (const QString& text : texts) {
                const QKeySequence letter = QKeySequence::mnemonic(text);
                QVERIFY2(!letter.isEmpty(), qPrintable(text));
                QVERIFY2(!letters.contains(letter), qPrintable(text));
                letters.append(letter);
            }
        }
    }

    // Tab leaves the peak table as it leaves every other control, and Shift+Tab goes back to the
    // control before it; the arrow keys move between the cells.
    // Tab goes through the page as it reads, the settings' column top to bottom, then the chart
    // and the table right of it, and on out of the page; Shift+Tab goes back the same way.
    void TabRunsThroughThePageAsItReads() {
        OpenAndFit(u"lbo.csv"_s, 2);
        // Counts give no Nt to hand over; a chosen peak of currents would enable the button.
        calculationButton->setEnabled(true);
        const QStringList expected = {
            u"openButton"_s,     u"recentButton"_s,      u"temperatureColumnBox"_s,
            u"valueColumnBox"_s, u"celsiusCheck"_s,      u"unitBox"_s,
            u"signBox"_s,        u"peakCountBox"_s,      u"backgroundBox"_s,
            u"kineticsBox"_s,    u"heatingRateEdit"_s,   u"areaEdit"_s,
            u"robustCheck"_s,    u"rangeFromEdit"_s,     u"rangeToEdit"_s,
            u"fitButton"_s,      u"calculationButton"_s, u"exportButton"_s,
            u"windowButton"_s,   u"logScaleCheck"_s,     u"residualKindBox"_s,
            u"peakTable"_s};
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            const bool forward = key == Qt::Key_Tab;
            QWidget* first =
                page->findChild<QWidget*>(forward ? expected.front() : expected.back());
            first->setFocus(Qt::OtherFocusReason);
            QStringList visited;
            for (qsizetype i = 0; i < expected.size() + 5; ++i) {
                QWidget* focused = QApplication::focusWidget();
                if (focused == nullptr || !page->isAncestorOf(focused)) {
                    break;
                }
                visited << focused->objectName();
                QTest::keyClick(focused, key, forward ? Qt::NoModifier : Qt::ShiftModifier);
            }
            QStringList order = expected;
            if (!forward) {
                std::reverse(order.begin(), order.end());
            }
            QCOMPARE(visited, order);
        }
    }

    // Reading a file disables ファイルを開く while the worker reads: the keys come back to it
    // after, so that the next Tab goes on from there.
    void TheKeysComeBackToOpenAfterTheRead() {
        page->window()->show();
        QApplication::setActiveWindow(page->window());
        openButton->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), openButton);
        Open(DataFile(u"lbo.csv"_s));
        QCOMPARE(QApplication::focusWidget(), openButton);
    }

    void TabLeavesThePeakTable() {
        OpenAndFit(u"lbo.csv"_s, 2);
        peakTable->setFocus();
        peakTable->setCurrentIndex(Model()->index(0, 0));
        QTest::keyClick(peakTable, Qt::Key_Right);
        QCOMPARE(peakTable->currentIndex(), Model()->index(0, 1));
        QCOMPARE(QApplication::focusWidget(), peakTable);
        QTest::keyClick(peakTable, Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != peakTable);
        QCOMPARE(peakTable->currentIndex(), Model()->index(0, 1));
        peakTable->setFocus();
        QTest::keyClick(peakTable, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget()->objectName(), u"residualKindBox"_s);
    }

    // The fit runs on its own thread and its progress display leaves the window free: the tabs
    // switch and the calculation's fields take keys. On the page, what would replace the file
    // under the fit or act on the result it replaces waits for it.
    void WindowTakesInputDuringAFit() {
        OpenAndFit(u"lbo.csv"_s, 2);
        page->SelectPeak(0);
        QVERIFY(exportButton->isEnabled());
        Choose(peakCountBox, 0);
        Choose(kineticsBox, 1);
        page->SetProgressTiming({std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
        dialogs->realProgress = true;
        QSignalSpy ended(page, &vorn::AnalysisPage::FitEnded);
        QTest::mouseClick(fitButton, Qt::LeftButton);
        QTRY_COMPARE(dialogs->fitProgressOpen, 1);

        QVERIFY(fitButton->isEnabled());
        QVERIFY(peakCountBox->isEnabled());
        for (QWidget* waiting : std::initializer_list<QWidget*>{
                 openButton, exportButton, temperatureColumnBox, celsiusCheck}) {
            QVERIFY2(!waiting->isEnabled(), qPrintable(waiting->objectName()));
        }
        QTabBar* tabs = PageControl1->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
        QCOMPARE(PageControl1->currentIndex(), 0);
        Edit(1)->clear();
        QTest::keyClicks(Edit(1), u"2e13"_s);
        QCOMPARE(Edit(1)->text(), u"2e13"_s);

        page->CancelFit();
        QVERIFY(ended.wait(10000));
        QVERIFY(openButton->isEnabled());
        QVERIFY(temperatureColumnBox->isEnabled());
    }

    // A fit that takes a while shows where it is, and its Cancel leaves the page as it was.
    void CancelKeepsWhatThePageShowed() {
        OpenAndFit(u"lbo.csv"_s, 2);
        const QString statistics = statisticsLabel->text();
        const double e = page->Result()->peaks[0].e;

        page->SetProgressTiming({std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
        dialogs->cancelFit = true;
        Choose(peakCountBox, 0);
        Fit();
        QCOMPARE(dialogs->fitProgressOpened, 1);
        QVERIFY(!dialogs->fitProgressTexts.isEmpty());
        QVERIFY2(dialogs->fitProgressTexts.back().startsWith(u"解析中"_s),
                 qPrintable(dialogs->fitProgressTexts.back()));
        QCOMPARE(dialogs->fitProgressOpen, 0);
        QCOMPARE(page->Result()->peaks.size(), std::size_t{2});
        QCOMPARE(page->Result()->peaks[0].e, e);
        QCOMPARE(statisticsLabel->text(), statistics);
        // A cancel is no error: no box.
        QCOMPARE(dialogs->TakeBoxes().size(), 0);
    }

    // The progress display of an automatic fit tells the count being fitted; it is gone when the
    // fit is done, and a fit quicker than the delay never shows it.
    void ProgressDisplayFollowsTheFit() {
        Open(DataFile(u"lbo.csv"_s));
        SetCountsAt60KPerMinute();
        Choose(peakCountBox, 1);
        Fit();
        QCOMPARE(dialogs->fitProgressOpened, 0);

        page->SetProgressTiming({std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
        Choose(peakCountBox, 0);
        Fit();
        QCOMPARE(dialogs->fitProgressOpened, 1);
        QCOMPARE(dialogs->fitProgressOpen, 0);
        // The display follows what the fit tells, to its last word.
        QVERIFY(dialogs->fitProgressTexts.size() > 1);
        QCOMPARE(dialogs->fitProgressTexts.front(), u"解析中"_s);
        QCOMPARE(dialogs->fitProgressTexts.back(), page->Session().CurrentProgress().text);
        // Through the search of the counts and the stages after it.
        QVERIFY(std::any_of(dialogs->fitProgressTexts.begin(), dialogs->fitProgressTexts.end(),
                            [](const QString& text) { return text.contains(u"初期値"_s); }));
        QVERIFY(std::any_of(
            dialogs->fitProgressTexts.begin(), dialogs->fitProgressTexts.end(),
            [](const QString& text) { return text.contains(u"E の尤度プロファイル"_s); }));
        QVERIFY(statisticsLabel->text().contains(u"(自動)"_s));
        // The objective and why come first, then the counts tried, each with its background and
        // kinetics and its FOM in per cent: one sign, not a format's doubled one.
        const QStringList lines = statisticsLabel->toolTip().split(u'\n');
        QVERIFY(lines.front().startsWith(u"目的関数: "_s));
        const qsizetype heading = lines.indexOf(u"ピーク数  背景/反応速度論  BIC  FOM"_s);
        QVERIFY(heading > 0);
        const QRegularExpression countLine(u"^\\d+ 個  \\S+/\\S+  [-0-9.]+  [0-9.]+ %( |$)"_s);
        QVERIFY(lines.size() > heading + 1);
        for (qsizetype i = heading + 1; i < lines.size() && !lines[i].isEmpty(); ++i) {
            QVERIFY2(countLine.match(lines[i]).hasMatch(), qPrintable(lines[i]));
        }
    }

    // The window's close while a fit runs stops it; no thread outlives the window.
    // With the page in its own window, that window closes too: no window is left to keep the
    // program running.
    void ClosingTheWindowStopsTheFit_data() {
        QTest::addColumn<bool>("progressShown");
        QTest::addColumn<bool>("ownWindow");
        QTest::newRow("before the progress display") << false << false;
        QTest::newRow("with the real progress display") << true << false;
        QTest::newRow("in its own window, before the progress display") << false << true;
        QTest::newRow("in its own window, with the real progress display") << true << true;
    }

    void ClosingTheWindowStopsTheFit() {
        QFETCH(bool, progressShown);
        QFETCH(bool, ownWindow);
        QWidget* own = ownWindow ? PutInOwnWindow() : nullptr;
        Open(DataFile(u"al2o3c.csv"_s));
        SetCountsAt60KPerMinute();
        Choose(kineticsBox, 1);
        if (progressShown) {
            page->SetProgressTiming({std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
            dialogs->realProgress = true;
        }
        QSignalSpy ended(page, &vorn::AnalysisPage::FitEnded);
        QTest::mouseClick(fitButton, Qt::LeftButton);
        QVERIFY(page->IsFitting());
        if (progressShown) {
            QTRY_COMPARE(dialogs->fitProgressOpen, 1);
        }
        QWindowSystemInterface::handleCloseEvent(form->windowHandle());
        QTRY_VERIFY(!form->isVisible());
        QVERIFY(ended.wait(10000));
        QVERIFY(!page->Result());
        QCOMPARE(dialogs->TakeBoxes().size(), 0);
        if (own != nullptr) {
            QCOMPARE(page->window(), form.get());
        }
        for (const QWidget* window : QApplication::topLevelWidgets()) {
            QVERIFY2(!window->isVisible(), qPrintable(window->objectName()));
        }
    }

    // Destroying the window in the middle of a fit waits for its thread.
    void DestroyingThePageDuringAFit() {
        Open(DataFile(u"al2o3c.csv"_s));
        SetCountsAt60KPerMinute();
        QTest::mouseClick(fitButton, Qt::LeftButton);
        QVERIFY(page->IsFitting());
        form.reset();
    }

    // Several files dropped at once are a series, the first of them shown.
    void DroppingAFileOpensIt_data() {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<int>("seriesCurves");
        const QUrl lbo = QUrl::fromLocalFile(DataFile(u"lbo.csv"_s));
        const QUrl web(u"https://example.org/a.csv"_s);
        QTest::newRow("one file") << QList<QUrl>{lbo} << true << 0;
        QTest::newRow("two files, a series")
            << QList<QUrl>{lbo, QUrl::fromLocalFile(DataFile(u"mgo.csv"_s))} << true << 2;
        QTest::newRow("not a local file") << QList<QUrl>{web} << false << 0;
        QTest::newRow("a local file and another") << QList<QUrl>{lbo, web} << false << 0;
    }

    void DroppingAFileOpensIt() {
        QFETCH(QList<QUrl>, urls);
        QFETCH(bool, opened);
        QFETCH(int, seriesCurves);
        QMimeData data;
        data.setUrls(urls);
        // Dropped on the chart, which leaves drops to the page, as the window system delivers it.
        const QPoint at = fitChart->mapTo(form.get(), fitChart->rect().center());
        const QPlatformDragQtResponse drag = QWindowSystemInterface::handleDrag(
            form->windowHandle(), &data, at, Qt::CopyAction, Qt::LeftButton, Qt::NoModifier);
        QCOMPARE(drag.isAccepted(), opened);
        if (opened) {
            const QPlatformDropQtResponse drop = QWindowSystemInterface::handleDrop(
                form->windowHandle(), &data, at, Qt::CopyAction, Qt::LeftButton, Qt::NoModifier);
            QVERIFY(drop.isAccepted());
            QTRY_VERIFY(page->Curve() != nullptr);
            QCOMPARE(page->Curve()->temperatures.size(), std::size_t{1000});
        }
        QTest::qWait(10);
        QCOMPARE(page->Curve() != nullptr, opened);
        QCOMPARE(page->SeriesCurveCount(), seriesCurves);
    }

    // A peak chosen in the table is drawn thicker in the chart; a click on a peak in the chart
    // chooses its row.
    void HighlightFollowsTableAndChart() {
        OpenAndFit(u"beo-2.csv"_s, 2);
        const std::vector<QLineSeries*> peaks = fitChart->Plot()->PeakSeries();
        page->SelectPeak(1);
        QCOMPARE(fitChart->Plot()->HighlightedPeak(), 1);
        QCOMPARE(peaks[1]->pen().width(), 3);
        QCOMPARE(peaks[0]->pen().width(), 1);

        const vorn::analysis::PeakResult& first = page->Result()->peaks[0];
        const QPoint onTop = PlotPosition(first.tm, first.im);
        QTest::mouseClick(fitChart->Plot()->viewport(), Qt::LeftButton, {}, onTop);
        QCOMPARE(page->SelectedPeak(), 0);
        QCOMPARE(peakTable->currentIndex().row(), 0);
        QCOMPARE(fitChart->Plot()->HighlightedPeak(), 0);
        QCOMPARE(peaks[0]->pen().width(), 3);
        QCOMPARE(peaks[1]->pen().width(), 1);

        // Under the second peak's top, well inside its area.
        const vorn::analysis::PeakResult& second = page->Result()->peaks[1];
        QTest::mouseClick(fitChart->Plot()->viewport(), Qt::LeftButton, {},
                          PlotPosition(second.tm, second.im / 3));
        QCOMPARE(page->SelectedPeak(), 1);
        // A click above the curves chooses nothing new; the chart was not zoomed by any click.
        QTest::mouseClick(fitChart->Plot()->viewport(), Qt::LeftButton, {},
                          PlotPosition(second.tm, second.im * 3 + first.im));
        QCOMPARE(page->SelectedPeak(), 1);
        QVERIFY(fitChart->Plot()->IsAutoScaled());
    }

    // Ctrl+C puts the chosen cells on the clipboard as a spreadsheet takes them: a line of
    // headings, then a line per row led by the peak's number, tabs between cells, the numbers
    // exact (they read back to the fitted doubles) with the program's decimal separator.
    void CopyGivesTabSeparatedCells() {
        const vorn::ScopedDecimalSeparator comma(',');
        OpenAndFit(u"beo-2.csv"_s, 2);
        const int tm = Model()->ColumnOf(Column{PeakField::Tm});
        const int e = Model()->ColumnOf(Column{PeakField::E});
        const auto heading = [this](int column) {
            return Model()->headerData(column, Qt::Horizontal).toString();
        };
        peakTable->selectionModel()->select(
            QItemSelection(Model()->index(0, tm), Model()->index(1, e)),
            QItemSelectionModel::ClearAndSelect);
        peakTable->setFocus();
        QTest::keyClick(peakTable, Qt::Key_C, Qt::ControlModifier);
        const QStringList lines = QApplication::clipboard()->text().split(u'\n');
        QCOMPARE(lines.size(), 3);
        QStringList headings{u"ピーク"_s};
        for (int column = tm; column <= e; ++column) {
            headings.append(heading(column));
        }
        QCOMPARE(lines[0], headings.join(u'\t'));
        QVERIFY(lines[0].contains(u"Tm (K)"_s) && lines[0].contains(u"E (eV)"_s));
        for (int row = 0; row < 2; ++row) {
            const QStringList cells = lines[row + 1].split(u'\t');
            QCOMPARE(cells.size(), e - tm + 2);
            QCOMPARE(cells[0], QString::number(row + 1));
            const vorn::analysis::PeakResult& peak = page->Result()->peaks[row];
            const auto exact = [](QString text) { return text.replace(u',', u'.').toDouble(); };
            QCOMPARE(exact(cells[1]), peak.tm);
            QCOMPARE(exact(cells.back()), peak.e);
            QVERIFY(cells[1].contains(u','));
        }

        // Cells left out of a block stay empty in their place.
        peakTable->selectionModel()->select(
            QItemSelection(Model()->index(0, tm), Model()->index(0, tm)),
            QItemSelectionModel::ClearAndSelect);
        peakTable->selectionModel()->select(
            QItemSelection(Model()->index(1, e), Model()->index(1, e)),
            QItemSelectionModel::Select);
        QTest::keyClick(peakTable, Qt::Key_C, Qt::ControlModifier);
        const QStringList sparse = QApplication::clipboard()->text().split(u'\n');
        QCOMPARE(sparse.size(), 3);
        QCOMPARE(sparse[1].count(u'\t'), e - tm + 1);
        QVERIFY(sparse[1].endsWith(u'\t'));
        QVERIFY(sparse[2].startsWith(u"2\t\t"_s));
        QVERIFY(!sparse[2].endsWith(u'\t'));
    }

    // A robust fit has standard errors too (from the loss's weighted curvature), shown as any.
    void RobustFitsShowTheirStandardErrors() {
        form->findChild<QCheckBox*>(u"robustCheck"_s)->setChecked(true);
        OpenAndFit(u"beo-2.csv"_s, 2);
        QVERIFY(page->Result()->robust);
        for (const PeakField field : {PeakField::Tm, PeakField::Im, PeakField::E, PeakField::Nu}) {
            QVERIFY(!Cell(0, Column{field, true}).isEmpty());
        }
        form->findChild<QCheckBox*>(u"robustCheck"_s)->setChecked(false);
    }

    // A value held in the table stays what it is in the next fit; the other peak is fitted.
    void FixingAParameterHoldsItInTheNextFit_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("held");
        QTest::newRow("E checked at its value") << int(PeakField::E) << QString() << 0.0;
        QTest::newRow("E typed") << int(PeakField::E) << u"1.05"_s << 1.05;
        QTest::newRow("Tm typed") << int(PeakField::Tm) << u"600"_s << 600.0;
    }

    void FixingAParameterHoldsItInTheNextFit() {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(double, held);
        OpenAndFit(u"beo-2.csv"_s, 2);
        Choose(peakCountBox, 0);
        const QModelIndex cell = Model()->index(1, Model()->ColumnOf(Column{PeakField(column)}));
        if (typed.isEmpty()) {
            held = Column{PeakField(column)} == Column{PeakField::E} ? page->Result()->peaks[1].e
                                                                     : page->Result()->peaks[1].tm;
            QVERIFY(Model()->setData(cell, Qt::Checked, Qt::CheckStateRole));
        } else {
            QVERIFY(Model()->setData(cell, typed, Qt::EditRole));
        }
        QCOMPARE(cell.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        // A fit that holds values has the table's peaks.
        QCOMPARE(peakCountBox->currentText(), u"2"_s);

        Fit();
        const vorn::analysis::PeakResult& peak = page->Result()->peaks[1];
        if (Column{PeakField(column)} == Column{PeakField::E}) {
            QCOMPARE(peak.e, held);
            QVERIFY(!peak.eSigma);
            QCOMPARE(Cell(1, Column{PeakField::E, true}), QString());
        } else {
            QCOMPARE(peak.tm, held);
            QVERIFY(!peak.tmSigma);
        }
        const QModelIndex sigma =
            Model()->index(1, Model()->ColumnOf(Column{PeakField(column), true}));
        QCOMPARE(sigma.data().toString(), QString());
        QVERIFY(sigma.data(Qt::ToolTipRole).toString().contains(u"固定"_s));
        QVERIFY(page->Result()->peaks[0].eSigma.has_value());
        // The hold stays for the next fit; another count lets it go, and the box leaves it.
        QCOMPARE(Model()
                     ->index(1, Model()->ColumnOf(Column{PeakField(column)}))
                     .data(Qt::CheckStateRole)
                     .toInt(),
                 int(Qt::Checked));
        Choose(peakCountBox, 3);
        QCOMPARE(Model()
                     ->index(1, Model()->ColumnOf(Column{PeakField(column)}))
                     .data(Qt::CheckStateRole)
                     .toInt(),
                 int(Qt::Unchecked));
    }

    // A kinetics chosen in the table's kinetics column, through its combo box as a user does,
    // takes that peak into it in the next fit, the other peak kept as fitted; the box for all
    // peaks puts every row back to one kinetics.
    void AKineticsChosenInTheTableIsFittedForThatPeak() {
        OpenAndFit(u"beo-2.csv"_s, 2);
        const int column = Model()->ColumnOf(vorn::PeakTableModel::KineticsColumn);
        QVERIFY(column >= 0);
        const QModelIndex cell = Model()->index(1, column);
        QCOMPARE(cell.data().toString(), u"一次"_s);
        peakTable->setCurrentIndex(cell);
        peakTable->edit(cell);
        auto* editor = peakTable->findChild<QComboBox*>(u"kineticsEditor"_s);
        QVERIFY(editor != nullptr);
        QCOMPARE(editor->count(), 6);
        const int otor = editor->findText(u"OTOR"_s);
        editor->setCurrentIndex(otor);
        emit editor->activated(otor);
        QCOMPARE(cell.data().toString(), u"OTOR"_s);
        QVERIFY(page->Session().HasKineticsChoices());

        Fit();
        const auto& peaks = page->Result()->peaks;
        QCOMPARE(peaks[0].kinetics, vorn::analysis::Kinetics::FirstOrder);
        QCOMPARE(peaks[1].kinetics, vorn::analysis::Kinetics::OneTrapOneCentre);
        QVERIFY(peaks[1].parameter && peaks[1].parameterSigma);
        QVERIFY(Model()->ColumnOf(Column{PeakField::RetrappingRatio}) >= 0);
        QCOMPARE(Model()
                     ->headerData(Model()->ColumnOf(Column{PeakField::Nu}), Qt::Horizontal)
                     .toString(),
                 u"ν, s (Hz)"_s);
        QVERIFY(!page->Session().HasKineticsChoices());

        // The box sets all peaks again: a Gaussian distribution for both.
        Choose(kineticsBox, kineticsBox->findText(u"E ガウス分布"_s));
        Fit();
        for (const auto& p : page->Result()->peaks) {
            QCOMPARE(p.kinetics, vorn::analysis::Kinetics::GaussianEnergies);
        }
        QCOMPARE(Model()
                     ->headerData(Model()->ColumnOf(Column{PeakField::Nu}), Qt::Horizontal)
                     .toString(),
                 u"s (Hz)"_s);
    }

    // 自動 chooses each peak's kinetics and shows what it tried in the count's tooltip.
    void AutomaticKineticsSaysWhatItTried() {
        Open(DataFile(u"beo-2.csv"_s));
        Choose(peakCountBox, 2);
        Choose(kineticsBox, kineticsBox->findText(u"自動"_s));
        Fit();
        QCOMPARE(page->Result()->kineticsTried.size(), std::size_t{18});
        const QString tooltip = statisticsLabel->toolTip();
        QVERIFY2(tooltip.contains(u"反応速度論 (自動)"_s), qPrintable(tooltip));
        // After the backgrounds the automatic background tried.
        const QString tried = tooltip.mid(tooltip.indexOf(u"反応速度論 (自動)"_s));
        // Three rounds (all peaks, peak 1, peak 2), each with its choice marked.
        QCOMPARE(tried.count(u"←"_s), 3);
        QCOMPARE(tried.count(u"E 指数分布"_s), 3);
    }

    void TypingANonNumberHoldsNothing() {
        OpenAndFit(u"beo-2.csv"_s, 2);
        const QModelIndex cell = Model()->index(0, Model()->ColumnOf(Column{PeakField::E}));
        QVERIFY(!Model()->setData(cell, u"1.2eV"_s, Qt::EditRole));
        ExpectErrorBox(u"'1.2eV' は浮動小数点数ではありません."_s);
        QVERIFY(!page->Session().HasHolds());
        // Only Tm, Im, E and b can be held.
        QVERIFY(!(Model()->flags(Model()->index(0, Model()->ColumnOf(Column{PeakField::Nu}))) &
                  Qt::ItemIsUserCheckable));
    }

    // The residual strip stands under the plot and follows its zoom, pan and restore.
    void ZoomCarriesTheResidualStrip() {
        OpenAndFit(u"lbo.csv"_s, 2);
        vorn::FitPlot* plot = fitChart->Plot();
        vorn::ResidualStrip* strip = fitChart->Strip();
        QTRY_VERIFY(
            std::abs(plot->PlotAreaInViewport().left() - strip->PlotAreaInViewport().left()) <= 1);
        QVERIFY(std::abs(plot->PlotAreaInViewport().right() -
                         strip->PlotAreaInViewport().right()) <= 1);
        QCOMPARE(strip->Points().size(), 1000);
        QCOMPARE(strip->LeftAxisTicks().size(), std::size_t{3});
        QCOMPARE(strip->LeftAxisTicks()[1], 0.0);
        // The top label, centred on the axis' top, lies wholly within the strip: a picture of
        // the chart, clipped at the strip's edge, keeps it.
        const QFont labels = strip->chart()->axes(Qt::Vertical).front()->labelsFont();
        QVERIFY(strip->PlotAreaInViewport().top() >= QFontMetricsF(labels).height() / 2);

        const QRectF area = plot->PlotAreaInViewport();
        QWidget* viewport = plot->viewport();
        const QPoint from = area.topLeft().toPoint() + QPoint(40, 10);
        const QPoint to = from + QPoint(80, 60);
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        QTest::mouseMove(viewport, to);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
        QVERIFY(!plot->IsAutoScaled());
        // Zoomed in, the curves leave the plot at its top: a frame closes it there.
        QVERIFY(plot->chart()->isPlotAreaBackgroundVisible());
        QCOMPARE(plot->chart()->plotAreaBackgroundPen().color(), QColor(Qt::black));
        QCOMPARE(plot->chart()->plotAreaBackgroundBrush().style(), Qt::NoBrush);
        const auto zoomed = plot->BottomAxisRange();
        QVERIFY(zoomed.max - zoomed.min < 300);
        QCOMPARE(strip->BottomAxisRange().min, zoomed.min);
        QCOMPARE(strip->BottomAxisRange().max, zoomed.max);
        // The zoom's lower edge lies far above zero: the temperatures under the strip are still
        // labelled, each label within the zoomed range.
        QVERIFY(plot->LeftAxisRange().min > 0);
        const QStringList temperatures = strip->BottomAxisLabels();
        QVERIFY(temperatures.size() >= 2);
        for (const QString& label : temperatures) {
            QVERIFY(label.toDouble() >= zoomed.min && label.toDouble() <= zoomed.max);
        }

        QTest::mousePress(viewport, Qt::RightButton, {}, to);
        QTest::mouseMove(viewport, to + QPoint(30, 0));
        QTest::mouseRelease(viewport, Qt::RightButton, {}, to + QPoint(30, 0));
        QVERIFY(plot->BottomAxisRange().min < zoomed.min);
        QCOMPARE(strip->BottomAxisRange().min, plot->BottomAxisRange().min);

        QTest::mousePress(viewport, Qt::LeftButton, {}, to);
        QTest::mouseMove(viewport, from);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, from);
        QVERIFY(plot->IsAutoScaled());
        QCOMPARE(strip->BottomAxisRange().min, 273.0);
        QCOMPARE(strip->BottomAxisRange().max, 772.5);
    }

    // The chart draws what the fit gave: each peak, the total over them, the measured points.
    void ChartDrawsTheComponents() {
        Open(DataFile(u"mgo.csv"_s));
        SetCountsAt60KPerMinute();
        Choose(backgroundBox, 3);
        Choose(peakCountBox, 5);
        Fit();
        vorn::FitPlot* plot = fitChart->Plot();
        QCOMPARE(plot->MeasuredPoints().size(), 500);
        QCOMPARE(plot->PeakSeries().size(), std::size_t{5});
        QVERIFY(plot->BackgroundSeries()->count() > 0);
        QVERIFY(plot->LeftAxisRange().min <= 0);
        QVERIFY(plot->LeftAxisRange().max >= page->Curve()->values[250]);
        // Fewer than 600 points: the lines are drawn on a finer grid.
        QCOMPARE(plot->TotalSeries()->count(), 600);
        QVERIFY(plot->chart()->axes(Qt::Vertical).front()->titleText().startsWith(u"強度"_s));
    }

    // One page busy at a time. While a fit runs, the calculation's commands are disabled, and a
    // click already on its way runs nothing: a Run would let the fit's outcome in, and its box
    // would open inside the Run. The outcome comes outside any Run; the commands come back then.
    void CalculationWaitsForAFit_data() {
        QTest::addColumn<QString>("heatingRate");
        QTest::addColumn<QString>("box");
        QTest::newRow("fit with a result") << u"60"_s << QString();
        QTest::newRow("fit that fails") << u"0"_s << u"温度上昇率は正の値にして下さい."_s;
    }

    void CalculationWaitsForAFit() {
        QFETCH(QString, heatingRate);
        QFETCH(QString, box);
        // A Run that got through would let events in at its first point.
        form->SetProgressTiming({std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
        Open(DataFile(u"lbo.csv"_s));
        SetCountsAt60KPerMinute();
        Choose(peakCountBox, 2);
        heatingRateEdit->setText(heatingRate);
        QSignalSpy ended(page, &vorn::AnalysisPage::FitEnded);
        QTest::mouseClick(fitButton, Qt::LeftButton);
        QVERIFY(page->IsFitting());

        const QStringList memos = MemoTexts();
        const QList<QPushButton*> commands = CalculationCommands();
        for (QPushButton* button : commands) {
            QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
            emit button->clicked();
        }
        QCOMPARE(dialogs->progressOpened, 0);
        QVERIFY(dialogs->proposals.isEmpty());
        QCOMPARE(MemoTexts(), memos);

        QVERIFY(ended.wait(60000));
        const QList<FakeDialogs::Box> boxes = dialogs->TakeBoxes();
        QCOMPARE(boxes.size(), box.isEmpty() ? 0 : 1);
        if (!box.isEmpty()) {
            QCOMPARE(boxes[0].text, box);
            QVERIFY(!boxes[0].duringRun);
        }
        QCOMPARE(page->Result().has_value(), box.isEmpty());
        for (QPushButton* button : commands) {
            QVERIFY2(button->isEnabled(), qPrintable(button->objectName()));
        }
        QTest::mouseClick(commands.front(), Qt::LeftButton);
        QCOMPARE(dialogs->progressOpened, 1);
        QVERIFY(MemoTexts() != memos);
    }

    // The other way round: while a Run lets events through for its progress display, every
    // command of the analysis page is disabled and refused, a drop's file and a changed
    // reading option included; they come back once the Run has ended.
    void AnalysisWaitsForARun() {
        Open(DataFile(u"beo-2.csv"_s));
        heatingRateEdit->setText(u"60"_s);
        Choose(unitBox, unitBox->findText(u"pA"_s));
        Choose(peakCountBox, 2);
        Fit();
        page->SelectPeak(0);
        const QList<QPushButton*> commands = {openButton, fitButton, calculationButton,
                                              exportButton};
        for (QPushButton* button : commands) {
            QVERIFY2(button->isEnabled(), qPrintable(button->objectName()));
        }
        auto* exportCsv = form->findChild<QAction*>(u"exportPeakCsvAction"_s);
        QVERIFY(exportCsv != nullptr);
        const QString shownFile = fileLabel->text();
        const double energy = page->Result()->peaks[0].e;
        const bool celsius = celsiusCheck->isChecked();
        const qsizetype openDialogs = dialogs->openFolders.size();

        form->SetProgressTiming({std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
        const QStringList fields = {u"1e13"_s,   u"0.8"_s, u"1e8"_s, u"1"_s,
                                    u"100001"_s, u"2"_s,   u"1"_s,   u"0.01"_s};
        for (int i = 0; i < 8; ++i) {
            Edit(i + 1)->setText(fields[i]);
        }
        QStringList enabledDuringRun;
        bool tried = false;
        dialogs->cancelAtPoints = 300;
        dialogs->duringProgress = [&](std::uint64_t) {
            if (std::exchange(tried, true)) {
                return;
            }
            for (QPushButton* button : commands) {
                if (button->isEnabled()) {
                    enabledDuringRun.append(button->objectName());
                }
                emit button->clicked();
            }
            exportCsv->trigger();
            page->OpenFile(DataFile(u"beo.csv"_s));
            celsiusCheck->setChecked(!celsius);
        };
        PageControl1->setCurrentIndex(0);
        QTest::mouseClick(form->findChild<QPushButton*>(u"Button1"_s), Qt::LeftButton);

        QVERIFY(tried);
        QVERIFY2(enabledDuringRun.isEmpty(), qPrintable(enabledDuringRun.join(u", "_s)));
        QVERIFY(!page->IsFitting());
        QCOMPARE(fileLabel->text(), shownFile);
        QCOMPARE(celsiusCheck->isChecked(), celsius);
        QCOMPARE(page->Result()->peaks[0].e, energy);
        QCOMPARE(Edit(1)->text(), fields[0]);
        QCOMPARE(dialogs->openFolders.size(), openDialogs);
        QVERIFY(dialogs->exportProposals.isEmpty());
        QCOMPARE(dialogs->TakeBoxes().size(), 0);
        for (QPushButton* button : commands) {
            QVERIFY2(button->isEnabled(), qPrintable(button->objectName()));
        }
    }
};

int RunUiTests(int argc, char** argv) {
    AnalysisPageTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "AnalysisPageTest.moc"
