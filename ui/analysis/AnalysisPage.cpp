#include "ui/analysis/AnalysisPage.h"

#include "analysis/AnalysisError.h"
#include "analysis/CalculationLevel.h"
#include "analysis/EvaluateFit.h"
#include "analysis/ReadInstrumentFile.h"
#include "analysis/Reports.h"
#include "calc/DecimalSeparator.h"
#include "calc/TextToNumber.h"
#include "results/NumberText.h"
#include "results/ResultFile.h"
#include "ui/analysis/FitChart.h"
#include "ui/analysis/FitTask.h"
#include "ui/analysis/PageSettings.h"
#include "ui/analysis/PageTexts.h"
#include "ui/analysis/PeakTableModel.h"
#include "ui/analysis/SeriesPanel.h"
#include "ui/analysis/SeriesTask.h"
#include "ui/common/ChartPicture.h"
#include "ui/common/CommandErrors.h"
#include "ui/common/Dialogs.h"
#include "ui/common/ErrorBox.h"
#include "ui/common/FileNames.h"
#include "ui/common/ReturnKeyClick.h"
#include "ui_AnalysisPage.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QShortcut>
#include <QSignalBlocker>
#include <QToolButton>

#include <algorithm>

namespace vorn {

namespace {

using analysis::Background;
using analysis::Kinetics;

const char* const SameColumns = "温度の列と値の列は別の列にして下さい";

// backgroundBox and kineticsBox list these in this order.
// 自動 (none or exponential, as the fit prefers), then the kinds.
constexpr std::optional<Background> Backgrounds[] = {std::nullopt, Background::None,
                                                     Background::Constant, Background::Linear,
                                                     Background::Exponential};
// The kinetics, then 自動 (each peak's chosen by BIC).
constexpr Kinetics KineticsChoices[] = {Kinetics::FirstOrder,       Kinetics::GeneralOrder,
                                        Kinetics::MixedOrder,       Kinetics::OneTrapOneCentre,
                                        Kinetics::GaussianEnergies, Kinetics::ExponentialEnergies};
constexpr int AutomaticKinetics = std::size(KineticsChoices);
// 標準, the command line's default: first order, with general order searched too for a glow
// curve of an automatic count (analysis/FitCurve.h).
constexpr int StandardKinetics = AutomaticKinetics + 1;
// The sign box's choices, in its order: 自動, そのまま, 反転.
constexpr analysis::ValueSign Signs[] = {analysis::ValueSign::Automatic, analysis::ValueSign::Keep,
                                         analysis::ValueSign::Flip};

struct ExportFormat {
    // What the proposed file name adds to the data file's name, and the file type.
    const char* nameSuffix;
    const char* filter;
    const char* extension;
};

ExportFormat FormatOf(AnalysisPage::ExportKind kind) {
    switch (kind) {
    case AnalysisPage::ExportKind::PeakTableCsv:
        return {"-peaks", "ピーク表 CSV (*.csv)", ".csv"};
    case AnalysisPage::ExportKind::PeakTableJson:
        return {"-peaks", "ピーク表 JSON (*.json)", ".json"};
    case AnalysisPage::ExportKind::ComponentsCsv:
        return {"-components", "成分 CSV (*.csv)", ".csv"};
    case AnalysisPage::ExportKind::ChartPng:
        return {"-fit", "グラフ PNG (*.png)", ".png"};
    case AnalysisPage::ExportKind::ChartSvg:
        return {"-fit", "グラフ SVG (*.svg)", ".svg"};
    case AnalysisPage::ExportKind::SeriesText:
        return {"-series", "系列の報告 テキスト (*.txt)", ".txt"};
    case AnalysisPage::ExportKind::SeriesJson:
        return {"-series", "系列の報告 JSON (*.json)", ".json"};
    case AnalysisPage::ExportKind::SeriesCsv:
        return {"-series", "系列の表 CSV (*.csv)", ".csv"};
    case AnalysisPage::ExportKind::HeatingRatePng:
        return {"-heating-rate", "温度上昇率プロット PNG (*.png)", ".png"};
    case AnalysisPage::ExportKind::HeatingRateSvg:
        return {"-heating-rate", "温度上昇率プロット SVG (*.svg)", ".svg"};
    }
    return {"", "", ""};
}

QString TextOf(double value) {
    return QString::fromStdString(NumberText(value));
}

std::string LocalPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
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

bool IsSeriesExport(AnalysisPage::ExportKind kind) {
    switch (kind) {
    case AnalysisPage::ExportKind::SeriesText:
    case AnalysisPage::ExportKind::SeriesJson:
    case AnalysisPage::ExportKind::SeriesCsv:
    case AnalysisPage::ExportKind::HeatingRatePng:
    case AnalysisPage::ExportKind::HeatingRateSvg:
        return true;
    default:
        return false;
    }
}

} // namespace

AnalysisPage::AnalysisPage(Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), dialogs_(dialogs), applicationTitle_(ApplicationTitle(ExecutableFileName())),
      ui_(std::make_unique<Ui::AnalysisPage>()), model_(new PeakTableModel(this)) {
    ui_->setupUi(this);

    ui_->peakCountBox->addItem(QStringLiteral("自動"));
    for (int count = 1; count <= analysis::MaxPeakCount; ++count) {
        ui_->peakCountBox->addItem(QString::number(count));
    }
    for (const analysis::CurrentUnit unit : Units) {
        ui_->unitBox->addItem(UnitText(unit));
    }
    ui_->peakTable->setModel(model_);
    ui_->statisticsLabel->setWordWrap(true);

    // The files opened last, in a menu beside ファイルを開く (Alt+L opens it).
    recentButton_ = new QToolButton(this);
    recentButton_->setObjectName(QStringLiteral("recentButton"));
    recentButton_->setArrowType(Qt::DownArrow);
    recentButton_->setPopupMode(QToolButton::InstantPopup);
    recentButton_->setToolTip(QStringLiteral("最近開いたファイル (Alt+L)"));
    recentButton_->setMenu(new QMenu(recentButton_));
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
    ui_->exportButton->setMenu(exportMenu);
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
    // The chart's axis names the unit of what it shows: the box's for a curve alone, the fit's
    // while a fit is shown, whose table (Im, Nt) was computed in that unit. The box's unit
    // applies to the next fit.
    connect(ui_->unitBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!Result()) {
            ui_->fitChart->SetUnit(Units[static_cast<std::size_t>(index)]);
        }
    });
    connect(ui_->unitBox, &QComboBox::activated, this, [this] { unitChosen_ = true; });
    // The held values belong to the table's peaks: another count of peaks lets them go, and a
    // first-order fit has no order to hold.
    connect(ui_->peakCountBox, &QComboBox::activated, this, [this](int index) {
        if (index != model_->rowCount()) {
            model_->ClearFixes();
        }
    });
    // A kinetics for all peaks replaces each row's own, and the held parameters of the kinetics
    // the peaks leave.
    connect(ui_->kineticsBox, &QComboBox::activated, this, [this](int index) {
        model_->ClearKineticsChoices();
        if (index < AutomaticKinetics) {
            model_->ClearFixesOtherThan(KineticsChoices[static_cast<std::size_t>(index)]);
        }
    });
    connect(model_, &PeakTableModel::FixesChanged, this, &AnalysisPage::FixesChanged);
    connect(model_, &PeakTableModel::EditRefused, this, [this](const std::string& message) {
        ShowErrorBox(dialogs_, window(), applicationTitle_, message);
    });

    connect(ui_->peakTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                ui_->fitChart->HighlightPeak(current.isValid() ? current.row() : -1);
                UpdateCommands();
            });
    connect(ui_->fitChart, &FitChart::PeakClicked, this, &AnalysisPage::SelectPeak);

    // A series: its curves without a β of their own take the field's; the curve chosen in its
    // list is shown.
    SeriesCurveModel& curves = ui_->seriesPanel->Curves();
    curves.SetFieldHeatingRate(ui_->heatingRateEdit->text());
    connect(ui_->heatingRateEdit, &QLineEdit::textChanged, &curves,
            &SeriesCurveModel::SetFieldHeatingRate);
    connect(&curves, &SeriesCurveModel::EditRefused, this, [this](const std::string& message) {
        ShowErrorBox(dialogs_, window(), applicationTitle_, message);
    });
    connect(ui_->seriesPanel, &SeriesPanel::ShownCurveChanged, this, [this](int curve) {
        if (curve >= 0) {
            ShowSeriesCurve(curve);
        }
    });
    SetSeriesShown(false);

    progressTimer_.setSingleShot(true);
    connect(&progressTimer_, &QTimer::timeout, this, &AnalysisPage::OpenProgressDisplay);
    UpdateCommands();
}

AnalysisPage::~AnalysisPage() {
    SavePageSettings(CurrentSettings());
    // Every fit still running, the current one and those it replaced, is told to stop before
    // their tasks, children of the page, wait for them one by one.
    for (FitTask* task : findChildren<FitTask*>()) {
        task->RequestStop();
    }
    for (SeriesTask* task : findChildren<SeriesTask*>()) {
        task->RequestStop();
    }
    progress_.reset();
}

const std::optional<analysis::FitResult>& AnalysisPage::Result() const {
    return model_->Result();
}

int AnalysisPage::SelectedPeak() const {
    const QModelIndex current = ui_->peakTable->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void AnalysisPage::SelectPeak(int peak) {
    if (peak < 0 || peak >= model_->rowCount()) {
        ui_->peakTable->clearSelection();
        ui_->peakTable->setCurrentIndex(QModelIndex());
        return;
    }
    ui_->peakTable->selectRow(peak);
}

void AnalysisPage::HoldCommands(bool held) {
    commandsHeld_ = held;
    UpdateCommands();
}

void AnalysisPage::SetInOwnWindow(bool own) {
    inOwnWindow_ = own;
    ui_->windowButton->setText(own ? QStringLiteral("タブに戻す(&W)")
                                   : QStringLiteral("別ウィンドウで開く(&W)"));
    ui_->windowButton->setToolTip(
        own ? QStringLiteral("このページを元のタブに戻します。ウィンドウを閉じても戻ります")
            : QStringLiteral("このページを大きくできるウィンドウに移します。ウィンドウを閉じるとタ"
                             "ブに戻ります"));
}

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
    if (!settings.heatingRate.isEmpty()) {
        ui_->heatingRateEdit->setText(settings.heatingRate);
    }
    if (!settings.area.isEmpty()) {
        ui_->areaEdit->setText(settings.area);
    }
    const auto choose = [](QComboBox* box, std::optional<int> index) {
        if (index && *index < box->count()) {
            box->setCurrentIndex(*index);
        }
    };
    choose(ui_->unitBox, settings.unit);
    choose(ui_->peakCountBox, settings.peakCount);
    choose(ui_->backgroundBox, settings.background);
    choose(ui_->kineticsBox, settings.kinetics);
    ui_->robustCheck->setChecked(settings.robust);
    {
        // Not a change of the reading of a curve: there is none yet.
        const QSignalBlocker block(ui_->celsiusCheck);
        ui_->celsiusCheck->setChecked(settings.celsius);
    }
    ShowRecentFiles();
}

PageSettings AnalysisPage::CurrentSettings() const {
    PageSettings settings;
    settings.openFolder = openFolder_;
    settings.exportFolder = exportFolder_;
    settings.recentFiles = recentFiles_;
    // A value a saved file put into a field is that file's, not the user's.
    settings.heatingRate =
        heatingRateFromFile_ ? heatingRateFromFile_->userText : ui_->heatingRateEdit->text();
    settings.area = areaFromFile_ ? areaFromFile_->userText : ui_->areaEdit->text();
    // A unit a file put into the box is that file's, not the user's.
    settings.unit = unitFromFile_ ? unitFromFile_->userIndex : ui_->unitBox->currentIndex();
    settings.peakCount = ui_->peakCountBox->currentIndex();
    settings.background = ui_->backgroundBox->currentIndex();
    settings.kinetics = ui_->kineticsBox->currentIndex();
    settings.robust = ui_->robustCheck->isChecked();
    settings.celsius = ui_->celsiusCheck->isChecked();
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
    UpdateCommands();
}

void AnalysisPage::Open() {
    RunCommand([this] {
        const std::optional<QStringList> paths = dialogs_.OpenFileNames(this, openFolder_);
        if (paths && !paths->isEmpty()) {
            Load(*paths, ReadOptionsOfControls());
        }
    });
}

void AnalysisPage::OpenFile(const QString& path) {
    OpenFiles({path});
}

void AnalysisPage::OpenFiles(const QStringList& paths) {
    RunCommand([&] {
        if (!paths.isEmpty()) {
            Load(paths, ReadOptionsOfControls());
        }
    });
}

void AnalysisPage::Load(QStringList paths, const analysis::ReadOptions& options) {
    // Read first: a file that cannot be read changes nothing.
    std::vector<SeriesCurveModel::Curve> curves;
    for (const QString& path : paths) {
        for (analysis::MeasuredCurve& curve : analysis::ReadCurvesFile(LocalPath(path), options)) {
            curves.push_back({std::move(curve), path});
        }
    }
    if (curves.size() == 1) {
        LoadCurve(paths.front(), std::move(curves.front().curve), options);
    } else {
        LoadSeries(paths, std::move(curves), options);
    }
}

void AnalysisPage::RememberFiles(const QStringList& paths) {
    // The first file chosen comes first in the menu.
    for (auto path = paths.rbegin(); path != paths.rend(); ++path) {
        recentFiles_ = WithRecentFile(recentFiles_, *path);
    }
    ShowRecentFiles();
}

void AnalysisPage::LoadCurve(const QString& path, analysis::MeasuredCurve curve,
                             const analysis::ReadOptions& options) {
    // Reading options that give the same points (the automatic columns named as they are) keep
    // the fit and the table: nothing the user sees has changed.
    if (curve_ && !IsSeries() && path == curvePath_ && curve.temperatures == curve_->temperatures &&
        curve.values == curve_->values) {
        curveReadOptions_ = options;
        return;
    }
    DropTask();
    SetSeriesShown(false);
    curve_ = std::move(curve);
    curvePath_ = path;
    curvePaths_ = {path};
    curveReadOptions_ = options;
    openFolder_ = QFileInfo(path).absolutePath();
    RememberFiles({path});
    SavePageSettings(CurrentSettings());
    ShowReadOptions(options);
    // A results file saved by Vorn tells the heating rate and the area of its calculation. They
    // belong to that file: the next file without them gets back the user's own values, unless
    // the user has typed others since.
    TakeFileValue(ui_->heatingRateEdit, curve_->heatingRate, heatingRateFromFile_);
    TakeFileValue(ui_->areaEdit, curve_->area, areaFromFile_);
    TakeFileUnit({&*curve_});
    unitChosen_ = false;
    model_->Clear();
    ui_->fitChart->SetUnit(Units[static_cast<std::size_t>(ui_->unitBox->currentIndex())]);
    ui_->fitChart->ShowCurve(curve_->temperatures, curve_->values);
    curveShownFlipped_ = false;
    statisticsText_.clear();
    ui_->statisticsLabel->clear();
    ui_->statisticsLabel->setToolTip(QString());
    ui_->warningLabel->clear();
    ui_->warningLabel->hide();
    // A sequence file's record says which of its records it is.
    ui_->fileLabel->setText(
        QStringLiteral("%1\n%2 点  %3–%4 K")
            .arg(QFileInfo(path).fileName() + QString::fromStdString(curve_->record))
            .arg(curve_->temperatures.size())
            .arg(TextOf(curve_->temperatures.front()), TextOf(curve_->temperatures.back())));
    ui_->fileLabel->setToolTip(path);
    UpdateCommands();
    emit FileChanged(path);
}

void AnalysisPage::TakeFileValue(QLineEdit* edit, std::optional<double> fromFile,
                                 std::optional<FileValue>& taken) {
    if (taken && edit->text() != taken->shown) {
        taken.reset(); // typed over: the user's now
    }
    if (fromFile) {
        const QString shown = TextOf(*fromFile);
        taken = FileValue{taken ? taken->userText : edit->text(), shown};
        edit->setText(shown);
    } else if (taken) {
        edit->setText(taken->userText);
        taken.reset();
    }
}

void AnalysisPage::TakeFileUnit(const std::vector<const analysis::MeasuredCurve*>& curves) {
    QComboBox* box = ui_->unitBox;
    if (unitFromFile_ && box->currentIndex() != unitFromFile_->shown) {
        unitFromFile_.reset(); // chosen since: the user's now
    }
    // Curves whose files disagree, or of which one says nothing, leave the box to the user: each
    // curve that says its unit keeps its own (UnitOfCurve), the others take the box's.
    const std::optional<analysis::CurrentUnit> said = curves.front()->unit;
    const bool agree =
        said && std::all_of(curves.begin(), curves.end(), [&](const analysis::MeasuredCurve* c) {
            return c->unit.has_value() && *c->unit == *said;
        });
    if (agree) {
        const int shown = static_cast<int>(std::find(std::begin(Units), std::end(Units), *said) -
                                           std::begin(Units));
        unitFromFile_ =
            FileUnit{unitFromFile_ ? unitFromFile_->userIndex : box->currentIndex(), shown};
        box->setCurrentIndex(shown);
    } else if (unitFromFile_) {
        box->setCurrentIndex(unitFromFile_->userIndex);
        unitFromFile_.reset();
    }
}

analysis::CurrentUnit AnalysisPage::UnitOfCurve(const analysis::MeasuredCurve& curve) const {
    const analysis::CurrentUnit box = Units[static_cast<std::size_t>(ui_->unitBox->currentIndex())];
    return unitChosen_ ? box : curve.unit.value_or(box);
}

analysis::ReadOptions AnalysisPage::ReadOptionsOfControls() const {
    analysis::ReadOptions options;
    const int temperature = ui_->temperatureColumnBox->value();
    const int value = ui_->valueColumnBox->value();
    if (temperature > 0 && value > 0) {
        if (temperature == value) {
            throw analysis::EAnalysisError(SameColumns);
        }
        options.temperatureColumn = temperature;
        options.valueColumn = value;
    }
    options.celsius = ui_->celsiusCheck->isChecked();
    options.decimalSeparator = DecimalSeparator();
    return options;
}

void AnalysisPage::ShowReadOptions(const analysis::ReadOptions& options) {
    const QSignalBlocker blockTemperature(ui_->temperatureColumnBox);
    const QSignalBlocker blockValue(ui_->valueColumnBox);
    const QSignalBlocker blockCelsius(ui_->celsiusCheck);
    ui_->temperatureColumnBox->setValue(options.temperatureColumn.value_or(0));
    ui_->valueColumnBox->setValue(options.valueColumn.value_or(0));
    ui_->celsiusCheck->setChecked(options.celsius);
}

// The reading options apply to the open file at once; options it cannot be read with give the
// error box and go back to those it was read with.
void AnalysisPage::ReadOptionsChanged() {
    if (!curve_) {
        return;
    }
    if (commandsHeld_) {
        ShowReadOptions(curveReadOptions_);
        return;
    }
    RunCommand([this] {
        try {
            Load(curvePaths_, ReadOptionsOfControls());
        } catch (...) {
            ShowReadOptions(curveReadOptions_);
            throw;
        }
    });
}

analysis::FitSettings AnalysisPage::SettingsOfControls() const {
    analysis::FitSettings settings;
    // Read as the form reads its fields, β before S.
    settings.heatingRate = TextToNumber(ui_->heatingRateEdit->text().toStdString());
    settings.area = TextToNumber(ui_->areaEdit->text().toStdString());
    if (ui_->peakCountBox->currentIndex() > 0) {
        settings.peakCount = ui_->peakCountBox->currentIndex();
    }
    settings.background = Backgrounds[static_cast<std::size_t>(ui_->backgroundBox->currentIndex())];
    const int kinetics = ui_->kineticsBox->currentIndex();
    settings.automaticKinetics = kinetics == AutomaticKinetics;
    settings.kineticsGiven = kinetics != StandardKinetics;
    settings.kinetics = kinetics >= AutomaticKinetics
                            ? Kinetics::FirstOrder
                            : KineticsChoices[static_cast<std::size_t>(kinetics)];
    settings.robust = ui_->robustCheck->isChecked();
    settings.unit = Units[static_cast<std::size_t>(ui_->unitBox->currentIndex())];
    settings.sign = Signs[static_cast<std::size_t>(ui_->signBox->currentIndex())];
    // The range in the file's temperatures, read as the other fields are; empty is open.
    const double offset = ui_->celsiusCheck->isChecked() ? analysis::CelsiusZero : 0;
    const auto end = [offset](const QLineEdit* edit) -> std::optional<double> {
        const QString text = edit->text().trimmed();
        if (text.isEmpty()) {
            return std::nullopt;
        }
        return TextToNumber(text.toStdString()) + offset;
    };
    settings.fitRange = {end(ui_->rangeFromEdit), end(ui_->rangeToEdit)};
    // Held values name the table's peaks by their place, so the fit starts from the table's
    // peaks, in the table's order.
    if (model_->HasFixes() || model_->HasKineticsChoices()) {
        settings.peakCount = model_->rowCount();
        settings.startTemperatures = model_->StartTemperatures();
        settings.fixed = model_->FixedParameters();
    }
    // A kinetics chosen in the table for a peak: each peak's own, the others' as fitted.
    if (model_->HasKineticsChoices()) {
        settings.automaticKinetics = false;
        settings.peakKinetics = model_->PeakKinetics();
    }
    return settings;
}

void AnalysisPage::Fit() {
    RunCommand([this] {
        if (IsSeries()) {
            StartSeriesFit(SettingsOfControls());
        } else if (curve_) {
            StartFit(SettingsOfControls());
        }
    });
}

// A fit while another runs replaces it: the earlier one is told to stop, and its outcome is
// dropped when it comes.
void AnalysisPage::StartFit(analysis::FitSettings settings) {
    DropTask();
    FitTask* task = new FitTask(*curve_, std::move(settings), this);
    task_ = task;
    connect(task, &FitTask::Progressed, this, &AnalysisPage::ShowFitProgress);
    connect(task, &FitTask::Finished, this,
            [this, task](const FitOutcome& outcome) { FitFinished(task, outcome); });
    progressText_ = QStringLiteral("解析中");
    progressFraction_.reset();
    ui_->statisticsLabel->setText(QStringLiteral("解析中…"));
    progressTimer_.start(progressTiming_.showAfter);
    UpdateCommands();
    emit BusyChanged(true);
}

void AnalysisPage::CancelFit() {
    if (task_ != nullptr) {
        task_->RequestStop();
    }
    if (seriesTask_ != nullptr) {
        seriesTask_->RequestStop();
    }
}

void AnalysisPage::DropTask() {
    if (!IsFitting()) {
        return;
    }
    if (task_ != nullptr) {
        task_->RequestStop();
        disconnect(task_, nullptr, this, nullptr);
        connect(task_, &FitTask::Finished, task_, &QObject::deleteLater);
        task_ = nullptr;
    }
    if (seriesTask_ != nullptr) {
        seriesTask_->RequestStop();
        disconnect(seriesTask_, nullptr, this, nullptr);
        connect(seriesTask_, &SeriesTask::Finished, seriesTask_, &QObject::deleteLater);
        seriesTask_ = nullptr;
    }
    progressTimer_.stop();
    progress_.reset();
    ui_->statisticsLabel->setText(statisticsText_);
    UpdateCommands();
    emit BusyChanged(false);
}

void AnalysisPage::ShowFitProgress(const analysis::FitProgress& progress) {
    if (progress.countTotal > 1) {
        progressText_ = QStringLiteral("解析中  ピーク %1 個 (%2 / %3)  初期値 %4")
                            .arg(progress.peakCount)
                            .arg(progress.countIndex)
                            .arg(progress.countTotal)
                            .arg(progress.startIndex);
        // The perturbed starts of the chosen count come last, whichever count that is.
        const double fraction = static_cast<double>(progress.countIndex - 1) / progress.countTotal;
        progressFraction_ = std::max(progressFraction_.value_or(0.0), fraction);
    } else {
        progressText_ = QStringLiteral("解析中  ピーク %1 個  初期値 %2")
                            .arg(progress.peakCount)
                            .arg(progress.startIndex);
        progressFraction_.reset();
    }
    if (progress_ != nullptr) {
        progress_->Update(progressText_, progressFraction_);
    }
}

void AnalysisPage::OpenProgressDisplay() {
    if (!IsFitting() || progress_ != nullptr) {
        return;
    }
    progress_ = dialogs_.FitProgress(this, [this] { CancelFit(); });
    progress_->Update(progressText_, progressFraction_);
}

void AnalysisPage::FitFinished(FitTask* task, const FitOutcome& outcome) {
    task->deleteLater();
    task_ = nullptr;
    progressTimer_.stop();
    progress_.reset();
    if (outcome.result) {
        const int selected = SelectedPeak();
        const analysis::FitResult& result = *outcome.result;
        model_->SetResult(result);
        ui_->fitChart->SetUnit(result.unit);
        // The fit describes the curve with its sign turned: so is the curve drawn under it.
        const bool flipped = result.sign == analysis::ValueSign::Flip;
        if (flipped != curveShownFlipped_) {
            ui_->fitChart->ShowCurve(curve_->temperatures,
                                     analysis::AsFitted(result, curve_->values));
            curveShownFlipped_ = flipped;
        }
        ui_->fitChart->ShowFit(outcome.lineTemperatures, outcome.lines, curve_->temperatures,
                               outcome.residuals, result);
        ShowStatistics(result);
        ui_->peakTable->resizeColumnsToContents();
        SelectPeak(selected);
    } else {
        ui_->statisticsLabel->setText(statisticsText_);
    }
    UpdateCommands();
    emit BusyChanged(false);
    if (!outcome.error.empty()) {
        ShowErrorBox(dialogs_, window(), applicationTitle_, outcome.error);
    }
    emit FitEnded();
}

void AnalysisPage::ShowStatistics(const analysis::FitResult& result) {
    const analysis::FitStatistics& s = result.statistics;
    auto number = [](const std::optional<double>& value, int digits) {
        return value ? PageNumber(*value, digits, true) : QStringLiteral("-");
    };
    QString count = QStringLiteral("ピーク %1 個").arg(result.peaks.size());
    QString counts;
    if (!result.countsTried.empty()) {
        count += QStringLiteral(" (自動)");
        counts = QStringLiteral(
            "自動: 縮退したピークも実在しない頻度因子のピークもないフィットのうち BIC "
            "の最も小さいもの\nピーク数  背景/反応速度論  BIC  FOM");
        for (const analysis::CountTried& tried : result.countsTried) {
            counts +=
                QStringLiteral("\n%1 個  %2/%3  %4  %5 %")
                    .arg(tried.peakCount)
                    .arg(BackgroundText(tried.background), KineticsText(tried.kinetics),
                         number(tried.selectionBic, 2), number(tried.statistics.fomPercent, 3));
            if (tried.chosen) {
                counts += QStringLiteral("  ←");
            }
            if (!tried.dropped.empty()) {
                counts += QStringLiteral("  除外: ") + QString::fromStdString(tried.dropped);
            }
        }
    }
    // The kinetics 自動 tried: every kinetics for all peaks, then for each peak.
    if (!result.kineticsTried.empty()) {
        if (!counts.isEmpty()) {
            counts += QStringLiteral("\n\n");
        }
        counts += QStringLiteral(
            "反応速度論 (自動): すべてのピーク、次にピークごとに BIC の最も小さいもの\n"
            "ピーク  反応速度論  BIC  FOM");
        for (const analysis::KineticsTried& tried : result.kineticsTried) {
            counts += QStringLiteral("\n%1  %2  %3  %4 %")
                          .arg(tried.peak > 0 ? QString::number(tried.peak) : QStringLiteral("全"),
                               KineticsText(tried.kinetics), number(tried.selectionBic, 2),
                               number(tried.statistics.fomPercent, 3));
            if (tried.chosen) {
                counts += QStringLiteral("  ←");
            }
            if (!tried.dropped.empty()) {
                counts += QStringLiteral("  除外: ") + QString::fromStdString(tried.dropped);
            }
        }
    }
    statisticsText_ = QStringLiteral("%1　FOM %2 %　R² %3　χ²ᵣ %4　AIC %5　BIC %6")
                          .arg(count, number(s.fomPercent, 3), number(s.r2, 6),
                               number(s.chi2Reduced, 3), number(s.aic, 2), number(s.bic, 2));
    // How far the fit lies from the curve's own noise; the objective and why in the tooltip.
    statisticsText_ += QStringLiteral("　残差/雑音 %1").arg(number(s.scatterOverNoise, 3));
    counts = QStringLiteral("目的関数: %1\n残差のばらつき/曲線の雑音 %2 (雑音はモデルなしで測った"
                            "もの)%3")
                 .arg(ObjectiveChoiceText(result), number(s.scatterOverNoise, 3),
                      counts.isEmpty() ? QString() : QStringLiteral("\n\n") + counts);
    // The background's coefficients with their standard errors, in its natural form.
    const analysis::BackgroundResult& background = result.background;
    if (background.kind != analysis::Background::None) {
        static const char* const names[] = {"a", "b", "c"};
        QStringList terms;
        for (std::size_t i = 0; i < background.coefficients.size() && i < 3; ++i) {
            const std::optional<double>& sigma = background.sigmas[i];
            terms.append(
                QStringLiteral("%1 = %2%3")
                    .arg(QLatin1String(names[i]), PageNumber(background.coefficients[i], 4),
                         sigma ? QStringLiteral(" ± ") + PageNumber(*sigma, 2) : QString()));
        }
        statisticsText_ +=
            QStringLiteral("\n背景 %1 (%2): %3")
                .arg(BackgroundText(background.kind), BackgroundFormula(background.kind),
                     terms.join(QStringLiteral(", ")));
    }
    ui_->statisticsLabel->setText(statisticsText_);
    ui_->statisticsLabel->setToolTip(counts);
    ShowWarnings(result.warnings);
}

void AnalysisPage::ShowWarnings(const std::vector<analysis::FitWarning>& warnings) {
    // The first warning and how many follow, on one line so that the chart keeps its height;
    // the whole list in the tooltip.
    QStringList lines;
    for (const analysis::FitWarning& warning : warnings) {
        lines << QStringLiteral("⚠ ") + QString::fromStdString(warning.message);
    }
    QString text = lines.value(0);
    if (lines.size() > 1) {
        text += QStringLiteral("  (他 %1 件)").arg(lines.size() - 1);
    }
    ui_->warningLabel->setText(text);
    ui_->warningLabel->setToolTip(lines.join(QLatin1Char('\n')));
    ui_->warningLabel->setVisible(!lines.isEmpty());
}

void AnalysisPage::FixesChanged() {
    // A fit that holds values has as many peaks as the table.
    if (model_->HasFixes()) {
        const QSignalBlocker block(ui_->peakCountBox);
        ui_->peakCountBox->setCurrentIndex(model_->rowCount());
    }
}

void AnalysisPage::UpdateCommands() {
    // The window takes input during a fit. What would replace the file under the fit, or act on
    // the result it is about to replace, waits for it; the fit's settings and 解析実行 stay, so
    // that a fit with other settings can take the running one's place.
    const bool idle = !commandsHeld_ && !IsFitting();
    ui_->openButton->setEnabled(idle);
    ui_->readingGroup->setEnabled(idle);
    recentButton_->setEnabled(!recentFiles_.isEmpty() && idle);
    ui_->fitButton->setEnabled(curve_.has_value() && !commandsHeld_);
    ui_->windowButton->setEnabled(!commandsHeld_);
    // A β typed into the list could open its box inside another page's command.
    ui_->seriesPanel->setEnabled(!commandsHeld_);
    const std::optional<analysis::FitResult>& result = Result();
    const bool seriesFitted = SeriesFitResult().has_value();
    ui_->exportButton->setEnabled((IsSeries() ? seriesFitted : result.has_value()) && idle);
    for (QAction* action :
         {ui_->exportPeakCsvAction, ui_->exportPeakJsonAction, ui_->exportComponentsAction,
          ui_->exportPngAction, ui_->exportSvgAction}) {
        action->setEnabled(result.has_value());
    }
    for (QAction* action : {ui_->exportHeatingRatePngAction, ui_->exportHeatingRateSvgAction}) {
        action->setEnabled(seriesFitted && !SeriesFitResult()->peaks.empty());
    }

    const int peak = SelectedPeak();
    QString reason;
    if (!result || peak < 0) {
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
    emit CalculationRequested({TextOf(level->trapDensity), TextOf(level->energy),
                               TextOf(level->escapeFrequency), TextOf(result->startTemperature),
                               TextOf(result->endTemperature), TextOf(result->heatingRate),
                               TextOf(result->area), QString::fromLatin1(CalculationStep)});
}

QString AnalysisPage::ProposedExportPath(const QString& dataPath, const QString& suffix) const {
    const QFileInfo data(dataPath);
    const QString folder = exportFolder_.isEmpty() ? data.absolutePath() : exportFolder_;
    return folder + QLatin1Char('/') + data.completeBaseName() + suffix;
}

void AnalysisPage::Export(ExportKind kind) {
    RunCommand([this, kind] {
        const std::optional<analysis::FitResult>& result = Result();
        const bool ofSeries = IsSeriesExport(kind);
        if (ofSeries ? !SeriesFitResult() : !result || !curve_) {
            return;
        }
        // A series' exports are named after its first file, those of its curve shown after the
        // curve's own.
        const QString dataPath =
            IsSeries() && !ofSeries
                ? ui_->seriesPanel->Curves().Curves()[static_cast<std::size_t>(ShownCurve())].path
                : curvePath_;
        const ExportFormat format = FormatOf(kind);
        const QString extension = QString::fromLatin1(format.extension);
        const std::optional<QString> chosen = dialogs_.ExportFileName(
            this, ProposedExportPath(dataPath, QString::fromLatin1(format.nameSuffix) + extension),
            QString::fromUtf8(format.filter));
        if (!chosen) {
            return;
        }
        const QString path = WithDefaultExtension(*chosen, extension);
        exportFolder_ = QFileInfo(path).absolutePath();
        std::string bytes;
        switch (kind) {
        case ExportKind::PeakTableCsv:
            bytes = analysis::PeakTableCsv(*result);
            break;
        case ExportKind::PeakTableJson:
            bytes = analysis::JsonReport(*result);
            break;
        case ExportKind::ComponentsCsv:
            bytes = analysis::ComponentsCsv(*curve_, *result);
            break;
        case ExportKind::ChartPng:
            bytes =
                ui_->fitChart->AsPicture([&] { return PngPicture(*ui_->fitChart); }).toStdString();
            break;
        case ExportKind::ChartSvg:
            bytes = ui_->fitChart
                        ->AsPicture([&] {
                            return SvgPicture(*ui_->fitChart, QFileInfo(dataPath).fileName());
                        })
                        .toStdString();
            break;
        case ExportKind::SeriesText:
        case ExportKind::SeriesJson:
        case ExportKind::SeriesCsv:
        case ExportKind::HeatingRatePng:
        case ExportKind::HeatingRateSvg:
            bytes = SeriesExportBytes(kind);
            break;
        }
        // Written beside the target and renamed over it, as the calculation's Save does.
        ResultFile file(LocalPath(path));
        file.WriteBytes(bytes);
        file.Commit();
    });
}

void AnalysisPage::dragEnterEvent(QDragEnterEvent* event) {
    if (!commandsHeld_ && !IsFitting() && DroppedFiles(event->mimeData())) {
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
