#pragma once

#include "ui/analysis/FitChoices.h"

#include "analysis/FitSettings.h"
#include "analysis/SeriesFit.h"

#include <optional>

namespace vorn {

// The values the analysis page's boxes list, by their place in the box (AnalysisPage.ui,
// SeriesPanel.ui). A place is the box's business only: what the page keeps and fits with is the
// value. Each *At takes a place the box has, each IndexOf* a value the box lists.

// peakCountBox: 自動, then 1 to analysis::MaxPeakCount.
std::optional<int> PeakCountAt(int index);
int IndexOfPeakCount(std::optional<int> count);

// backgroundBox: 自動, なし, 一定, 直線, 指数関数.
std::optional<analysis::Background> BackgroundAt(int index);
int IndexOfBackground(std::optional<analysis::Background> background);

// kineticsBox: the six kinetics in the order of analysis::Kinetics, then 自動 and 標準.
KineticsSetting KineticsAt(int index);
int IndexOfKinetics(const KineticsSetting& kinetics);

// signBox: 自動, そのまま, 反転.
analysis::ValueSign SignAt(int index);
int IndexOfSign(analysis::ValueSign sign);

// unitBox: the units of PageTexts' Units, in their order.
analysis::CurrentUnit UnitAt(int index);
int IndexOfUnit(analysis::CurrentUnit unit);

// methodBox: 曲線ごと, 温度上昇率法, 同時フィット.
analysis::SeriesMethod MethodAt(int index);
int IndexOfMethod(analysis::SeriesMethod method);

} // namespace vorn
