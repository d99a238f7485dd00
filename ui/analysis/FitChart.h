#pragma once

#include "analysis/EvaluateFit.h"
#include "analysis/FitResult.h"
#include "analysis/FitSettings.h"

#include <QCheckBox>
#include <QFrame>

#include <vector>

namespace vorn {

class FitPlot;
class ResidualStrip;

// The analysis page's chart: the fit's plot (FitPlot) with the residual strip (ResidualStrip)
// below it in one frame and one gradient. The strip's plot area stands exactly under the plot's,
// and its temperature axis follows the plot's zoom and pan.
class FitChart final : public QFrame {
    Q_OBJECT

public:
    explicit FitChart(QWidget* parent = nullptr);
    ~FitChart() override;

    FitPlot* Plot() const { return plot_; }
    ResidualStrip* Strip() const { return strip_; }

    void SetUnit(analysis::CurrentUnit unit);
    // A new curve without a fit.
    void ShowCurve(const std::vector<double>& temperatures, const std::vector<double>& values);
    // The fit's lines at `lineTemperatures` and its residuals at the measured temperatures; the
    // legend names each peak by its number, kinetics and Tm from `result` ("2: 一次 353.8 K").
    void ShowFit(const std::vector<double>& lineTemperatures, const analysis::FitComponents& lines,
                 const std::vector<double>& temperatures, const std::vector<double>& residuals,
                 const analysis::FitResult& result);
    void HighlightPeak(int peak);
    int HighlightedPeak() const;
    // 対数目盛, the chart's one control, for the page's order of Tab.
    QWidget* LogScaleBox() const;

    // Runs `draw` (a picture of the chart for a file) with the chart as a figure shows it: no
    // peak highlighted, whatever the table's selection, and without the log-scale box.
    template <typename Draw> auto AsPicture(Draw draw) {
        const int highlighted = HighlightedPeak();
        HighlightPeak(-1);
        const bool boxShown = logScaleCheck_->isVisible();
        logScaleCheck_->hide();
        auto picture = draw();
        logScaleCheck_->setVisible(boxShown);
        HighlightPeak(highlighted);
        return picture;
    }

signals:
    void PeakClicked(int peak);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void AlignStrip();
    void SplitGradient();

    FitPlot* plot_;
    ResidualStrip* strip_;
    QCheckBox* logScaleCheck_;
};

} // namespace vorn
