// The analysis page's series: several curves opened at once, fitted together, shown one in
// detail over the others, the heating-rate plot beside the chart.

#include "ui/analysis/AnalysisPage.h"

#include "analysis/EvaluateFit.h"
#include "ui/analysis/CurveColors.h"
#include "ui/analysis/FitChart.h"
#include "ui/analysis/FitPlot.h"
#include "ui/analysis/HeatingRatePlot.h"
#include "ui/analysis/PageTexts.h"
#include "ui/analysis/SeriesPanel.h"
#include "ui_AnalysisPage.h"

#include <QFileInfo>

#include <algorithm>

namespace vorn {

namespace {

// The table takes more of the page's height for a series, whose curves and shared levels it
// lists too.
constexpr int TableStretchAlone = 2;
constexpr int TableStretchSeries = 3;

} // namespace

int AnalysisPage::SeriesCurveCount() const {
    return IsSeries() ? static_cast<int>(session_.Curves().size()) : 0;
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
    for (QAction* action :
         {ui_->exportSeriesTextAction, ui_->exportSeriesJsonAction, ui_->exportSeriesCsvAction,
          ui_->exportHeatingRatePngAction, ui_->exportHeatingRateSvgAction}) {
        action->setVisible(series);
    }
    if (!series) {
        ShowRelaxationPlots();
        ui_->heatingRatePlot->Clear();
        ui_->heatingRatePlot->hide();
        ui_->fitChart->Plot()->ShowOtherCurves({});
        ui_->fitChart->Plot()->SetCurveColor(std::nullopt);
        ui_->fitChart->Plot()->SetCurveName(QString());
    }
}

void AnalysisPage::ShowOtherCurves() {
    // The curve shown, in its colour, over the others in theirs, each as its fit saw it (a fit
    // of negative currents turns their sign).
    const int shown = session_.ShownCurve();
    FitPlot* plot = ui_->fitChart->Plot();
    plot->SetCurveColor(CurveColor(shown));
    // Which colour is which curve: each by its heating rate, as fitted, typed or its file's; where
    // two share one (a series of thermal windows, of doses), each by its file's name instead.
    const int count = static_cast<int>(session_.Curves().size());
    std::vector<QString> rates;
    for (int curve = 0; curve < count; ++curve) {
        const analysis::FitResult* fit = session_.FitOfCurve(curve);
        const std::optional<double> rate =
            fit != nullptr ? std::optional(fit->heatingRate) : session_.OwnHeatingRate(curve);
        rates.push_back(QStringLiteral("β %1 K/min")
                            .arg(rate ? PageNumber(*rate, 4) : session_.HeatingRateText()));
    }
    std::vector<QString> sorted = rates;
    std::sort(sorted.begin(), sorted.end());
    const bool ratesApart = std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
    const auto name = [&](int curve) {
        if (ratesApart) {
            return rates[static_cast<std::size_t>(curve)];
        }
        const AnalysisSession::OpenedCurve& opened =
            session_.Curves()[static_cast<std::size_t>(curve)];
        return QFileInfo(opened.path).fileName() + QString::fromStdString(opened.curve.record);
    };
    plot->SetCurveName(name(shown));
    std::vector<FitPlot::OtherCurve> others;
    for (int i = 0; i < static_cast<int>(session_.Curves().size()); ++i) {
        if (i == shown) {
            continue;
        }
        const analysis::MeasuredCurve& other = session_.Curves()[static_cast<std::size_t>(i)].curve;
        const analysis::FitResult* otherFit = session_.FitOfCurve(i);
        FitPlot::OtherCurve drawn{CurveColor(i),
                                  other.temperatures,
                                  otherFit ? analysis::AsFitted(*otherFit, other.values)
                                           : other.values,
                                  {},
                                  {},
                                  name(i)};
        if (otherFit) {
            const FitLines& lines = *session_.LinesOfCurve(i);
            drawn.fitTemperatures = lines.lineTemperatures;
            drawn.fit = lines.lines.total;
        }
        others.push_back(std::move(drawn));
    }
    plot->ShowOtherCurves(others);
}

void AnalysisPage::ShowHeatingRatePlot() {
    ShowRelaxationPlots();
    const std::optional<analysis::SeriesResult>& result = session_.SeriesFitResult();
    HeatingRatePlot* plot = ui_->heatingRatePlot;
    if (!result || result->peaks.empty()) {
        plot->Clear();
        plot->hide();
        return;
    }
    const bool shownBefore = plot->isVisible();
    plot->show();
    plot->ShowSeries(*result);
    if (!shownBefore) {
        // The plot beside the chart takes a third of its width, which the user can move.
        const int width = ui_->chartSplitter->width();
        ui_->chartSplitter->setSizes({width - width / 3, width / 3});
    }
}

QString AnalysisPage::ShownCurveName() const {
    const AnalysisSession::OpenedCurve& shown =
        session_.Curves()[static_cast<std::size_t>(session_.ShownCurve())];
    return QFileInfo(shown.path).fileName() + QString::fromStdString(shown.curve.record);
}

QString AnalysisPage::SeriesCurvePrefix(const analysis::FitResult& fit) const {
    return QStringLiteral("%1 (%2, β %3 K/min): ")
        .arg(ShownCurveName(), MethodText(session_.SeriesFitResult()->method),
             PageNumber(fit.heatingRate, 6));
}

} // namespace vorn
