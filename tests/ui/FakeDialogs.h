#pragma once

#include "ui/Dialogs.h"
#include "ui/QtDialogs.h"

#include <QList>
#include <QStringList>

#include <deque>
#include <functional>
#include <new>

// Answers the window's dialogs in place of a user. Every box is recorded and must be looked at
// by the test (TakeBoxes); a save dialog that the test gave no answer for is recorded as
// unexpected and cancelled, so nothing ever waits for input.
class FakeDialogs final : public vorn::Dialogs {
public:
    struct Box {
        QString kind;
        QWidget* owner;
        QString caption;
        QString text;
    };

    void Validation(QWidget* owner, const QString& text) override {
        boxes_.append({QStringLiteral("validation"), owner, QString(), text});
    }
    void Error(QWidget* owner, const QString& caption, const QString& text) override {
        boxes_.append({QStringLiteral("error"), owner, caption, text});
    }
    void RangeError(const QString& caption, const QString& text) override {
        boxes_.append({QStringLiteral("rangeError"), nullptr, caption, text});
    }

    std::optional<QString> SaveFileName(QWidget*, const QString& proposed) override {
        proposals.append(proposed);
        if (duringSaveDialog) {
            duringSaveDialog();
        }
        if (saveAnswers.empty()) {
            unexpected.append(QStringLiteral("save dialog proposing ") + proposed);
            return std::nullopt;
        }
        const bool confirmed = saveAnswers.front().has_value();
        const QString path = saveAnswers.front().value_or(QString());
        saveAnswers.pop_front();
        if (!confirmed) {
            return std::nullopt;
        }
        return path;
    }

    std::unique_ptr<vorn::SweepProgress> Progress(QWidget* owner,
                                                  std::uint64_t totalPoints) override {
        ++progressOpened;
        progressTotal = totalPoints;
        if (progressRunsOutOfMemory) {
            throw std::bad_alloc();
        }
        return std::make_unique<FakeProgress>(
            *this, realProgress ? vorn::QtDialogs().Progress(owner, totalPoints) : nullptr);
    }

    QList<Box> TakeBoxes() { return std::exchange(boxes_, {}); }

    // What the save dialog answers, in order; std::nullopt is a cancelled dialog.
    std::deque<std::optional<QString>> saveAnswers;
    QStringList proposals;
    QStringList unexpected;
    // Runs while the save dialog is open, just before the file is written.
    std::function<void()> duringSaveDialog;

    int progressOpened = 0;
    std::uint64_t progressTotal = 0;
    std::uint64_t lastPointsDone = 0;
    // The progress display's Cancel is pressed once this many points are done.
    std::optional<std::uint64_t> cancelAtPoints;
    // Runs at each progress update, as the events that the display lets through would.
    std::function<void(std::uint64_t pointsDone)> duringProgress;
    // The real progress display (after duringProgress at each update), for the tests of what it
    // lets through.
    bool realProgress = false;
    // Opening the progress display fails as an allocation does when memory runs out.
    bool progressRunsOutOfMemory = false;

private:
    class FakeProgress final : public vorn::SweepProgress {
    public:
        FakeProgress(FakeDialogs& owner, std::unique_ptr<vorn::SweepProgress> real)
            : owner_(owner), real_(std::move(real)) {}
        bool Update(std::uint64_t pointsDone) override {
            owner_.lastPointsDone = pointsDone;
            if (owner_.duringProgress) {
                owner_.duringProgress(pointsDone);
            }
            const bool goOn = real_ == nullptr || real_->Update(pointsDone);
            return goOn && !(owner_.cancelAtPoints && pointsDone >= *owner_.cancelAtPoints);
        }

    private:
        FakeDialogs& owner_;
        std::unique_ptr<vorn::SweepProgress> real_;
    };

    QList<Box> boxes_;
};
