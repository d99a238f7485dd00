// The analysis page's exports: the curve shown's peak table and components as vorn-cli fit writes
// them, the chart as a picture, and a series' reports and heating-rate plot.

#include "ui/analysis/AnalysisPage.h"

#include "analysis/Reports.h"
#include "analysis/SeriesReports.h"
#include "results/ResultFile.h"
#include "ui/analysis/FitChart.h"
#include "ui/analysis/FitCommandLine.h"
#include "ui/analysis/FitPlot.h"
#include "ui/analysis/HeatingRatePlot.h"
#include "ui/analysis/ResidualStrip.h"
#include "ui/analysis/SessionFile.h"
#include "ui/common/ChartPicture.h"
#include "ui/common/CommandErrors.h"
#include "ui/common/Dialogs.h"
#include "ui/common/FigureDrawing.h"
#include "ui/common/FileNames.h"
#include "ui_AnalysisPage.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace vorn {

namespace {

// Turns one export kind into a file: Export checks that its data is there, asks for the figure
// settings of a picture and then for a path, builds the bytes and writes them through ResultFile.
// The small functions below sort the kinds by file format, by picture or not, and by whether they
// belong to the curve shown or to the series. Bytes for the series come from SeriesExportBytes,
// which passes the relaxation plots on to RelaxationExportBytes. The last figure settings and
// folder stay in the page as the next export's defaults. Two further commands fill the clipboard
// instead of a file.
struct ExportFormat {
    // What the proposed file name adds to the data file's name, and the file type.
    const char* nameSuffix;
    // Holds Japanese text and is read with fromUtf8, while the name suffix and the extension go
    // through fromLatin1 and so have to stay within Latin-1.
    const char* filter;
    const char* extension;
};

// There is no default case, so a compiler that checks switches over enums can point out a kind
// without a format.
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
    case AnalysisPage::ExportKind::RelaxationMapPng:
        return {"-relaxation-map", "緩和マップ PNG (*.png)", ".png"};
    case AnalysisPage::ExportKind::RelaxationMapSvg:
        return {"-relaxation-map", "緩和マップ SVG (*.svg)", ".svg"};
    case AnalysisPage::ExportKind::RelaxationMapCsv:
        return {"-relaxation-map", "緩和マップ CSV (*.csv)", ".csv"};
    case AnalysisPage::ExportKind::CompensationPng:
        return {"-compensation", "補償プロット PNG (*.png)", ".png"};
    case AnalysisPage::ExportKind::CompensationSvg:
        return {"-compensation", "補償プロット SVG (*.svg)", ".svg"};
    case AnalysisPage::ExportKind::CompensationCsv:
        return {"-compensation", "補償プロット CSV (*.csv)", ".csv"};
    case AnalysisPage::ExportKind::LossPng:
        return {"-loss", "誘電損失 PNG (*.png)", ".png"};
    case AnalysisPage::ExportKind::LossSvg:
        return {"-loss", "誘電損失 SVG (*.svg)", ".svg"};
    case AnalysisPage::ExportKind::LossCsv:
        return {"-loss", "誘電損失 CSV (*.csv)", ".csv"};
    case AnalysisPage::ExportKind::DistributionPng:
        return {"-distribution", "エネルギー分布 PNG (*.png)", ".png"};
    case AnalysisPage::ExportKind::DistributionSvg:
        return {"-distribution", "エネルギー分布 SVG (*.svg)", ".svg"};
    case AnalysisPage::ExportKind::DistributionCsv:
        return {"-distribution", "エネルギー分布 CSV (*.csv)", ".csv"};
    case AnalysisPage::ExportKind::Session:
        return {"", "Vorn セッション (*.vorn)", SessionFileSuffix};
    }
    // Reached only by a value that is none of the enumerators above.
    return {"", "", ""};
}

std::string LocalPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// Decides whether Export asks for figure settings. A picture kind left out here would be drawn
// with default FigureOptions and without that dialog.
bool IsPicture(AnalysisPage::ExportKind kind) {
    switch (kind) {
    case AnalysisPage::ExportKind::ChartPng:
    case AnalysisPage::ExportKind::ChartSvg:
    case AnalysisPage::ExportKind::HeatingRatePng:
    case AnalysisPage::ExportKind::HeatingRateSvg:
    case AnalysisPage::ExportKind::RelaxationMapPng:
    case AnalysisPage::ExportKind::RelaxationMapSvg:
    case AnalysisPage::ExportKind::CompensationPng:
    case AnalysisPage::ExportKind::CompensationSvg:
    case AnalysisPage::ExportKind::LossPng:
    case AnalysisPage::ExportKind::LossSvg:
    case AnalysisPage::ExportKind::DistributionPng:
    case AnalysisPage::ExportKind::DistributionSvg:
        return true;
    default:
        return false;
    }
}

// The curve shown's exports; every other is the series'.
bool IsSeriesExport(AnalysisPage::ExportKind kind) {
    // Session falls to the default and counts as the series' too, though it needs no series fit.
    // Export therefore tests for Session before it uses this answer, and names a session file
    // after CurvePath() whichever curve is shown.
    switch (kind) {
    case AnalysisPage::ExportKind::PeakTableCsv:
    case AnalysisPage::ExportKind::PeakTableJson:
    case AnalysisPage::ExportKind::ComponentsCsv:
    case AnalysisPage::ExportKind::ChartPng:
    case AnalysisPage::ExportKind::ChartSvg:
        return false;
    default:
        return true;
    }
}

} // namespace

// Joins folder, base name and suffix. Only the last extension is dropped: run.01.csv with the
// suffix -peaks.csv gives run.01-peaks.csv. The note is written only when the home folder is
// proposed instead, so the caller passes it in empty.
QString AnalysisPage::ProposedExportPath(const QString& dataPath, const QString& suffix,
                                         QString& note) const {
    const QFileInfo data(dataPath);
    // The folder of the last export wins over the data file's own; it is checked below just the
    // same, since it may have gone in the meantime.
    QString folder = exportFolder_.isEmpty() ? data.absolutePath() : exportFolder_;
    // A file opened from a read-only place (a CD, an instrument's share) or a folder since
    // removed: the dialog would open where nothing can be written.
    const QFileInfo place(folder);
    if (!place.isDir() || !place.isWritable()) {
        // The note names the folder that was turned down, so it is made before folder is
        // overwritten.
        note = QStringLiteral("%1 には書き込めないため、ホームフォルダを提案します")
                   .arg(QDir::toNativeSeparators(folder));
        folder = QDir::homePath();
    }
    return folder + QLatin1Char('/') + data.completeBaseName() + suffix;
}

void AnalysisPage::Export(ExportKind kind) {
    RunCommand([this, kind] {
        const std::optional<analysis::FitResult>& result = Result();
        const analysis::MeasuredCurve* curve = Curve();
        const bool ofSeries = IsSeriesExport(kind);
        // Each kind needs something different: a session only a curve, a series export the series'
        // fit, the others both a fit and its curve. The dereferences of result, curve and
        // SeriesFitResult() further down rely on this check.
        const bool ready = kind == ExportKind::Session ? curve != nullptr
                           : ofSeries                  ? SeriesFitResult().has_value()
                                                       : result && curve;
        if (!ready) {
            return;
        }
        // A series' exports are named after its first file, those of its curve shown after the
        // curve's own.
        const QString dataPath =
            IsSeries() && !ofSeries
                ? session_.Curves()[static_cast<std::size_t>(session_.ShownCurve())].path
                : CurvePath();
        // A picture's size, texts and lines first, from those chosen last.
        FigureOptions figure;
        if (IsPicture(kind)) {
            // Null for the fit chart and the heating-rate plot. It is tested before ofSeries
            // because the relaxation pictures are series exports too and would otherwise be sized
            // after the heating-rate plot.
            QWidget* relaxation = RelaxationPlotOf(kind);
            QWidget& drawn = relaxation != nullptr ? *relaxation
                             : ofSeries            ? static_cast<QWidget&>(*ui_->heatingRatePlot)
                                                   : static_cast<QWidget&>(*ui_->fitChart);
            // The dialog starts from the settings chosen last or, before the first choice, from
            // the plot's present size on screen.
            const std::optional<FigureOptions> chosen =
                dialogs_.Figure(this, figure_.value_or(ScreenFigure(drawn.size())));
            if (!chosen) {
                return;
            }
            figure = *chosen;
            // Kept as soon as the figure dialog is accepted, so the choice survives a cancelled
            // file dialog.
            figure_ = figure;
        }
        const ExportFormat format = FormatOf(kind);
        const QString extension = QString::fromLatin1(format.extension);
        QString note;
        const QString proposed =
            ProposedExportPath(dataPath, QString::fromLatin1(format.nameSuffix) + extension, note);
        const std::optional<QString> chosen =
            dialogs_.ExportFileName(this, proposed, QString::fromUtf8(format.filter), note);
        if (!chosen) {
            return;
        }
        const QString path = WithDefaultExtension(*chosen, extension);
        // Remembered before anything is written, so the next proposal starts here even if this
        // export fails.
        exportFolder_ = QFileInfo(path).absolutePath();
        // Filled completely before the ResultFile below is created: an exception while a report or
        // picture is made leaves an existing target untouched.
        std::string bytes;
        switch (kind) {
        case ExportKind::PeakTableCsv:
            bytes = analysis::PeakTableCsv(*result);
            break;
        case ExportKind::PeakTableJson:
            bytes = analysis::JsonReport(*result);
            break;
        case ExportKind::ComponentsCsv:
            bytes = analysis::ComponentsCsv(*curve, *result);
            break;
        case ExportKind::ChartPng:
        case ExportKind::ChartSvg: {
            FitChart& chart = *ui_->fitChart;
            const bool png = kind == ExportKind::ChartPng;
            // The chart consists of two plots, the curve's and the residual strip, and both are
            // handed over so that the figure settings reach each. AsPicture runs inside
            // DrawAsFigure, so the picture is taken while those settings apply. Only the PNG takes
            // a pixel scale; the SVG takes the data file's name.
            bytes = DrawAsFigure(
                        chart, std::vector<ZoomableChart*>{chart.Plot(), chart.Strip()}, figure,
                        [&] {
                            return chart.AsPicture([&] {
                                return png ? PngPicture(chart, PixelScale(figure))
                                           : SvgPicture(chart, QFileInfo(dataPath).fileName());
                            });
                        })
                        .toStdString();
            break;
        }
        case ExportKind::Session:
            bytes = SessionFileBytes(session_);
            break;
        // All series kinds arrive here. A new kind handled neither here nor in the two functions
        // behind this call would come back as an empty string and be written as an empty file.
        default:
            bytes = SeriesExportBytes(kind, figure);
            break;
        }
        // Written beside the target and renamed over it, as the calculation's Save does.
        ResultFile file(LocalPath(path));
        file.WriteBytes(bytes);
        file.Commit();
    });
}

void AnalysisPage::CopyCommand() {
    RunCommand([this] {
        // Without a command for the fit shown, the clipboard keeps what it had.
        if (const std::optional<QStringList> arguments = ShownFitCommand(session_)) {
            QApplication::clipboard()->setText(ShellLine(*arguments));
        }
    });
}

void AnalysisPage::CopyChart() {
    if (!Curve()) {
        return;
    }
    // Goes through AsPicture but not DrawAsFigure, so the settings in figure_ have no effect on
    // the copied picture.
    const QByteArray png = ui_->fitChart->AsPicture([&] { return PngPicture(*ui_->fitChart); });
    // The PNG is decoded again because the clipboard is given an image, not a file's bytes.
    QApplication::clipboard()->setImage(QImage::fromData(png, "PNG"));
}

// Expects a series fit to be present, which Export has checked, and dereferences it unasked. Text
// and tables come from the result alone; only the two heating-rate pictures touch the plot.
std::string AnalysisPage::SeriesExportBytes(ExportKind kind, const FigureOptions& figure) {
    const analysis::SeriesResult& result = *SeriesFitResult();
    HeatingRatePlot& plot = *ui_->heatingRatePlot;
    // A picture for a document rings no curve, whatever the list's choice.
    const auto picture = [&plot, &figure](const auto& draw) {
        // The ringed curve is saved, cleared with -1 and set again after drawing: with curve 2
        // ringed the plot goes from 2 to -1 and back to 2. The bytes have to be taken between the
        // two calls.
        const int ringed = plot.HighlightedCurve();
        plot.HighlightCurve(-1);
        const QByteArray bytes =
            DrawAsFigure(plot, std::vector<ZoomableChart*>{&plot}, figure, draw);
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
        // The scale comes from the same figure that DrawAsFigure applies around this call.
        return picture([&] { return PngPicture(plot, PixelScale(figure)); });
    case ExportKind::HeatingRateSvg:
        return picture([&plot] { return SvgPicture(plot, QStringLiteral("温度上昇率プロット")); });
    // The relaxation kinds draw their own plots in their own tabs, so they bypass the picture
    // helper above, which works on the heating-rate plot only.
    default:
        return RelaxationExportBytes(kind, figure);
    }
}

} // namespace vorn
