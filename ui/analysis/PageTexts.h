#pragma once

#include "analysis/FitResult.h"
#include "analysis/FitSettings.h"
#include "analysis/SeriesFit.h"

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace vorn {

// The units of measured values as the analysis page writes them: "nA", "pA", "μA", "A", and
// "カウント" for the counts of a glow curve.
QString UnitText(analysis::CurrentUnit unit);

// The backgrounds as the page names them: "なし", "一定", "直線", "指数関数".
QString BackgroundText(analysis::Background background);

// The background's natural form: "a", "a + b T", "a + b exp(T/c)"; empty for none.
QString BackgroundFormula(analysis::Background background);

// The kinetics as the page names them: "一次", "一般次数".
QString KineticsText(analysis::Kinetics kinetics);

// The symbol of the pre-exponential factor, which means another thing in each kinetics: ν (first
// order), s′ (general order), s′m (mixed order), s (OTOR, and every level of a distribution).
QString FrequencySymbol(analysis::Kinetics kinetics);

// The heading of a column of frequencies: the one factor the peaks share the meaning of, or each
// of them once where the kinetics differ ("ν (Hz)", "ν, s (Hz)").
QString FrequencyHeading(const std::vector<analysis::Kinetics>& kinetics);

// The symbol of the kinetics' own parameter: b, α, R, σE (the width or the scale of the
// distribution); empty for first order, which has none.
QString ParameterSymbol(analysis::Kinetics kinetics);

// What the fit minimised and why, with the figures that decided: "最小二乗 (ポアソンのフィットの
// ばらつきが雑音の 7.7 倍: モデルのずれが計数の雑音より大きい)".
QString ObjectiveChoiceText(const analysis::FitResult& result);

// The ways of analysing a series as the page names them: 曲線ごと, 温度上昇率法, 同時フィット.
QString MethodText(analysis::SeriesMethod method);

// Every unit, in the order the page offers them.
inline constexpr analysis::CurrentUnit Units[] = {
    analysis::CurrentUnit::Nanoampere, analysis::CurrentUnit::Picoampere,
    analysis::CurrentUnit::Microampere, analysis::CurrentUnit::Ampere,
    analysis::CurrentUnit::Counts};

// A number as the page shows it: printf's %.Ng with `digits` significant digits, or %.Nf with
// `digits` decimals where `fixed`, with the program's decimal separator whatever LC_NUMERIC says.
QString PageNumber(double value, int digits, bool fixed = false);

// A number exactly: the shortest text that reads back to the same double, with the program's
// decimal separator. What a copy to a spreadsheet carries.
QString ExactNumber(double value);

// The role under which the page's tables give a cell's number exactly (ExactNumber), which
// PeakTableView copies.
inline constexpr int ExactNumberRole = Qt::UserRole;

// A table cell of a number, for the roles every number cell answers alike: PageNumber for
// display, ExactNumber for ExactNumberRole, right alignment; empty for a missing or non-finite
// number, and an invalid QVariant for every other role.
QVariant NumberCell(std::optional<double> value, int digits, bool fixed, int role);

} // namespace vorn
