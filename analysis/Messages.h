#pragma once

#include "calc/Messages.h"

#include <initializer_list>
#include <string>
#include <string_view>

// The analysis' own message texts (UTF-8), in the style of the calculation's. Reading errors
// are wrapped in FileLine so that the user sees the file and the line.
namespace vorn::analysis::messages {

inline constexpr const char* FileLine = "ファイル %s の %s 行目: %s";
inline constexpr const char* CannotReadFile = "ファイル %s を読み込めません";
inline constexpr const char* FileTooLarge = "ファイル %s は %s を超えるため読み込めません";
inline constexpr const char* EmptyFile = "ファイル %s は空です";
inline constexpr const char* NoData = "ファイル %s の %s 行に数値データの行がありません";
inline constexpr const char* TooFewPointsInFile =
    "ファイル %s のデータは %s 点です: 3 点以上が必要です";

inline constexpr const char* NotANumber = "'%s' は数値ではありません";
inline constexpr const char* NotFinite = "'%s' は有限の数値ではありません";
inline constexpr const char* MissingColumn = "%s 列目がありません";
inline constexpr const char* TemperatureNotPositive = "温度 %s K は正の値ではありません";
inline constexpr const char* TemperatureNotIncreasing =
    "温度 %s K が前の行の温度 %s K より高くありません";

inline constexpr const char* PeakCountOutOfRange = "ピークの数は 1 から 13 にして下さい";
inline constexpr const char* TooFewPoints =
    "データ点が %s 点しかありません: ピーク %s 個には %s 点以上が必要です";
inline constexpr const char* HeatingRateNotPositive = "温度上昇率は正の値にして下さい！";
inline constexpr const char* AreaNotPositive = "断面積は正の値にして下さい！";
inline constexpr const char* StartOutsideData =
    "開始温度 %s K がデータの温度範囲 %s–%s K の外にあります";
inline constexpr const char* TooManyStarts = "開始温度が %s 個ありますが、ピークは %s 個です";
inline constexpr const char* FixedPeakMissing =
    "固定するピーク %s がありません: ピークは %s 個です";
inline constexpr const char* FixedValueOutOfRange =
    "ピーク %s の %s=%s は範囲 %s–%s の外にあります";
inline constexpr const char* OrderFixedInFirstOrder =
    "次数 b を固定できるのは一般次数 (--order general) のときだけです";
inline constexpr const char* NoPositiveValues =
    "測定値に正の値がありません: ピークを求められません";
inline constexpr const char* FitFailed = "フィットに失敗しました: %s";

// `pattern` with its "%s" replaced by `values`, in order.
inline std::string FillAll(std::string_view pattern,
                           std::initializer_list<std::string_view> values) {
    std::string filled(pattern);
    for (const std::string_view value : values) {
        filled = vorn::messages::Fill(filled, value);
    }
    return filled;
}

} // namespace vorn::analysis::messages
