#pragma once

#include <QString>

#include <functional>
#include <string>

class QWidget;

namespace vorn {

class Dialogs;

// Runs a command the way an event loop reports what escapes a handler: a vorn::Exception ends
// the command and is shown in the error box owned by `owner` with `caption` (EAbort silently),
// and so does running out of memory or any other std::exception (messages::CommandFailed);
// what the command did before stays done.
void RunReportingErrors(Dialogs& dialogs, QWidget* owner, const QString& caption,
                        const std::function<void()>& command);

// Shows an exception's message as RunReportingErrors does.
void ShowErrorBox(Dialogs& dialogs, QWidget* owner, const QString& caption,
                  const std::string& message);

} // namespace vorn
