#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vorn {

class AnalysisSession;

// The vorn-cli command that fits the session's curve as its next fit would (SettingsOfFit): the
// file, how it is read, β, S, the unit, the sign, the range, the count, background, kinetics
// (each peak's where chosen), the loss, and what the fit is told of its peaks (--start, --fix,
// --bounds), with --format json; each number the shortest text that reads back to it. None for
// what the command line cannot name: no curve, a series, or one record of a sequence file (the
// command line fits all of its records as a series). Throws the fields' messages as
// SettingsOfFit does.
std::optional<QStringList> FitCommandArguments(const AnalysisSession& session);

// The arguments as one line for a POSIX shell, each quoted where it needs it.
QString ShellLine(const QStringList& arguments);

} // namespace vorn
