#include "ui/Startup.h"

#include "calc/Exception.h"
#include "calc/Messages.h"
#include "ui/CommandErrors.h"
#include "ui/ErrorBox.h"
#include "ui/TerminationSignals.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <new>

namespace vorn {

bool LoadQtJapanese(QCoreApplication& application) {
    auto* translator = new QTranslator(&application);
    if (!translator->load(QStringLiteral("qtbase_ja"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

int RunMainWindow(Dialogs& dialogs, const std::function<std::unique_ptr<QWidget>()>& createWindow) {
    const auto showFailure = [&](const std::string& message) {
        ShowErrorBox(dialogs, nullptr, ApplicationTitle(ExecutableFileName()), message);
        return 1;
    };
    std::unique_ptr<QWidget> window;
    try {
        window = createWindow();
    } catch (const Exception& e) {
        return showFailure(e.Message());
    } catch (const std::bad_alloc&) {
        return showFailure(messages::OutOfMemory);
    }
    const TerminationSignals terminationSignals([] {
        QApplication::closeAllWindows();
        QCoreApplication::quit();
    });
    window->show();
    QApplication::exec();
    return 0;
}

} // namespace vorn
