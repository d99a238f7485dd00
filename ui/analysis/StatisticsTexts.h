#pragma once

#include "analysis/FitResult.h"

#include <QString>

#include <vector>

namespace vorn {

// The statistics line under the chart: the count of peaks (自動 where the fit chose it), FOM,
// R², χ²ᵣ, AIC, BIC, the residuals' scatter over the curve's noise, the points fitted of those
// read (with the binning of a long curve) and the range fitted where one was given; then, for a
// fitted background, its coefficients with their standard errors in its natural form.
QString StatisticsText(const analysis::FitResult& result);

// The line's tooltip: the objective and why, the noise ratio, the counts an automatic fit tried
// and the kinetics 自動 tried, each with its BIC and FOM, the one chosen marked.
QString StatisticsToolTip(const analysis::FitResult& result);

// The first warning and how many follow, on one line so that the chart keeps its height; and
// the whole list, for the tooltip. Both empty without warnings.
struct WarningTexts {
    QString line;
    QString all;
};
WarningTexts WarningTextsOf(const std::vector<analysis::FitWarning>& warnings);

} // namespace vorn
