#pragma once

#include "Dialogs.h"

namespace vorn {

// The dialogs a user answers: message boxes, the save-file dialog and a progress dialog.
class QtDialogs final : public Dialogs {
public:
    void validation(QWidget* owner, const QString& text) override;
    void error(QWidget* owner, const QString& caption, const QString& text) override;
    void rangeError(const QString& caption, const QString& text) override;
    std::optional<QString> saveFileName(QWidget* owner, const QString& proposed) override;
    std::unique_ptr<SweepProgress> progress(QWidget* owner, std::uint64_t totalPoints) override;
};

} // namespace vorn
