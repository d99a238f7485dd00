#pragma once

// The messages of saving results (UTF-8 here; the saved file itself is Shift-JIS).
namespace vorn::messages {

inline constexpr const char* CannotCreateFile = "ファイル %s を作成できません";
inline constexpr const char* StreamWriteError = "ストリームへの書き込みエラー";
inline constexpr const char* NotShiftJis = "Shift-JIS で保存できない文字があります: %s (U+%s)";
inline constexpr const char* ShiftJisUnavailable =
    "Shift-JIS (CP932) の変換器がないため保存できません";

} // namespace vorn::messages
