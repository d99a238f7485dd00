#include "ui/Unit1.h"

#include "calc/ComputeCurve.h"
#include "calc/Messages.h"
#include "calc/Parameters.h"
#include "results/ResultTexts.h"
#include "results/RunCalculation.h"
#include "results/SaveResults.h"
#include "ui/AnalysisWindow.h"
#include "ui/GrowingClientArea.h"
#include "ui/analysis/AnalysisPage.h"
#include "ui/calculation/MemoLineList.h"
#include "ui/common/CommandErrors.h"
#include "ui/common/Dialogs.h"
#include "ui/common/ErrorBox.h"
#include "ui/common/FileNames.h"
#include "ui/common/ReturnKeyClick.h"
#include "ui_Unit1.h"

#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <array>
#include <limits>

struct TForm1::ResultMemos {
    explicit ResultMemos(Ui::TForm1& form)
        : listing(*form.Memo1), peakDisplay(*form.Memo2), saveBuffer(*form.Memo3) {}

    void Flush() {
        listing.Flush();
        peakDisplay.Flush();
        saveBuffer.Flush();
    }

    vorn::MemoLineList listing;
    vorn::MemoLineList peakDisplay;
    vorn::MemoLineList saveBuffer;
    vorn::ResultLists lists{listing, peakDisplay, saveBuffer};
};

TForm1::TForm1(vorn::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), dialogs_(dialogs),
      applicationTitle_(vorn::ApplicationTitle(vorn::ExecutableFileName())),
      ui_(std::make_unique<Ui::TForm1>()) {
    ui_->setupUi(this);

    // A .ui file can only give point sizes, and the bounds of every control are laid out for
    // 12-pixel characters.
    QFont formFont(QStringLiteral("ＭＳ Ｐゴシック"));
    formFont.setPixelSize(12);
    setFont(formFont);
    // Labels size themselves to their text in the substitute font as well.
    for (QLabel* label : findChildren<QLabel*>()) {
        label->adjustSize();
    }
    // QLineEdit cuts typed and pasted text at 32767 characters unless told otherwise.
    for (QLineEdit* edit : {ui_->Edit1, ui_->Edit2, ui_->Edit3, ui_->Edit4, ui_->Edit5, ui_->Edit6,
                            ui_->Edit7, ui_->Edit8}) {
        edit->setMaxLength(std::numeric_limits<int>::max());
    }
    // uic sizes a top-level form but does not place it. The size in Unit1.ui is the client area,
    // 686 by 534: the designed outer 694 by 561 less a 4-pixel sizing frame on each side and a
    // 19-pixel caption, so that the page control (681 by 529) fits without scroll bars. A larger
    // window gives the pages the room; the calculation's controls keep their designed places.
    move(234, 128);
    new vorn::GrowingClientArea(*ui_->FormScrollArea, *ui_->PageControl1, size());

    memos_ = std::make_unique<ResultMemos>(*ui_);

    analysisPage_ = new vorn::AnalysisPage(dialogs_, ui_->TabSheet3);
    ui_->TabSheet3Layout->addWidget(analysisPage_);
    // 計算ページへ: the peak's texts go into the fields and the calculation page comes up; the
    // user runs it.
    connect(analysisPage_, &vorn::AnalysisPage::CalculationRequested, this,
            &TForm1::TakeFittedLevel);

    // What the tab shows while the page is in its own window: a way to it and a way back.
    analysisPlaceholder_ = new QWidget(ui_->TabSheet3);
    analysisPlaceholder_->setObjectName(QStringLiteral("analysisPlaceholder"));
    auto* placeholderLayout = new QVBoxLayout(analysisPlaceholder_);
    auto* placeholderNote =
        new QLabel(QStringLiteral("解析は別のウィンドウに表示しています。"), analysisPlaceholder_);
    auto* showWindowButton =
        new QPushButton(QStringLiteral("解析ウィンドウを表示(&S)"), analysisPlaceholder_);
    showWindowButton->setObjectName(QStringLiteral("analysisShowButton"));
    auto* returnButton = new QPushButton(QStringLiteral("タブに戻す(&W)"), analysisPlaceholder_);
    returnButton->setObjectName(QStringLiteral("analysisReturnButton"));
    placeholderLayout->addStretch();
    placeholderLayout->addWidget(placeholderNote, 0, Qt::AlignHCenter);
    placeholderLayout->addWidget(showWindowButton, 0, Qt::AlignHCenter);
    placeholderLayout->addWidget(returnButton, 0, Qt::AlignHCenter);
    placeholderLayout->addStretch();
    ui_->TabSheet3Layout->addWidget(analysisPlaceholder_);
    analysisPlaceholder_->hide();
    connect(showWindowButton, &QPushButton::clicked, this, [this] {
        if (analysisWindow_ != nullptr) {
            analysisWindow_->raise();
            analysisWindow_->activateWindow();
        }
    });
    connect(returnButton, &QPushButton::clicked, this, &TForm1::PutAnalysisInTab);
    connect(analysisPage_, &vorn::AnalysisPage::OwnWindowRequested, this, [this](bool own) {
        if (own) {
            PutAnalysisInOwnWindow();
        } else {
            PutAnalysisInTab();
        }
    });
    connect(analysisPage_, &vorn::AnalysisPage::FileChanged, this, [this](const QString& path) {
        if (analysisWindow_ != nullptr) {
            analysisWindow_->ShowFile(path);
        }
    });

    // A fit's outcome comes back to this thread as an event, and a Run lets events through for
    // its progress display: were both allowed at once, the fit's error box would open inside the
    // Run, and a close of the window while that box is up never reaches the window.
    connect(analysisPage_, &vorn::AnalysisPage::BusyChanged, this, &TForm1::ApplyBusyRule);

    new vorn::ReturnKeyClick({ui_->Button1, ui_->Button2, ui_->Button3, ui_->Button4}, this);
    connect(ui_->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(ui_->Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(ui_->Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(ui_->Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
}

TForm1::~TForm1() {
    // The page goes with the form, as it does from its tab.
    if (analysisPage_->window() != this) {
        analysisPage_->setParent(ui_->TabSheet3);
    }
}

void TForm1::PutAnalysisInOwnWindow() {
    if (analysisPage_->window() != this) {
        return;
    }
    const bool firstTime = analysisWindow_ == nullptr;
    if (firstTime) {
        analysisWindow_ = std::make_unique<vorn::AnalysisWindow>(applicationTitle_);
        analysisWindow_->setFont(font());
        connect(analysisWindow_.get(), &vorn::AnalysisWindow::Closed, this,
                &TForm1::PutAnalysisInTab);
    }
    analysisWindow_->ShowFile(analysisPage_->CurvePath());
    analysisWindow_->Hold(*analysisPage_);
    analysisPage_->SetInOwnWindow(true);
    analysisPlaceholder_->show();
    if (firstTime) {
        analysisWindow_->PlaceNear(*this);
    }
    analysisWindow_->show();
    analysisWindow_->raise();
    analysisWindow_->activateWindow();
}

void TForm1::PutAnalysisInTab() {
    if (analysisPage_->window() == this) {
        return;
    }
    analysisPlaceholder_->hide();
    ui_->TabSheet3Layout->addWidget(analysisPage_);
    analysisPage_->show();
    analysisPage_->SetInOwnWindow(false);
    analysisWindow_->hide();
}

void TForm1::TakeFittedLevel(const vorn::CalculationTexts& texts) {
    const std::array<QLineEdit*, vorn::FieldCount> edits = {ui_->Edit1, ui_->Edit2, ui_->Edit3,
                                                            ui_->Edit4, ui_->Edit5, ui_->Edit6,
                                                            ui_->Edit7, ui_->Edit8};
    const std::array<QLabel*, vorn::FieldCount> captions = {ui_->Label1, ui_->Label2, ui_->Label3,
                                                            ui_->Label4, ui_->Label5, ui_->Label6,
                                                            ui_->Label7, ui_->Label8};
    // The user's own values are not overwritten unseen: every field that changes, old and new.
    QStringList changes;
    for (std::size_t i = 0; i < edits.size(); ++i) {
        if (edits[i]->text() != texts[i]) {
            changes.append(QStringLiteral("%1:  %2  →  %3")
                               .arg(captions[i]->text().simplified(), edits[i]->text(), texts[i]));
        }
    }
    if (!changes.isEmpty() &&
        !dialogs_.Confirm(this, applicationTitle_,
                          QStringLiteral("計算ページの値を次のように置き換えます。\n\n") +
                              changes.join(QLatin1Char('\n')))) {
        return;
    }
    for (std::size_t i = 0; i < edits.size(); ++i) {
        edits[i]->setText(texts[i]);
        // A long number shows its first digits, as typed ones do, not its last.
        edits[i]->setCursorPosition(0);
    }
    ui_->PageControl1->setCurrentWidget(ui_->TabSheet1);
    // From the analysis' own window the form may be hidden behind it.
    if (analysisPage_->window() != this) {
        raise();
        activateWindow();
    }
}

void TForm1::Button1Click() {
    RunCommand([this] {
        vorn::ClearResults(memos_->lists);
        ui_->Chart1->ClearChart();

        vorn::FieldTexts<std::string> texts;
        const std::array<QLineEdit*, vorn::FieldCount> edits = {ui_->Edit1, ui_->Edit2, ui_->Edit3,
                                                                ui_->Edit4, ui_->Edit5, ui_->Edit6,
                                                                ui_->Edit7, ui_->Edit8};
        for (std::size_t i = 0; i < edits.size(); ++i) {
            texts.texts[i] = edits[i]->text().toStdString();
        }

        // The memos receive the lines at every poll of a long Run, so the listing grows while
        // the progress display is up and a cancel keeps what the user saw. The chart draws the
        // curve once, at the end.
        vorn::RunProgress progress(dialogs_, this, progressTiming_, [this] { FlushMemos(); });
        runningSweep_ = &progress;
        ApplyBusyRule();
        const auto forgetSweep = qScopeGuard([this] {
            runningSweep_ = nullptr;
            ApplyBusyRule();
        });
        const ResultChart::DrawingHold chartHold(*ui_->Chart1);

        vorn::SweepOptions options;
        options.observer = &progress;
        options.onRangeError = [this] {
            FlushMemos();
            dialogs_.RangeError(vorn::ExecutableFileName(),
                                QString::fromUtf8(vorn::messages::ExpRangeError));
        };
        const std::optional<std::string> message = vorn::RunCalculation(
            State, vorn::ParameterTextsOf(texts), memos_->lists,
            [this](double temperature, double current) {
                ui_->Chart1->AddChartPoint(temperature, current);
            },
            options);
        if (message) {
            MessageText = *message;
            MessageChars = MessageText.c_str();
            FlushMemos();
            dialogs_.Validation(this, QString::fromUtf8(MessageChars));
        }
    });
}

void TForm1::Button3Click() {
    RunCommand([this] {
        const std::optional<QString> chosen = dialogs_.SaveFileName(this, SaveDialogFileName);
        if (!chosen) {
            return;
        }
        SaveDialogFileName = vorn::WithDefaultExtension(*chosen, QStringLiteral(".txt"));
        SavePath = SaveDialogFileName.toStdString();
        vorn::SaveResults(memos_->saveBuffer.Text(), SavePath);
    });
}

void TForm1::Button2Click() {
    RunCommand([this] {
        vorn::ClearResults(memos_->lists);
        ui_->Chart1->ClearChart();
    });
}

void TForm1::Button4Click() {
    RunCommand([this] {
        vorn::AppendPeakReport(memos_->lists, State.PeakTemperature, State.PeakCurrent);
    });
}

void TForm1::closeEvent(QCloseEvent* event) {
    // A close can arrive while a Run lets events through for its progress display (the window
    // manager's close, Alt+F4, a termination signal). The Run's handler is still on the stack, so
    // the window cannot go yet: the sweep stops at its next question and the window closes as soon
    // as the Run has returned, ending the program as any close does.
    if (runningSweep_ != nullptr) {
        runningSweep_->RequestStop();
        closeAfterCommand_ = true;
        event->ignore();
        return;
    }
    analysisPage_->Cancel();
    // The analysis' own window is no child of the form's: left open, it would keep the program
    // running after its main window has gone.
    PutAnalysisInTab();
    QWidget::closeEvent(event);
}

void TForm1::RunCommand(const std::function<void()>& command) {
    // The buttons are disabled meanwhile; this also refuses a click that was already on its way.
    if (analysisPage_->IsBusy()) {
        return;
    }
    vorn::RunReportingErrors(dialogs_, this, applicationTitle_, [&] {
        const auto flush = qScopeGuard([this] { FlushMemos(); });
        command();
    });
    if (closeAfterCommand_) {
        closeAfterCommand_ = false;
        close();
    }
}

void TForm1::FlushMemos() {
    memos_->Flush();
}

void TForm1::ApplyBusyRule() {
    const bool fitting = analysisPage_->IsBusy();
    for (QPushButton* button : {ui_->Button1, ui_->Button2, ui_->Button3, ui_->Button4}) {
        button->setEnabled(!fitting);
    }
    analysisPage_->HoldCommands(runningSweep_ != nullptr);
}
