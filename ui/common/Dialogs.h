#pragma once

#include "ui/common/FigureOptions.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace vorn {

// The progress display of a long Run, open while it exists.
class SweepProgress {
public:
    virtual ~SweepProgress() = default;
    // Shows how many of the points are done and lets the user's input through; false once the
    // user has asked to cancel.
    virtual bool Update(std::uint64_t pointsDone) = 0;
};

// The progress display of a task that runs on another thread (a fit), open while it exists. The
// window's event loop keeps running meanwhile and the window keeps taking input; the display only
// shows where the task is, and its Cancel calls the function it was opened with.
class TaskProgress {
public:
    virtual ~TaskProgress() = default;
    // Shows what the task is doing, with the fraction done, or a busy bar where no fraction can
    // be told.
    virtual void Update(const QString& text, std::optional<double> fraction) = 0;
};

// Every modal window that a command opens. The window reaches them only through this interface,
// so that the tests can answer them instead of a user, and a box that a test did not expect
// fails the test rather than waiting for a click that never comes.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A failed temperature check: no icon, one OK, owned by the main window.
    virtual void Validation(QWidget* owner, const QString& text) = 0;
    // An exception that ended a command: stop icon, one OK.
    virtual void Error(QWidget* owner, const QString& caption, const QString& text) = 0;
    // The exponential's range error during a sweep: stop icon, one OK, no owner window.
    virtual void RangeError(const QString& caption, const QString& text) = 0;
    // The save-file dialog proposing `proposed`; the chosen path, or nothing when the user
    // does not confirm.
    virtual std::optional<QString> SaveFileName(QWidget* owner, const QString& proposed) = 0;
    // Opens the progress display of a sweep of `totalPoints` points.
    virtual std::unique_ptr<SweepProgress> Progress(QWidget* owner, std::uint64_t totalPoints) = 0;

    // The open-file dialog for measured curves, starting in `folder`, where one file or several
    // (a series) can be chosen; the chosen paths, or nothing when the user does not confirm.
    virtual std::optional<QStringList> OpenFileNames(QWidget* owner, const QString& folder) = 0;
    // The save-file dialog of an export, proposing `proposed` and offering the one file type of
    // `filter` ("ピーク表 CSV (*.csv)"), saying `note` where it is not empty (why it proposes
    // another folder than the last); it asks before replacing a file. The chosen path, or
    // nothing when the user does not confirm.
    virtual std::optional<QString> ExportFileName(QWidget* owner, const QString& proposed,
                                                  const QString& filter, const QString& note) = 0;
    // A question with OK and Cancel (question icon, OK the default); true for OK.
    virtual bool Confirm(QWidget* owner, const QString& caption, const QString& text) = 0;
    // The figure's options before a chart is exported, starting from `proposed`; the options
    // chosen, or nothing when the user does not confirm.
    virtual std::optional<FigureOptions> Figure(QWidget* owner, const FigureOptions& proposed) = 0;
    // Opens the progress display of a fit; `cancel` runs when the user presses its Cancel.
    virtual std::unique_ptr<TaskProgress> FitProgress(QWidget* owner,
                                                      std::function<void()> cancel) = 0;
};

} // namespace vorn
