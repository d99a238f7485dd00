#include "ui/QtDialogs.h"

#include "calc/Messages.h"
#include "ui/ErrorBox.h"
#include "ui/InputBlocker.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>

namespace vorn {

namespace {

void ShowMessageBox(QMessageBox::Icon icon, QWidget* owner, const QString& caption,
                    const QString& text) {
    QMessageBox box(icon, caption, text, QMessageBox::Ok, owner);
    // A message may hold a path or a typed text with "<" in it: never read it as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// Not modal: a modal display would keep the window manager's close from the main window. The
// owner's window takes no input while it is up, as under a modal one.
class ProgressDialog final : public SweepProgress {
public:
    ProgressDialog(QWidget* owner, std::uint64_t totalPoints)
        : blocker_(owner != nullptr ? std::make_unique<InputBlocker>(*owner->window()) : nullptr),
          dialog_(owner), totalPoints_(totalPoints) {
        dialog_.setWindowTitle(ApplicationTitle(ExecutableFileName()));
        dialog_.setWindowModality(Qt::NonModal);
        dialog_.setCancelButtonText(QStringLiteral("キャンセル"));
        // QProgressDialog counts in int; the sweep may have more points than that.
        dialog_.setRange(0, Steps);
        dialog_.setAutoReset(false);
        dialog_.setAutoClose(false);
        dialog_.setMinimumDuration(0);
        dialog_.setMinimumWidth(320);
        dialog_.show();
        dialog_.raise();
        dialog_.activateWindow();
        Update(0);
    }

    bool Update(std::uint64_t pointsDone) override {
        dialog_.setLabelText(
            QStringLiteral("計算中  %1 / %2 点").arg(pointsDone).arg(totalPoints_));
        const double fraction = totalPoints_ == 0 ? 0.0 : double(pointsDone) / double(totalPoints_);
        dialog_.setValue(static_cast<int>(fraction * Steps));
        // setValue lets events through only when the bar moves; a sweep with few, slow points
        // still has to see the Cancel click.
        QCoreApplication::processEvents();
        return !dialog_.wasCanceled();
    }

private:
    static constexpr int Steps = 1000;
    std::unique_ptr<InputBlocker> blocker_;
    QProgressDialog dialog_;
    std::uint64_t totalPoints_;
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
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return path;
}

std::unique_ptr<SweepProgress> QtDialogs::Progress(QWidget* owner, std::uint64_t totalPoints) {
    return std::make_unique<ProgressDialog>(owner, totalPoints);
}

} // namespace vorn
