#include "ui/analysis/FitChart.h"

#include "ui/analysis/FitPlot.h"
#include "ui/analysis/PageTexts.h"
#include "ui/analysis/ResidualStrip.h"

#include <QCheckBox>
#include <QLinearGradient>
#include <QVBoxLayout>

namespace vorn {

namespace {

QColor Between(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}

QLinearGradient VerticalGradient(const QColor& top, const QColor& bottom) {
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    return gradient;
}

} // namespace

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
    strip_->Clear();
}

void FitChart::ShowFit(const std::vector<double>& lineTemperatures,
                       const analysis::FitComponents& lines,
                       const std::vector<double>& temperatures,
                       const std::vector<double>& residuals, const analysis::FitResult& result) {
    std::vector<QString> names;
    for (std::size_t k = 0; k < result.peaks.size(); ++k) {
        names.push_back(QStringLiteral("%1: %2 %3 K")
                            .arg(k + 1)
                            .arg(KineticsText(result.peaks[k].kinetics))
                            .arg(PageNumber(result.peaks[k].tm, 1, true)));
    }
    plot_->ShowFit(lineTemperatures, lines, names);
    strip_->ShowResiduals(temperatures, residuals);
}

void FitChart::HighlightPeak(int peak) {
    plot_->HighlightPeak(peak);
}

int FitChart::HighlightedPeak() const {
    return plot_->HighlightedPeak();
}

void FitChart::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    SplitGradient();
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

// One gradient from the top of the plot to the bottom of the strip, each chart painting its part.
void FitChart::SplitGradient() {
    const double total = plot_->height() + strip_->height();
    if (total <= 0) {
        return;
    }
    const QColor middle =
        Between(ZoomableChart::GradientTop, ZoomableChart::GradientBottom, plot_->height() / total);
    plot_->chart()->setBackgroundBrush(VerticalGradient(ZoomableChart::GradientTop, middle));
    strip_->chart()->setBackgroundBrush(VerticalGradient(middle, ZoomableChart::GradientBottom));
}

} // namespace vorn
