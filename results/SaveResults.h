#pragma once

#include <string>
#include <string_view>

namespace vorn {

// Writes the save buffer's text (UTF-8, CR LF line breaks) to `path` in Shift-JIS (code page
// 932), with no byte-order mark: the whole text, nothing else. The text goes to a temporary file
// in the same folder that replaces the target only once it is completely written and flushed,
// so a failure leaves an earlier file as it was. A path that is a symbolic link saves to the
// file it points to; a replaced file keeps its permissions.
// Throws EFCreateError ("ファイル <path> を作成できません") when the file cannot be created or an
// existing one may not be written, EWriteError ("ストリームへの書き込みエラー") when writing
// fails, and EWriteError naming the first character that Shift-JIS cannot express.
void SaveResults(std::string_view text, const std::string& path);

} // namespace vorn
