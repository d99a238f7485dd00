#include "calc/DecimalSeparator.h"
#include "calc/Exception.h"
#include "ui/ErrorBox.h"
#include "ui/QtDialogs.h"
#include "ui/ResultChart.h"
#include "ui/TerminationSignals.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QLocale>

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

    QApplication application(argc, argv);
    vorn::SetDecimalSeparator(
        vorn::DecimalSeparatorFromSymbol(QLocale::system().decimalPoint().toUtf8().constData()));
    RegisterFontSubstitutions();

    vorn::QtDialogs dialogs;
    try {
        TForm1 form(dialogs);
        const vorn::TerminationSignals terminationSignals([] {
            QApplication::closeAllWindows();
            QCoreApplication::quit();
        });
        form.show();
        QApplication::exec();
    } catch (const vorn::Exception& e) {
        dialogs.Error(nullptr, vorn::ApplicationTitle(vorn::ExecutableFileName()),
                      QString::fromStdString(vorn::ErrorBoxText(e.Message())));
    }
    return 0;
}
