#pragma once

#include <string>
#include <string_view>

// The system's own message texts (UTF-8). Shift-JIS appears only in the saved file.
namespace vorn::messages {

inline constexpr const char* NotANumber = "'%s' は浮動小数点数ではありません";
inline constexpr const char* InvalidOperation = "不正な浮動小数点数演算命令";
inline constexpr const char* ZeroDivide = "0 による浮動小数点数除算";
inline constexpr const char* Overflow = "浮動小数点数のオーバーフロー";

inline constexpr const char* ValidationCaption = "温度設定エラー";
inline constexpr const char* TemperatureImpossible = "その温度にはできません！";
inline constexpr const char* StartAboveEnd = "開始温度は終了温度より低くして下さい！";
inline constexpr const char* StepNotPositive = "積分精度は正の値にして下さい！";
inline constexpr const char* StepTooSmall = "積分精度が小さすぎます！";
inline constexpr const char* FrequencyNegative = "脱出周波数を負の値にはできません！";
inline constexpr const char* HeatingRateNegative = "温度上昇率を負の値にはできません！";

inline constexpr const char* ExpRangeError = "exp: OVERFLOW error";

// What a command ends with when memory runs out.
inline constexpr const char* OutOfMemory = "メモリが不足しています";
// What a window command ends with when a library below it fails in a way it does not name.
inline constexpr const char* CommandFailed = "予期しないエラーのため処理を中止しました";

} // namespace vorn::messages
