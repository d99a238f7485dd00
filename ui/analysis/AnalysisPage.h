#pragma once

#include "analysis/FitResult.h"
#include "analysis/MeasuredCurve.h"
#include "analysis/SeriesFit.h"
#include "ui/analysis/AnalysisSession.h"
#include "ui/common/FigureOptions.h"
#include "ui/common/RunProgress.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QTabWidget;
class QToolButton;

namespace Ui {
class AnalysisPage;
} // namespace Ui

namespace vorn {

class Dialogs;
class RelaxationPlot;
struct PageSettings;
class ParameterTableModel;
class PeakTableModel;
class PeakTableView;
class StatisticsView;
class TaskProgress;

// What 計算ページへ puts into the calculation's fields Edit1 to Edit8, in their order: Nt, Et,
// νt of the peak, T0 and Tend of the data, β and S of the fit, and an integration step fine
// enough that the calculation draws the fitted peak (CalculationStep).
using CalculationTexts = std::array<QString, 8>;

// The calculation sums the rate equation step by step and lags the exact integral by about one
// step: at the default 0.1 K a fitted peak comes out 0.6 % high at its maximum and 4 % off on
// its high side, at 0.01 K within 1e-7. A hundredth of a kelvin over a fit's few hundred kelvin
// is some ten thousand points, a Run of a fraction of a second.
inline constexpr const char* CalculationStep = "0.01";

// The page 解析: a measured curve opened from a file (ファイルを開く or a drop), fitted on a
// worker thread (解析実行), drawn with its peaks and residuals, its peaks in a table, exported to
// files and handed to the calculation page. Several curves opened at once (several files, or a
// sequence file of several TL records) are a series: listed with their heating rates, drawn
// over each other, fitted together by the method chosen (SeriesPanel), the heating-rate plot
// beside the chart; the curve shown in detail has its peaks in the chart and the table as one
// curve alone has. What the page shows is its AnalysisSession: the controls edit it, the tables,
// the charts and the texts show it whenever it tells of a change; the page itself keeps only what
// belongs to the window (the folders and files of the dialogs, the progress display, the peak
// highlighted). It talks to the window only through
// CalculationRequested, BusyChanged, HoldCommands, OwnWindowRequested, SetInOwnWindow and
// FileChanged; its dialogs go through Dialogs. The window may move it between its tab and a
// window of its own at any time, a running fit included.
//
// Its controls are those of AnalysisPage.ui, reached through `ui_` (tests find them by name):
//   openButton, fileLabel        ファイルを開く and the open file's name
//   temperatureColumnBox, valueColumnBox, celsiusCheck, unitBox
//                                how the file is read: its columns, °C, the values' unit (the
//                                file's own where it says one: カウント for TL records)
//   heatingRateEdit, areaEdit    β (K/min) and the electrode area S (mm²) of the fit
//   signBox                      the values' sign: 自動, そのまま or 反転 (negative currents)
//   rangeFromEdit, rangeToEdit   the temperatures fitted (empty: the data's end)
//   peakCountBox, backgroundBox, kineticsBox, robustCheck
//                                the fit's settings: count (or 自動), background, kinetics, loss
//   fitButton, exportButton, calculationButton
//                                解析実行, the export menu (export*Action, with copyCommandAction
//                                コマンドをコピー) and 計算ページへ
//   recentButton                 the files opened last, and saveSessionAction セッションを保存
//   windowButton                 別ウィンドウで開く, or タブに戻す while in a window of its own
//   fitChart                     the fit's plot and its residual strip (FitChart)
//   heatingRatePlot              a series' ln(Tm²/β) against 1/Tm, beside the chart
//   statisticsLabel, warningLabel
//                                the statistics line and the warnings above the table
//   tableTabs                    a series' tab (seriesPanel: 解析法, the shared levels, the
//                                curves) and the peak table's; without a series the peak table
//                                alone, without tabs
//   peakTable                    the peaks (PeakTableView over PeakTableModel)
//   parameterTable               the fit's parameters, their uncertainties and what the next fit
//                                is told of them (ParameterTableModel), in the tab パラメータ
//   statisticsView               the tab 統計: the fits tried and the parameters' correlations
//   the *Label, *Group, *Layout, chartSplitter, settingsPanel and settingsSpacer are captions and
//   layout
class AnalysisPage final : public QWidget {
    Q_OBJECT

public:
    enum class ExportKind {
        PeakTableCsv,
        PeakTableJson,
        ComponentsCsv,
        ChartPng,
        ChartSvg,
        SeriesText,
        SeriesJson,
        SeriesCsv,
        HeatingRatePng,
        HeatingRateSvg,
        // The relaxation methods' plots (AnalysisPageRelaxation.cpp), each as its picture and as
        // the table vorn-cli fit --table writes of it.
        RelaxationMapPng,
        RelaxationMapSvg,
        RelaxationMapCsv,
        CompensationPng,
        CompensationSvg,
        CompensationCsv,
        LossPng,
        LossSvg,
        LossCsv,
        DistributionPng,
        DistributionSvg,
        DistributionCsv,
        Session
    };

    explicit AnalysisPage(Dialogs& dialogs, QWidget* parent = nullptr);
    // Stops a running fit and waits for its thread.
    ~AnalysisPage() override;

    // When a running fit gets its progress display; the poll interval is not used.
    void SetProgressTiming(ProgressTiming timing) { progressTiming_ = timing; }

    // The analysis the page shows and edits.
    AnalysisSession& Session() { return session_; }
    const AnalysisSession& Session() const { return session_; }

    // Reads the file with the page's reading options, as ファイルを開く does with the chosen file,
    // on a worker: the page is busy meanwhile (IsBusy), with the progress display and its Cancel,
    // as during a fit. A file that cannot be read gives the error box and leaves the page as it
    // was.
    void OpenFile(const QString& path);
    // Reads the files, each a curve or a sequence file's TL records, as ファイルを開く does with
    // the files chosen: one curve as OpenFile, more a series. A file that cannot be read gives
    // the error box and leaves the page as it was.
    void OpenFiles(const QStringList& paths);
    // Ends a running fit at its next question; the page shows what it showed before it.
    void CancelFit() { session_.CancelFit(); }
    // Ends a running fit, and a read at once. The window calls this when it closes.
    void Cancel() {
        session_.CancelRead();
        session_.CancelFit();
    }
    bool IsFitting() const { return session_.IsFitting(); }
    // A fit or a read of files runs: what would replace the curves or act on them waits.
    bool IsBusy() const { return session_.IsBusy(); }
    // While the window runs a command of another page that lets events through, the page's
    // commands wait: its buttons are disabled and what would start a command (a drop, a changed
    // reading option, OpenFile) is refused, so that no box of this page opens inside the other
    // command.
    void HoldCommands(bool held);
    // Whether the window has put the page into a window of its own: windowButton offers the way
    // back then.
    void SetInOwnWindow(bool own);

    // The path of the open file, empty before the first; of a series, its first file.
    QString CurvePath() const { return session_.Paths().value(0); }

    // What the page holds, for reading: the curve, of a series the one shown, and its fit.
    const analysis::MeasuredCurve* Curve() const { return session_.Curve(); }
    const std::optional<analysis::FitResult>& Result() const { return session_.Result(); }
    // The highlighted peak, from 0, or -1.
    int SelectedPeak() const;
    void SelectPeak(int peak);

    // The curves of a series, none without one; the series' fit; the curve shown (from 0).
    int SeriesCurveCount() const;
    const std::optional<analysis::SeriesResult>& SeriesFitResult() const {
        return session_.SeriesFitResult();
    }
    int ShownCurve() const { return IsSeries() ? session_.ShownCurve() : -1; }
    void ShowCurveOfSeries(int curve) { session_.ShowCurve(curve); }

signals:
    void CalculationRequested(const vorn::CalculationTexts& texts);
    // A fit has ended, with a result, an error or a cancel.
    void FitEnded();
    // IsBusy() has changed: a fit or a read started, ended or was dropped for another one.
    void BusyChanged(bool busy);
    // windowButton was pressed: the page asks to go into a window of its own, or back to its tab.
    void OwnWindowRequested(bool own);
    // Another file was opened.
    void FileChanged(const QString& path);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The commands of the buttons.
    void Open();
    void Fit();
    void SendToCalculation();

    void RunCommand(const std::function<void()>& command);
    // The controls' edits go to the session, and its changes to the controls and the views.
    void ConnectControls();
    void ConnectSession();
    // Shows the session's settings in the controls, without a word back to the session.
    void ShowSettings();
    void ShowReadOptions();
    void ReadOptionsChanged();
    void ApplySettings(const PageSettings& settings);
    PageSettings CurrentSettings() const;
    void ShowRecentFiles();
    // Remembers the files opened as the menu's recent files.
    void RememberFiles(const QStringList& paths);

    // What the session tells: other curves, a fit's result, a fit started or ended.
    void ShowNewCurves();
    void ShowNewResult();
    void ShowBusy(bool busy);
    void EndFit(const std::string& error);
    void OpenProgressDisplay();
    // Draws the curve shown and its fit, its statistics and its peaks in the table; `newCurve`
    // draws its points again, which a new fit of the same curve does only when it turns their
    // sign.
    void ShowCurveAndFit(bool newCurve);
    void ShowStatistics(const analysis::FitResult& result, const QString& prefix);
    // The fit's warnings above the table; hidden when it has none.
    void ShowWarnings(const std::vector<analysis::FitWarning>& warnings);
    void UpdateCommands();

    // The export menu's commands (AnalysisPageExports.cpp).
    void Export(ExportKind kind);
    // Puts the vorn-cli command of the next fit on the clipboard (FitCommandLine.h).
    void CopyCommand();
    // Puts the chart on the clipboard as a picture, as an export would draw it.
    void CopyChart();
    // Where an export is proposed: in the folder of the last export, else the data's; in the
    // home folder where that one cannot be written to, which `note` then says.
    QString ProposedExportPath(const QString& dataPath, const QString& suffix, QString& note) const;
    std::string SeriesExportBytes(ExportKind kind, const FigureOptions& figure);

    // A series (AnalysisPageSeries.cpp).
    bool IsSeries() const { return session_.IsSeries(); }
    // Shows a curve alone or a series: the series' tab, its exports and its plot.
    void SetSeriesShown(bool series);
    // The other curves of a series under the one shown, each in its colour with its fit.
    void ShowOtherCurves();
    // The heating-rate plot of the series' fit beside the chart, or none.
    void ShowHeatingRatePlot();
    // The relaxation methods' plots in tabs beside the chart (the relaxation map, the
    // compensation, the loss and the distribution of energies, each where the result has it),
    // and their exports
    // (AnalysisPageRelaxation.cpp): made once, shown for a result of a relaxation method.
    void BuildRelaxationPlots(QMenu& exportMenu);
    void ShowRelaxationPlots();
    void UpdateRelaxationExports();
    std::string RelaxationExportBytes(ExportKind kind, const FigureOptions& figure);
    // The relaxation plot a picture's export draws, or null for another export.
    QWidget* RelaxationPlotOf(ExportKind kind) const;
    // What the statistics line says first of a series' curve: its name, the method, its β.
    QString SeriesCurvePrefix(const analysis::FitResult& fit) const;
    QString ShownCurveName() const;

    Dialogs& dialogs_;
    const QString applicationTitle_;
    AnalysisSession session_;
    std::unique_ptr<Ui::AnalysisPage> ui_;
    PeakTableModel* model_;
    ParameterTableModel* parameters_;
    PeakTableView* parameterTable_;
    StatisticsView* statisticsView_;
    ProgressTiming progressTiming_;

    QString openFolder_;
    QStringList recentFiles_;
    QToolButton* recentButton_ = nullptr;
    QString exportFolder_;
    // The figure's options last chosen for an export of a chart.
    std::optional<FigureOptions> figure_;
    QAction* copyCommandAction_ = nullptr;
    QAction* saveSessionAction_ = nullptr;

    bool commandsHeld_ = false;
    // Whether the chart shows the curve's values with their sign turned, as a flipped fit sees
    // them.
    bool curveShownFlipped_ = false;
    bool inOwnWindow_ = false;
    // The peak highlighted in the table and the chart, from 0, or -1. A new result of the same
    // curve keeps it: the table's reset forgets its selection without a word.
    int selectedPeak_ = -1;
    QTimer progressTimer_;
    // The widget that had the keyboard when the page became busy: a read disables ファイルを開く,
    // which loses the focus, and it comes back once the page is idle.
    QPointer<QWidget> focusBeforeBusy_;
    QPointer<QWidget> focusWhileBusy_;
    std::unique_ptr<TaskProgress> progress_;
    QString statisticsText_;
    QTabWidget* relaxationTabs_ = nullptr;
    std::array<RelaxationPlot*, 4> relaxationPlots_{};
    std::vector<std::pair<QAction*, ExportKind>> relaxationExports_;
};

} // namespace vorn
