/*
 * Drives the main form with key presses and mouse clicks and compares what its memos, chart, saved
 * files and boxes hold afterwards. For each test row init() builds a new FakeDialogs and a TForm1
 * that talks to it, and cleanup() takes both down again. A test queues its dialog answers or
 * callbacks in the fake first, then clicks a button; the form asks the fake during that click, and
 * the test reads the results once it returns. Rows come from the function with the same name and
 * the ending _data. RunUiTests runs this class and two more test objects and joins their results
 * into one exit status.
 */
#include "tests/ui/FakeDialogs.h"
#include "tests/ui/UiTestMain.h"

#include "calc/Messages.h"
#include "ui/TerminationSignals.h"
#include "ui/Unit1.h"
#include "ui/calculation/ResultChart.h"
#include "ui/common/ErrorBox.h"
#include "ui/common/QtDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <qpa/qwindowsysteminterface.h>

#include <iconv.h>

#include <csignal>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The ninth line of a listing and the second line of a peak report. The blanks are part of the
// compared text.
const QString ColumnHeading = u"温度(K)         放出電流(nA)"_s;
// The nine lines a Run writes ahead of its data when the fields hold their start values. Tests
// therefore find data line i at index 9 + i of the listing.
const QStringList DefaultHeader = {
    u"トラップの面密度＝10000000000000(cm-2)"_s,
    u"活性化エネルギー＝0.8(eV)"_s,
    u"脱出周波数＝100000000(Hz)"_s,
    u"開始温度＝200(K)"_s,
    u"終了温度＝400(K)"_s,
    u"温度上昇率＝2(K/mm)"_s,
    u"断面積＝1(mm-2)"_s,
    u"積分精度＝0.1"_s,
    ColumnHeading,
};

// The memo's lines as it shows them; a text that ends with a break gives no empty last line.
QStringList Lines(const QPlainTextEdit* memo) {
    // Tests that care about the final break itself have to look at toPlainText(), since it is
    // dropped here.
    QString text = memo->toPlainText();
    if (text.endsWith(u'\n')) {
        text.chop(1);
    }
    // Splitting an empty string would give a list with one empty line, so an empty memo needs a
    // case of its own to count as zero lines. "Memo1\n" gives one line, "a\nb" and "a\nb\n" both
    // give two.
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

// Gives the bytes a saved file must hold for a text. It converts with iconv directly, so the
// expectation does not come from the form's own Save.
QByteArray Cp932(const QString& text) {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    QByteArray utf8 = text.toUtf8();
    // A CP932 character takes at most two bytes and a UTF-8 character at least one, so twice the
    // input size is always enough and iconv does not stop for lack of room.
    QByteArray out(utf8.size() * 2 + 16, '\0');
    char* in = utf8.data();
    size_t inLeft = static_cast<size_t>(utf8.size());
    char* outPtr = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    // iconv moves both pointers and counts both sizes down as it goes, which is why it gets copies
    // of the pointers and not the byte arrays' own.
    const size_t converted = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    // A character CP932 does not have makes iconv return -1. The marker text then makes the
    // comparison fail visibly instead of comparing half a text.
    if (converted == static_cast<size_t>(-1)) {
        return "<not CP932>";
    }
    // outLeft is now the unused rest of the buffer, so the difference is the number of bytes
    // written.
    out.truncate(out.size() - static_cast<qsizetype>(outLeft));
    return out;
}

// A file that cannot be opened gives a marker and not an empty array, because an empty file is a
// valid result: SaveWithoutRun expects exactly that after a Clear.
QByteArray FileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return "<cannot open>";
    }
    return file.readAll();
}

// The caption of the error box, by the title rule applied to this test program's name.
QString ExpectedTitle() {
    const QString name =
        QFileInfo(QCoreApplication::applicationFilePath()).fileName().section(u'.', 0, 0);
    // The first character keeps its case and the rest becomes lower case, so "CALC.V2.EXE" would
    // give "Calc". TitleRule checks ApplicationTitle() itself against fixed examples.
    return name.left(1) + name.mid(1).toLower();
}

} // namespace

// Qt Test calls the private slots as tests, with init() before and cleanup() after each row. The
// members and functions above the slots are helpers. A failed QCOMPARE or QVERIFY marks the test
// as failed but returns only from the function it stands in, so after a failure inside a helper
// the calling test runs on.
class WindowTest : public QObject {
    Q_OBJECT

private:
    // The form is built on a reference to this object and asks it for answers later, so it has to
    // outlive the form. Being declared first, it is also destroyed last.
    std::unique_ptr<FakeDialogs> dialogs;
    std::unique_ptr<TForm1> form;
    // The form's controls, found by their object names.
    QLineEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6, *Edit7, *Edit8;
    // The form owns the controls. These pointers are filled again by init() for each row and
    // dangle as soon as cleanup() has reset the form.
    QPushButton *Button1, *Button2, *Button3, *Button4;
    QPlainTextEdit *Memo1, *Memo2, *Memo3;
    ResultChart* Chart1;
    QTabWidget* PageControl1;
    QWidget *TabSheet1, *TabSheet2;
    QGroupBox* GroupBox1;
    QLabel* Label1;

    // The widget type is deduced from the member passed in, so a control with the right name but
    // another type is not found either and fails the check under its name.
    template <typename Widget> void Find(Widget*& widget, const char* name) {
        widget = form->findChild<Widget*>(QLatin1String(name));
        QVERIFY2(widget != nullptr, name);
    }
    void FindControls() {
        // The pairs hold the addresses of the members, so that Find, which takes its pointer by
        // reference, fills the member itself and not a copy in the list.
        for (auto [edit, name] : {std::pair{&Edit1, "Edit1"},
                                  {&Edit2, "Edit2"},
                                  {&Edit3, "Edit3"},
                                  {&Edit4, "Edit4"},
                                  {&Edit5, "Edit5"},
                                  {&Edit6, "Edit6"},
                                  {&Edit7, "Edit7"},
                                  {&Edit8, "Edit8"}}) {
            Find(*edit, name);
        }
        for (auto [button, name] : {std::pair{&Button1, "Button1"},
                                    {&Button2, "Button2"},
                                    {&Button3, "Button3"},
                                    {&Button4, "Button4"}}) {
            Find(*button, name);
        }
        for (auto [memo, name] :
             {std::pair{&Memo1, "Memo1"}, {&Memo2, "Memo2"}, {&Memo3, "Memo3"}}) {
            Find(*memo, name);
        }
        Find(Chart1, "Chart1");
        Find(PageControl1, "PageControl1");
        Find(TabSheet1, "TabSheet1");
        Find(TabSheet2, "TabSheet2");
        Find(GroupBox1, "GroupBox1");
        Find(Label1, "Label1");
    }

    // QTest::keyClicks knows ASCII only; other characters arrive as a key event carrying text,
    // the way an input method delivers them.
    static void Type(QWidget* widget, const QString& text) {
        // This goes by UTF-16 unit, so a character outside the basic plane would arrive as two
        // separate events. The texts typed in these tests have none.
        for (const QChar c : text) {
            if (c.unicode() < 0x80) {
                QTest::keyClick(widget, c.toLatin1());
            } else {
                QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c),
                                    Qt::NoModifier);
            }
        }
    }
    // Replaces the field's text the way a user would: select all, delete, type. An empty text
    // leaves the field empty. The comparison at the end catches characters that the field did not
    // take, before a Run is judged on the wrong input.
    void SetField(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        Type(edit, text);
        QCOMPARE(edit->text(), text);
    }
    // Fills the fields from Edit1 onwards. A shorter list leaves the later fields as they are,
    // while an empty string in the list clears its field. More than eight texts would index past
    // the array.
    void SetFields(const QStringList& texts) {
        const std::array<QLineEdit*, 8> edits = {Edit1, Edit2, Edit3, Edit4,
                                                 Edit5, Edit6, Edit7, Edit8};
        for (qsizetype i = 0; i < texts.size(); ++i) {
            SetField(edits[static_cast<std::size_t>(i)], texts[i]);
        }
    }
    // Takes the field number 1 to 8 as in the object names, for tests whose rows name a field by
    // number.
    QLineEdit* Edit(int number) const {
        return form->findChild<QLineEdit*>(u"Edit%1"_s.arg(number));
    }
    // Sends the click to the button itself, at its centre, whatever may lie on top of it.
    // PeakButtonCoversMemo3 has to click through the window for that reason.
    void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // The command runs inside the click, boxes and dialogs included, so when this returns the Run
    // has ended and its results can be compared at once.
    void Run() { Click(Button1); }
    void Clear() { Click(Button2); }
    void Save() { Click(Button3); }
    void Peak() { Click(Button4); }

    // The state after a Clear or a refused input. It differs from the state after start, when each
    // memo still shows its own name.
    void ExpectNoResults() {
        QCOMPARE(Memo1->toPlainText(), QString());
        QCOMPARE(Memo2->toPlainText(), QString());
        QCOMPARE(Memo3->toPlainText(), QString());
        QCOMPARE(Chart1->Points().size(), 0);
    }
    // Expects exactly one box, of kind "error", with the form as its owner. The count is compared
    // first because a failed comparison leaves the function, so that boxes[0] is not read from an
    // empty list.
    void ExpectErrorBox(const QString& text) {
        const QList<FakeDialogs::Box> boxes = dialogs->TakeBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].kind, u"error"_s);
        QCOMPARE(boxes[0].caption, ExpectedTitle());
        QCOMPARE(boxes[0].text, text);
        QCOMPARE(boxes[0].owner, form.get());
    }

private slots:
    void init() {
        // The fake comes first, since the form's constructor needs it.
        dialogs = std::make_unique<FakeDialogs>();
        form = std::make_unique<TForm1>(*dialogs);
        FindControls();
        form->show();
        // Keyboard focus belongs to the active window. Until the form is active
        // QApplication::focusWidget() can be null, and the tests that walk through the fields or
        // press keys rely on it.
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

    void cleanup() {
        // The form goes before the fake it refers to. The checks below may return early and skip
        // the reset at the end; init() then simply replaces the old fake, which nothing uses any
        // more.
        form.reset();
        VERIFY_NO_STRAY_MODAL_WINDOWS();
        // Questions for which the test queued no answer also fail it, so a dialog that opens
        // unexpectedly does not pass unnoticed.
        const QStringList unanswered = dialogs->Unanswered();
        QVERIFY2(unanswered.isEmpty(), qPrintable(unanswered.join(u", "_s)));
        dialogs.reset();
    }

    // One row for each control: its object name, its place within its parent and its text or
    // title. A size of -1 by -1 means that just the top-left corner counts.
    void FormControls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("bounds");
        QTest::addColumn<QString>("text");

        QTest::newRow("PageControl1") << u"PageControl1"_s << QRect(0, 0, 681, 529) << QString();
        const char* defaults[] = {"1e13", "0.8", "1e8", "200", "400", "2", "1", "0.1"};
        // The eight fields stand 48 pixels apart: Edit1 at y 32, Edit2 at 80 and Edit8 at 32 + 48
        // * 7 = 368.
        for (int i = 0; i < 8; ++i) {
            const QString name = u"Edit%1"_s.arg(i + 1);
            QTest::newRow(qPrintable(name))
                << name << QRect(16, 32 + 48 * i, 113, 20) << QString::fromLatin1(defaults[i]);
        }
        QTest::newRow("Button1") << u"Button1"_s << QRect(16, 400, 113, 41) << u"実行"_s;
        QTest::newRow("Button2") << u"Button2"_s << QRect(16, 448, 49, 49) << u"クリア"_s;
        QTest::newRow("Button3") << u"Button3"_s << QRect(80, 448, 49, 49) << u"保存"_s;
        QTest::newRow("Chart1") << u"Chart1"_s << QRect(184, 16, 481, 297) << QString();
        // Each memo starts out holding its own name and a line break. Tests that look at a memo
        // before any Run or Clear have to count that line.
        QTest::newRow("Memo1") << u"Memo1"_s << QRect(184, 336, 289, 161) << u"Memo1\n"_s;
        QTest::newRow("Memo2") << u"Memo2"_s << QRect(488, 336, 177, 57) << u"Memo2\n"_s;
        QTest::newRow("Memo3") << u"Memo3"_s << QRect(488, 400, 177, 33) << u"Memo3\n"_s;
        QTest::newRow("Button4") << u"Button4"_s << QRect(488, 400, 177, 33) << u"ピーク値"_s;
        QTest::newRow("GroupBox1")
            << u"GroupBox1"_s << QRect(64, 56, 265, 161) << u"プログラム情報"_s;
        QTest::newRow("GroupBox2") << u"GroupBox2"_s << QRect(72, 256, 393, 57) << u"更新履歴"_s;

        // Labels size themselves to their text: only the top-left corner is designed.
        struct Label {
            // One designed label, whose object name is "Label" followed by number.
            int number, left, top;
            const char16_t* text;
        };
        const Label labels[] = {
            {1, 16, 16, u"トラップ面密度  Nt"},
            {2, 16, 64, u"活性化エネルギー  Et"},
            {3, 16, 112, u"脱出周波数  νt"},
            {4, 16, 160, u"開始温度  T0"},
            {5, 16, 208, u"終了温度  Tend"},
            {6, 16, 256, u"温度上昇率  β"},
            {7, 16, 304, u"断面積  S"},
            {8, 16, 352, u"積分精度"},
            {9, 136, 40, u"cm-2"},
            {10, 136, 88, u"eV"},
            {11, 136, 136, u"Hz"},
            {12, 136, 184, u"K"},
            {13, 136, 232, u"K"},
            {14, 136, 280, u"K/min"},
            {15, 136, 328, u"mm-2"},
            {16, 24, 56, u"目的："},
            {17, 56, 56, u"熱刺激放出電流(Vorn)の計算"},
            {18, 24, 32, u"プログラム名："},
            {19, 96, 32, u"Vorn\u3000ver1.00"},
            {20, 24, 80, u"製作者："},
            {21, 72, 80, u"Vorn 開発者"},
            {22, 144, 80, u"GPL-3.0+"},
            {23, 32, 104, u" 所属："},
            {24, 72, 104, u"Vorn プロジェクト"},
            {25, 16, 24, u"Ver1.00："},
            {26, 64, 24, u"計算、メモへの書き出し、グラフ表示,ファイルの保存が出来た。"},
        };
        for (const Label& label : labels) {
            const QString name = u"Label%1"_s.arg(label.number);
            QTest::newRow(qPrintable(name))
                << name << QRect(label.left, label.top, -1, -1) << QString::fromUtf16(label.text);
        }
    }

    // Checks place and text, then what is special to the control's type. A control of a type
    // without a branch, such as the page control, is checked for its place alone.
    void FormControls() {
        QFETCH(QString, name);
        QFETCH(QRect, bounds);
        QFETCH(QString, text);

        QWidget* control = form->findChild<QWidget*>(name);
        QVERIFY(control != nullptr);
        // The rows of the labels carry a negative width. Their real size depends on the font, so
        // it only has to be more than nothing.
        if (bounds.width() < 0) {
            QCOMPARE(control->pos(), bounds.topLeft());
            QVERIFY(control->width() > 0);
        } else {
            QCOMPARE(control->geometry(), bounds);
        }
        if (auto* label = qobject_cast<QLabel*>(control)) {
            QCOMPARE(label->text(), text);
        } else if (auto* lineEdit = qobject_cast<QLineEdit*>(control)) {
            QCOMPARE(lineEdit->text(), text);
            QVERIFY(!lineEdit->isReadOnly());
        } else if (auto* button = qobject_cast<QPushButton*>(control)) {
            QCOMPARE(button->text(), text);
            // In a dialog, Enter in a field presses the default or an auto-default button. With
            // both turned off, Enter in a field cannot start a Run; EnterInAFieldRunsNothing tries
            // it out.
            QVERIFY(!button->autoDefault());
            QVERIFY(!button->isDefault());
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
            QCOMPARE(memo->toPlainText(), text);
            QVERIFY(!memo->isReadOnly());
            QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
            QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
            QCOMPARE(memo->verticalScrollBarPolicy(),
                     name == u"Memo2"_s ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
        } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
            QCOMPARE(group->title(), text);
        }
    }

    void WindowAndPages() {
        QCOMPARE(form->windowTitle(), u"Form1"_s);
        QCOMPARE(form->windowState(), Qt::WindowNoState);
        // font() gives the family that was asked for, whether it is installed or not, so this
        // holds even without a substitution. QFontInfo below gives the family really used.
        QCOMPARE(form->font().family(), u"ＭＳ Ｐゴシック"_s);
        QCOMPARE(form->font().pixelSize(), 12);
        // The substitution makes the captions render in a font that has the characters.
        QVERIFY(QFontInfo(Label1->font()).family().startsWith(u"IPA"_s));
        QCOMPARE(PageControl1->count(), 3);
        QCOMPARE(PageControl1->tabText(0), u"計算"_s);
        QCOMPARE(PageControl1->tabText(1), u"解析"_s);
        QCOMPARE(PageControl1->tabText(2), u"詳細"_s);
        // The page in the middle is TabSheet3 and the last one TabSheet2: the order of the pages
        // does not follow the numbers in the names.
        QCOMPARE(PageControl1->widget(1)->objectName(), u"TabSheet3"_s);
        QCOMPARE(PageControl1->widget(2), TabSheet2);
        QCOMPARE(PageControl1->currentWidget(), TabSheet1);
    }

    // The window can be made smaller than the form, which then scrolls, and larger: the pages
    // take the room, the analysis page all of it, while the calculation's controls keep their
    // places and sizes at the top left.
    void ResizingGrowsThePagesNotTheFormsControls() {
        auto* scrollArea = form->findChild<QScrollArea*>();
        QVERIFY(scrollArea != nullptr);
        QCOMPARE(PageControl1->size(), QSize(681, 529));
        QList<QRect> designed;
        // The search goes down to the children of children, and their places are relative to their
        // own parents. Nothing is added to the page during the test, so the same index finds the
        // same control later.
        const QList<QWidget*> controls = TabSheet1->findChildren<QWidget*>();
        for (QWidget* control : controls) {
            designed.append(control->geometry());
        }

        form->resize(400, 300);
        // Scroll bars and layouts follow a resize through events, hence the checks that try again
        // for a while. Once the first has come true, the second bar can be checked directly.
        QTRY_VERIFY(scrollArea->horizontalScrollBar()->isVisible());
        QVERIFY(scrollArea->verticalScrollBar()->isVisible());
        scrollArea->verticalScrollBar()->setValue(scrollArea->verticalScrollBar()->maximum());
        // Button2 is designed at y 448, below the edge of a window 300 high. Scrolling down to the
        // end has to bring it into view.
        QTRY_VERIFY(Button2->mapTo(form.get(), QPoint(0, 0)).y() < 300);

        form->resize(1200, 900);
        QTRY_VERIFY(!scrollArea->horizontalScrollBar()->isVisible());
        QVERIFY(!scrollArea->verticalScrollBar()->isVisible());
        // The window is 5 pixels larger than the pages each way: 1200 by 900 leaves 1195 by 895,
        // and 686 by 534 further down gives the designed 681 by 529 back.
        QTRY_COMPARE(PageControl1->size(), QSize(1195, 895));
        QCOMPARE(PageControl1->mapTo(form.get(), QPoint(0, 0)), QPoint(0, 0));
        for (qsizetype i = 0; i < controls.size(); ++i) {
            QCOMPARE(controls[i]->geometry(), designed[i]);
        }
        auto* analysis = form->findChild<QWidget*>(u"AnalysisPage"_s);
        auto* chart = analysis->findChild<QWidget*>(u"fitChart"_s);
        // A tab widget sizes just its current page along with itself, so the analysis page has to
        // be up before its chart is measured.
        PageControl1->setCurrentIndex(1);
        QTRY_COMPARE(analysis->size(), PageControl1->currentWidget()->size());
        const QSize grownChart = chart->size();

        form->resize(686, 534);
        QTRY_COMPARE(PageControl1->size(), QSize(681, 529));
        QVERIFY(!scrollArea->horizontalScrollBar()->isVisible());
        QVERIFY(!scrollArea->verticalScrollBar()->isVisible());
        QTRY_COMPARE(analysis->size(), PageControl1->currentWidget()->size());
        // From the designed size to the large one the pages gain 1195 - 681 = 514 pixels in width
        // and 895 - 529 = 366 in height. The chart must get at least 400 and 250 of these, so the
        // room does not go to the other controls of the page.
        QVERIFY2(grownChart.width() >= chart->width() + 400 &&
                     grownChart.height() >= chart->height() + 250,
                 qPrintable(u"chart %1x%2 in the large window, %3x%4 in the designed one"_s
                                .arg(grownChart.width())
                                .arg(grownChart.height())
                                .arg(chart->width())
                                .arg(chart->height())));
    }

    void TabOrderRunsThroughTheCoveredMemo() {
        // The walk starts here, so Edit1 itself is not in the expected list.
        Edit1->setFocus(Qt::OtherFocusReason);
        const QStringList expected = {u"Edit2"_s,   u"Edit3"_s,   u"Edit4"_s, u"Edit5"_s,
                                      u"Edit6"_s,   u"Edit7"_s,   u"Edit8"_s, u"Button1"_s,
                                      u"Button2"_s, u"Button3"_s, u"Memo1"_s, u"Memo2"_s,
                                      u"Memo3"_s,   u"Button4"_s};
        QStringList visited;
        for (qsizetype i = 0; i < expected.size(); ++i) {
            // Each Tab goes to the control that has the focus at that moment. Getting past the
            // three memos also shows that they pass Tab on instead of taking it as text.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focused = QApplication::focusWidget();
            visited.append(focused ? focused->objectName() : u"<none>"_s);
            // A field reached from the keyboard has its whole text selected.
            if (auto* field = qobject_cast<QLineEdit*>(focused)) {
                QCOMPARE(field->selectedText(), field->text());
            }
        }
        QCOMPARE(visited, expected);
        // From the last control the focus goes round to the page control, as it would after
        // the window got the focus; the scroll area around the pages takes none.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), PageControl1->tabBar());
    }

    void ClickingAFieldSelectsNothing() {
        // The point lies near the left end of the field, which is 113 by 20 pixels. Selecting the
        // whole text is for focus by keyboard; after a click the user expects just a cursor.
        QTest::mouseClick(Edit3, Qt::LeftButton, {}, QPoint(5, 10));
        QCOMPARE(QApplication::focusWidget(), Edit3);
        QVERIFY(!Edit3->hasSelectedText());
    }

    void EnterInAFieldRunsNothing() {
        Edit5->setFocus();
        QTest::keyClick(Edit5, Qt::Key_Return);
        QTest::keyClick(Edit5, Qt::Key_Enter);
        // A Run would have emptied the memo and written a listing, so the start text shows that
        // none took place.
        QCOMPARE(Memo1->toPlainText(), u"Memo1\n"_s);
    }

    // Return, keypad Enter and the space bar on a focused button run its command; no button is a
    // default button, before or after.
    void KeysOnAFocusedButtonRunItsCommand_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
        QTest::newRow("space") << int(Qt::Key_Space);
    }

    void KeysOnAFocusedButtonRunItsCommand() {
        QFETCH(int, key);
        // Gives the button the focus first and presses the key on it. The comparison returns from
        // the lambda alone, so on a failure the steps below still run.
        const auto press = [&](QPushButton* button) {
            button->setFocus(Qt::TabFocusReason);
            QCOMPARE(QApplication::focusWidget(), button);
            QTest::keyClick(button, Qt::Key(key));
        };
        // The order of the four matters. Run empties the memos, so that the peak report then
        // stands alone in Memo2 with its three lines, and Clear needs a listing in Memo1 to
        // remove.
        press(Button1);
        // Nine header lines, then one line for each kelvin from 200 to 400 with both ends
        // included: 201 points.
        QCOMPARE(Lines(Memo1).size(), 9 + 201);
        press(Button4);
        QCOMPARE(Lines(Memo2).size(), 3);
        press(Button2);
        QCOMPARE(Memo1->toPlainText(), QString());
        // An empty answer is a cancelled dialog. It has to be queued before the key press, because
        // the dialog is asked for during it.
        dialogs->saveAnswers.push_back(std::nullopt);
        press(Button3);
        QCOMPARE(dialogs->proposals.size(), 1);
        for (QPushButton* button : {Button1, Button2, Button3, Button4}) {
            QVERIFY(!button->isDefault());
        }
    }

    void PeakButtonCoversMemo3() {
        QCOMPARE(Button4->geometry(), Memo3->geometry());
        const QPoint centre = Memo3->geometry().center();
        // childAt() gives the topmost child at a point, so this checks which of the two lies in
        // front and not just that they share a place.
        QCOMPARE(TabSheet1->childAt(centre), Button4);

        // A click at that place of the window goes to the button, never into the memo.
        const QPoint inWindow = TabSheet1->mapTo(form.get(), centre);
        // Sent to the window and not to a widget, the click goes to whichever control is on top
        // there, as a real one would.
        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, inWindow);
        // Four lines, since no Run has emptied the memo: its start text and the three lines of the
        // report.
        QTRY_COMPARE(Lines(Memo2).size(), 4);
        QVERIFY(QApplication::focusWidget() != Memo3);
    }

    void DefaultRun() {
        Run();

        const QStringList listing = Lines(Memo1);
        QCOMPARE(listing.size(), 9 + 201);
        QCOMPARE(listing.mid(0, 9), DefaultHeader);
        // Lines() drops a final break, so that it is there is checked on the whole text.
        QVERIFY(Memo1->toPlainText().endsWith(u"\n"_s));
        for (int i = 0; i < 201; ++i) {
            const QString line = listing[9 + i];
            const QString temperature = QString::number(200 + i) + u"         "_s;
            // The temperature is followed by exactly nine blanks: the line starts with them, and
            // the next character is not another one.
            QVERIFY2(line.startsWith(temperature) && line[temperature.size()] != u' ',
                     qPrintable(line));
        }
        // Memo3 gets the same listing as Memo1. Memo2 gets nothing but peak reports and stays
        // empty during a Run.
        QCOMPARE(Memo3->toPlainText(), Memo1->toPlainText());
        QCOMPARE(Memo2->toPlainText(), QString());

        QCOMPARE(Chart1->Points().size(), 201);
        QCOMPARE(Chart1->Points().first().x(), 200.0);
        QCOMPARE(Chart1->Points().last().x(), 400.0);
        const ResultChart::AxisRange bottom = Chart1->BottomAxisRange();
        QCOMPARE(bottom.min, 200.0);
        QCOMPARE(bottom.max, 400.0);

        // The peak is reached at 378 K; the report repeats that data line with one more space.
        Peak();
        const QString peakLine = Lines(Memo2).value(2);
        QVERIFY2(peakLine.startsWith(u"378          "_s), qPrintable(peakLine));
        QCOMPARE(peakLine, QString(listing[9 + 178]).insert(3, u' '));
        QVERIFY(peakLine.contains(u"0.0138"_s));
    }

    void PeakBeforeAnyRun() {
        Peak();
        // CalcState starts all zero.
        const QString report = u"ピーク値\n"_s + ColumnHeading + u"\n0          0\n"_s;
        // Peak adds to what Memo2 and Memo3 already hold, so the start texts stay in front. Memo1
        // gets no report.
        QCOMPARE(Memo2->toPlainText(), u"Memo2\n"_s + report);
        QCOMPARE(Memo3->toPlainText(), u"Memo3\n"_s + report);
        QCOMPARE(Memo1->toPlainText(), u"Memo1\n"_s);
    }

    void PeakReportsAcrossRunsAndClear() {
        Run();
        const QStringList listing = Lines(Memo1);
        Peak();
        Peak();
        const QStringList report = Lines(Memo2).mid(0, 3);
        QCOMPARE(report.value(0), u"ピーク値"_s);
        // Asking twice gives the same report twice, one below the other, since Peak neither
        // replaces the old report nor changes the stored peak.
        QCOMPARE(Lines(Memo2), report + report);
        QCOMPARE(Lines(Memo3), listing + report + report);

        // A second Run starts from empty memos: the same listing, the reports gone.
        Run();
        QCOMPARE(Lines(Memo1), listing);
        QCOMPARE(Lines(Memo2), QStringList());
        QCOMPARE(Lines(Memo3), listing);

        // Clear empties everything but keeps the peak.
        Clear();
        ExpectNoResults();
        Peak();
        // The memos were emptied, so the report is now all they hold. It comes from the last Run's
        // values, which a Clear leaves alone.
        QCOMPARE(Lines(Memo2), report);
        QCOMPARE(Lines(Memo3), report);
        QCOMPARE(Lines(Memo1), QStringList());
    }

    void SwitchingPagesKeepsResults() {
        Run();
        const QString listing = Memo1->toPlainText();
        PageControl1->setCurrentWidget(TabSheet2);
        // GroupBox1 is on the other page. Waiting for it makes sure that the page was really shown
        // before the test goes back.
        QTRY_VERIFY(GroupBox1->isVisible());
        PageControl1->setCurrentWidget(TabSheet1);
        QTRY_VERIFY(Memo1->isVisible());
        QCOMPARE(Memo1->toPlainText(), listing);
        QCOMPARE(Chart1->Points().size(), 201);
        QCOMPARE(Edit1->text(), u"1e13"_s);
    }

    // The number of the field, the text typed into it and the message expected. The other fields
    // keep their start values, so the message can only come from this one.
    void InputThatIsNotANumber_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");

        QTest::newRow("letter") << 1 << u"x"_s << u"'x' は浮動小数点数ではありません."_s;
        QTest::newRow("empty step") << 8 << QString() << u"'' は浮動小数点数ではありません."_s;
        // The message quotes the text as it was typed, with the blanks around and inside it.
        QTest::newRow("blanks kept")
            << 4 << u" 2 0 "_s << u"' 2 0 ' は浮動小数点数ではありません."_s;
        QTest::newRow("full-width digits")
            << 5 << u"４００"_s << u"'４００' は浮動小数点数ではありません."_s;
        // 1e400 is written like a number but lies above the largest double, about 1.8e308, so it
        // gets the message for an overflow and not the one for a text that is no number.
        QTest::newRow("beyond double") << 1 << u"1e400"_s << u"浮動小数点数のオーバーフロー."_s;
    }

    void InputThatIsNotANumber() {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(QString, message);

        // This first Run fills the memos and the chart. Without it the check for no results would
        // not show that the failing Run takes away the results of the one before.
        Run();
        SetField(Edit(field), text);
        Run();

        ExpectErrorBox(message);
        ExpectNoResults();
    }

    void FailedTemperatureCheck_data() {
        // The texts for the fields from Edit1 on. An empty string leaves its field at the start
        // value here, unlike in SetFields.
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("message");

        const QString impossible = QString::fromUtf8(vorn::messages::TemperatureImpossible);
        QTest::newRow("negative start") << QStringList{"", "", "", "-1"} << impossible;
        // With a start of 200 this end is also below the start. The expected message shows that
        // the check for impossible temperatures comes first.
        QTest::newRow("negative end") << QStringList{"", "", "", "200", "-0.5"} << impossible;
        QTest::newRow("end below start")
            << QStringList{"", "", "", "300", "200"} << u"開始温度は終了温度より低くして下さい！"_s;
        QTest::newRow("step zero") << QStringList{"", "", "", "200", "400", "", "", "0"}
                                   << u"積分精度は正の値にして下さい！"_s;
        // 2^53 is 9007199254740992. From there on adding 1 to a double gives the same number back,
        // so a sweep in steps of 1 K could not count on.
        QTest::newRow("end at 2^53 K")
            << QStringList{"", "", "", "200", "9007199254740992"} << impossible;
    }

    void FailedTemperatureCheck() {
        QFETCH(QStringList, fields);
        QFETCH(QString, message);

        Run();
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (!fields[i].isEmpty()) {
                // Index 0 of the row is Edit1, so index 3 is the start temperature in Edit4.
                SetField(Edit(int(i) + 1), fields[i]);
            }
        }
        Run();

        const QList<FakeDialogs::Box> boxes = dialogs->TakeBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].kind, u"validation"_s);
        QCOMPARE(boxes[0].owner, form.get());
        // The validation box shows the message as it is, without the error box's full stop.
        QCOMPARE(boxes[0].text, message);
        QCOMPARE(QString::fromStdString(form->LastValidationMessage()), message);
        QCOMPARE(form->ValidationMessageChars(), form->LastValidationMessage().c_str());
        ExpectNoResults();
    }

    void FaultDuringTheSweep_data() {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("somePointsDone");

        // In this row and the next the very first point already fails, so no data line is
        // expected.
        QTest::newRow("heating rate 0") << QStringList{"1e13", "0.8", "1e8", "200", "400", "0"}
                                        << u"不正な浮動小数点数演算命令."_s << false;
        QTest::newRow("start 0") << QStringList{"1e13", "0.8", "1e8", "0", "400"}
                                 << u"0 による浮動小数点数除算."_s << false;
        // A current factor near the top of the double range and hardly any depletion: the current
        // in nA leaves the range somewhere on the way to 1000 K.
        QTest::newRow("current beyond double")
            << QStringList{"1e300", "0.8", "1e-2", "200", "1000", "2", "1e31"}
            << u"浮動小数点数のオーバーフロー."_s << true;
    }

    void FaultDuringTheSweep() {
        QFETCH(QStringList, fields);
        QFETCH(QString, message);
        QFETCH(bool, somePointsDone);

        SetFields(fields);
        Run();

        ExpectErrorBox(message);
        // A fault in mid-sweep differs from a refused input: the header was written before the
        // first point was computed, and it stays, together with the points done before the fault.
        const QStringList listing = Lines(Memo1);
        QVERIFY(listing.size() >= 9);
        QCOMPARE(listing[8], ColumnHeading);
        if (somePointsDone) {
            QVERIFY(listing.size() > 9);
            // The sweep was to end at 1000 K. A last line for another temperature shows that the
            // fault stopped it on the way.
            QVERIFY(!listing.last().startsWith(u"1000 "_s));
        } else {
            QCOMPARE(listing.size(), 9);
        }
        QCOMPARE(Memo3->toPlainText(), Memo1->toPlainText());
        // The chart holds as many points as the listing has data lines, so neither of them ran
        // ahead of the other when the fault came.
        QCOMPARE(Chart1->Points().size(), listing.size() - 9);
    }

    void RangeErrorIsReportedOncePerRun_data() {
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("points");

        // The sweep starts at 5 K and goes in steps of 1 K, so an end of 5 gives one point and an
        // end of 20 gives 20 - 5 + 1 = 16.
        QTest::newRow("one point") << u"5"_s << 1;
        QTest::newRow("many overflowing exponentials") << u"20"_s << 16;
    }

    void RangeErrorIsReportedOncePerRun() {
        QFETCH(QString, end);
        QFETCH(int, points);

        // With a negative activation energy at a few kelvin the exponential leaves the double
        // range, as the text of the box says.
        SetFields({u"1e13"_s, u"-0.8"_s, u"1e8"_s, u"5"_s, end});
        Run();

        const QList<FakeDialogs::Box> boxes = dialogs->TakeBoxes();
        // One box for both rows: further overflows in the same Run are not reported again.
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].kind, u"rangeError"_s);
        // This box carries the file name of the program as it stands, not the title the error box
        // makes of it.
        QCOMPARE(boxes[0].caption, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        QCOMPARE(boxes[0].text, u"exp: OVERFLOW error"_s);
        // The computation goes on with an infinite current.
        const QStringList listing = Lines(Memo1);
        QCOMPARE(listing.size(), 9 + points);
        QCOMPARE(listing[9], u"5         INF"_s);
    }

    void SaveWritesMemo3InShiftJis() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"結果.txt"_s);
        Run();
        Peak();
        dialogs->saveAnswers.push_back(path);
        Save();

        // The memo separates its lines with LF, the file with CR LF. The text is taken from Memo3,
        // which by now holds the listing and the peak report.
        const QString expected = Memo3->toPlainText().replace(u"\n"_s, u"\r\n"_s);
        QCOMPARE(FileBytes(path), Cp932(expected));
        QVERIFY(FileBytes(path).startsWith(Cp932(DefaultHeader[0] + u"\r\n"_s)));
        QVERIFY(FileBytes(path).endsWith("\r\n"));
        QCOMPARE(QString::fromStdString(form->LastSavePath()), path);
    }

    // Ctrl+C or a kill during a Save: the program ends once the Save has finished, with the whole
    // file in place and no temporary file left beside it.
    void ATerminationSignalDuringASaveWaitsForIt() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"results.txt"_s);
        Run();
        bool ended = false;
        // While this object lives, SIGTERM leads to the callback instead of ending the process, so
        // the raise below does not take the test program down.
        const vorn::TerminationSignals termination([&] { ended = true; });
        dialogs->saveAnswers.push_back(path);
        // The signal comes while the save dialog is up, that is, before the file is written.
        dialogs->duringSaveDialog = [] { std::raise(SIGTERM); };
        Save();
        // Save has returned and the callback has not run yet. It comes later from the event loop,
        // which QTRY_VERIFY at the end keeps turning.
        QVERIFY(!ended);
        // Hidden files are listed too, so that a temporary file whose name begins with a period
        // would be seen.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{u"results.txt"_s});
        QCOMPARE(FileBytes(path), Cp932(Memo3->toPlainText().replace(u"\n"_s, u"\r\n"_s)));
        QTRY_VERIFY(ended);
    }

    void SaveWithoutRun_data() {
        QTest::addColumn<bool>("clearFirst");
        QTest::addColumn<QByteArray>("bytes");

        // Without a Run, Save writes what Memo3 happens to hold: its start text, or nothing at all
        // after a Clear.
        QTest::newRow("right after start") << false << QByteArray("Memo3\r\n");
        QTest::newRow("after clear") << true << QByteArray();
    }

    void SaveWithoutRun() {
        QFETCH(bool, clearFirst);
        QFETCH(QByteArray, bytes);

        QTemporaryDir dir;
        const QString path = dir.filePath(u"out.txt"_s);
        if (clearFirst) {
            Clear();
        }
        dialogs->saveAnswers.push_back(path);
        Save();
        // In the row with no bytes this also shows that the file was created, since FileBytes
        // gives a marker text for a missing one.
        QCOMPARE(FileBytes(path), bytes);
    }

    void SaveReplacesAnExistingFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"old.txt"_s);
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            // The old file is far longer than the 7 bytes that replace it, so a save that wrote
            // over it without cutting it would leave a tail of z's.
            old.write(QByteArray(5000, 'z'));
        }
        dialogs->saveAnswers.push_back(path);
        Save();
        QCOMPARE(FileBytes(path), QByteArray("Memo3\r\n"));
    }

    void SaveAddsTheDefaultExtension_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");

        QTest::newRow("no extension") << u"result"_s << u"result.txt"_s;
        QTest::newRow("txt") << u"result.txt"_s << u"result.txt"_s;
        QTest::newRow("other extension") << u"result.csv"_s << u"result.csv"_s;
    }

    void SaveAddsTheDefaultExtension() {
        QFETCH(QString, typed);
        QFETCH(QString, saved);

        QTemporaryDir dir;
        // The fake answers with the name just as typed. The extension is added behind the dialog,
        // which is what makes the rule testable here.
        dialogs->saveAnswers.push_back(dir.filePath(typed));
        Save();
        QVERIFY(QFileInfo::exists(dir.filePath(saved)));
        QCOMPARE(QString::fromStdString(form->LastSavePath()), dir.filePath(saved));
        // The folder holds the one file and nothing under the name as typed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{saved});
    }

    void SaveDialogProposesTheLastConfirmedPath() {
        QTemporaryDir dir;
        const QString first = dir.filePath(u"first"_s);
        // The answers are used up in this order, one for each Save: a path, then two cancelled
        // dialogs.
        dialogs->saveAnswers.push_back(first);
        dialogs->saveAnswers.push_back(std::nullopt);
        dialogs->saveAnswers.push_back(std::nullopt);
        Save();
        Save();
        Save();

        // Before any Save the dialog proposes "Vorn", afterwards the full path with the extension
        // that was added. The parentheses keep the commas inside the braces from splitting the
        // macro's arguments.
        QCOMPARE(dialogs->proposals,
                 (QStringList{u"Vorn"_s, first + u".txt"_s, first + u".txt"_s}));
        // The cancelled dialogs changed nothing and wrote nothing.
        QCOMPARE(QString::fromStdString(form->LastSavePath()), first + u".txt"_s);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"first.txt"_s});
    }

    void FailedSaveKeepsThePath() {
        QTemporaryDir dir;
        // The temporary folder has no subfolder of that name, so the file cannot be created.
        const QString path = dir.filePath(u"missing/result.txt"_s);
        Run();
        const QString listing = Memo3->toPlainText();
        dialogs->saveAnswers.push_back(path);
        dialogs->saveAnswers.push_back(std::nullopt);
        Save();

        ExpectErrorBox(u"ファイル "_s + path + u" を作成できません."_s);
        QVERIFY(!QFileInfo::exists(path));
        // The path counts as chosen from the moment the dialog is confirmed, even though nothing
        // was written. The next dialog proposes it, so the user can correct it instead of typing
        // it again.
        QCOMPARE(QString::fromStdString(form->LastSavePath()), path);
        QCOMPARE(Memo3->toPlainText(), listing);
        Save();
        QCOMPARE(dialogs->proposals.value(1), path);
    }

    void UserEditsOfMemo3AreSaved() {
        // Reach the covered memo the only way a user can: with the Tab key from Memo2.
        Memo2->setFocus(Qt::TabFocusReason);
        QTest::keyClick(Memo2, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), Memo3);
        // Ctrl+End goes to the end of the text, behind the final line break, and Backspace removes
        // that break. "Memo3\n" becomes "Memo3", and the typed characters join that line.
        QTest::keyClick(Memo3, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(Memo3, Qt::Key_Backspace);
        Type(Memo3, u"追記"_s);

        // Without a final line break each report line is joined with CR LF placed before it.
        Peak();
        QCOMPARE(Memo3->toPlainText(),
                 u"Memo3追記\nピーク値\n"_s + ColumnHeading + u"\n0          0"_s);
        Peak();
        // One edited line and two reports of three lines each: 1 + 2 * 3 = 7.
        QCOMPARE(Lines(Memo3).size(), 7);

        QTemporaryDir dir;
        const QString path = dir.filePath(u"edited.txt"_s);
        dialogs->saveAnswers.push_back(path);
        Save();
        // The file ends the way the memo does, so Save adds no line break at the end.
        const QByteArray expected =
            Cp932(u"Memo3追記\r\nピーク値\r\n"_s + ColumnHeading +
                  u"\r\n0          0\r\nピーク値\r\n"_s + ColumnHeading + u"\r\n0          0"_s);
        QCOMPARE(FileBytes(path), expected);
    }

    void CancellingALongRunKeepsWhatWasDone_data() {
        QTest::addColumn<int>("showAfterMs");
        QTest::addColumn<int>("pollMs");
        QTest::addColumn<bool>("closeWindow");

        QTest::newRow("progress at once") << 0 << 0 << false;
        QTest::newRow("progress after a while") << 100 << 20 << false;
        // A termination signal closes the window while the progress display lets events in.
        QTest::newRow("window closed") << 0 << 0 << true;
    }

    void CancellingALongRunKeepsWhatWasDone() {
        QFETCH(int, showAfterMs);
        QFETCH(int, pollMs);
        QFETCH(bool, closeWindow);

        form->SetProgressTiming(
            {std::chrono::milliseconds(showAfterMs), std::chrono::milliseconds(pollMs)});
        // Both ways ask for the stop once 300 points are done: the first closes the window from
        // within the progress callback, the second is a Cancel in the progress display.
        if (closeWindow) {
            dialogs->duringProgress = [this](std::uint64_t pointsDone) {
                if (pointsDone >= 300) {
                    form->close();
                }
            };
        } else {
            dialogs->cancelAtPoints = 300;
        }
        // From 1 K to 100001 K in steps of 1 K this is 100001 points, which leaves plenty to do
        // when the stop comes.
        SetFields({u"1e13"_s, u"0.8"_s, u"1e8"_s, u"1"_s, u"100001"_s, u"2"_s, u"1"_s, u"0.01"_s});
        Run();

        QCOMPARE(dialogs->progressOpened, 1);
        QCOMPARE(dialogs->progressTotal, std::uint64_t{100001});
        const qsizetype done = static_cast<qsizetype>(dialogs->lastPointsDone);
        // The stop is noticed at the first progress update with 300 or more points, so the exact
        // count is open, but it must be short of the full sweep.
        QVERIFY(done >= 300 && done < 100001);
        const QStringList listing = Lines(Memo1);
        QCOMPARE(listing.size(), 9 + done);
        // The sweep starts at 1 K, so point number n is the one for n kelvin, and the last line
        // begins with the number of points done.
        QVERIFY(listing.last().startsWith(QString::number(done) + u"         "_s));
        QCOMPARE(Memo3->toPlainText(), Memo1->toPlainText());
        QCOMPARE(Chart1->Points().size(), done);
        // A cancelled Run is no error: the fake records every box, and none was shown.
        QCOMPARE(dialogs->TakeBoxes().size(), 0);
        // A close during the Run is carried out once the Run has stopped.
        QCOMPARE(form->isVisible(), !closeWindow);
    }

    // While the progress display is up, the memos show every line computed so far (what a
    // Cancel keeps is what the user saw), and the chart waits for the end of the Run instead of
    // redrawing all points at every update.
    void ListingGrowsWhileTheProgressDisplayIsUp() {
        form->SetProgressTiming({std::chrono::milliseconds(0), std::chrono::milliseconds(10)});
        QList<qsizetype> linesSeen;
        QList<qsizetype> pointsSeen;
        QList<qsizetype> chartPointsSeen;
        // Takes samples at each update during the Run and compares nothing yet: a failed
        // comparison in here would leave just the lambda.
        dialogs->duringProgress = [&](std::uint64_t pointsDone) {
            linesSeen.append(Lines(Memo1).size());
            pointsSeen.append(static_cast<qsizetype>(pointsDone));
            chartPointsSeen.append(Chart1->Series()->count());
        };
        SetFields({u"1e13"_s, u"0.8"_s, u"1e8"_s, u"1"_s, u"20001"_s, u"2"_s, u"1"_s, u"0.002"_s});
        Run();

        // With fewer than two samples the listing would not have been seen growing.
        QVERIFY(linesSeen.size() >= 2);
        for (qsizetype i = 0; i < linesSeen.size(); ++i) {
            // The header's nine lines and one line for each point reported so far, with no line
            // still held back.
            QCOMPARE(linesSeen[i], 9 + pointsSeen[i]);
            QCOMPARE(chartPointsSeen[i], 0);
        }
        QCOMPARE(Lines(Memo1).size(), 9 + 20001);
        QCOMPARE(Memo3->toPlainText(), Memo1->toPlainText());
        QCOMPARE(Chart1->PlottedPointCount(), 20001);
    }

    // The real progress display is not modal, so that the window manager's close reaches the
    // main window; the window takes no input while it is up all the same.
    void ProgressDisplayKeepsInputFromTheWindow() {
        // The real dialogs, used directly next to the form, which keeps talking to the fake.
        vorn::QtDialogs real;
        std::unique_ptr<vorn::SweepProgress> progress = real.Progress(form.get(), 200);
        auto* dialog = form->findChild<QProgressDialog*>();
        QVERIFY(dialog != nullptr);
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->isModal());
        QCOMPARE(dialog->windowTitle(), ExpectedTitle());
        // True means that the sweep may go on. With 100 of 200 points done the bar stands at half
        // of its own maximum.
        QVERIFY(progress->Update(100));
        QCOMPARE(dialog->value(), dialog->maximum() / 2);
        QVERIFY(dialog->labelText().contains(u"100 / 200"_s));

        // Button2 clears the memos. The click is sent while the progress display is up, so Memo1
        // keeping its text shows that it did not get through; the key press after it checks the
        // same for the keyboard.
        Click(Button2);
        QCOMPARE(Memo1->toPlainText(), u"Memo1\n"_s);
        QTest::keyClick(Edit1, Qt::Key_A);
        QCOMPARE(Edit1->text(), u"1e13"_s);
        QPushButton* cancel = dialog->findChild<QPushButton*>();
        QVERIFY(cancel != nullptr);
        cancel->click();
        // After a Cancel the next update returns false, which tells the sweep to stop.
        QVERIFY(!progress->Update(150));
        progress.reset();
        QVERIFY(form->findChild<QProgressDialog*>() == nullptr);

        // Destroying the progress object has removed the dialog and let input in again: the same
        // click that had no effect before now clears the memo.
        Click(Button2);
        QCOMPARE(Memo1->toPlainText(), QString());
    }

    // The close as the window system delivers it (the close button, Alt+F4): it reaches the
    // window during a Run, stops the sweep and closes the window once the Run has returned.
    void WindowSystemCloseDuringARunEndsIt() {
        form->SetProgressTiming({std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
        dialogs->realProgress = true;
        bool closeSent = false;
        dialogs->duringProgress = [&](std::uint64_t pointsDone) {
            // The callback runs at each update, and there can be further ones before the close
            // takes effect. The flag keeps it to a single close.
            if (pointsDone >= 300 && !closeSent) {
                closeSent = true;
                // Goes in where the platform plugin reports a close, so it takes the way through
                // Qt's event handling that a direct call of close() would skip.
                QWindowSystemInterface::handleCloseEvent(form->windowHandle());
            }
        };
        SetFields({u"1e13"_s, u"0.8"_s, u"1e8"_s, u"1"_s, u"1000001"_s, u"2"_s, u"1"_s, u"10"_s});
        Run();

        QVERIFY(closeSent);
        QVERIFY(!form->isVisible());
        const qsizetype done = static_cast<qsizetype>(dialogs->lastPointsDone);
        // The sweep was stopped and did not run to its end, and the listing below holds exactly
        // the points that were done.
        QVERIFY(done < 1000001);
        QCOMPARE(Lines(Memo1).size(), 9 + done);
        QCOMPARE(dialogs->TakeBoxes().size(), 0);
    }

    // Running out of memory during a Run ends it like a fault: the error box, and what was
    // computed stays.
    void OutOfMemoryEndsTheRunLikeAFault() {
        // No poll by the clock: the progress display opens after the first batch of points.
        form->SetProgressTiming({std::chrono::milliseconds(0), std::chrono::hours(1)});
        dialogs->progressRunsOutOfMemory = true;
        SetFields({u"1e13"_s, u"0.8"_s, u"1e8"_s, u"1"_s, u"100001"_s, u"2"_s, u"1"_s, u"1"_s});
        Run();

        ExpectErrorBox(u"メモリが不足しています."_s);
        const QStringList listing = Lines(Memo1);
        // More than one point and fewer than all: the first batch was kept, and the sweep did not
        // go on after the failure.
        QVERIFY(listing.size() > 9 + 1);
        QVERIFY(listing.size() < 9 + 100001);
        QCOMPARE(listing[0], DefaultHeader[0]);
        QCOMPARE(listing[8], ColumnHeading);
        QCOMPARE(Memo3->toPlainText(), Memo1->toPlainText());
        QCOMPARE(Chart1->Points().size(), listing.size() - 9);
    }

    void LongTextsAreShortenedInTheErrorBox_data() {
        // The length of the whole text in the box, with the quotes, the message around the typed
        // text and the full stop. 1000 is the longest that is shown unchanged.
        QTest::addColumn<int>("messageLength");
        QTest::addColumn<bool>("shortened");
        QTest::newRow("1000 characters") << 1000 << false;
        QTest::newRow("1001 characters") << 1001 << true;
        QTest::newRow("a pasted megabyte") << 1'000'000 << true;
    }

    void LongTextsAreShortenedInTheErrorBox() {
        QFETCH(int, messageLength);
        QFETCH(bool, shortened);
        // The conversion message and the box's full stop around the typed text.
        const int length = messageLength - int(u"'' は浮動小数点数ではありません."_s.size());
        // Characters outside the basic plane, so that a cut through a surrogate pair would show.
        const QString typed = QString(length / 2, QChar(u'x')) +
                              QString::fromUcs4(U"😀").repeated(length - length / 2);
        // For 1000 characters the message takes 18, which leaves 491 x's and 491 emoji. Each emoji
        // is two UTF-16 units, so the QString has 1491 units and still must not be shortened: the
        // limit counts characters. The text is set directly because Type() would split the emoji.
        Edit1->setText(typed);
        Run();
        const QString message = u"'"_s + typed + u"' は浮動小数点数ではありません."_s;
        const QList<FakeDialogs::Box> boxes = dialogs->TakeBoxes();
        QCOMPARE(boxes.size(), 1);
        if (!shortened) {
            QCOMPARE(boxes[0].text, message);
            return;
        }
        // In UCS-4 one element is one character. The shortened text is the first 100 characters,
        // an ellipsis and the last 100, 201 in all, and no surrogate pair can be cut.
        const QList<uint> all = message.toUcs4();
        const QString expected =
            QString::fromUcs4(reinterpret_cast<const char32_t*>(all.constData()), 100) + u"…"_s +
            QString::fromUcs4(reinterpret_cast<const char32_t*>(all.constData() + all.size() - 100),
                              100);
        QCOMPARE(boxes[0].text, expected);
    }

    void ShortRunShowsNoProgress() {
        // The progress timing is left as the form sets it, and the 201 points are done before the
        // display would open.
        Run();
        QCOMPARE(dialogs->progressOpened, 0);
    }

    void FullStopRule_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");

        // Rows up to the slash probe a range of last characters that get no full stop: the blank
        // is 0x20 and the period 0x2E, while the slash right above it, 0x2F, gets one.
        QTest::newRow("full stop") << u"."_s << u"."_s;
        QTest::newRow("exclamation mark") << u"!"_s << u"!"_s;
        QTest::newRow("blank") << u"a "_s << u"a "_s;
        QTest::newRow("letter") << u"a"_s << u"a."_s;
        QTest::newRow("slash, above the range") << u"a/"_s << u"a/."_s;
        QTest::newRow("empty") << QString() << QString();
        // In UTF-8 this character ends in the byte 0x82, which is outside that range whether a
        // char is signed or not. The full-width exclamation mark likewise does not count as an
        // ASCII one.
        QTest::newRow("multibyte") << u"あ"_s << u"あ."_s;
        QTest::newRow("full-width exclamation mark") << u"！"_s << u"！."_s;
        QTest::newRow("ends in full stop") << u"x."_s << u"x."_s;
    }

    void FullStopRule() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(QString::fromStdString(vorn::ErrorBoxText(message.toStdString())), shown);
    }

    void TitleRule_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("title");

        QTest::newRow("plain") << u"vorn"_s << u"vorn"_s;
        QTest::newRow("capital first") << u"Vorn.bin"_s << u"Vorn"_s;
        // The name is cut at the first period, not the last: "CALC.V2.EXE" gives "CALC" and then
        // "Calc".
        QTest::newRow("capitals and periods") << u"CALC.V2.EXE"_s << u"Calc"_s;
        QTest::newRow("capitals and one period") << u"CALC.V2"_s << u"Calc"_s;
        // The first character is kept as it is and not made a capital, so a small letter in front
        // stays small.
        QTest::newRow("mixed") << u"vORN_Tests"_s << u"vorn_tests"_s;
        // Nothing stands before the first period, so the title is empty.
        QTest::newRow("leading period") << u".vorn"_s << QString();
        QTest::newRow("non-ASCII") << u"ÉTUDE.bin"_s << u"Étude"_s;
    }

    void TitleRule() {
        QFETCH(QString, fileName);
        QFETCH(QString, title);
        QCOMPARE(vorn::ApplicationTitle(fileName), title);
    }

    void RealMessageBoxes_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("icon");
        QTest::addColumn<bool>("owned");

        // Validation takes no caption, so the one in this row is fixed by the box itself. The
        // other two show the caption they are given.
        QTest::newRow("validation")
            << u"validation"_s << u"温度設定エラー"_s << int(QMessageBox::NoIcon) << true;
        QTest::newRow("error") << u"error"_s << u"Vorn"_s << int(QMessageBox::Critical) << true;
        QTest::newRow("range error")
            << u"rangeError"_s << u"vorn"_s << int(QMessageBox::Critical) << false;
    }

    // The boxes a user sees: caption, icon, one OK button, owner, and the text not read as markup.
    void RealMessageBoxes() {
        QFETCH(QString, kind);
        QFETCH(QString, caption);
        QFETCH(int, icon);
        QFETCH(bool, owned);

        // As rich text the tags would vanish and the x turn bold. The box has to show them as
        // characters.
        const QString text = u"<b>x</b> ！"_s;
        QString seenCaption, seenText;
        // No message box icon has the value -1, so the comparison fails if no box was ever seen.
        int seenIcon = -1;
        QWidget* seenParent = nullptr;
        QList<QMessageBox::StandardButton> seenButtons;
        Qt::TextFormat seenFormat = Qt::AutoText;
        // Otherwise the watchdog could close the box before it was looked at, and cleanup() would
        // then fail the test for a stray window.
        ModalWatchdog::Current().SetPaused(true);
        QTimer closer;
        // The call that shows the box does not return until the box is closed, so the box is read
        // from a timer that fires inside its event loop. The timer also fires before the box is
        // up, when there is nothing to read yet.
        connect(&closer, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                return;
            }
            seenCaption = box->windowTitle();
            seenText = box->text();
            seenIcon = box->icon();
            seenParent = box->parentWidget();
            seenFormat = box->textFormat();
            for (QAbstractButton* button : box->buttons()) {
                seenButtons.append(box->standardButton(button));
            }
            // Ends the box's event loop, so that the call below returns and the recorded values
            // can be compared.
            box->done(0);
        });
        closer.start(10);

        vorn::QtDialogs real;
        if (kind == u"validation"_s) {
            real.Validation(form.get(), text);
        } else if (kind == u"error"_s) {
            real.Error(form.get(), caption, text);
        } else {
            real.RangeError(caption, text);
        }
        // Before the comparisons, because a failing one leaves the function and the watchdog would
        // stay paused for the tests that follow.
        ModalWatchdog::Current().SetPaused(false);

        QCOMPARE(seenCaption, caption);
        QCOMPARE(seenText, text);
        QCOMPARE(seenIcon, icon);
        QCOMPARE(seenButtons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
        QCOMPARE(seenFormat, Qt::PlainText);
        // The range error box is given no window and so has no parent; the other two belong to the
        // form.
        QCOMPARE(seenParent, owned ? form.get() : nullptr);
    }
};

// Each gives a new test object that the caller has to delete. RunUiTests hands them to unique_ptr.
QObject* NewRunProgressTest();
QObject* NewStartupTest();

// Joined with | and not ||, the three runs all take place even when one of them has failures.
// qExec returns 0 when nothing failed, so the result is 0 exactly when all three passed; otherwise
// it is not a count, as 2 | 1 gives 3. Each run gets the same arguments.
int RunUiTests(int argc, char** argv) {
    WindowTest window;
    const std::unique_ptr<QObject> progress(NewRunProgressTest());
    const std::unique_ptr<QObject> startup(NewStartupTest());
    return QTest::qExec(&window, argc, argv) | QTest::qExec(progress.get(), argc, argv) |
           QTest::qExec(startup.get(), argc, argv);
}

#include "WindowTest.moc"
