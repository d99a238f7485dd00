#pragma once

#include "ui/common/Dialogs.h"
#include "ui/common/QtDialogs.h"

#include <QList>
#include <QStringList>

#include <deque>
#include <functional>
#include <new>
#include <vector>

// Answers the window's dialogs in place of a user. Every box is recorded and must be looked at
// by the test (TakeBoxes); a file dialog that the test gave no answer for is recorded as
// unexpected and cancelled, so nothing ever waits for input.
class FakeDialogs final : public vorn::Dialogs {
public:
    struct Box {
        QString kind;
        QWidget* owner;
        QString caption;
        QString text;
        // Whether a Run's progress display was open: the box came inside the Run.
        bool duringRun;
    };

    void Validation(QWidget* owner, const QString& text) override {
        boxes_.append({QStringLiteral("validation"), owner, QString(), text, progressOpen > 0});
    }
    void Error(QWidget* owner, const QString& caption, const QString& text) override {
        boxes_.append({QStringLiteral("error"), owner, caption, text, progressOpen > 0});
    }
    void RangeError(const QString& caption, const QString& text) override {
        boxes_.append({QStringLiteral("rangeError"), nullptr, caption, text, progressOpen > 0});
    }

    std::optional<QString> SaveFileName(QWidget*, const QString& proposed) override {
        proposals.append(proposed);
        if (duringSaveDialog) {
            duringSaveDialog();
        }
        return Answer(saveAnswers, QStringLiteral("save dialog proposing ") + proposed);
    }

    // Answered by the next of openFilesAnswers, else by the next of openAnswers as one file.
    std::optional<QStringList> OpenFileNames(QWidget*, const QString& folder) override {
        openFolders.append(folder);
        if (!openFilesAnswers.empty()) {
            const bool confirmed = openFilesAnswers.front().has_value();
            const QStringList paths = openFilesAnswers.front().value_or(QStringList());
            openFilesAnswers.pop_front();
            if (!confirmed) {
                return std::nullopt;
            }
            return paths;
        }
        const std::optional<QString> one =
            Answer(openAnswers, QStringLiteral("open dialog in ") + folder);
        if (!one) {
            return std::nullopt;
        }
        return QStringList{*one};
    }

    std::optional<QString> ExportFileName(QWidget*, const QString& proposed, const QString& filter,
                                          const QString& note) override {
        exportProposals.append(proposed);
        exportFilters.append(filter);
        exportNotes.append(note);
        return Answer(exportAnswers, QStringLiteral("export dialog proposing ") + proposed);
    }

    bool Confirm(QWidget*, const QString& caption, const QString& text) override {
        confirmations.append(text);
        if (confirmAnswers.empty()) {
            unexpected.append(QStringLiteral("question nobody answered: ") + caption + u' ' + text);
            return false;
        }
        const bool answer = confirmAnswers.front();
        confirmAnswers.pop_front();
        return answer;
    }

    // Answered by the next of figureAnswers, given the options proposed.
    std::optional<vorn::FigureOptions> Figure(QWidget*,
                                              const vorn::FigureOptions& proposed) override {
        figureProposals.push_back(proposed);
        if (figureAnswers.empty()) {
            unexpected.append(QStringLiteral("figure dialog nobody answered"));
            return std::nullopt;
        }
        const FigureAnswer answer = std::move(figureAnswers.front());
        figureAnswers.pop_front();
        return answer(proposed);
    }
    // The figure dialog confirmed as proposed.
    static std::optional<vorn::FigureOptions> AcceptFigure(const vorn::FigureOptions& proposed) {
        return proposed;
    }

    std::unique_ptr<vorn::TaskProgress> FitProgress(QWidget* owner,
                                                    std::function<void()> cancel) override {
        ++fitProgressOpened;
        // The real display's Cancel cancels as well.
        std::unique_ptr<vorn::TaskProgress> real =
            realProgress ? vorn::QtDialogs().FitProgress(owner, cancel) : nullptr;
        return std::make_unique<FakeTaskProgress>(*this, std::move(cancel), std::move(real));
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

    // What a test left unanswered: the file dialogs it gave no answer for and the boxes it did
    // not look at.
    QStringList Unanswered() {
        QStringList left = unexpected;
        for (const Box& box : TakeBoxes()) {
            left.append(box.kind + QStringLiteral(" box nobody looked at: ") + box.text);
        }
        return left;
    }

    // What the file dialogs answer, in order; std::nullopt is a cancelled dialog. A dialog that
    // finds no answer is recorded as unexpected and cancelled.
    std::deque<std::optional<QString>> saveAnswers;
    std::deque<std::optional<QString>> openAnswers;
    // The open dialog's answers of several files at once, taken before openAnswers.
    std::deque<std::optional<QStringList>> openFilesAnswers;
    std::deque<std::optional<QString>> exportAnswers;
    // What the figure dialog answers, each given the options it proposed (AcceptFigure, or
    // options changed; none cancels).
    using FigureAnswer =
        std::function<std::optional<vorn::FigureOptions>(const vorn::FigureOptions&)>;
    std::deque<FigureAnswer> figureAnswers;
    std::vector<vorn::FigureOptions> figureProposals;
    // What the questions answer, in order (true for OK), and the texts they asked.
    std::deque<bool> confirmAnswers;
    QStringList confirmations;
    QStringList proposals;
    QStringList openFolders;
    QStringList exportProposals;
    QStringList exportFilters;
    QStringList exportNotes;
    QStringList unexpected;
    // Runs while the save dialog is open, just before the file is written.
    std::function<void()> duringSaveDialog;

    int progressOpened = 0;
    // How many Run progress displays are open now.
    int progressOpen = 0;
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

    // The fit's progress display: how often it was opened, whether one is open now, the texts
    // it showed; its Cancel is pressed at its first update when cancelFit is set.
    int fitProgressOpened = 0;
    int fitProgressOpen = 0;
    QStringList fitProgressTexts;
    bool cancelFit = false;

private:
    std::optional<QString> Answer(std::deque<std::optional<QString>>& answers,
                                  const QString& dialog) {
        if (answers.empty()) {
            unexpected.append(dialog);
            return std::nullopt;
        }
        const bool confirmed = answers.front().has_value();
        const QString path = answers.front().value_or(QString());
        answers.pop_front();
        if (!confirmed) {
            return std::nullopt;
        }
        return path;
    }

    class FakeTaskProgress final : public vorn::TaskProgress {
    public:
        FakeTaskProgress(FakeDialogs& owner, std::function<void()> cancel,
                         std::unique_ptr<vorn::TaskProgress> real)
            : owner_(owner), cancel_(std::move(cancel)), real_(std::move(real)) {
            ++owner_.fitProgressOpen;
        }
        ~FakeTaskProgress() override { --owner_.fitProgressOpen; }
        void Update(const QString& text, std::optional<double> fraction) override {
            owner_.fitProgressTexts.append(text);
            if (real_ != nullptr) {
                real_->Update(text, fraction);
            }
            if (owner_.cancelFit && !cancelled_) {
                cancelled_ = true;
                cancel_();
            }
        }

    private:
        FakeDialogs& owner_;
        std::function<void()> cancel_;
        std::unique_ptr<vorn::TaskProgress> real_;
        bool cancelled_ = false;
    };

    class FakeProgress final : public vorn::SweepProgress {
    public:
        FakeProgress(FakeDialogs& owner, std::unique_ptr<vorn::SweepProgress> real)
            : owner_(owner), real_(std::move(real)) {
            ++owner_.progressOpen;
        }
        ~FakeProgress() override { --owner_.progressOpen; }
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
