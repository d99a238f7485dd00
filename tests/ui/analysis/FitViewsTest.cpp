// The views of a fit beside the peak table, driven through the page in the real window: the
// parameter table that tells the next fit its starts, holds and ranges, and the 統計 tab's
// tables of the fits tried and of the parameters' correlations.

#include "tests/ui/FakeDialogs.h"
#include "tests/ui/UiTestMain.h"

#include "analysis/ConfidenceBand.h"
#include "analysis/EvaluateFit.h"
#include "ui/Unit1.h"
#include "ui/analysis/AnalysisPage.h"
#include "ui/analysis/FitChart.h"
#include "ui/analysis/FitPlot.h"
#include "ui/analysis/PageTexts.h"
#include "ui/analysis/ParameterTableModel.h"
#include "ui/analysis/PeakTableView.h"
#include "ui/analysis/ResidualStrip.h"
#include "ui/analysis/StatisticsTables.h"
#include "ui/analysis/StatisticsView.h"
#include "ui/common/ChartPicture.h"
#include "ui/common/FigureDialog.h"

#include <QAction>
#include <QApplication>
#include <QCategoryAxis>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;
using vorn::ParameterTableModel;
using vorn::StatisticsKind;
using vorn::analysis::PeakQuantity;

namespace {

const QString DataFolder = QStringLiteral(VORN_ANALYSIS_TEST_DATA);

} // namespace

class FitViewsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FakeDialogs> dialogs;
    std::unique_ptr<TForm1> form;
    vorn::AnalysisPage* page = nullptr;

    template <typename Widget> Widget* Find(const char* name) const {
        auto* widget = form->findChild<Widget*>(QLatin1String(name));
        [&] { QVERIFY2(widget != nullptr, name); }();
        return widget;
    }
    static void Choose(QComboBox* box, const QString& text) {
        const int index = box->findText(text);
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    void Fit() {
        QSignalSpy ended(page, &vorn::AnalysisPage::FitEnded);
        QTest::mouseClick(Find<QPushButton>("fitButton"), Qt::LeftButton);
        QVERIFY(ended.wait(60000));
        QVERIFY(!page->IsFitting());
    }
    // Opens a file as ファイルを開く does, and waits until it has been read.
    void OpenOnPage(const QString& path) {
        page->OpenFile(path);
        QTRY_VERIFY(!page->IsBusy());
    }
    // A measured glow curve of the tests: counts heated at 1 K/s, without a background.
    void OpenAndFit(const QString& name, const QString& peaks) {
        OpenOnPage(DataFolder + u'/' + name);
        QVERIFY(page->Curve() != nullptr);
        Choose(Find<QComboBox>("unitBox"), u"カウント"_s);
        Find<QLineEdit>("heatingRateEdit")->setText(u"60"_s);
        Choose(Find<QComboBox>("backgroundBox"), u"なし"_s);
        Choose(Find<QComboBox>("peakCountBox"), peaks);
        Fit();
        QVERIFY(page->Result().has_value());
    }
    ParameterTableModel* Parameters() const {
        return static_cast<ParameterTableModel*>(
            Find<vorn::PeakTableView>("parameterTable")->model());
    }
    // The page's JSON export of the fit shown.
    QByteArray ExportedJson(const QTemporaryDir& dir) {
        const QString path = dir.filePath(u"export.json"_s);
        dialogs->exportAnswers.push_back(path);
        Find<QAction>("exportPeakJsonAction")->trigger();
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no export>");
    }
    // What the line copied by コマンドをコピー writes, run by a shell that finds vorn-cli.
    QByteArray RunCopiedCommand() {
        QApplication::clipboard()->clear();
        Find<QAction>("copyCommandAction")->trigger();
        const QString line = QApplication::clipboard()->text();
        [&] { QVERIFY2(line.startsWith(u"vorn-cli fit "_s), qPrintable(line)); }();
        QProcess shell;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"PATH"_s, QFileInfo(QStringLiteral(VORN_CLI)).absolutePath() + u':' +
                                          environment.value(u"PATH"_s));
        shell.setProcessEnvironment(environment);
        shell.start(u"/bin/sh"_s, {u"-c"_s, line});
        if (!shell.waitForFinished(60000) || shell.exitCode() != 0) {
            return "<failed: " + line.toUtf8() + "\n" + shell.readAllStandardError() + ">";
        }
        return shell.readAllStandardOutput();
    }
    QModelIndex Cell(int peak, PeakQuantity quantity, int column) const {
        return Parameters()->index(Parameters()->RowOf(peak, quantity), column);
    }

private slots:
    void init() {
        QSettings(u"vorn"_s, u"vorn"_s).clear();
        dialogs = std::make_unique<FakeDialogs>();
        form = std::make_unique<TForm1>(*dialogs);
        page = Find<vorn::AnalysisPage>("AnalysisPage");
        auto* pages = Find<QTabWidget>("PageControl1");
        pages->setCurrentWidget(Find<QWidget>("TabSheet3"));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    void cleanup() {
        form.reset();
        VERIFY_NO_STRAY_MODAL_WINDOWS();
        const QStringList unanswered = dialogs->Unanswered();
        QVERIFY2(unanswered.isEmpty(), qPrintable(unanswered.join(u", "_s)));
        dialogs.reset();
    }

    // One row per fitted parameter, its value and uncertainties those of the fit.
    void ParameterRowsAreTheFitsParameters() {
        OpenAndFit(u"lbo.csv"_s, u"2"_s);
        const vorn::analysis::FitResult& fit = *page->Result();
        ParameterTableModel* model = Parameters();
        QCOMPARE(model->rowCount(), 6); // two first-order peaks: Tm, Im, E each
        for (int peak = 0; peak < 2; ++peak) {
            const vorn::analysis::PeakResult& p = fit.peaks[static_cast<std::size_t>(peak)];
            const auto exact = [&](PeakQuantity quantity, int column) {
                return Cell(peak, quantity, column).data(vorn::ExactNumberRole).toString();
            };
            QCOMPARE(exact(PeakQuantity::Tm, ParameterTableModel::ValueColumn),
                     vorn::ExactNumber(p.tm));
            QCOMPARE(exact(PeakQuantity::E, ParameterTableModel::ValueColumn),
                     vorn::ExactNumber(p.e));
            QCOMPARE(exact(PeakQuantity::E, ParameterTableModel::SigmaColumn),
                     vorn::ExactNumber(*p.eSigma));
            QCOMPARE(exact(PeakQuantity::Im, ParameterTableModel::SigmaColumn),
                     vorn::ExactNumber(*p.imSigma));
            // Without rival fits (a count given) the model adds nothing of its own.
            QCOMPARE(exact(PeakQuantity::E, ParameterTableModel::TotalSigmaColumn),
                     p.eSigmaTotal ? vorn::ExactNumber(*p.eSigmaTotal) : QString());
            QVERIFY(!(Cell(peak, PeakQuantity::Tm, ParameterTableModel::ValueColumn).flags() &
                      Qt::ItemIsEditable));
        }
        // Without a background, no rows of its own.
        QCOMPARE(Parameters()->RowAt(5).peak, 1);
        // Only Tm has a start: the search starts a peak from its maximum.
        QVERIFY(Cell(0, PeakQuantity::Tm, ParameterTableModel::StartColumn).flags() &
                Qt::ItemIsEditable);
        QVERIFY(!(Cell(0, PeakQuantity::E, ParameterTableModel::StartColumn).flags() &
                  Qt::ItemIsEditable));
    }

    // What is typed into the table is what the next fit is told, and the fit keeps to it.
    void TheTableTellsTheNextFit() {
        OpenAndFit(u"lbo.csv"_s, u"2"_s);
        const vorn::analysis::FitResult first = *page->Result();
        ParameterTableModel* model = Parameters();
        const double heldE = std::round(first.peaks[0].e * 100 + 3) / 100;
        const double tm2 = first.peaks[1].tm;
        QVERIFY(model->setData(Cell(0, PeakQuantity::E, ParameterTableModel::HeldColumn),
                               vorn::ExactNumber(heldE)));
        QVERIFY(model->setData(Cell(1, PeakQuantity::Tm, ParameterTableModel::LowerColumn),
                               vorn::ExactNumber(tm2 + 2)));
        QVERIFY(model->setData(Cell(1, PeakQuantity::Tm, ParameterTableModel::UpperColumn),
                               vorn::ExactNumber(tm2 + 4)));
        QVERIFY(model->setData(Cell(1, PeakQuantity::Tm, ParameterTableModel::StartColumn),
                               vorn::ExactNumber(tm2 + 3)));
        // The check box of Im holds the value fitted; unchecking lets it go again.
        const QModelIndex heldIm = Cell(1, PeakQuantity::Im, ParameterTableModel::HeldColumn);
        QVERIFY(model->setData(heldIm, Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(page->Session().Held(1, PeakQuantity::Im), first.peaks[1].im);
        QVERIFY(model->setData(Cell(1, PeakQuantity::Im, ParameterTableModel::HeldColumn),
                               Qt::Unchecked, Qt::CheckStateRole));
        QVERIFY(!page->Session().Held(1, PeakQuantity::Im));

        const vorn::analysis::FitSettings settings = page->Session().SettingsOfFit();
        QCOMPARE(settings.fixed.size(), std::size_t{1});
        QCOMPARE(settings.fixed[0].peak, 1);
        QCOMPARE(settings.fixed[0].quantity, PeakQuantity::E);
        QCOMPARE(settings.fixed[0].value, heldE);
        QCOMPARE(settings.bounds.size(), std::size_t{1});
        QCOMPARE(settings.bounds[0].peak, 2);
        QCOMPARE(settings.bounds[0].lower, tm2 + 2);
        QCOMPARE(settings.bounds[0].upper, tm2 + 4);
        QCOMPARE(settings.startTemperatures.at(1), tm2 + 3);

        Fit();
        const vorn::analysis::FitResult& second = *page->Result();
        QCOMPARE(second.peaks[0].e, heldE);
        QVERIFY(second.peaks[1].tm >= tm2 + 2 - 1e-9 && second.peaks[1].tm <= tm2 + 4 + 1e-9);
        // What was told stays shown with the new fit; an empty end opens the range again.
        QCOMPARE(Cell(0, PeakQuantity::E, ParameterTableModel::HeldColumn)
                     .data(Qt::CheckStateRole)
                     .toInt(),
                 int{Qt::Checked});
        QVERIFY(
            model->setData(Cell(1, PeakQuantity::Tm, ParameterTableModel::LowerColumn), QString()));
        QCOMPARE(page->Session().Bound(1, PeakQuantity::Tm)->upper, tm2 + 4);
        QVERIFY(std::isinf(page->Session().Bound(1, PeakQuantity::Tm)->lower));
    }

    // A background's coefficients follow the peaks, in its natural form with their standard
    // errors; the fit cannot hold or bound them, and nothing of the kind is offered.
    void TheBackgroundsCoefficientsFollowThePeaks() {
        OpenOnPage(DataFolder + u"/lbo.csv"_s);
        Choose(Find<QComboBox>("unitBox"), u"カウント"_s);
        Find<QLineEdit>("heatingRateEdit")->setText(u"60"_s);
        Choose(Find<QComboBox>("backgroundBox"), u"直線"_s);
        Choose(Find<QComboBox>("peakCountBox"), u"1"_s);
        Fit();
        const vorn::analysis::BackgroundResult& background = page->Result()->background;
        QCOMPARE(background.coefficients.size(), std::size_t{2});
        ParameterTableModel* model = Parameters();
        QCOMPARE(model->rowCount(), 3 + 2);
        for (int c = 0; c < 2; ++c) {
            const int row = 3 + c;
            QCOMPARE(model->RowAt(row).peak, ParameterTableModel::BackgroundRow);
            QCOMPARE(model->index(row, ParameterTableModel::NameColumn).data().toString(),
                     (c == 0 ? u"a"_s : u"b"_s) + u" (a + b T)"_s);
            QCOMPARE(model->index(row, ParameterTableModel::ValueColumn)
                         .data(vorn::ExactNumberRole)
                         .toString(),
                     vorn::ExactNumber(background.coefficients[static_cast<std::size_t>(c)]));
            for (const int told :
                 {int{ParameterTableModel::StartColumn}, int{ParameterTableModel::HeldColumn},
                  int{ParameterTableModel::LowerColumn}, int{ParameterTableModel::UpperColumn}}) {
                QVERIFY(!(model->index(row, told).flags() & Qt::ItemIsEditable));
                QVERIFY(!model->setData(model->index(row, told), u"1"_s));
            }
            QVERIFY(!model->index(row, ParameterTableModel::HeldColumn)
                         .data(Qt::CheckStateRole)
                         .isValid());
        }
    }

    void ATypedTextThatIsNoNumberIsRefused() {
        OpenAndFit(u"lbo.csv"_s, u"1"_s);
        QVERIFY(!Parameters()->setData(Cell(0, PeakQuantity::E, ParameterTableModel::UpperColumn),
                                       u"1.2.3"_s));
        const QList<FakeDialogs::Box> boxes = dialogs->TakeBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].kind, u"error"_s);
        QVERIFY(!page->Session().Bound(0, PeakQuantity::E));
    }

    // An automatic count lists every count tried, with the BIC the choice compared and each
    // fit's weight; the chosen one is marked, and a copy carries the numbers exactly.
    void TheStatisticsTabListsTheCountsTried() {
        OpenAndFit(u"lbo.csv"_s, u"自動"_s);
        const vorn::analysis::FitResult& fit = *page->Result();
        QVERIFY(!fit.countsTried.empty());
        auto* view = Find<vorn::StatisticsView>("statisticsView");
        view->ShowKind(StatisticsKind::CountsTried);
        const QAbstractItemModel* table = view->Table()->model();
        QCOMPARE(table->rowCount(), static_cast<int>(fit.countsTried.size()));
        const int bicColumn =
            static_cast<int>(vorn::StatisticsTableOf(fit, StatisticsKind::CountsTried)
                                 .headings.indexOf(u"BIC (選択用)"_s));
        const int chosenColumn = bicColumn + 2;
        double weights = 0;
        for (int row = 0; row < table->rowCount(); ++row) {
            const vorn::analysis::CountTried& count =
                fit.countsTried[static_cast<std::size_t>(row)];
            QCOMPARE(table->index(row, 0).data().toInt(), count.peakCount);
            QCOMPARE(table->index(row, bicColumn).data(vorn::ExactNumberRole).toString(),
                     vorn::ExactNumber(count.selectionBic));
            QCOMPARE(table->index(row, chosenColumn).data().toString() == u"←"_s, count.chosen);
            weights += count.modelWeight;
        }
        QVERIFY(std::abs(weights - 1) < 1e-9 || weights == 0);

        const QString all = view->AllText();
        const QStringList lines = all.split(u'\n');
        QCOMPARE(lines.size(), table->rowCount() + 1);
        QVERIFY(lines[0].contains(u"BIC (選択用)"_s));
        QVERIFY(lines[1].contains(vorn::ExactNumber(fit.countsTried[0].selectionBic)));
        // Ctrl+C over the selected cells does the same.
        view->Table()->selectAll();
        QApplication::clipboard()->clear();
        QTest::keyClick(view->Table(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), all);
    }

    // The correlations are the covariance scaled by the standard errors: ones on the diagonal,
    // symmetric, each within [-1, 1].
    void TheCorrelationMatrixIsTheScaledCovariance() {
        OpenAndFit(u"lbo.csv"_s, u"2"_s);
        const vorn::analysis::FitResult& fit = *page->Result();
        QVERIFY(fit.covariance.has_value());
        const vorn::StatisticsTable table =
            vorn::StatisticsTableOf(fit, StatisticsKind::Correlation);
        const std::size_t n = fit.covariance->parameters.size();
        QCOMPARE(table.rows.size(), n);
        QCOMPARE(table.headings.size(), static_cast<qsizetype>(n + 1));
        QCOMPARE(table.headings[1], u"1 Tm"_s);
        for (std::size_t i = 0; i < n; ++i) {
            QCOMPARE(table.rows[i][0].text, table.headings[static_cast<qsizetype>(i + 1)]);
            QVERIFY(std::abs(*table.rows[i][i + 1].number - 1) < 1e-12);
            for (std::size_t j = 0; j < n; ++j) {
                const double rho = *table.rows[i][j + 1].number;
                QCOMPARE(rho, *table.rows[j][i + 1].number);
                QVERIFY(std::abs(rho) <= 1 + 1e-12);
                const double c = fit.covariance->At(i, j);
                QVERIFY(
                    std::abs(rho * std::sqrt(fit.covariance->At(i, i) * fit.covariance->At(j, j)) -
                             c) <= 1e-12 * std::abs(c) + 1e-300);
            }
        }
        // A count given tried no counts: the table says why it is empty.
        auto* view = Find<vorn::StatisticsView>("statisticsView");
        view->ShowKind(StatisticsKind::CountsTried);
        QCOMPARE(view->Table()->model()->rowCount(), 0);
        QVERIFY(!view->findChild<QLabel*>(u"statisticsEmptyLabel"_s)->text().isEmpty());
    }

    // The band is the fitted curve 1.96 standard errors up and down, the errors those the
    // covariance gives at each temperature.
    void TheBandIsTheCurvesStandardError() {
        OpenAndFit(u"lbo.csv"_s, u"2"_s);
        const vorn::analysis::FitResult& fit = *page->Result();
        vorn::FitPlot* plot = Find<vorn::FitChart>("fitChart")->Plot();
        const QList<QPointF> upper = plot->BandUpperSeries()->points();
        const QList<QPointF> lower = plot->BandLowerSeries()->points();
        QVERIFY(upper.size() > 100);
        QCOMPARE(lower.size(), upper.size());
        double widest = 0;
        for (qsizetype i = 0; i < upper.size(); i += 37) {
            const double t = upper[i].x();
            const double se = vorn::analysis::FitStandardErrors(fit, {t}).at(0);
            const double total = vorn::analysis::EvaluateFit(fit, {t}).total.at(0);
            QVERIFY(std::abs(upper[i].y() - (total + 1.959963984540054 * se)) <= 1e-9 * total);
            QVERIFY(std::abs(lower[i].y() - (total - 1.959963984540054 * se)) <= 1e-9 * total);
            widest = std::max(widest, se);
        }
        QVERIFY(widest > 0);
    }

    // The strip's kinds of residual. Least squares: each over the noise the fit measured, their
    // squares adding up to n - p; for counts Pearson's, and the deviance's terms, whose squares
    // add up to the deviance.
    void TheResidualsAreShownAsChosen() {
        OpenAndFit(u"lbo.csv"_s, u"2"_s);
        const vorn::analysis::FitResult& fit = *page->Result();
        QCOMPARE(fit.likelihood, vorn::analysis::Likelihood::LeastSquares);
        QCOMPARE(fit.binWidth, 1);
        auto* chart = Find<vorn::FitChart>("fitChart");
        const vorn::analysis::MeasuredCurve& curve = *page->Curve();
        const std::vector<double> mu = vorn::analysis::EvaluateFit(fit, curve.temperatures).total;
        const auto sumOfSquares = [](const QList<QPointF>& points) {
            double sum = 0;
            for (const QPointF& p : points) {
                sum += p.y() * p.y();
            }
            return sum;
        };

        const QList<QPointF> plain = chart->Strip()->Points();
        QCOMPARE(plain.size(), static_cast<qsizetype>(curve.values.size()));
        QCOMPARE(plain[10].y(), curve.values[10] - mu[10]);
        QCOMPARE(chart->Strip()->LeftAxisTitle(), u"残差"_s);

        Choose(chart->ResidualKindBox(), u"標準化残差"_s);
        const double degrees = fit.statistics.points - fit.statistics.freeParameters;
        QVERIFY(std::abs(sumOfSquares(chart->Strip()->Points()) - degrees) < 1e-6 * degrees);
        QCOMPARE(chart->Strip()->LeftAxisTitle(), u"標準化残差"_s);
        // A new fit keeps the kind chosen.
        Fit();
        QCOMPARE(chart->ShownResidualKind(), vorn::FitChart::ResidualKind::Standardised);

        // The same curve's fit read as one of counts.
        vorn::analysis::FitResult counts = fit;
        counts.likelihood = vorn::analysis::Likelihood::Poisson;
        const std::vector<double> fitted = vorn::analysis::AsFitted(counts, curve.values);
        const std::vector<double> pearson =
            vorn::ScaledResiduals(counts, curve.temperatures, fitted, false);
        const std::vector<double> terms =
            vorn::ScaledResiduals(counts, curve.temperatures, fitted, true);
        double deviance = 0;
        double devianceOfSquares = 0;
        const std::vector<double> mu2 =
            vorn::analysis::EvaluateFit(counts, curve.temperatures).total;
        for (std::size_t i = 0; i < mu2.size(); ++i) {
            const double y = curve.values[i];
            // At the first temperature no trap has emptied yet: nothing to scale by.
            if (mu2[i] <= 0) {
                QCOMPARE(pearson[i], 0.0);
                QCOMPARE(terms[i], 0.0);
                continue;
            }
            QVERIFY(std::abs(pearson[i] - (y - mu2[i]) / std::sqrt(mu2[i])) <
                    1e-9 * (1 + std::abs(pearson[i])));
            QCOMPARE(terms[i] >= 0, y >= mu2[i]);
            deviance += 2 * ((y > 0 ? y * std::log(y / mu2[i]) : 0) - (y - mu2[i]));
            devianceOfSquares += terms[i] * terms[i];
        }
        QVERIFY(std::abs(devianceOfSquares - deviance) < 1e-9 * deviance);
    }

    // With a range the points left out lie in the shade, on the plot and on the strip; the rest
    // of the plot is white, as a figure's background.
    void TheRangeFittedIsShownAndSaid() {
        OpenOnPage(DataFolder + u"/lbo.csv"_s);
        const std::vector<double>& t = page->Curve()->temperatures;
        const double from = t[t.size() / 5];
        Find<QLineEdit>("rangeFromEdit")->setText(vorn::ExactNumber(from));
        OpenAndFit(u"lbo.csv"_s, u"1"_s);
        const vorn::analysis::FitResult& fit = *page->Result();
        auto* chart = Find<vorn::FitChart>("fitChart");
        for (vorn::ZoomableChart* view :
             std::initializer_list<vorn::ZoomableChart*>{chart->Plot(), chart->Strip()}) {
            QVERIFY(view->KeptRange().has_value());
            QCOMPARE(view->KeptRange()->min, fit.fitFrom);
            QCOMPARE(view->KeptRange()->max, fit.fitTo);
        }
        vorn::FitPlot* plot = chart->Plot();
        QTRY_VERIFY(plot->PlotAreaInViewport().width() > 100);
        const QImage image = plot->viewport()->grab().toImage();
        const QRectF area = plot->PlotAreaInViewport();
        const auto x = plot->BottomAxisRange();
        const auto column = [&](double temperature) {
            return qRound(area.left() + (temperature - x.min) / (x.max - x.min) * area.width());
        };
        const int row = qRound(area.top() + 3);
        const QColor outside = image.pixelColor(column((t.front() + fit.fitFrom) / 2), row);
        const QColor inside =
            image.pixelColor(column(fit.fitFrom + 0.8 * (fit.fitTo - fit.fitFrom)), row);
        QCOMPARE(inside, QColor(Qt::white));
        QVERIFY2(outside.lightness() < 250 && outside.lightness() > 150,
                 qPrintable(outside.name()));
        // The statistics line says what was fitted: the points and the range.
        const QString line = Find<QLabel>("statisticsLabel")->text();
        QVERIFY2(line.contains(u"%1 点"_s.arg(fit.statistics.points)), qPrintable(line));
        QVERIFY2(line.contains(u"/%1"_s.arg(fit.pointsRead)), qPrintable(line));
        // Without a range nothing is shaded.
        Find<QLineEdit>("rangeFromEdit")->clear();
        Fit();
        QVERIFY(!chart->Plot()->KeptRange());
    }

    // The copied line, run, gives the JSON of the fit shown: a file whose path needs quoting,
    // its columns, a range and the page's choices.
    void TheCopiedCommandReproducesTheFit() {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath(u"it's data"_s)));
        const QString copy = dir.filePath(u"it's data/lbo curve.csv"_s);
        QVERIFY(QFile::copy(DataFolder + u"/lbo.csv"_s, copy));
        OpenOnPage(copy);
        Find<QSpinBox>("temperatureColumnBox")->setValue(1);
        Find<QLineEdit>("rangeToEdit")->setText(u"640"_s);
        Find<QLineEdit>("areaEdit")->setText(u"0.5"_s);
        Choose(Find<QComboBox>("kineticsBox"), u"一般次数"_s);
        OpenOnPage(copy);
        Choose(Find<QComboBox>("unitBox"), u"カウント"_s);
        Find<QLineEdit>("heatingRateEdit")->setText(u"60"_s);
        Choose(Find<QComboBox>("backgroundBox"), u"一定"_s);
        Choose(Find<QComboBox>("peakCountBox"), u"2"_s);
        Fit();
        QVERIFY(page->Result().has_value());
        QCOMPARE(RunCopiedCommand(), ExportedJson(dir));
    }

    // The line is the fit shown's: what the table tells the next fit is not in it until that
    // fit is made, and then the line gives what that fit gave.
    void TheCopiedCommandIsTheFitShowns() {
        QTemporaryDir dir;
        OpenAndFit(u"lbo.csv"_s, u"2"_s);
        const double tm2 = page->Result()->peaks[1].tm;
        ParameterTableModel* model = Parameters();
        QVERIFY(
            model->setData(Cell(0, PeakQuantity::E, ParameterTableModel::HeldColumn), u"1.25"_s));
        QVERIFY(model->setData(Cell(1, PeakQuantity::Tm, ParameterTableModel::UpperColumn),
                               vorn::ExactNumber(tm2 - 1)));
        QVERIFY(model->setData(Cell(1, PeakQuantity::Tm, ParameterTableModel::StartColumn),
                               vorn::ExactNumber(tm2 - 3)));
        QCOMPARE(RunCopiedCommand(), ExportedJson(dir));
        QVERIFY(!QApplication::clipboard()->text().contains(u"--fix"_s));

        Fit();
        const QByteArray copied = RunCopiedCommand();
        const QString line = QApplication::clipboard()->text();
        QVERIFY2(line.contains(u"--fix 1:E=1.25"_s), qPrintable(line));
        QVERIFY2(line.contains(u"--bounds 2:Tm=..%1"_s.arg(vorn::ExactNumber(tm2 - 1))),
                 qPrintable(line));
        QVERIFY2(line.contains(u"--start "_s), qPrintable(line));
        QCOMPARE(copied, ExportedJson(dir));
    }

    // A session file keeps the files, their settings, what the next fit is told and the last fit;
    // opened, it shows them and fits nothing until asked.
    void ASessionFileOpensWithoutFitting() {
        QTemporaryDir dir;
        OpenAndFit(u"lbo.csv"_s, u"2"_s);
        QVERIFY(Parameters()->setData(Cell(1, PeakQuantity::E, ParameterTableModel::LowerColumn),
                                      u"0.9"_s));
        const vorn::analysis::FitResult fitted = *page->Result();
        const QString saved = dir.filePath(u"study"_s);
        dialogs->exportAnswers.push_back(saved);
        Find<QAction>("saveSessionAction")->trigger();
        QVERIFY(QFile::exists(saved + u".vorn"_s));

        OpenOnPage(DataFolder + u"/beo.csv"_s);
        Find<QLineEdit>("heatingRateEdit")->setText(u"5"_s);
        QSignalSpy busy(page, &vorn::AnalysisPage::BusyChanged);
        dialogs->openAnswers.push_back(saved + u".vorn"_s);
        QTest::mouseClick(Find<QPushButton>("openButton"), Qt::LeftButton);
        QCOMPARE(page->CurvePath(), DataFolder + u"/lbo.csv"_s);
        QCOMPARE(busy.count(), 0);
        QVERIFY(!page->IsFitting());
        QVERIFY(page->Result().has_value());
        QCOMPARE(page->Result()->peaks.size(), fitted.peaks.size());
        QCOMPARE(page->Result()->peaks[1].e, fitted.peaks[1].e);
        QCOMPARE(Find<QLineEdit>("heatingRateEdit")->text(), u"60"_s);
        QCOMPARE(Find<QComboBox>("unitBox")->currentText(), u"カウント"_s);
        QCOMPARE(page->Session().Bound(1, PeakQuantity::E)->lower, 0.9);

        // Not a session file: the error box, the page as it was.
        const QString broken = dir.filePath(u"broken.vorn"_s);
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"something\": 1}");
        file.close();
        dialogs->openAnswers.push_back(broken);
        QTest::mouseClick(Find<QPushButton>("openButton"), Qt::LeftButton);
        const QList<FakeDialogs::Box> boxes = dialogs->TakeBoxes();
        QCOMPARE(boxes.size(), 1);
        QVERIFY(boxes[0].text.contains(u"broken.vorn"_s));
        QCOMPARE(page->CurvePath(), DataFolder + u"/lbo.csv"_s);
    }

    // Ctrl+C on the chart puts it on the clipboard as the picture an export draws.
    void CtrlCCopiesTheChart() {
        OpenAndFit(u"lbo.csv"_s, u"1"_s);
        auto* chart = Find<vorn::FitChart>("fitChart");
        QApplication::clipboard()->clear();
        chart->Plot()->setFocus();
        QTest::keyClick(chart->Plot(), Qt::Key_C, Qt::ControlModifier);
        const QImage image = QApplication::clipboard()->image();
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), QImage::fromData(vorn::PngPicture(*chart), "PNG").size());
    }

    // A figure is laid out at the size asked, its texts and lines as large as asked, in a file
    // that says its resolution; the chart on the screen stays as it was. A cancelled dialog
    // writes nothing.
    void AFigureTakesTheSizeAndTextsAsked() {
        QTemporaryDir dir;
        OpenAndFit(u"lbo.csv"_s, u"2"_s);
        auto* chart = Find<vorn::FitChart>("fitChart");
        const QSize shown = chart->size();
        vorn::FigureOptions asked;
        asked.unit = vorn::FigureOptions::SizeUnit::Millimetres;
        asked.width = 80;
        asked.height = 60;
        asked.dotsPerInch = 300;
        asked.fontPoints = 12;
        asked.lineScale = 2;
        const auto exportAs = [&](const char* action, const QString& name) {
            dialogs->figureAnswers.push_back([&](const vorn::FigureOptions&) { return asked; });
            dialogs->exportAnswers.push_back(dir.filePath(name));
            Find<QAction>(action)->trigger();
            QFile file(dir.filePath(name));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const QImage png = QImage::fromData(exportAs("exportPngAction", u"f.png"_s), "PNG");
        // 80 mm at 300 dpi, from a layout of whole pixels at 96 dpi.
        QVERIFY(std::abs(png.width() - 80 / 25.4 * 300) <= 300 / 96.0);
        QVERIFY(std::abs(png.height() - 60 / 25.4 * 300) <= 300 / 96.0);
        QVERIFY(std::abs(png.dotsPerMeterX() - 300 / 0.0254) < 1);
        // The first proposal was the chart as the screen shows it; the next is the last chosen.
        QCOMPARE(dialogs->figureProposals.front(), vorn::ScreenFigure(shown));

        const QString svg = QString::fromUtf8(exportAs("exportSvgAction", u"f.svg"_s));
        QCOMPARE(dialogs->figureProposals.back(), asked);
        static const QRegularExpression size(
            u"<svg[^>]* width=\"([0-9.]+)mm\" height=\"([0-9.]+)mm\""_s);
        const QRegularExpressionMatch declared = size.match(svg);
        QVERIFY2(declared.hasMatch(), qPrintable(svg.left(400)));
        QVERIFY(std::abs(declared.captured(1).toDouble() - 80) < 0.3);
        QVERIFY(std::abs(declared.captured(2).toDouble() - 60) < 0.3);
        QVERIFY2(svg.contains(u"font-size=\"12\""_s), qPrintable(svg.left(2000)));

        QCOMPARE(chart->size(), shown);
        QCOMPARE(chart->Plot()->TextPixels(), 12.0);
        QCOMPARE(chart->Plot()->TotalSeries()->pen().widthF(), 1.0);

        dialogs->figureAnswers.push_back([](const vorn::FigureOptions&) { return std::nullopt; });
        Find<QAction>("exportPngAction")->trigger();
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    }

    // An export is not proposed where nothing can be written: a folder since removed (or one
    // without write permission, which root, running the tests, does not meet) gives the home
    // folder, and the dialog says why.
    void AnExportIsProposedWhereItCanBeWritten() {
        QTemporaryDir dir;
        OpenAndFit(u"lbo.csv"_s, u"1"_s);
        const QString folder = dir.filePath(u"exports"_s);
        QVERIFY(QDir().mkpath(folder));
        dialogs->exportAnswers.push_back(folder + u"/peaks.csv"_s);
        Find<QAction>("exportPeakCsvAction")->trigger();
        QCOMPARE(dialogs->exportNotes.back(), QString());
        QVERIFY(QDir(folder).removeRecursively());
        dialogs->exportAnswers.push_back(std::nullopt);
        Find<QAction>("exportPeakCsvAction")->trigger();
        QCOMPARE(dialogs->exportProposals.back(), QDir::homePath() + u"/lbo-peaks.csv"_s);
        QVERIFY2(dialogs->exportNotes.back().contains(folder),
                 qPrintable(dialogs->exportNotes.back()));
    }

    // The unit conversion of the figure dialog: pixels are millimetres at the resolution.
    void TheFigureDialogConvertsItsUnit() {
        vorn::FigureOptions proposed;
        proposed.unit = vorn::FigureOptions::SizeUnit::Millimetres;
        proposed.width = 254;
        proposed.height = 127;
        proposed.dotsPerInch = 100;
        vorn::FigureDialog dialog(nullptr, proposed);
        QCOMPARE(dialog.Options(), proposed);
        auto* unit = dialog.findChild<QComboBox*>(u"figureUnitBox"_s);
        unit->setCurrentIndex(1);
        QCOMPARE(dialog.Options().unit, vorn::FigureOptions::SizeUnit::Pixels);
        QCOMPARE(dialog.Options().width, 1000.0);
        QCOMPARE(dialog.Options().height, 500.0);
        unit->setCurrentIndex(0);
        QCOMPARE(dialog.Options().width, 254.0);
        // Laid out at 96 dpi: 254 mm is 960 of the window's pixels; 1000 pixels at 100 dpi are
        // also 960.
        QCOMPARE(vorn::LayoutSize(proposed), QSize(960, 480));
        vorn::FigureOptions pixels = proposed;
        pixels.unit = vorn::FigureOptions::SizeUnit::Pixels;
        pixels.width = 1000;
        pixels.height = 500;
        QCOMPARE(vorn::LayoutSize(pixels), QSize(960, 480));
    }
};

int RunUiTests(int argc, char** argv) {
    FitViewsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "FitViewsTest.moc"
