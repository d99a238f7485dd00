#pragma once

#include "analysis/FitResult.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vorn {

// The tables of the 統計 view, each a fit's statistics as a spreadsheet takes them:
// - CountsTried: every count and background an automatic fit tried, with its statistics, the
//   dispersion-scaled BIC the choice compared (analysis/fit/FitStatistics.h), its weight in the
//   uncertainty of the model, the one chosen and why a fit did not compete;
// - KineticsTried: every kinetics the automatic choice tried on each peak, likewise;
// - Correlation: the correlation matrix of the fitted parameters, C_ij / sqrt(C_ii C_jj) of the
//   covariance at the solution, the parameters named by their peak ("2 E") or as the
//   background's coordinate ("背景 1").
enum class StatisticsKind { CountsTried, KineticsTried, Correlation };

struct StatisticsCell {
    QString text;
    // The number exactly, for a copy; none for a cell of text.
    std::optional<double> number;
};

struct StatisticsTable {
    QStringList headings;
    std::vector<std::vector<StatisticsCell>> rows;
};

// Empty (no rows) where the fit has nothing of the kind: a count given, kinetics given, no
// covariance.
StatisticsTable StatisticsTableOf(const analysis::FitResult& result, StatisticsKind kind);

// The name of a parameter of the covariance: "2 Tm", "1 b", "背景 0".
QString ParameterName(const analysis::FitParameter& parameter);

} // namespace vorn
