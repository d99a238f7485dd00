#pragma once

#include "ui/analysis/AnalysisSession.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vorn {

// The vorn-cli command that makes a fit of a curve alone as `source` says it was (or will be)
// made: the file, how it is read, β, S, the unit, the sign, the range, the count, background,
// kinetics (each peak's where chosen), the loss, and what the fit is told of its peaks
// (--start, --fix, --bounds), with --format json; each number the shortest text that reads back
// to it. None for a record of a sequence file, which the command line cannot pick out (it fits
// all of the file's records as a series). Throws the conversion's message for a range typed
// that is no number.
std::optional<QStringList> FitCommandArguments(const AnalysisSession::FitSource& source);

// The command of the fit shown where the session made it, else of its next fit (the same until
// the table tells the next fit something); none without a curve, for a series, and where
// FitCommandArguments gives none.
std::optional<QStringList> ShownFitCommand(const AnalysisSession& session);

// The arguments as one line for a POSIX shell, each quoted where it needs it.
QString ShellLine(const QStringList& arguments);

} // namespace vorn
