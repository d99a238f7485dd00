#pragma once

#include <QString>

#include <string>

namespace vorn {

class AnalysisSession;

// A session file (.vorn): the analysis open on the page as JSON, to be opened again later or
// elsewhere. It holds the files open by their paths with their record (how they are read, the
// fit's choices, what the next fit is told of the peaks: holds, ranges, starts, kinetics, and the
// last fit, RecordJson), and the fields' β, S and unit:
//   {"vorn_session": 1, "heating_rate": "2", "area": "1", "unit": "counts",
//    "paths": [...], "record": {...}}
// Opening it reads the files again and shows the fit kept without fitting; a file whose points
// have changed since keeps the settings alone (AnalysisSession::OpenRecord).
std::string SessionFileBytes(const AnalysisSession& session);
// Throws an EAnalysisError with the file's name for a file that is not a session file; what the
// reader of the curves throws for the files it names.
void OpenSessionFile(AnalysisSession& session, const QString& path);

inline constexpr const char* SessionFileSuffix = ".vorn";

} // namespace vorn
