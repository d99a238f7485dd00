#include "tests/ui/UiTestMain.h"

#include "analysis/SolverLog.h"
#include "ui/Fonts.h"
#include "ui/Startup.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

namespace {

ModalWatchdog* current = nullptr;

} // namespace

ModalWatchdog::ModalWatchdog() {
    current = this;
    connect(&timer_, &QTimer::timeout, this, [this] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && !paused_) {
            strays_.append(QString::fromLatin1(modal->metaObject()->className()) +
                           QLatin1Char(' ') + modal->windowTitle());
            modal->close();
        }
    });
    timer_.start(200);
}

ModalWatchdog& ModalWatchdog::Current() {
    return *current;
}

QStringList ModalWatchdog::TakeStrays() {
    return std::exchange(strays_, {});
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // What the window keeps between starts goes to a folder of the test's own, never into the
    // user's settings, and starts empty.
    const QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
    QApplication application(argc, argv);
    // As the program starts: Qt's own texts in Japanese, the IPA fonts for the form's.
    vorn::LoadQtJapanese(application);
    vorn::RegisterFontSubstitutions();
    vorn::analysis::QuietSolverLog();
    ModalWatchdog watchdog;
    return RunUiTests(argc, argv);
}
