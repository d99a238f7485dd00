#include "ui/common/QtDialogs.h"

#include "calc/Messages.h"
#include "ui/common/ErrorBox.h"
#include "ui/common/FigureDialog.h"
#include "ui/common/InputBlocker.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>

namespace vorn {

namespace {

// A file dialog's answer: the empty path of a dialog that was not confirmed is none.
std::optional<QString> Chosen(const QString& path) {
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return path;
}

void ShowMessageBox(QMessageBox::Icon icon, QWidget* owner, const QString& caption,
                    const QString& text) {
    QMessageBox box(icon, caption, text, QMessageBox::Ok, owner);
    // A message may hold a path or a typed text with "<" in it: never read it as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// Not modal: a modal display would keep the window manager's close from the main window. A Run's
// owner window takes no input while it is up, as under a modal one, since the Run holds the
// window's thread; a fit leaves its window free.
class ProgressWindow {
public:
    enum class Input { Blocked, Free };

    ProgressWindow(QWidget* owner, Input input)
        : blocker_(owner != nullptr && input == Input::Blocked
                       ? std::make_unique<InputBlocker>(*owner->window())
                       : nullptr),
          dialog_(owner) {
        dialog_.setWindowTitle(ApplicationTitle(ExecutableFileName()));
        dialog_.setWindowModality(Qt::NonModal);
        dialog_.setCancelButtonText(QStringLiteral("キャンセル"));
        // QProgressDialog counts in int; a sweep may have more points than that.
        dialog_.setRange(0, Steps);
        dialog_.setAutoReset(false);
        dialog_.setAutoClose(false);
        dialog_.setMinimumDuration(0);
        dialog_.setMinimumWidth(320);
        dialog_.show();
        dialog_.raise();
        dialog_.activateWindow();
    }

    // A fraction from 0 to 1, or none for a busy bar.
    void Show(const QString& text, std::optional<double> fraction) {
        dialog_.setLabelText(text);
        if (!fraction) {
            dialog_.setRange(0, 0);
            return;
        }
        if (dialog_.maximum() != Steps) {
            dialog_.setRange(0, Steps);
        }
        dialog_.setValue(static_cast<int>(*fraction * Steps));
    }

    QProgressDialog& Dialog() { return dialog_; }

private:
    static constexpr int Steps = 1000;
    std::unique_ptr<InputBlocker> blocker_;
    QProgressDialog dialog_;
};

// The Run's display, updated from the sweep on the window's own thread.
class SweepProgressDialog final : public SweepProgress {
public:
    SweepProgressDialog(QWidget* owner, std::uint64_t totalPoints)
        : window_(owner, ProgressWindow::Input::Blocked), totalPoints_(totalPoints) {
        Update(0);
    }

    bool Update(std::uint64_t pointsDone) override {
        const double fraction = totalPoints_ == 0 ? 0.0 : double(pointsDone) / double(totalPoints_);
        window_.Show(QStringLiteral("計算中  %1 / %2 点").arg(pointsDone).arg(totalPoints_),
                     fraction);
        // setValue lets events through only when the bar moves; a sweep with few, slow points
        // still has to see the Cancel click.
        QCoreApplication::processEvents();
        return !window_.Dialog().wasCanceled();
    }

private:
    ProgressWindow window_;
    std::uint64_t totalPoints_;
};

// A fit's display: the fit runs on another thread, so the event loop needs no help here, and the
// window stays usable meanwhile (it can be moved, the calculation page read; the analysis page
// disables what must wait for the fit). QProgressDialog also reports a close of the display and
// the Escape key as a cancel.
class FitProgressDialog final : public TaskProgress {
public:
    FitProgressDialog(QWidget* owner, std::function<void()> cancel)
        : window_(owner, ProgressWindow::Input::Free) {
        QObject::connect(&window_.Dialog(), &QProgressDialog::canceled, std::move(cancel));
    }

    void Update(const QString& text, std::optional<double> fraction) override {
        window_.Show(text, fraction);
    }

private:
    ProgressWindow window_;
};

} // namespace

void QtDialogs::Validation(QWidget* owner, const QString& text) {
    ShowMessageBox(QMessageBox::NoIcon, owner, QString::fromUtf8(messages::ValidationCaption),
                   text);
}

void QtDialogs::Error(QWidget* owner, const QString& caption, const QString& text) {
    ShowMessageBox(QMessageBox::Critical, owner, caption, text);
}

void QtDialogs::RangeError(const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    // Owned by no window, yet it must not hide behind the main window.
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}

std::optional<QString> QtDialogs::SaveFileName(QWidget* owner, const QString& proposed) {
    const QString path = QFileDialog::getSaveFileName(owner, QString(), proposed,
                                                      QStringLiteral("テキストファイル (*.txt)"),
                                                      nullptr, QFileDialog::DontConfirmOverwrite);
    return Chosen(path);
}

std::unique_ptr<SweepProgress> QtDialogs::Progress(QWidget* owner, std::uint64_t totalPoints) {
    return std::make_unique<SweepProgressDialog>(owner, totalPoints);
}

std::optional<QStringList> QtDialogs::OpenFileNames(QWidget* owner, const QString& folder) {
    const QStringList paths = QFileDialog::getOpenFileNames(
        owner, QStringLiteral("測定データを開く"), folder,
        QStringLiteral("測定データ (*.csv *.txt *.dat *.tsv *.bin *.binx *.xsyg *.xlum);;"
                       "Vorn セッション (*.vorn);;すべてのファイル (*)"));
    if (paths.isEmpty()) {
        return std::nullopt;
    }
    return paths;
}

std::optional<QString> QtDialogs::ExportFileName(QWidget* owner, const QString& proposed,
                                                 const QString& filter, const QString& note) {
    const QString caption =
        note.isEmpty() ? QStringLiteral("エクスポート") : QStringLiteral("エクスポート — ") + note;
    const QString path = QFileDialog::getSaveFileName(owner, caption, proposed, filter);
    return Chosen(path);
}

std::optional<FigureOptions> QtDialogs::Figure(QWidget* owner, const FigureOptions& proposed) {
    FigureDialog dialog(owner, proposed);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.Options();
}

bool QtDialogs::Confirm(QWidget* owner, const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Ok | QMessageBox::Cancel,
                    owner);
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok;
}

std::unique_ptr<TaskProgress> QtDialogs::FitProgress(QWidget* owner, std::function<void()> cancel) {
    return std::make_unique<FitProgressDialog>(owner, std::move(cancel));
}

} // namespace vorn
