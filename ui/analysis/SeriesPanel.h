#pragma once

#include <QWidget>

#include <memory>
#include <string>

namespace Ui {
class SeriesPanel;
} // namespace Ui

namespace vorn {

class AnalysisSession;
class SeriesCurveModel;
class SharedPeakModel;

// The analysis page's part for a series of curves, a view of the session's series: how the
// series is analysed (解析法), the levels it shares once fitted by the heating-rate method or all
// at once, and the list of its curves with their β and, once fitted, their peaks. The curve whose
// row is current is the session's curve shown.
//
// Its controls, from SeriesPanel.ui:
//   methodBox     曲線ごと, 温度上昇率法, 同時フィット, 熱窓法, Bucci or 分布
//   lossTemperaturesEdit
//                 熱窓法 and Bucci: the temperatures (K, separated by commas) of the Debye loss,
//                 empty for each relaxation's Tm; shown for those methods
//   sharedTable   the shared levels (SharedPeakModel), shown for a result that has them
//   curveTable    the curves (SeriesCurveModel)
class SeriesPanel final : public QWidget {
    Q_OBJECT

public:
    explicit SeriesPanel(QWidget* parent = nullptr);
    ~SeriesPanel() override;

    // The session the panel shows and edits, from now on; made by the form before it has one.
    void SetSession(AnalysisSession& session);

    SeriesCurveModel& Curves() const { return *curves_; }

signals:
    // Loss temperatures that are not positive numbers, with the message of the first.
    void EditRefused(const std::string& message);

private:
    void ShowMethod();
    void ShowWindowColumns();
    void TakeLossTemperatures();
    void ShowResult();
    void ShowCurve(int curve);
    void FitSharedTableToRows();
    void ResizeColumns();

    std::unique_ptr<Ui::SeriesPanel> ui_;
    AnalysisSession* session_ = nullptr;
    SeriesCurveModel* curves_ = nullptr;
    SharedPeakModel* shared_;
};

} // namespace vorn
