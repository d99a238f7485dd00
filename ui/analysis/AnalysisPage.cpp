#include "ui/analysis/AnalysisPage.h"

#include "analysis/CalculationLevel.h"
#include "analysis/EvaluateFit.h"
#include "results/NumberText.h"
#include "ui/analysis/ChoiceBoxes.h"
#include "ui/analysis/FitChart.h"
#include "ui/analysis/FitCommandLine.h"
#include "ui/analysis/PageSettings.h"
#include "ui/analysis/PageTexts.h"
#include "ui/analysis/ParameterTableModel.h"
#include "ui/analysis/PeakTableModel.h"
#include "ui/analysis/PeakTableView.h"
#include "ui/analysis/SeriesCurveModel.h"
#include "ui/analysis/SeriesPanel.h"
#include "ui/analysis/SessionFile.h"
#include "ui/analysis/StatisticsTexts.h"
#include "ui/analysis/StatisticsView.h"
#include "ui/common/CommandErrors.h"
#include "ui/common/Dialogs.h"
#include "ui/common/ErrorBox.h"
#include "ui/common/ReturnKeyClick.h"
#include "ui_AnalysisPage.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QShortcut>
#include <QSignalBlocker>
#include <QToolButton>

#include <initializer_list>
#include <iterator>

namespace vorn {

namespace {

using analysis::Kinetics;

QString TextOf(double value) {
    return QString::fromStdString(NumberText(value));
}

// The local files of a drop, or nothing when one of its items is none.
std::optional<QStringList> DroppedFiles(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls() || data->urls().isEmpty()) {
        return std::nullopt;
    }
    QStringList files;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) {
            return std::nullopt;
        }
        files.append(url.toLocalFile());
    }
    return files;
}

} // namespace

AnalysisPage::AnalysisPage(Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), dialogs_(dialogs), applicationTitle_(ApplicationTitle(ExecutableFileName())),
      ui_(std::make_unique<Ui::AnalysisPage>()), model_(new PeakTableModel(session_, this)),
      parameters_(new ParameterTableModel(session_, this)) {
    ui_->setupUi(this);
    // The views of the session hear of its changes before the page, which then finds them
    // current.
    ui_->seriesPanel->SetSession(session_);

    ui_->peakCountBox->addItem(QStringLiteral("自動"));
    for (int count = 1; count <= analysis::MaxPeakCount; ++count) {
        ui_->peakCountBox->addItem(QString::number(count));
    }
    for (const analysis::CurrentUnit unit : Units) {
        ui_->unitBox->addItem(UnitText(unit));
    }
    ui_->peakTable->setModel(model_);
    // Beside the peak table, as a fit dialog has them: the parameters one per row with what the
    // next fit is told of them, and the statistics of the fits tried.
    parameterTable_ = new PeakTableView(ui_->tableTabs);
    parameterTable_->setObjectName(QStringLiteral("parameterTable"));
    parameterTable_->setModel(parameters_);
    parameterTable_->SetRowHeading(QStringLiteral("行"));
    ui_->tableTabs->addTab(parameterTable_, QStringLiteral("パラメータ"));
    statisticsView_ = new StatisticsView(ui_->tableTabs);
    statisticsView_->setObjectName(QStringLiteral("statisticsView"));
    ui_->tableTabs->addTab(statisticsView_, QStringLiteral("統計"));
    ui_->tableTabs->tabBar()->setObjectName(QStringLiteral("tableTabBar"));
    ui_->statisticsLabel->setWordWrap(true);

    // The files opened last, in a menu beside ファイルを開く (Alt+L opens it).
    recentButton_ = new QToolButton(this);
    recentButton_->setObjectName(QStringLiteral("recentButton"));
    recentButton_->setArrowType(Qt::DownArrow);
    recentButton_->setPopupMode(QToolButton::InstantPopup);
    recentButton_->setToolTip(QStringLiteral("最近開いたファイルとセッションの保存 (Alt+L)"));
    recentButton_->setMenu(new QMenu(recentButton_));
    // Below the recent files: the analysis open, kept as a session file that ファイルを開く opens.
    saveSessionAction_ = new QAction(QStringLiteral("セッションを保存(&M)…"), this);
    saveSessionAction_->setObjectName(QStringLiteral("saveSessionAction"));
    saveSessionAction_->setToolTip(QStringLiteral(
        "開いているファイルと設定、固定値・範囲、最後の解析結果を .vorn ファイルに保存します"));
    connect(saveSessionAction_, &QAction::triggered, this, [this] { Export(ExportKind::Session); });
    auto* openRow = new QHBoxLayout;
    openRow->setSpacing(2);
    const int openAt = ui_->settingsLayout->indexOf(ui_->openButton);
    ui_->settingsLayout->removeWidget(ui_->openButton);
    openRow->addWidget(ui_->openButton, 1);
    openRow->addWidget(recentButton_);
    ui_->settingsLayout->insertLayout(openAt, openRow);
    connect(new QShortcut(QKeySequence(QStringLiteral("Alt+L")), this), &QShortcut::activated,
            recentButton_, [this] {
                if (recentButton_->isEnabled()) {
                    recentButton_->showMenu();
                }
            });
    ApplySettings(LoadPageSettings());

    auto* exportMenu = new QMenu(ui_->exportButton);
    exportMenu->addActions({ui_->exportPeakCsvAction, ui_->exportPeakJsonAction,
                            ui_->exportComponentsAction, ui_->exportPngAction,
                            ui_->exportSvgAction});
    // A series' own exports below those of the curve shown.
    exportMenu->addActions({ui_->exportSeriesTextAction, ui_->exportSeriesJsonAction,
                            ui_->exportSeriesCsvAction, ui_->exportHeatingRatePngAction,
                            ui_->exportHeatingRateSvgAction});
    BuildRelaxationPlots(*exportMenu);
    // What reproduces the analysis: its command line.
    exportMenu->addSeparator();
    copyCommandAction_ = exportMenu->addAction(QStringLiteral("コマンドをコピー(&X)"));
    copyCommandAction_->setObjectName(QStringLiteral("copyCommandAction"));
    copyCommandAction_->setToolTip(QStringLiteral(
        "表示している解析結果を再現する vorn-cli のコマンドをクリップボードに入れます"));
    connect(copyCommandAction_, &QAction::triggered, this, &AnalysisPage::CopyCommand);
    ui_->exportButton->setMenu(exportMenu);
    // Ctrl+C on the chart copies it as a picture.
    auto* copyChart = new QShortcut(QKeySequence::Copy, ui_->fitChart);
    copyChart->setContext(Qt::WidgetWithChildrenShortcut);
    connect(copyChart, &QShortcut::activated, this, &AnalysisPage::CopyChart);
    ui_->fitChart->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* copyChartAction = new QAction(QStringLiteral("グラフをコピー"), ui_->fitChart);
    copyChartAction->setObjectName(QStringLiteral("copyChartAction"));
    connect(copyChartAction, &QAction::triggered, this, &AnalysisPage::CopyChart);
    ui_->fitChart->addAction(copyChartAction);
    const std::pair<QAction*, ExportKind> exports[] = {
        {ui_->exportPeakCsvAction, ExportKind::PeakTableCsv},
        {ui_->exportPeakJsonAction, ExportKind::PeakTableJson},
        {ui_->exportComponentsAction, ExportKind::ComponentsCsv},
        {ui_->exportPngAction, ExportKind::ChartPng},
        {ui_->exportSvgAction, ExportKind::ChartSvg},
        {ui_->exportSeriesTextAction, ExportKind::SeriesText},
        {ui_->exportSeriesJsonAction, ExportKind::SeriesJson},
        {ui_->exportSeriesCsvAction, ExportKind::SeriesCsv},
        {ui_->exportHeatingRatePngAction, ExportKind::HeatingRatePng},
        {ui_->exportHeatingRateSvgAction, ExportKind::HeatingRateSvg},
    };
    for (const auto& [action, kind] : exports) {
        connect(action, &QAction::triggered, this, [this, kind = kind] { Export(kind); });
    }

    new ReturnKeyClick({ui_->openButton, ui_->fitButton, ui_->calculationButton, ui_->exportButton,
                        ui_->windowButton},
                       this);
    connect(ui_->openButton, &QPushButton::clicked, this, &AnalysisPage::Open);
    connect(ui_->fitButton, &QPushButton::clicked, this, &AnalysisPage::Fit);
    connect(ui_->calculationButton, &QPushButton::clicked, this, &AnalysisPage::SendToCalculation);
    connect(ui_->windowButton, &QPushButton::clicked, this,
            [this] { emit OwnWindowRequested(!inOwnWindow_); });
    ConnectControls();
    ConnectSession();

    connect(ui_->peakTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                selectedPeak_ = current.isValid() ? current.row() : -1;
                ui_->fitChart->HighlightPeak(selectedPeak_);
                UpdateCommands();
            });
    connect(ui_->fitChart, &FitChart::PeakClicked, this, &AnalysisPage::SelectPeak);
    SetSeriesShown(false);
    ShowSettings();

    progressTimer_.setSingleShot(true);
    connect(&progressTimer_, &QTimer::timeout, this, &AnalysisPage::OpenProgressDisplay);
    UpdateCommands();
}

AnalysisPage::~AnalysisPage() {
    SavePageSettings(CurrentSettings());
    progress_.reset();
}

void AnalysisPage::ConnectControls() {
    // The two column choices go together: both automatic or both given; giving one gives the
    // other its neighbour.
    const auto pairColumns = [this](QSpinBox* changed, QSpinBox* other, int neighbour) {
        {
            const QSignalBlocker block(other);
            if (changed->value() == 0) {
                other->setValue(0);
            } else if (other->value() == 0) {
                const int column = changed->value() + neighbour;
                other->setValue(column >= 1 ? column : changed->value() + 1);
            }
        }
        ReadOptionsChanged();
    };
    connect(ui_->temperatureColumnBox, &QSpinBox::valueChanged, this,
            [=, this] { pairColumns(ui_->temperatureColumnBox, ui_->valueColumnBox, +1); });
    connect(ui_->valueColumnBox, &QSpinBox::valueChanged, this,
            [=, this] { pairColumns(ui_->valueColumnBox, ui_->temperatureColumnBox, -1); });
    connect(ui_->celsiusCheck, &QCheckBox::toggled, this, &AnalysisPage::ReadOptionsChanged);

    connect(ui_->heatingRateEdit, &QLineEdit::textChanged, &session_,
            &AnalysisSession::SetHeatingRateText);
    connect(ui_->areaEdit, &QLineEdit::textChanged, &session_, &AnalysisSession::SetAreaText);
    for (QLineEdit* edit : {ui_->rangeFromEdit, ui_->rangeToEdit}) {
        connect(edit, &QLineEdit::textChanged, this, [this] {
            session_.SetRange(ui_->rangeFromEdit->text(), ui_->rangeToEdit->text());
        });
    }
    connect(ui_->unitBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { session_.SetUnit(UnitAt(index)); });
    connect(ui_->unitBox, &QComboBox::activated, this,
            [this](int index) { session_.ChooseUnit(UnitAt(index)); });
    connect(ui_->signBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { session_.SetSign(SignAt(index)); });
    connect(ui_->peakCountBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { session_.SetPeakCount(PeakCountAt(index)); });
    connect(ui_->backgroundBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { session_.SetBackground(BackgroundAt(index)); });
    // A kinetics chosen for all peaks, even the one shown, replaces each row's own.
    for (const auto changed : {&QComboBox::currentIndexChanged, &QComboBox::activated}) {
        connect(ui_->kineticsBox, changed, this,
                [this](int index) { session_.SetKinetics(KineticsAt(index)); });
    }
    connect(ui_->robustCheck, &QCheckBox::toggled, &session_, &AnalysisSession::SetRobust);

    const auto refused = [this](const std::string& message) {
        ShowErrorBox(dialogs_, window(), applicationTitle_, message);
    };
    connect(model_, &PeakTableModel::EditRefused, this, refused);
    connect(parameters_, &ParameterTableModel::EditRefused, this, refused);
    connect(&ui_->seriesPanel->Curves(), &SeriesCurveModel::EditRefused, this, refused);
    connect(ui_->seriesPanel, &SeriesPanel::EditRefused, this, refused);

    // Tab runs as the page reads: the settings' column from ファイルを開く down to its buttons,
    // then the chart's boxes, and what the tabs under it show (Ctrl+Tab goes from tab to tab). A
    // tab widget hands its focus to its bar: were the widget a stop of its own, Tab would stop
    // there, at a bar that cannot take the focus.
    ui_->tableTabs->setFocusPolicy(Qt::NoFocus);
    const std::initializer_list<QWidget*> tabOrder = {ui_->openButton,
                                                      recentButton_,
                                                      ui_->temperatureColumnBox,
                                                      ui_->valueColumnBox,
                                                      ui_->celsiusCheck,
                                                      ui_->unitBox,
                                                      ui_->signBox,
                                                      ui_->peakCountBox,
                                                      ui_->backgroundBox,
                                                      ui_->kineticsBox,
                                                      ui_->heatingRateEdit,
                                                      ui_->areaEdit,
                                                      ui_->robustCheck,
                                                      ui_->rangeFromEdit,
                                                      ui_->rangeToEdit,
                                                      ui_->fitButton,
                                                      ui_->calculationButton,
                                                      ui_->exportButton,
                                                      ui_->windowButton,
                                                      ui_->fitChart->LogScaleBox(),
                                                      ui_->fitChart->ResidualKindBox(),
                                                      ui_->tableTabs->tabBar(),
                                                      ui_->peakTable,
                                                      parameterTable_,
                                                      statisticsView_->KindBox(),
                                                      statisticsView_->Table(),
                                                      ui_->seriesPanel};
    for (auto it = tabOrder.begin(); std::next(it) != tabOrder.end(); ++it) {
        setTabOrder(*it, *std::next(it));
    }
}

void AnalysisPage::ConnectSession() {
    connect(&session_, &AnalysisSession::SettingsChanged, this, &AnalysisPage::ShowSettings);
    connect(&session_, &AnalysisSession::CurvesChanged, this, &AnalysisPage::ShowNewCurves);
    connect(&session_, &AnalysisSession::ShownCurveChanged, this,
            [this] { ShowCurveAndFit(true); });
    connect(&session_, &AnalysisSession::ResultChanged, this, &AnalysisPage::ShowNewResult);
    connect(&session_, &AnalysisSession::BusyChanged, this, &AnalysisPage::ShowBusy);
    connect(&session_, &AnalysisSession::ProgressChanged, this, [this] {
        if (progress_ != nullptr) {
            progress_->Update(session_.CurrentProgress().text, session_.CurrentProgress().fraction);
        }
    });
    connect(&session_, &AnalysisSession::FitEnded, this, &AnalysisPage::EndFit);
    connect(&session_, &AnalysisSession::ReadEnded, this, [this](const std::string& error) {
        if (!error.empty()) {
            // Reading options the files cannot be read with go back to those they were read with.
            ShowReadOptions();
            ShowErrorBox(dialogs_, window(), applicationTitle_, error);
        }
    });
}

void AnalysisPage::ShowSettings() {
    const auto showText = [](QLineEdit* edit, const QString& text) {
        if (edit->text() != text) {
            const QSignalBlocker block(edit);
            edit->setText(text);
        }
    };
    showText(ui_->heatingRateEdit, session_.HeatingRateText());
    showText(ui_->areaEdit, session_.AreaText());
    showText(ui_->rangeFromEdit, session_.RangeFromText());
    showText(ui_->rangeToEdit, session_.RangeToText());
    const auto choose = [](QComboBox* box, int index) {
        if (box->currentIndex() != index) {
            const QSignalBlocker block(box);
            box->setCurrentIndex(index);
        }
    };
    const FitChoices& choices = session_.Choices();
    choose(ui_->unitBox, IndexOfUnit(session_.Unit()));
    choose(ui_->signBox, IndexOfSign(session_.Sign()));
    choose(ui_->peakCountBox, IndexOfPeakCount(choices.peakCount));
    choose(ui_->backgroundBox, IndexOfBackground(choices.background));
    choose(ui_->kineticsBox, IndexOfKinetics(choices.kinetics));
    {
        const QSignalBlocker block(ui_->robustCheck);
        ui_->robustCheck->setChecked(choices.robust);
    }
    ShowReadOptions();
    // The chart's axis names the unit of what it shows: the curve's for a curve alone, the fit's
    // while a fit is shown, whose table (Im, Nt) was computed in that unit. Another unit applies
    // to the next fit.
    if (!session_.Result()) {
        const analysis::MeasuredCurve* curve = session_.Curve();
        ui_->fitChart->SetUnit(curve ? session_.UnitOfCurve(*curve) : session_.Unit());
    }
}

void AnalysisPage::ShowReadOptions() {
    const analysis::ReadOptions& options = session_.Reading();
    const QSignalBlocker blockTemperature(ui_->temperatureColumnBox);
    const QSignalBlocker blockValue(ui_->valueColumnBox);
    const QSignalBlocker blockCelsius(ui_->celsiusCheck);
    ui_->temperatureColumnBox->setValue(options.temperatureColumn.value_or(0));
    ui_->valueColumnBox->setValue(options.valueColumn.value_or(0));
    ui_->celsiusCheck->setChecked(options.celsius);
}

// The reading options apply to the open files at once; options they cannot be read with give
// the error box and go back to those they were read with.
void AnalysisPage::ReadOptionsChanged() {
    analysis::ReadOptions options;
    const int temperature = ui_->temperatureColumnBox->value();
    const int value = ui_->valueColumnBox->value();
    if (temperature > 0 && value > 0) {
        options.temperatureColumn = temperature;
        options.valueColumn = value;
    }
    options.celsius = ui_->celsiusCheck->isChecked();
    if (!session_.Curve()) {
        session_.SetReading(options);
        return;
    }
    if (commandsHeld_) {
        ShowReadOptions();
        return;
    }
    RunCommand([&] {
        try {
            session_.StartSetReading(options);
        } catch (...) {
            ShowReadOptions();
            throw;
        }
    });
}

// The row doubles as the index into the result's peaks, and -1 stands for no choice. Callers test
// for it before they index.
int AnalysisPage::SelectedPeak() const {
    const QModelIndex current = ui_->peakTable->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void AnalysisPage::SelectPeak(int peak) {
    if (peak < 0 || peak >= model_->rowCount()) {
        selectedPeak_ = -1;
        ui_->peakTable->clearSelection();
        ui_->peakTable->setCurrentIndex(QModelIndex());
        return;
    }
    ui_->peakTable->selectRow(peak);
}

// Holding the commands does not stop a fit that is already running: its outcome still arrives in
// FitFinished, and only new commands are turned away.
void AnalysisPage::HoldCommands(bool held) {
    commandsHeld_ = held;
    UpdateCommands();
}

// Records where the page is and words the button to match; it moves nothing. The button asks for a
// move by emitting OwnWindowRequested with the opposite of this flag, so the flag has to be set
// after each move for the next click to ask for the right one.
void AnalysisPage::SetInOwnWindow(bool own) {
    inOwnWindow_ = own;
    ui_->windowButton->setText(own ? QStringLiteral("タブに戻す(&W)")
                                   : QStringLiteral("別ウィンドウで開く(&W)"));
    ui_->windowButton->setToolTip(
        own ? QStringLiteral("このページを元のタブに戻します。ウィンドウを閉じても戻ります")
            : QStringLiteral("このページを大きくできるウィンドウに移します。ウィンドウを閉じるとタ"
                             "ブに戻ります"));
}

// While held, a command is dropped without a message. This also covers calls that do not come from
// a disabled button, such as a dropped file whose opening was delayed. A running fit is not tested
// here, because Load and StartFit end it themselves.
void AnalysisPage::RunCommand(const std::function<void()>& command) {
    if (commandsHeld_) {
        return;
    }
    RunReportingErrors(dialogs_, window(), applicationTitle_, command);
}

void AnalysisPage::ApplySettings(const PageSettings& settings) {
    openFolder_ = settings.openFolder;
    exportFolder_ = settings.exportFolder;
    recentFiles_ = settings.recentFiles;
    figure_ = settings.figure;
    session_.Restore(settings);
    ShowRecentFiles();
}

PageSettings AnalysisPage::CurrentSettings() const {
    PageSettings settings;
    settings.openFolder = openFolder_;
    settings.exportFolder = exportFolder_;
    settings.recentFiles = recentFiles_;
    settings.figure = figure_;
    session_.Keep(settings);
    return settings;
}

void AnalysisPage::ShowRecentFiles() {
    QMenu* menu = recentButton_->menu();
    menu->clear();
    for (const QString& path : recentFiles_) {
        QAction* action = menu->addAction(QFileInfo(path).fileName());
        action->setToolTip(path);
        connect(action, &QAction::triggered, this, [this, path] { OpenFile(path); });
    }
    menu->addSeparator();
    menu->addAction(saveSessionAction_);
    UpdateCommands();
}

void AnalysisPage::Open() {
    RunCommand([this] {
        const std::optional<QStringList> paths = dialogs_.OpenFileNames(this, openFolder_);
        if (!paths) {
            return;
        }
        // A session file opens the analysis it kept, fitting nothing.
        if (paths->size() == 1 &&
            paths->front().endsWith(QLatin1String(SessionFileSuffix), Qt::CaseInsensitive)) {
            OpenSessionFile(session_, paths->front());
            return;
        }
        session_.StartOpen(*paths);
    });
}

void AnalysisPage::OpenFile(const QString& path) {
    OpenFiles({path});
}

void AnalysisPage::OpenFiles(const QStringList& paths) {
    RunCommand([&] { session_.StartOpen(paths); });
}

void AnalysisPage::Fit() {
    RunCommand([this] { session_.Fit(); });
}

void AnalysisPage::RememberFiles(const QStringList& paths) {
    // The first file chosen comes first in the menu.
    for (auto path = paths.rbegin(); path != paths.rend(); ++path) {
        recentFiles_ = WithRecentFile(recentFiles_, *path);
    }
    ShowRecentFiles();
}

void AnalysisPage::ShowNewCurves() {
    const QStringList& paths = session_.Paths();
    openFolder_ = QFileInfo(paths.front()).absolutePath();
    RememberFiles(paths);
    SavePageSettings(CurrentSettings());
    SetSeriesShown(IsSeries());
    const analysis::MeasuredCurve& curve = *session_.Curve();
    if (IsSeries()) {
        ui_->fileLabel->setText(QStringLiteral("系列  %1 曲線 (%2 ファイル)\n%3%4")
                                    .arg(session_.Curves().size())
                                    .arg(paths.size())
                                    .arg(QFileInfo(paths.front()).fileName(),
                                         paths.size() > 1 ? QStringLiteral(" ほか") : QString()));
        ui_->fileLabel->setToolTip(paths.join(QLatin1Char('\n')));
        ui_->tableTabs->setCurrentWidget(ui_->seriesPanel);
        ShowHeatingRatePlot();
    } else {
        // A sequence file's record says which of its records it is.
        ui_->fileLabel->setText(
            QStringLiteral("%1\n%2 点  %3–%4 K")
                .arg(QFileInfo(paths.front()).fileName() + QString::fromStdString(curve.record))
                .arg(curve.temperatures.size())
                .arg(TextOf(curve.temperatures.front()), TextOf(curve.temperatures.back())));
        ui_->fileLabel->setToolTip(paths.front());
    }
    SelectPeak(-1);
    ShowCurveAndFit(true);
    emit FileChanged(paths.front());
}

void AnalysisPage::ShowNewResult() {
    if (IsSeries()) {
        ShowHeatingRatePlot();
    }
    // A series' curve is drawn as its own fit saw it, over the others' fits.
    ShowCurveAndFit(IsSeries());
}

void AnalysisPage::ShowCurveAndFit(bool newCurve) {
    const analysis::MeasuredCurve* curve = session_.Curve();
    if (!curve) {
        return;
    }
    const std::optional<analysis::FitResult>& fit = session_.Result();
    const int selected = selectedPeak_;
    statisticsView_->ShowResult(fit);
    parameterTable_->resizeColumnsToContents();
    ui_->fitChart->SetUnit(fit ? fit->unit : session_.UnitOfCurve(*curve));
    // The fit describes the curve with its sign turned: so is the curve drawn under it.
    const bool flipped = fit && fit->sign == analysis::ValueSign::Flip;
    if (newCurve || flipped != curveShownFlipped_) {
        ui_->fitChart->ShowCurve(curve->temperatures,
                                 flipped ? analysis::AsFitted(*fit, curve->values) : curve->values);
        curveShownFlipped_ = flipped;
    }
    if (IsSeries()) {
        ShowOtherCurves();
    }
    if (fit) {
        const FitLines& lines = session_.ResultLines();
        ui_->fitChart->ShowFit(lines, curve->temperatures, analysis::AsFitted(*fit, curve->values),
                               *fit);
        ShowStatistics(*fit, IsSeries() ? SeriesCurvePrefix(*fit) : QString());
        // A series' warnings, then the curve's own.
        std::vector<analysis::FitWarning> warnings =
            IsSeries() ? session_.SeriesFitResult()->warnings : std::vector<analysis::FitWarning>();
        warnings.insert(warnings.end(), fit->warnings.begin(), fit->warnings.end());
        ShowWarnings(warnings);
        ui_->peakTable->resizeColumnsToContents();
        // A fit of one peak has nothing to choose between: its peak is the one chosen, for
        // 計算ページへ and the chart's highlight.
        SelectPeak(model_->rowCount() == 1 ? 0 : selected);
    } else {
        statisticsText_.clear();
        ui_->statisticsLabel->clear();
        ui_->statisticsLabel->setToolTip(QString());
        ShowWarnings({});
        SelectPeak(-1);
    }
    if (IsSeries()) {
        ui_->heatingRatePlot->HighlightCurve(session_.ShownCurve());
        ui_->tableTabs->setTabText(ui_->tableTabs->indexOf(ui_->peakTable),
                                   QStringLiteral("ピーク表: ") + ShownCurveName());
    }
    UpdateCommands();
}

void AnalysisPage::ShowBusy(bool busy) {
    if (busy) {
        // The window's own: an open dialog just closed may leave the window inactive.
        QWidget* focused = window()->focusWidget();
        focusBeforeBusy_ = focused != nullptr && isAncestorOf(focused) ? focused : nullptr;
        ui_->statisticsLabel->setText(session_.IsReading() ? QStringLiteral("読み込み中…")
                                                           : QStringLiteral("解析中…"));
        // Without a delay the display is there before the fit tells anything: a series' curves
        // report from the pool's threads, and their events would otherwise come before the
        // display's timer.
        if (progressTiming_.showAfter.count() == 0) {
            OpenProgressDisplay();
        } else {
            progressTimer_.start(progressTiming_.showAfter);
        }
    } else {
        progressTimer_.stop();
        progress_.reset();
        ui_->statisticsLabel->setText(statisticsText_);
    }
    UpdateCommands();
    QWidget* focused = window()->focusWidget();
    if (busy) {
        // Where disabling the commands moved the keys, if it moved them.
        focusWhileBusy_ = focused;
    } else {
        // Back to where the keys were, unless the user has put them elsewhere meanwhile.
        if (focusBeforeBusy_ != nullptr && focusBeforeBusy_->isEnabled() &&
            focusBeforeBusy_->isVisible() && focused != focusBeforeBusy_ &&
            (focused == nullptr || focused == focusWhileBusy_)) {
            focusBeforeBusy_->setFocus(Qt::OtherFocusReason);
        }
        focusBeforeBusy_ = nullptr;
        focusWhileBusy_ = nullptr;
    }
    emit BusyChanged(busy);
}

void AnalysisPage::OpenProgressDisplay() {
    if (!IsBusy() || progress_ != nullptr) {
        return;
    }
    progress_ = dialogs_.FitProgress(this, [this] { Cancel(); });
    progress_->Update(session_.CurrentProgress().text, session_.CurrentProgress().fraction);
}

void AnalysisPage::EndFit(const std::string& error) {
    if (!error.empty()) {
        ShowErrorBox(dialogs_, window(), applicationTitle_, error);
    }
    emit FitEnded();
}

void AnalysisPage::ShowStatistics(const analysis::FitResult& result, const QString& prefix) {
    statisticsText_ = prefix + StatisticsText(result);
    ui_->statisticsLabel->setText(statisticsText_);
    ui_->statisticsLabel->setToolTip(StatisticsToolTip(result));
}

void AnalysisPage::ShowWarnings(const std::vector<analysis::FitWarning>& warnings) {
    const WarningTexts texts = WarningTextsOf(warnings);
    ui_->warningLabel->setText(texts.line);
    ui_->warningLabel->setToolTip(texts.all);
    ui_->warningLabel->setVisible(!warnings.empty());
}

void AnalysisPage::UpdateCommands() {
    // The window takes input during a fit. What would replace the file under the fit, or act on
    // the result it is about to replace, waits for it; the fit's settings and 解析実行 stay, so
    // that a fit with other settings can take the running one's place.
    const bool idle = !commandsHeld_ && !IsBusy();
    ui_->openButton->setEnabled(idle);
    ui_->readingGroup->setEnabled(idle);
    recentButton_->setEnabled(!recentFiles_.isEmpty() && idle);
    ui_->fitButton->setEnabled(session_.Curve() != nullptr && !commandsHeld_ &&
                               !session_.IsReading());
    ui_->windowButton->setEnabled(!commandsHeld_);
    // A β typed into the list could open its box inside another page's command.
    ui_->seriesPanel->setEnabled(!commandsHeld_);
    const std::optional<analysis::FitResult>& result = Result();
    const bool seriesFitted = SeriesFitResult().has_value();
    ui_->exportButton->setEnabled((IsSeries() ? seriesFitted : result.has_value()) && idle);
    saveSessionAction_->setEnabled(session_.Curve() != nullptr);
    // The constructor's settings come before its menu.
    if (copyCommandAction_ != nullptr) {
        copyCommandAction_->setEnabled(result.has_value() && !IsSeries() &&
                                       session_.Curve()->record.empty());
    }
    for (QAction* action :
         {ui_->exportPeakCsvAction, ui_->exportPeakJsonAction, ui_->exportComponentsAction,
          ui_->exportPngAction, ui_->exportSvgAction}) {
        action->setEnabled(result.has_value());
    }
    for (QAction* action : {ui_->exportHeatingRatePngAction, ui_->exportHeatingRateSvgAction}) {
        action->setEnabled(seriesFitted && !SeriesFitResult()->peaks.empty());
    }
    UpdateRelaxationExports();

    const int peak = SelectedPeak();
    QString reason;
    if (!result || peak < 0 || peak >= static_cast<int>(result->peaks.size())) {
        reason = QStringLiteral("表かグラフでピークを選んで下さい");
    } else if (result->peaks[static_cast<std::size_t>(peak)].kinetics != Kinetics::FirstOrder) {
        reason = QStringLiteral("計算ページは一次反応のピークだけを計算します");
    } else if (!result->peaks[static_cast<std::size_t>(peak)].trapDensity) {
        reason = QStringLiteral("カウント単位では Nt が求まりません");
    }
    ui_->calculationButton->setEnabled(reason.isEmpty() && idle);
    ui_->calculationButton->setToolTip(
        QStringLiteral(
            "選んだピークの Nt、Et、νt と β、S、データの温度範囲を計算ページに入れます") +
        (reason.isEmpty() ? QString() : QStringLiteral("\n") + reason));
}

void AnalysisPage::SendToCalculation() {
    const std::optional<analysis::FitResult>& result = Result();
    const int peak = SelectedPeak();
    if (!result || peak < 0 || commandsHeld_) {
        return;
    }
    const analysis::PeakResult& p = result->peaks[static_cast<std::size_t>(peak)];
    const std::optional<analysis::CalculationLevel> level = analysis::ForCalculation(p);
    if (!level || p.kinetics != Kinetics::FirstOrder) {
        return;
    }
    // Each value exactly, the shortest text that reads back to it: the calculation then draws
    // the level fitted, not one rounded to the fifteen digits of its listing.
    emit CalculationRequested(
        {ExactNumber(level->trapDensity), ExactNumber(level->energy),
         ExactNumber(level->escapeFrequency), ExactNumber(result->startTemperature),
         ExactNumber(result->endTemperature), ExactNumber(result->heatingRate),
         ExactNumber(result->area), QString::fromLatin1(CalculationStep)});
}

void AnalysisPage::dragEnterEvent(QDragEnterEvent* event) {
    if (!commandsHeld_ && !IsBusy() && DroppedFiles(event->mimeData())) {
        event->acceptProposedAction();
    }
}

void AnalysisPage::dropEvent(QDropEvent* event) {
    const std::optional<QStringList> paths = DroppedFiles(event->mimeData());
    if (!paths) {
        return;
    }
    event->acceptProposedAction();
    // Opened once the drop has ended: an error box must not hold up the program the files came
    // from, which waits for the drop's answer.
    QTimer::singleShot(0, this, [this, files = *paths] { OpenFiles(files); });
}

} // namespace vorn
