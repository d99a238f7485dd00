#pragma once

#include "ui/Dialogs.h"

namespace vorn {

// The dialogs a user answers: message boxes, the save-file dialog and a progress dialog.
class QtDialogs final : public Dialogs {
public:
    void Validation(QWidget* owner, const QString& text) override;
    void Error(QWidget* owner, const QString& caption, const QString& text) override;
    void RangeError(const QString& caption, const QString& text) override;
    std::optional<QString> SaveFileName(QWidget* owner, const QString& proposed) override;
    std::unique_ptr<SweepProgress> Progress(QWidget* owner, std::uint64_t totalPoints) override;
};

} // namespace vorn
