#pragma once

#include "calc/CalcState.h"
#include "ui/common/RunProgress.h"
#include "ui_Unit1.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

namespace vorn {
class AnalysisPage;
class Dialogs;
} // namespace vorn

// The main window: the eight parameter fields, the four commands, the three result memos and the
// chart on the page "計算", the analysis of measured curves (vorn::AnalysisPage) on the page
// "解析", the program's details on the page "詳細". The controls are the ones
// of Unit1.ui, reached through the members that setupUi fills (Edit1, Memo3, Button4, ...);
// from outside, by their object names.
class TForm1 : public QWidget, private Ui::TForm1 {
    Q_OBJECT

public:
    explicit TForm1(vorn::Dialogs& dialogs, QWidget* parent = nullptr);
    ~TForm1() override;

    void SetProgressTiming(vorn::ProgressTiming timing) { progressTiming_ = timing; }

    // What the commands keep, for reading.
    const vorn::CalcState& Calculation() const { return State; }
    const std::string& LastValidationMessage() const { return MessageText; }
    const char* ValidationMessageChars() const { return MessageChars; }
    const std::string& LastSavePath() const { return SavePath; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct ResultMemos;

    // Run, Save, Clear and Peak, bound to Button1, Button3, Button2 and Button4.
    void Button1Click();
    void Button3Click();
    void Button2Click();
    void Button4Click();

    // Runs a command the way an event loop reports what escapes a handler: a vorn::Exception
    // ends the command and is shown in the error box (EAbort silently), and so does running out
    // of memory; what the command did before stays done.
    void RunCommand(const std::function<void()>& command);
    void FlushMemos();
    // One page busy at a time: while a fit runs, the calculation's commands are disabled; while
    // a Run runs, the analysis page holds its commands.
    void ApplyBusyRule();

    // All zero until the first Run, which alone assigns it.
    vorn::CalcState State;
    // The message of the last failed temperature check, and the characters handed to the
    // validation box (null until the first failed check).
    std::string MessageText;
    const char* MessageChars = nullptr;
    // The path of the last confirmed Save, set before the file is written.
    std::string SavePath;
    // What the save dialog proposes: "Vorn", then the path chosen in the last confirmed dialog.
    QString SaveDialogFileName = QStringLiteral("Vorn");

    vorn::Dialogs& dialogs_;
    // The error box's caption, fixed at start from the executable's name.
    const QString applicationTitle_;
    std::unique_ptr<ResultMemos> memos_;
    vorn::ProgressTiming progressTiming_;
    vorn::RunProgress* runningSweep_ = nullptr;
    vorn::AnalysisPage* analysisPage_;
    // A close that arrived while a Run let events through: carried out once the Run has ended.
    bool closeAfterCommand_ = false;
};
