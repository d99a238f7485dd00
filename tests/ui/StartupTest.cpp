/*
 * Checks start-up: that Qt's own widgets speak Japanese and that RunMainWindow turns the outcome
 * of building a window into an exit status. The tests hand RunMainWindow a factory that throws or
 * returns a plain widget, and a FakeDialogs object that records error boxes instead of showing
 * them. The QApplication and the modal watchdog come from the shared test main, so they must exist
 * before these tests run. NewStartupTest hands the test object to the runner in WindowTest.cpp.
 */
#include "ui/Startup.h"

#include "calc/Exception.h"
#include "tests/ui/FakeDialogs.h"
#include "tests/ui/UiTestMain.h"
#include "ui/common/ErrorBox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <new>

using namespace Qt::StringLiterals;

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this after each test function and data row, so a stray modal window is charged
    // to the test that left it.
    void cleanup() { VERIFY_NO_STRAY_MODAL_WINDOWS(); }

    // The shared test main loads the translation as the program's start-up does: Qt's own texts
    // are Japanese whatever the locale of the machine.
    void QtsOwnTextsAreJapanese() {
        // The shared main ignores the result of its own call; asking again here makes a missing
        // translation fail with a clear cause.
        QVERIFY(vorn::LoadQtJapanese(*QCoreApplication::instance()));
        for (QWidget* field : std::initializer_list<QWidget*>{new QLineEdit, new QPlainTextEdit}) {
            // The widgets have no parent, so this owner frees them, also when a failed check
            // returns early.
            const std::unique_ptr<QWidget> owner(field);
            // The two classes share no base that offers this function, hence the casts. The caller
            // owns the menu that comes back.
            QMenu* menu = qobject_cast<QLineEdit*>(field)
                              ? qobject_cast<QLineEdit*>(field)->createStandardContextMenu()
                              : qobject_cast<QPlainTextEdit*>(field)->createStandardContextMenu();
            const std::unique_ptr<QMenu> ownedMenu(menu);
            QStringList texts;
            for (QAction* action : menu->actions()) {
                texts.append(action->text());
            }
            // The joined text is searched rather than compared, because an entry may carry a
            // mnemonic and a shortcut beside the word.
            QVERIFY2(texts.join(u"|"_s).contains(u"元に戻す"_s), qPrintable(texts.join(u"|"_s)));
            QVERIFY2(texts.join(u"|"_s).contains(u"すべてを選択"_s),
                     qPrintable(texts.join(u"|"_s)));
        }
        QFileDialog save;
        save.setAcceptMode(QFileDialog::AcceptSave);
        // A native dialog would bring the platform's labels instead of Qt's translated ones.
        save.setOption(QFileDialog::DontUseNativeDialog);
        QCOMPARE(save.labelText(QFileDialog::Reject), u"キャンセル"_s);
        QVERIFY(save.labelText(QFileDialog::FileName).startsWith(u"ファイル名"_s));
        QDialogButtonBox buttons(QDialogButtonBox::Cancel);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), u"キャンセル"_s);
    }

    // A window that cannot be built ends the program after the error box, with a status that
    // says it failed.
    void AWindowThatCannotBeBuiltEndsTheProgramWithStatus1_data() {
        QTest::addColumn<bool>("outOfMemory");
        QTest::addColumn<QString>("shown");
        // The thrown text has no full stop; the box adds one, so 作れません is shown as 作れません.
        QTest::newRow("an exception") << false << u"作れません."_s;
        QTest::newRow("out of memory") << true << u"メモリが不足しています."_s;
    }

    void AWindowThatCannotBeBuiltEndsTheProgramWithStatus1() {
        QFETCH(bool, outOfMemory);
        QFETCH(QString, shown);
        FakeDialogs dialogs;
        // The return type is spelled out because both paths throw: a deduced type would be void,
        // which is no window factory.
        const int status = vorn::RunMainWindow(dialogs, [&]() -> std::unique_ptr<QWidget> {
            if (outOfMemory) {
                throw std::bad_alloc();
            }
            throw vorn::EConvertError("作れません");
        });
        QCOMPARE(status, 1);
        const QList<FakeDialogs::Box> boxes = dialogs.TakeBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].kind, u"error"_s);
        QCOMPARE(boxes[0].caption, vorn::ApplicationTitle(vorn::ExecutableFileName()));
        QCOMPARE(boxes[0].text, shown);
    }

    void ClosingTheWindowEndsTheProgramWithStatus0() {
        FakeDialogs dialogs;
        QWidget* shownWindow = nullptr;
        // The timer is armed first because RunMainWindow blocks. It fires from the event loop, by
        // which time the factory has set shownWindow.
        QTimer::singleShot(0, [&] {
            QVERIFY(shownWindow != nullptr && shownWindow->isVisible());
            shownWindow->close();
        });
        const int status = vorn::RunMainWindow(dialogs, [&] {
            auto window = std::make_unique<QWidget>();
            // The raw pointer is kept for the timer, since ownership moves away with the returned
            // unique_ptr.
            shownWindow = window.get();
            return window;
        });
        QCOMPARE(status, 0);
        QCOMPARE(dialogs.TakeBoxes().size(), 0);
    }
};

// The class is local to this source file, so the runner gets it through this function as a plain
// QObject. The caller owns the object.
QObject* NewStartupTest() {
    return new StartupTest;
}

#include "StartupTest.moc"
