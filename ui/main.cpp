#include "analysis/SolverLog.h"
#include "calc/DecimalSeparator.h"
#include "ui/Fonts.h"
#include "ui/Startup.h"
#include "ui/Unit1.h"
#include "ui/common/QtDialogs.h"

#include <QApplication>
#include <QLocale>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

QtMessageHandler defaultMessageHandler = nullptr;

bool DisplayConfigured() {
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
           !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Qt ends with qFatal, and so with abort() and perhaps a core file, when no platform plugin can
// start (a DISPLAY that names no reachable server, a missing plugin). That is a user's setting,
// not a crash: say so and fail plainly.
void MessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg && message.contains(QLatin1String("platform plugin"))) {
        std::fputs("vorn: cannot open a window: no Qt platform plugin could start (check "
                   "DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM)\n",
                   stderr);
        std::_Exit(EXIT_FAILURE);
    }
    defaultMessageHandler(type, context, message);
}

} // namespace

int main(int argc, char* argv[]) {
    if (!DisplayConfigured()) {
        std::fputs("vorn: cannot open a window: no display (set DISPLAY or QT_QPA_PLATFORM)\n",
                   stderr);
        return EXIT_FAILURE;
    }
    defaultMessageHandler = qInstallMessageHandler(MessageHandler);
    // A file-size limit makes a save fail with its message (EFBIG) instead of killing the program.
    std::signal(SIGXFSZ, SIG_IGN);

    QApplication application(argc, argv);
    vorn::SetDecimalSeparator(
        vorn::DecimalSeparatorFromSymbol(QLocale::system().decimalPoint().toUtf8().constData()));
    vorn::LoadQtJapanese(application);
    vorn::RegisterFontSubstitutions();
    vorn::analysis::QuietSolverLog();

    vorn::QtDialogs dialogs;
    return vorn::RunMainWindow(dialogs, [&] { return std::make_unique<TForm1>(dialogs); });
}
