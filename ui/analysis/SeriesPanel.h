#pragma once

#include "analysis/SeriesFit.h"
#include "ui/analysis/SeriesCurveModel.h"

#include <QWidget>

#include <memory>
#include <vector>

namespace Ui {
class SeriesPanel;
} // namespace Ui

namespace vorn {

class SharedPeakModel;

// The analysis page's part for a series of curves: how the series is analysed (解析法), the
// levels it shares once fitted by the heating-rate method or all at once, and the list of its
// curves with their β and, once fitted, their peaks. The curve whose row is current is the one
// the page shows in detail.
//
// Its controls, from SeriesPanel.ui:
//   methodBox     曲線ごと, 温度上昇率法 or 同時フィット
//   sharedTable   the shared levels (SharedPeakModel), shown for a result that has them
//   curveTable    the curves (SeriesCurveModel)
class SeriesPanel final : public QWidget {
    Q_OBJECT

public:
    explicit SeriesPanel(QWidget* parent = nullptr);
    ~SeriesPanel() override;

    SeriesCurveModel& Curves() const { return *curves_; }
    SharedPeakModel& SharedPeaks() const { return *shared_; }
    analysis::SeriesMethod Method() const;

    // New curves without a result, the first shown.
    void SetCurves(std::vector<SeriesCurveModel::Curve> curves);
    void ShowResult(const analysis::SeriesResult& result);
    void ClearResult();

    // The curve shown, from 0; -1 without curves.
    int ShownCurve() const;
    void ShowCurve(int curve);

signals:
    // Another curve is shown: the user chose it, or ShowCurve did. SetCurves, ShowResult and
    // ClearResult keep the curve shown, or show the first, without a word: the page draws then.
    void ShownCurveChanged(int curve);

private:
    void FitSharedTableToRows();
    void ResizeColumns();

    std::unique_ptr<Ui::SeriesPanel> ui_;
    SeriesCurveModel* curves_;
    SharedPeakModel* shared_;
};

} // namespace vorn
