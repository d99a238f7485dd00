#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QCoreApplication;

namespace vorn {

class Dialogs;

// Qt's own texts in Japanese, whatever the user's locale: the buttons of the boxes and of the
// progress display, the save dialog, the context menus of the fields and memos. The window is
// Japanese throughout. Without Qt's translation files they stay English. Returns whether the
// translation was found.
bool LoadQtJapanese(QCoreApplication& application);

// Builds the main window with `createWindow`, shows it and runs the event loop until it is closed
// (or a termination signal closes it). Returns the program's exit status: 0 once the window has
// closed; 1 when the window could not be built, after the error box has shown why.
int RunMainWindow(Dialogs& dialogs, const std::function<std::unique_ptr<QWidget>()>& createWindow);

} // namespace vorn
