#pragma once

#include <string_view>

namespace vorn::saved {

// The labels of the saved result file, written by the calculation's result texts and recognised
// by the reader of measured curves, which takes a saved file's β, area and unit from them. The
// file is Shift-JIS; these are its UTF-8 texts before the conversion. The units are as the saved
// files have always had them, "(K/mm)" and "(mm-2)" included.
struct HeaderLabel {
    std::string_view label;
    std::string_view unit;
};

inline constexpr HeaderLabel TrapDensity = {"トラップの面密度＝", "(cm-2)"};
inline constexpr HeaderLabel ActivationEnergy = {"活性化エネルギー＝", "(eV)"};
inline constexpr HeaderLabel EscapeFrequency = {"脱出周波数＝", "(Hz)"};
inline constexpr HeaderLabel StartTemperature = {"開始温度＝", "(K)"};
inline constexpr HeaderLabel EndTemperature = {"終了温度＝", "(K)"};
inline constexpr HeaderLabel HeatingRate = {"温度上昇率＝", "(K/mm)"};
inline constexpr HeaderLabel Area = {"断面積＝", "(mm-2)"};
inline constexpr HeaderLabel IntegrationStep = {"積分精度＝", ""};

// The column heading: "温度(K)", nine spaces, "放出電流(nA)"; the value column's unit is the
// text in the parentheses after CurrentHeading.
inline constexpr std::string_view ColumnHeading = "温度(K)         放出電流(nA)";
inline constexpr std::string_view CurrentHeading = "放出電流(";
// The gap between a data line's temperature and current, and that of the peak report's line.
inline constexpr std::string_view DataGap = "         ";
inline constexpr std::string_view PeakGap = "          ";
// The title of the peak report, which follows the data.
inline constexpr std::string_view PeakTitle = "ピーク値";

} // namespace vorn::saved
