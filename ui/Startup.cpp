/*
 * Both functions need the application object to exist already; installing the translation first
 * lets the window's Qt texts come up in Japanese.
 */
#include "ui/Startup.h"

#include "ui/TerminationSignals.h"
#include "ui/common/CommandErrors.h"
#include "ui/common/ErrorBox.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace vorn {

bool LoadQtJapanese(QCoreApplication& application) {
    // installTranslator takes no ownership, so the application is made the parent and keeps the
    // translator alive.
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
    std::unique_ptr<QWidget> window;
    RunReportingErrors(dialogs, nullptr, ApplicationTitle(ExecutableFileName()),
                       [&] { window = createWindow(); });
    // Still null when createWindow threw.
    if (!window) {
        return 1;
    }
    // Declared after the window, so the signal handlers are removed before the window is
    // destroyed.
    const TerminationSignals terminationSignals([] {
        QApplication::closeAllWindows();
        QCoreApplication::quit();
    });
    window->show();
    QApplication::exec();
    return 0;
}

} // namespace vorn
