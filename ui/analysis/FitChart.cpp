#include "ui/analysis/FitChart.h"

#include "ui/analysis/FitPlot.h"
#include "ui/analysis/PageTexts.h"
#include "ui/analysis/ResidualStrip.h"

#include <QCheckBox>
#include <QVBoxLayout>

#include <algorithm>

namespace vorn {

FitChart::FitChart(QWidget* parent)
    : QFrame(parent), plot_(new FitPlot(this)), strip_(new ResidualStrip(this)) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    plot_->setObjectName(QStringLiteral("fitPlot"));
    strip_->setObjectName(QStringLiteral("residualStrip"));
    for (ZoomableChart* chart : std::initializer_list<ZoomableChart*>{plot_, strip_}) {
        chart->setFrameStyle(QFrame::NoFrame);
        // A graphics view takes drops for its scene; a file dropped on the chart is for the page.
        chart->setAcceptDrops(false);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(plot_, 2);
    layout->addWidget(strip_, 1);

    // The value axis in decades, for peaks of very different heights: a box in the plot's
    // corner, which takes no room from the page.
    logScaleCheck_ = new QCheckBox(QStringLiteral("対数目盛(&Y)"), plot_);
    logScaleCheck_->setObjectName(QStringLiteral("logScaleCheck"));
    logScaleCheck_->setToolTip(QStringLiteral("電流 (強度) 軸を対数目盛にします"));
    logScaleCheck_->move(6, 4);
    connect(logScaleCheck_, &QCheckBox::toggled, plot_, &FitPlot::SetLogScale);

    // In the strip's upper right corner, where no label stands and the plot's title cannot be
    // reached, however narrow the chart (PlaceResidualKindBox).
    residualKindBox_ = new QComboBox(strip_);
    residualKindBox_->setObjectName(QStringLiteral("residualKindBox"));
    residualKindBox_->addItems(
        {QStringLiteral("残差"), QStringLiteral("標準化残差"), QStringLiteral("逸脱度残差")});
    residualKindBox_->setToolTip(QStringLiteral(
        "残差: 測定値 − フィット\n"
        "標準化残差: 最小二乗では残差をフィットの雑音で割ったもの、カウントではピアソン残差 "
        "(y − μ)/√μ\n"
        "逸脱度残差: カウントではポアソン逸脱度の各点の項の平方根 (符号つき)、最小二乗では標準化"
        "残差"));
    residualKindBox_->adjustSize();
    connect(residualKindBox_, &QComboBox::currentIndexChanged, this, &FitChart::ShowResiduals);

    connect(plot_, &FitPlot::PeakClicked, this, &FitChart::PeakClicked);
    connect(plot_, &FitPlot::BottomRangeChanged, this,
            [this] { strip_->FollowBottomRange(plot_->BottomAxisRange()); });
    connect(plot_->chart(), &QChart::plotAreaChanged, this, &FitChart::AlignStrip);
    connect(strip_->chart(), &QChart::plotAreaChanged, this, &FitChart::AlignStrip);
}

FitChart::~FitChart() = default;

QWidget* FitChart::LogScaleBox() const {
    return logScaleCheck_;
}

void FitChart::SetUnit(analysis::CurrentUnit unit) {
    plot_->SetUnit(unit);
}

void FitChart::ShowCurve(const std::vector<double>& temperatures,
                         const std::vector<double>& values) {
    plot_->ShowCurve(temperatures, values);
    temperatures_.clear();
    residuals_.clear();
    fitted_.clear();
    fit_.reset();
    strip_->Clear();
    for (ZoomableChart* chart : std::initializer_list<ZoomableChart*>{plot_, strip_}) {
        chart->SetKeptRange(std::nullopt);
    }
}

void FitChart::ShowFit(const FitLines& lines, const std::vector<double>& temperatures,
                       const std::vector<double>& fitted, const analysis::FitResult& result) {
    std::vector<QString> names;
    for (std::size_t k = 0; k < result.peaks.size(); ++k) {
        names.push_back(QStringLiteral("%1: %2 %3 K")
                            .arg(k + 1)
                            .arg(KineticsText(result.peaks[k].kinetics))
                            .arg(PageNumber(result.peaks[k].tm, 1, true)));
    }
    plot_->ShowFit(lines.lineTemperatures, lines.lines, names, lines.standardErrors);
    temperatures_ = temperatures;
    residuals_ = lines.residuals;
    fitted_ = fitted;
    fit_ = result;
    ShowResiduals();
    // The points a range left out lie in the shade.
    const bool ranged = result.fitRange.lower || result.fitRange.upper;
    for (ZoomableChart* chart : std::initializer_list<ZoomableChart*>{plot_, strip_}) {
        chart->SetKeptRange(
            ranged ? std::optional(ZoomableChart::AxisRange{result.fitFrom, result.fitTo})
                   : std::nullopt);
    }
}

void FitChart::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    PlaceResidualKindBox();
}

void FitChart::PlaceResidualKindBox() {
    residualKindBox_->move(std::max(0, strip_->width() - residualKindBox_->width() - 4), 2);
}

void FitChart::ShowResidualKind(ResidualKind kind) {
    residualKindBox_->setCurrentIndex(static_cast<int>(kind));
}

FitChart::ResidualKind FitChart::ShownResidualKind() const {
    return static_cast<ResidualKind>(residualKindBox_->currentIndex());
}

void FitChart::ShowResiduals() {
    if (temperatures_.empty()) {
        return;
    }
    switch (ShownResidualKind()) {
    case ResidualKind::Plain:
        strip_->ShowResiduals(temperatures_, residuals_);
        break;
    case ResidualKind::Standardised:
        strip_->ShowResiduals(temperatures_, ScaledResiduals(*fit_, temperatures_, fitted_, false),
                              fit_->likelihood == analysis::Likelihood::Poisson
                                  ? QStringLiteral("ピアソン残差")
                                  : QStringLiteral("標準化残差"));
        break;
    case ResidualKind::Deviance:
        strip_->ShowResiduals(temperatures_, ScaledResiduals(*fit_, temperatures_, fitted_, true),
                              QStringLiteral("逸脱度残差"));
        break;
    }
}

void FitChart::HighlightPeak(int peak) {
    plot_->HighlightPeak(peak);
}

int FitChart::HighlightedPeak() const {
    return plot_->HighlightedPeak();
}

// The two charts lay themselves out each on its own, the plot's left edge where its value labels
// end. The strip's margins are then set so that its plot stands exactly under the plot's; the
// views are equally wide. The strip's labels depend on its height alone and its temperature axis
// shows none, so its new margins move nothing else and this settles at once.
void FitChart::AlignStrip() {
    const QRectF plotArea = plot_->chart()->plotArea();
    const QRectF stripArea = strip_->chart()->plotArea();
    if (plotArea.width() <= 1 || stripArea.width() <= 1) {
        return;
    }
    const int left = strip_->ExtraLeftMargin() + qRound(plotArea.left() - stripArea.left());
    const int right = strip_->ExtraRightMargin() + qRound(stripArea.right() - plotArea.right());
    if (left != strip_->ExtraLeftMargin() || right != strip_->ExtraRightMargin()) {
        strip_->SetExtraMargins(left, right);
    }
}

} // namespace vorn
