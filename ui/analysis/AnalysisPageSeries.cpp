// The analysis page's series: several curves opened at once, fitted together, shown one in
// detail over the others, and their reports and heating-rate plot exported.

#include "ui/analysis/AnalysisPage.h"

#include "analysis/EvaluateFit.h"
#include "analysis/SeriesReports.h"
#include "ui/analysis/CurveColors.h"
#include "ui/analysis/FitChart.h"
#include "ui/analysis/FitPlot.h"
#include "ui/analysis/HeatingRatePlot.h"
#include "ui/analysis/PageSettings.h"
#include "ui/analysis/PageTexts.h"
#include "ui/analysis/PeakTableModel.h"
#include "ui/analysis/SeriesPanel.h"
#include "ui/analysis/SeriesTask.h"
#include "ui/common/ChartPicture.h"
#include "ui/common/CommandErrors.h"
#include "ui_AnalysisPage.h"

#include <QFileInfo>

#include <algorithm>

namespace vorn {

namespace {

// The table takes more of the page's height for a series, whose curves and shared levels it
// lists too.
constexpr int TableStretchAlone = 2;
constexpr int TableStretchSeries = 3;

bool SamePoints(const std::vector<SeriesCurveModel::Curve>& a,
                const std::vector<SeriesCurveModel::Curve>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const SeriesCurveModel::Curve& x, const SeriesCurveModel::Curve& y) {
                          return x.path == y.path && x.curve.record == y.curve.record &&
                                 x.curve.temperatures == y.curve.temperatures &&
                                 x.curve.values == y.curve.values;
                      });
}

} // namespace

int AnalysisPage::SeriesCurveCount() const {
    return ui_->seriesPanel->Curves().rowCount();
}

const std::optional<analysis::SeriesResult>& AnalysisPage::SeriesFitResult() const {
    return ui_->seriesPanel->Curves().Result();
}

int AnalysisPage::ShownCurve() const {
    return IsSeries() ? ui_->seriesPanel->ShownCurve() : -1;
}

void AnalysisPage::ShowCurveOfSeries(int curve) {
    ui_->seriesPanel->ShowCurve(curve);
}

void AnalysisPage::SetSeriesShown(bool series) {
    QTabWidget* tabs = ui_->tableTabs;
    const int at = tabs->indexOf(ui_->seriesPanel);
    if (series && at < 0) {
        tabs->insertTab(0, ui_->seriesPanel, QStringLiteral("系列"));
    } else if (!series && at >= 0) {
        // With one tab left the tab bar hides itself: a curve alone has its table as ever.
        tabs->removeTab(at);
        tabs->setTabText(tabs->indexOf(ui_->peakTable), QStringLiteral("ピーク表"));
    }
    ui_->resultLayout->setStretch(ui_->resultLayout->indexOf(tabs),
                                  series ? TableStretchSeries : TableStretchAlone);
    model_->SetHoldsOffered(!series);
    for (QAction* action :
         {ui_->exportSeriesTextAction, ui_->exportSeriesJsonAction, ui_->exportSeriesCsvAction,
          ui_->exportHeatingRatePngAction, ui_->exportHeatingRateSvgAction}) {
        action->setVisible(series);
    }
    if (!series) {
        ui_->seriesPanel->SetCurves({});
        seriesLines_.clear();
        ui_->heatingRatePlot->Clear();
        ui_->heatingRatePlot->hide();
        ui_->fitChart->Plot()->ShowOtherCurves({});
        ui_->fitChart->Plot()->SetCurveColor(std::nullopt);
    }
}

void AnalysisPage::LoadSeries(const QStringList& paths, std::vector<SeriesCurveModel::Curve> curves,
                              const analysis::ReadOptions& options) {
    // As for one curve: options that read the same points keep the fit.
    if (IsSeries() && paths == curvePaths_ &&
        SamePoints(curves, ui_->seriesPanel->Curves().Curves())) {
        curveReadOptions_ = options;
        return;
    }
    DropTask();
    const std::size_t count = curves.size();
    SetSeriesShown(true);
    ui_->seriesPanel->SetCurves(std::move(curves));
    seriesLines_.clear();
    ui_->heatingRatePlot->Clear();
    ui_->heatingRatePlot->hide();
    curvePath_ = paths.front();
    curvePaths_ = paths;
    curveReadOptions_ = options;
    openFolder_ = QFileInfo(paths.front()).absolutePath();
    RememberFiles(paths);
    SavePageSettings(CurrentSettings());
    ShowReadOptions(options);
    // Each curve has its β and S from its file or from the fields: the fields hold the user's
    // own values, not those a saved file put there.
    TakeFileValue(ui_->heatingRateEdit, std::nullopt, heatingRateFromFile_);
    TakeFileValue(ui_->areaEdit, std::nullopt, areaFromFile_);
    std::vector<const analysis::MeasuredCurve*> read;
    for (const SeriesCurveModel::Curve& c : ui_->seriesPanel->Curves().Curves()) {
        read.push_back(&c.curve);
    }
    TakeFileUnit(read);
    unitChosen_ = false;
    statisticsText_.clear();
    ui_->statisticsLabel->clear();
    ui_->statisticsLabel->setToolTip(QString());
    ui_->warningLabel->clear();
    ui_->warningLabel->hide();
    ui_->fileLabel->setText(QStringLiteral("系列  %1 曲線 (%2 ファイル)\n%3%4")
                                .arg(count)
                                .arg(paths.size())
                                .arg(QFileInfo(paths.front()).fileName(),
                                     paths.size() > 1 ? QStringLiteral(" ほか") : QString()));
    ui_->fileLabel->setToolTip(paths.join(QLatin1Char('\n')));
    ui_->tableTabs->setCurrentWidget(ui_->seriesPanel);
    ShowSeriesCurve(0);
    emit FileChanged(paths.front());
}

void AnalysisPage::ShowSeriesCurve(int curve) {
    const SeriesCurveModel& model = ui_->seriesPanel->Curves();
    if (curve < 0 || curve >= model.rowCount()) {
        return;
    }
    const std::optional<analysis::SeriesResult>& series = model.Result();
    const auto fitOf = [&](int i) -> const analysis::FitResult* {
        const auto at = static_cast<std::size_t>(i);
        return series && at < series->curves.size() && at < seriesLines_.size()
                   ? &series->curves[at].fit
                   : nullptr;
    };
    const int selected = SelectedPeak();
    const analysis::FitResult* fit = fitOf(curve);
    curve_ = model.Curves()[static_cast<std::size_t>(curve)].curve;

    // The curve shown, as its fit saw it (a fit of negative currents turns their sign), in its
    // colour over the others in theirs.
    FitPlot* plot = ui_->fitChart->Plot();
    ui_->fitChart->SetUnit(fit ? fit->unit : UnitOfCurve(*curve_));
    ui_->fitChart->ShowCurve(curve_->temperatures,
                             fit ? analysis::AsFitted(*fit, curve_->values) : curve_->values);
    curveShownFlipped_ = fit && fit->sign == analysis::ValueSign::Flip;
    plot->SetCurveColor(CurveColor(curve));
    std::vector<FitPlot::OtherCurve> others;
    for (int i = 0; i < model.rowCount(); ++i) {
        if (i == curve) {
            continue;
        }
        const analysis::MeasuredCurve& other = model.Curves()[static_cast<std::size_t>(i)].curve;
        const analysis::FitResult* otherFit = fitOf(i);
        FitPlot::OtherCurve drawn{CurveColor(i),
                                  other.temperatures,
                                  otherFit ? analysis::AsFitted(*otherFit, other.values)
                                           : other.values,
                                  {},
                                  {}};
        if (otherFit) {
            const FitLines& lines = seriesLines_[static_cast<std::size_t>(i)];
            drawn.fitTemperatures = lines.lineTemperatures;
            drawn.fit = lines.lines.total;
        }
        others.push_back(std::move(drawn));
    }
    plot->ShowOtherCurves(others);

    const QString name =
        QFileInfo(model.Curves()[static_cast<std::size_t>(curve)].path).fileName() +
        QString::fromStdString(curve_->record);
    if (fit) {
        const FitLines& lines = seriesLines_[static_cast<std::size_t>(curve)];
        model_->SetResult(*fit);
        ui_->fitChart->ShowFit(lines.lineTemperatures, lines.lines, curve_->temperatures,
                               lines.residuals, *fit);
        ShowStatistics(*fit);
        statisticsText_ =
            QStringLiteral("%1 (%2, β %3 K/min): ")
                .arg(name, MethodText(series->method), PageNumber(fit->heatingRate, 6)) +
            statisticsText_;
        ui_->statisticsLabel->setText(statisticsText_);
        // The series' warnings, then the curve's own.
        std::vector<analysis::FitWarning> warnings = series->warnings;
        warnings.insert(warnings.end(), fit->warnings.begin(), fit->warnings.end());
        ShowWarnings(warnings);
        ui_->peakTable->resizeColumnsToContents();
        SelectPeak(selected);
    } else {
        model_->Clear();
        statisticsText_.clear();
        ui_->statisticsLabel->clear();
        ui_->statisticsLabel->setToolTip(QString());
        ShowWarnings({});
    }
    ui_->heatingRatePlot->HighlightCurve(curve);
    ui_->tableTabs->setTabText(ui_->tableTabs->indexOf(ui_->peakTable),
                               QStringLiteral("ピーク表: ") + name);
    UpdateCommands();
}

void AnalysisPage::StartSeriesFit(analysis::FitSettings settings) {
    DropTask();
    std::vector<analysis::SeriesCurve> curves = ui_->seriesPanel->Curves().SeriesCurves(
        settings.heatingRate.value_or(analysis::DefaultHeatingRate));
    // Each curve in its own unit, which the fit takes as the file's word on it.
    for (analysis::SeriesCurve& c : curves) {
        c.curve.unit = UnitOfCurve(c.curve);
    }
    settings.unit.reset();
    const int total = static_cast<int>(curves.size());
    auto* task =
        new SeriesTask(std::move(curves), std::move(settings), ui_->seriesPanel->Method(), this);
    seriesTask_ = task;
    seriesCurvesDone_ = 0;
    connect(task, &SeriesTask::CurvesDone, this, &AnalysisPage::ShowSeriesProgress);
    connect(task, &SeriesTask::Finished, this,
            [this, task](const SeriesOutcome& outcome) { SeriesFitFinished(task, outcome); });
    progressText_ = QStringLiteral("解析中  曲線 0 / %1").arg(total);
    progressFraction_ = 0.0;
    ui_->statisticsLabel->setText(QStringLiteral("解析中…"));
    UpdateCommands();
    emit BusyChanged(true);
    // Without a delay the display is there before the first curve is done: the curves report
    // from the pool's threads, and their events would otherwise come before the display's timer.
    if (progressTiming_.showAfter.count() == 0) {
        OpenProgressDisplay();
    } else {
        progressTimer_.start(progressTiming_.showAfter);
    }
}

void AnalysisPage::ShowSeriesProgress(int done, int total) {
    if (seriesTask_ == nullptr) {
        return;
    }
    // The curves are fitted in parallel, and their reports may come out of order.
    seriesCurvesDone_ = std::max(seriesCurvesDone_, done);
    if (seriesCurvesDone_ == total && seriesTask_->Method() == analysis::SeriesMethod::Global) {
        // The joint fit after the curves' own tells no fraction.
        progressText_ = QStringLiteral("解析中  同時フィット (曲線 %1 本)").arg(total);
        progressFraction_.reset();
    } else {
        progressText_ = QStringLiteral("解析中  曲線 %1 / %2").arg(seriesCurvesDone_).arg(total);
        progressFraction_ = static_cast<double>(seriesCurvesDone_) / total;
    }
    if (progress_ != nullptr) {
        progress_->Update(progressText_, progressFraction_);
    }
}

void AnalysisPage::SeriesFitFinished(SeriesTask* task, const SeriesOutcome& outcome) {
    task->deleteLater();
    seriesTask_ = nullptr;
    progressTimer_.stop();
    progress_.reset();
    if (outcome.result) {
        const analysis::SeriesResult& result = *outcome.result;
        seriesLines_ = outcome.lines;
        ui_->seriesPanel->ShowResult(result);
        const bool plotted = !result.peaks.empty();
        if (plotted) {
            const bool shownBefore = ui_->heatingRatePlot->isVisible();
            ui_->heatingRatePlot->show();
            ui_->heatingRatePlot->ShowSeries(result);
            if (!shownBefore) {
                // The plot beside the chart takes a third of its width, which the user can move.
                const int width = ui_->chartSplitter->width();
                ui_->chartSplitter->setSizes({width - width / 3, width / 3});
            }
        } else {
            ui_->heatingRatePlot->Clear();
            ui_->heatingRatePlot->hide();
        }
        ShowSeriesCurve(ui_->seriesPanel->ShownCurve());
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

std::string AnalysisPage::SeriesExportBytes(ExportKind kind) {
    const analysis::SeriesResult& result = *SeriesFitResult();
    HeatingRatePlot& plot = *ui_->heatingRatePlot;
    // A picture for a document rings no curve, whatever the list's choice.
    const auto picture = [&plot](const auto& draw) {
        const int ringed = plot.HighlightedCurve();
        plot.HighlightCurve(-1);
        const QByteArray bytes = draw();
        plot.HighlightCurve(ringed);
        return bytes.toStdString();
    };
    switch (kind) {
    case ExportKind::SeriesText:
        return analysis::SeriesTextReport(result);
    case ExportKind::SeriesJson:
        return analysis::SeriesJsonReport(result);
    case ExportKind::SeriesCsv:
        return analysis::SeriesCsv(result);
    case ExportKind::HeatingRatePng:
        return picture([&plot] { return PngPicture(plot); });
    case ExportKind::HeatingRateSvg:
        return picture([&plot] { return SvgPicture(plot, QStringLiteral("温度上昇率プロット")); });
    default:
        return {};
    }
}

} // namespace vorn
