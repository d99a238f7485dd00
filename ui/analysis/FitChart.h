#pragma once

#include "analysis/EvaluateFit.h"
#include "analysis/FitResult.h"
#include "analysis/FitSettings.h"
#include "ui/analysis/FitLines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>

#include <optional>
#include <vector>

namespace vorn {

class FitPlot;
class ResidualStrip;

// The analysis page's chart: the fit's plot (FitPlot) with the residual strip (ResidualStrip)
// below it in one frame, white as a figure. The strip's plot area stands exactly under the plot's,
// and its temperature axis follows the plot's zoom and pan. The residuals are shown as they are,
// standardised or as the deviance's terms (FitLines), as chosen in the box in the strip's corner.
// Where the fit had a range, both shade the temperatures it left out.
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
    // The fit's lines and its band, and its residuals at the measured temperatures, the values
    // as fitted (AsFitted) beside them for the residuals scaled; the legend names each peak by its
    // number, kinetics and Tm from `result` ("2: 一次 353.8 K").
    void ShowFit(const FitLines& lines, const std::vector<double>& temperatures,
                 const std::vector<double>& fitted, const analysis::FitResult& result);

    enum class ResidualKind { Plain, Standardised, Deviance };
    void ShowResidualKind(ResidualKind kind);
    ResidualKind ShownResidualKind() const;
    QComboBox* ResidualKindBox() const { return residualKindBox_; }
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
        const bool kindShown = residualKindBox_->isVisible();
        logScaleCheck_->hide();
        residualKindBox_->hide();
        auto picture = draw();
        logScaleCheck_->setVisible(boxShown);
        residualKindBox_->setVisible(kindShown);
        HighlightPeak(highlighted);
        return picture;
    }

signals:
    void PeakClicked(int peak);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceResidualKindBox();
    void AlignStrip();
    void ShowResiduals();

    FitPlot* plot_;
    ResidualStrip* strip_;
    QCheckBox* logScaleCheck_;
    QComboBox* residualKindBox_;
    // What the strip shows, at the measured temperatures: the residuals, and the values fitted
    // and the fit, from which the scaled kinds are computed when chosen.
    std::vector<double> temperatures_;
    std::vector<double> residuals_;
    std::vector<double> fitted_;
    std::optional<analysis::FitResult> fit_;
};

} // namespace vorn
