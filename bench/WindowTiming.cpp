// Timed runs of the window, printed rather than asserted: start to the window shown, a default
// Run from the click to the handler's return, a 100,001-point Run (1..100,001 K, step 10 K by
// default, or the step given as the first argument) with its memos and chart, and the window's
// response afterwards. Run it under a real X server (xvfb-run) or with QT_QPA_PLATFORM=offscreen.

#include "ui/Fonts.h"
#include "ui/Unit1.h"
#include "ui/calculation/ResultChart.h"
#include "ui/common/QtDialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

void Report(const char* what, qint64 ms) {
    std::printf("%-48s %6lld ms\n", what, static_cast<long long>(ms));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    QApplication app(argc, argv);
    vorn::RegisterFontSubstitutions();
    vorn::QtDialogs dialogs;
    TForm1 form(dialogs);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        std::fprintf(stderr, "the window was never shown\n");
        return 1;
    }
    app.processEvents();
    Report("start to window shown", sinceStart.elapsed());

    auto* Button1 = form.findChild<QPushButton*>(QStringLiteral("Button1"));
    auto* Button2 = form.findChild<QPushButton*>(QStringLiteral("Button2"));
    auto* Edit4 = form.findChild<QLineEdit*>(QStringLiteral("Edit4"));
    auto* Edit5 = form.findChild<QLineEdit*>(QStringLiteral("Edit5"));
    auto* Edit8 = form.findChild<QLineEdit*>(QStringLiteral("Edit8"));
    auto* Memo1 = form.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
    auto* Chart1 = form.findChild<ResultChart*>(QStringLiteral("Chart1"));

    QElapsedTimer t;
    t.start();
    Button1->click();
    Report("default Run, click to return", t.elapsed());
    t.start();
    form.repaint();
    Report("  repaint after it", t.elapsed());

    const QString step = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("10");
    Edit4->setText(QStringLiteral("1"));
    Edit5->setText(QStringLiteral("100001"));
    Edit8->setText(step);
    t.start();
    Button1->click();
    Report(qPrintable(QStringLiteral("100,001-point Run (step %1 K), click to return").arg(step)),
           t.elapsed());
    t.start();
    form.repaint();
    app.processEvents();
    Report("  repaint after it", t.elapsed());
    std::printf("  Memo1 lines %d, chart points %lld\n", Memo1->document()->blockCount(),
                static_cast<long long>(Chart1->Points().size()));

    QScrollBar* scroll = Memo1->verticalScrollBar();
    t.start();
    for (int i = 0; i < 20; ++i) {
        scroll->setValue(scroll->maximum() * i / 20);
        Memo1->viewport()->repaint();
    }
    Report("  Memo1: 20 scroll jumps, each repainted", t.elapsed());

    QWidget* chart = Chart1->viewport();
    t.start();
    QTest::mousePress(chart, Qt::LeftButton, {}, QPoint(150, 80));
    QTest::mouseMove(chart, QPoint(250, 150));
    QTest::mouseRelease(chart, Qt::LeftButton, {}, QPoint(250, 150));
    app.processEvents();
    chart->repaint();
    Report("  chart zoom drag, repainted", t.elapsed());

    t.start();
    Button2->click();
    form.repaint();
    Report("Clear, repainted", t.elapsed());

    // A text of ten million characters pasted into a field: the error box that quotes it must
    // come up at once.
    auto* Edit1 = form.findChild<QLineEdit*>(QStringLiteral("Edit1"));
    Edit1->setText(QString(10'000'000, QLatin1Char('x')));
    app.processEvents();
    qint64 boxShownAfter = -1;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            if (box->isVisible() && boxShownAfter < 0) {
                boxShownAfter = t.elapsed();
                box->done(0);
            }
        }
    });
    watcher.start(1);
    t.start();
    Button1->click();
    watcher.stop();
    Report("10,000,000-character field, click to error box", boxShownAfter);
    Report("  and to the Run's return", t.elapsed());
    return 0;
}
