#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

// The one entry point of the window test programs (UiTestMain.cpp): it chooses the offscreen
// platform unless another one is set, registers the window's fonts, starts the modal watchdog and
// runs the program's tests through RunUiTests, which each test program defines.
int RunUiTests(int argc, char** argv);

// A modal window that a test opens without answering it would wait for a click for ever. The
// watchdog closes any modal window within a fifth of a second and remembers it; every test's
// cleanup fails on what it found (VerifyNoStrayModalWindows).
class ModalWatchdog final : public QObject {
public:
    ModalWatchdog();
    static ModalWatchdog& Current();

    // While paused, a test answers a real box itself.
    void SetPaused(bool paused) { paused_ = paused; }
    QStringList TakeStrays();

private:
    QTimer timer_;
    QStringList strays_;
    bool paused_ = false;
};

// For a test's cleanup(): fails the test that left a modal window nobody answered.
#define VERIFY_NO_STRAY_MODAL_WINDOWS()                                                            \
    do {                                                                                           \
        const QStringList stray = ModalWatchdog::Current().TakeStrays();                           \
        QVERIFY2(stray.isEmpty(), qPrintable(QStringLiteral("modal windows nobody answered: ") +   \
                                             stray.join(QStringLiteral(", "))));                   \
    } while (false)
