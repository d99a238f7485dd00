// The analysis page's relaxation plots: for a series analysed by thermal windowing, Bucci's
// method or a distribution, the relaxation map, the compensation plot, the Debye loss and the
// distribution of energies in tabs beside the chart, each exported as a picture and as the table
// vorn-cli fit --table writes.

#include "ui/analysis/AnalysisPage.h"

#include "analysis/RelaxationSeries.h"
#include "analysis/SeriesReports.h"
#include "ui/analysis/RelaxationPlot.h"
#include "ui/common/ChartPicture.h"
#include "ui/common/FigureDrawing.h"
#include "ui_AnalysisPage.h"

#include <QAction>
#include <QMenu>
#include <QTabWidget>

namespace vorn {

namespace {

using View = RelaxationPlot::View;

constexpr View Views[] = {View::Map, View::Compensation, View::Loss, View::Distribution};

QString TabText(View view) {
    switch (view) {
    case View::Map:
        return QStringLiteral("緩和マップ");
    case View::Compensation:
        return QStringLiteral("補償");
    case View::Loss:
        return QStringLiteral("ε″");
    case View::Distribution:
        return QStringLiteral("分布");
    }
    return {};
}

// The plot as the export menu and a picture's title name it.
QString PlotName(View view) {
    switch (view) {
    case View::Map:
        return QStringLiteral("緩和マップ");
    case View::Compensation:
        return QStringLiteral("補償プロット");
    case View::Loss:
        return QStringLiteral("誘電損失 ε″");
    case View::Distribution:
        return QStringLiteral("エネルギー分布");
    }
    return {};
}

// Each plot's exports with the menu letters of its PNG, SVG and CSV, none of them another
// command's of the menu.
struct PlotExport {
    View view;
    AnalysisPage::ExportKind png, svg, csv;
    analysis::SeriesTable table;
    const char* letters;
    const char* actionName; // the actions' object names: export<name>Png|Svg|CsvAction
};

constexpr PlotExport PlotExports[] = {
    {View::Map, AnalysisPage::ExportKind::RelaxationMapPng,
     AnalysisPage::ExportKind::RelaxationMapSvg, AnalysisPage::ExportKind::RelaxationMapCsv,
     analysis::SeriesTable::RelaxationMap, "MAB", "RelaxationMap"},
    {View::Compensation, AnalysisPage::ExportKind::CompensationPng,
     AnalysisPage::ExportKind::CompensationSvg, AnalysisPage::ExportKind::CompensationCsv,
     analysis::SeriesTable::Compensation, "OQR", "Compensation"},
    {View::Loss, AnalysisPage::ExportKind::LossPng, AnalysisPage::ExportKind::LossSvg,
     AnalysisPage::ExportKind::LossCsv, analysis::SeriesTable::Loss, "DEF", "Loss"},
    {View::Distribution, AnalysisPage::ExportKind::DistributionPng,
     AnalysisPage::ExportKind::DistributionSvg, AnalysisPage::ExportKind::DistributionCsv,
     analysis::SeriesTable::Distribution, "IKU", "Distribution"},
};

} // namespace

void AnalysisPage::BuildRelaxationPlots(QMenu& exportMenu) {
    relaxationTabs_ = new QTabWidget(ui_->chartSplitter);
    relaxationTabs_->setObjectName(QStringLiteral("relaxationTabs"));
    relaxationTabs_->setMinimumSize(160, 200);
    for (std::size_t i = 0; i < std::size(Views); ++i) {
        relaxationPlots_[i] = new RelaxationPlot(Views[i], relaxationTabs_);
        relaxationTabs_->addTab(relaxationPlots_[i], TabText(Views[i]));
    }
    ui_->chartSplitter->addWidget(relaxationTabs_);
    relaxationTabs_->hide();
    // Below the series' exports: each plot as PNG, SVG and its table.
    for (const PlotExport& e : PlotExports) {
        const QString name = PlotName(e.view);
        const std::pair<ExportKind, const char*> kinds[] = {
            {e.png, "PNG"}, {e.svg, "SVG"}, {e.csv, "CSV"}};
        const char* const suffixes[] = {"Png", "Svg", "Csv"};
        for (int k = 0; k < 3; ++k) {
            const ExportKind kind = kinds[k].first;
            auto* action = new QAction(QStringLiteral("%1 (%2)(&%3)…")
                                           .arg(name, QString::fromLatin1(kinds[k].second),
                                                QChar::fromLatin1(e.letters[k])),
                                       this);
            action->setObjectName(
                QStringLiteral("export%1%2Action")
                    .arg(QLatin1String(e.actionName), QLatin1String(suffixes[k])));
            action->setVisible(false);
            exportMenu.addAction(action);
            connect(action, &QAction::triggered, this, [this, kind] { Export(kind); });
            relaxationExports_.emplace_back(action, kind);
        }
    }
}

void AnalysisPage::ShowRelaxationPlots() {
    const std::optional<analysis::SeriesResult>& result = session_.SeriesFitResult();
    const bool shown = IsSeries() && result && analysis::IsRelaxationMethod(result->method);
    for (RelaxationPlot* plot : relaxationPlots_) {
        if (shown) {
            plot->ShowSeries(*result);
        } else {
            plot->Clear();
        }
        relaxationTabs_->setTabVisible(relaxationTabs_->indexOf(plot), !shown || plot->HasData());
    }
    const bool shownBefore = relaxationTabs_->isVisible();
    relaxationTabs_->setVisible(shown);
    if (shown && !shownBefore) {
        const int width = ui_->chartSplitter->width();
        ui_->chartSplitter->setSizes({width - width / 3, 0, width / 3});
    }
    UpdateRelaxationExports();
}

void AnalysisPage::UpdateRelaxationExports() {
    const std::optional<analysis::SeriesResult>& result = session_.SeriesFitResult();
    const bool relaxation = IsSeries() && result && analysis::IsRelaxationMethod(result->method);
    for (const auto& [action, kind] : relaxationExports_) {
        for (std::size_t i = 0; i < std::size(PlotExports); ++i) {
            const PlotExport& e = PlotExports[i];
            if (kind == e.png || kind == e.svg || kind == e.csv) {
                action->setVisible(relaxation);
                action->setEnabled(relaxation && relaxationPlots_[i]->HasData());
            }
        }
    }
}

QWidget* AnalysisPage::RelaxationPlotOf(ExportKind kind) const {
    for (std::size_t i = 0; i < std::size(PlotExports); ++i) {
        if (kind == PlotExports[i].png || kind == PlotExports[i].svg) {
            return relaxationPlots_[i];
        }
    }
    return nullptr;
}

std::string AnalysisPage::RelaxationExportBytes(ExportKind kind, const FigureOptions& figure) {
    const analysis::SeriesResult& result = *SeriesFitResult();
    for (std::size_t i = 0; i < std::size(PlotExports); ++i) {
        const PlotExport& e = PlotExports[i];
        RelaxationPlot& plot = *relaxationPlots_[i];
        if (kind == e.png || kind == e.svg) {
            // A plot behind another tab has not been laid out at the tabs' size: it is brought
            // forward for its picture, and the tab the user chose comes back.
            QWidget* current = relaxationTabs_->currentWidget();
            relaxationTabs_->setCurrentWidget(&plot);
            const QByteArray bytes =
                DrawAsFigure(plot, std::vector<ZoomableChart*>{&plot}, figure, [&] {
                    return kind == e.png ? PngPicture(plot, PixelScale(figure))
                                         : SvgPicture(plot, PlotName(e.view));
                });
            relaxationTabs_->setCurrentWidget(current);
            return bytes.toStdString();
        }
        if (kind == e.csv) {
            return analysis::SeriesCsv(result, e.table);
        }
    }
    return {};
}

} // namespace vorn
