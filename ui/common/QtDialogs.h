/*
 * Implements the Dialogs interface with real Qt windows. The questions block until answered and
 * return an empty optional, or false from Confirm, when the user backs out; the two progress calls
 * return at once with a display the caller owns.
 */
#pragma once

#include "ui/common/Dialogs.h"

namespace vorn {

// The dialogs a user answers: message boxes, the file dialogs and the progress dialogs.
class QtDialogs final : public Dialogs {
public:
    void Validation(QWidget* owner, const QString& text) override;
    void Error(QWidget* owner, const QString& caption, const QString& text) override;
    void RangeError(const QString& caption, const QString& text) override;
    // Does not ask before an existing file is chosen, unlike ExportFileName.
    std::optional<QString> SaveFileName(QWidget* owner, const QString& proposed) override;
    std::unique_ptr<SweepProgress> Progress(QWidget* owner, std::uint64_t totalPoints) override;
    std::optional<QStringList> OpenFileNames(QWidget* owner, const QString& folder) override;
    std::optional<QString> ExportFileName(QWidget* owner, const QString& proposed,
                                          const QString& filter, const QString& note) override;
    bool Confirm(QWidget* owner, const QString& caption, const QString& text) override;
    std::optional<FigureOptions> Figure(QWidget* owner, const FigureOptions& proposed) override;
    // Runs `cancel` when the display is cancelled; the owner window keeps taking input meanwhile.
    std::unique_ptr<TaskProgress> FitProgress(QWidget* owner,
                                              std::function<void()> cancel) override;
};

} // namespace vorn
