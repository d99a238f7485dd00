#pragma once

#include "cli/InputFile.h"
#include "cli/StandardOutput.h"

#include <string>
#include <string_view>
#include <vector>

namespace vorn::cli {

// True when `path` names a regular file that was read (`filesRead`): the same device and inode,
// however it is spelled or linked. Writing the components there would replace a measurement or a
// list with the fit; a terminal that is both standard input and the components' target loses
// nothing.
bool NamesAFileRead(const std::string& path, const std::vector<FileIdentity>& filesRead);

// Writes the components CSV to the file `path` names:
// - standard output's own file (/dev/stdout, or the file it is redirected to) through `out`,
//   ahead of the report, so that neither overwrites the other;
// - another existing file that is not a regular file (a FIFO, a terminal, a device) in place,
//   as it is; a file renamed over it would take its place or fail;
// - a regular file, or a new one, as ResultFile writes it: replaced only when complete.
// Throws EFCreateError when the file cannot be opened or created, EWriteError when writing
// fails, OutputError when standard output does.
void WriteComponentsFile(const std::string& path, std::string_view text, StandardOutput& out);

} // namespace vorn::cli
