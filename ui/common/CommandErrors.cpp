#include "ui/common/CommandErrors.h"

#include "calc/Exception.h"
#include "calc/Messages.h"
#include "ui/common/Dialogs.h"
#include "ui/common/ErrorBox.h"

#include <new>

namespace vorn {

void RunReportingErrors(Dialogs& dialogs, QWidget* owner, const QString& caption,
                        const std::function<void()>& command) {
    try {
        command();
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        ShowErrorBox(dialogs, owner, caption, e.Message());
    } catch (const std::bad_alloc&) {
        // The allocation that failed was a large one (a list doubling its storage); the box
        // itself needs little.
        ShowErrorBox(dialogs, owner, caption, messages::OutOfMemory);
    } catch (const std::exception&) {
        // Thrown past a handler, it would end the program inside Qt's event loop; the command
        // ends instead, and the window goes on.
        ShowErrorBox(dialogs, owner, caption, messages::CommandFailed);
    }
}

void ShowErrorBox(Dialogs& dialogs, QWidget* owner, const QString& caption,
                  const std::string& message) {
    dialogs.Error(owner, caption, ErrorBoxDisplayText(ErrorBoxText(message)));
}

} // namespace vorn
