#pragma once

#include "calc/CalcState.h"
#include "ui/analysis/AnalysisPage.h"
#include "ui/common/RunProgress.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

namespace vorn {
class AnalysisWindow;
class Dialogs;
} // namespace vorn

namespace Ui {
class TForm1;
} // namespace Ui

// The main window: the eight parameter fields, the four commands, the three result memos and the
// chart on the page "計算", the analysis of measured curves (vorn::AnalysisPage) on the page
// "解析" (or in a window of its own, AnalysisWindow), the program's details on the page "詳細".
// The controls are the ones of Unit1.ui, which the window reaches through `ui_` and everything
// else by their object names:
//   Edit1..Edit8   the eight parameter fields, top to bottom: trap density Nt, activation
//                  energy Et, escape frequency νt, start and end temperature T0 and Tend,
//                  heating rate β, area S and the integration step
//   Button1..4     Run, Clear, Save and Peak
//   Memo1          the listing of I(T); Memo2 the peak report; Memo3 the text a Save writes
//   Chart1         the result chart (vorn::ResultChart)
//   PageControl1   the pages: TabSheet1 "計算", TabSheet3 "解析", TabSheet2 "詳細"
//   Label1..26     the captions and units of the fields and the details; GroupBox1..2 frames
class TForm1 : public QWidget {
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
    // 計算ページへ: the fields take a fitted peak's level, after the user has seen each value
    // that changes and agreed; nothing changes when the user declines.
    void TakeFittedLevel(const vorn::CalculationTexts& texts);
    // One page busy at a time: while a fit runs, the calculation's commands are disabled; while
    // a Run runs, the analysis page holds its commands.
    void ApplyBusyRule();
    // Moves the analysis page into its own window, which opens at its default size the first
    // time and where it was left after that, or back into its tab, leaving the window hidden.
    // The page keeps everything it holds, a running fit included.
    void PutAnalysisInOwnWindow();
    void PutAnalysisInTab();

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
    // Made the first time the page leaves its tab; the tab shows analysisPlaceholder_ meanwhile.
    std::unique_ptr<vorn::AnalysisWindow> analysisWindow_;
    QWidget* analysisPlaceholder_;
    // A close that arrived while a Run let events through: carried out once the Run has ended.
    bool closeAfterCommand_ = false;
    // The form's controls, as Unit1.ui lays them out.
    std::unique_ptr<Ui::TForm1> ui_;
};
