#pragma once

#include <filesystem>
#include <vector>

namespace vorn::cli {

// The files of `folder` that vorn-cli fit reads as curves, in the order of their names: those
// whose name has the extension of a curve or a sequence file (.csv, .txt, .dat, .tsv, .bin,
// .binx, .xsyg, .xlum, in any case) and does not start with a dot, and that are regular files,
// reached through symbolic links too. A subfolder, a FIFO or a device of such a name is passed
// over, and an entry of another name is not looked at.
//
// Throws EAnalysisError naming the folder when it cannot be read (messages::CannotReadFolder),
// and naming the entry when a curve's name leads nowhere: a symbolic link that points to itself
// in a loop (messages::LinkLoop), to a file that does not exist or into a folder that may not be
// entered (messages::CannotReadFile).
std::vector<std::filesystem::path> CurveFilesInFolder(const std::filesystem::path& folder);

} // namespace vorn::cli
