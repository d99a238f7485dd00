#pragma once

#include <string>
#include <string_view>

namespace vorn {

// Writes the save buffer's text (UTF-8, CR LF line breaks) to `path` in Shift-JIS (code page
// 932), with no byte-order mark: the whole text, nothing else, replacing an earlier file only
// once it is completely written (see ResultFile).
// Throws EWriteError naming the first character that Shift-JIS cannot express (nothing is
// created then), EFCreateError (messages::CannotCreateFile) when the file cannot be created or an
// existing one may not be written, and EWriteError (messages::StreamWriteError) when writing fails.
void SaveResults(std::string_view text, const std::string& path);

} // namespace vorn
