/*
 * Ties the widgets of the series form to the session in both directions. The chosen row, the
 * method and the loss temperatures go to the session, and the session's signals bring the widgets
 * up to date. SetSession must come before the other methods are used, since session_ and curves_
 * are null until then. Showing a state must not pass for a user's action, so ShowMethod blocks the
 * method box's signals and ShowCurve does nothing for a row that is already current.
 */
#include "ui/analysis/SeriesPanel.h"

#include "ui/analysis/AnalysisSession.h"
#include "ui/analysis/ChoiceBoxes.h"
#include "ui/analysis/SeriesCurveModel.h"
#include "ui/analysis/SharedPeakModel.h"
#include "ui_SeriesPanel.h"

#include "analysis/Messages.h"
#include "calc/Exception.h"
#include "calc/TextToNumber.h"
#include "results/NumberText.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalBlocker>

namespace vorn {

namespace {

// The shared table shows this many levels without a scroll bar; a series of more peaks scrolls.
constexpr int MostSharedRowsShown = 4;

} // namespace

SeriesPanel::SeriesPanel(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::SeriesPanel>()),
      shared_(new SharedPeakModel(this)) {
    ui_->setupUi(this);
    ui_->curveTable->SetRowHeading(QStringLiteral("曲線"));
    // A β is typed as into a field: a key on its cell starts the edit.
    ui_->curveTable->setEditTriggers(QAbstractItemView::DoubleClicked |
                                     QAbstractItemView::EditKeyPressed |
                                     QAbstractItemView::AnyKeyPressed);
    ui_->sharedTable->setModel(shared_);
    // Empty until a fit gives shared levels; ShowResult decides from then on whether it is seen.
    ui_->sharedTable->hide();
}

// Defined here because the header only declares Ui::SeriesPanel, and unique_ptr needs the complete
// type to delete it.
SeriesPanel::~SeriesPanel() = default;

void SeriesPanel::SetSession(AnalysisSession& session) {
    session_ = &session;
    // The model is told of the session's changes before the panel, which then finds its rows.
    curves_ = new SeriesCurveModel(session, this);
    ui_->curveTable->setModel(curves_);
    // Connected after setModel, which gives the view the selection model for these rows; before it
    // there is none to listen to.
    connect(ui_->curveTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) {
                    session_->ShowCurve(current.row());
                }
            });
    connect(ui_->methodBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { session_->SetMethod(MethodAt(index)); });
    connect(ui_->lossTemperaturesEdit, &QLineEdit::editingFinished, this,
            &SeriesPanel::TakeLossTemperatures);
    connect(&session, &AnalysisSession::SettingsChanged, this, &SeriesPanel::ShowMethod);
    // The model's reset has cleared the table's current row by now, so the session's curve is made
    // current again. New curves may also bring window values, hence the look at the columns.
    connect(&session, &AnalysisSession::CurvesChanged, this, [this] {
        ShowWindowColumns();
        ShowResult();
        ShowCurve(session_->ShownCurve());
    });
    connect(&session, &AnalysisSession::ResultChanged, this, [this] {
        ShowResult();
        ShowCurve(session_->ShownCurve());
    });
    connect(&session, &AnalysisSession::ShownCurveChanged, this, &SeriesPanel::ShowCurve);
    ShowMethod();
}

void SeriesPanel::ShowMethod() {
    // Without this, setting the index would emit currentIndexChanged and send the method back to
    // the session as if the user had chosen it.
    const QSignalBlocker quiet(ui_->methodBox);
    ui_->methodBox->setCurrentIndex(IndexOfMethod(session_->Method()));
    const bool loss = session_->Method() == analysis::SeriesMethod::Windowing ||
                      session_->Method() == analysis::SeriesMethod::Bucci;
    ui_->lossTemperaturesLabel->setVisible(loss);
    ui_->lossTemperaturesEdit->setVisible(loss);
    ShowWindowColumns();
    // Any change of the settings leads here, so the text is left alone while the field has the
    // focus; otherwise a half-typed list would be overwritten.
    if (!ui_->lossTemperaturesEdit->hasFocus()) {
        QStringList texts;
        for (const double t : session_->Relaxation().lossTemperatures) {
            texts.append(QString::fromStdString(NumberText(t)));
        }
        ui_->lossTemperaturesEdit->setText(texts.join(QStringLiteral(", ")));
    }
}

// A thermal window's Tp, Td and field are columns of the relaxation methods, and of a series
// whose list gave them: a heating-rate series does without three empty columns.
void SeriesPanel::ShowWindowColumns() {
    const analysis::SeriesMethod method = session_->Method();
    bool shown = method == analysis::SeriesMethod::Windowing ||
                 method == analysis::SeriesMethod::Bucci ||
                 method == analysis::SeriesMethod::Distribution;
    // Runs for the other methods, and stops at the first curve with any window value set. Hiding
    // affects the view alone: the values stay in the session.
    for (int curve = 0; curve < curves_->rowCount() && !shown; ++curve) {
        const analysis::WindowConditions& window = session_->CurveWindow(curve);
        shown = window.polingTemperature || window.fieldOffTemperature || window.field;
    }
    for (const int column :
         {SeriesCurveModel::PolingTemperatureColumn, SeriesCurveModel::FieldOffTemperatureColumn,
          SeriesCurveModel::FieldColumn}) {
        ui_->curveTable->setColumnHidden(column, !shown);
    }
}

// Takes the list whole or not at all: "300, , 350" skips the blank part and gives 300 and 350,
// while "300, -5" is refused at -5 and the session keeps its old list. An empty field gives an
// empty list.
void SeriesPanel::TakeLossTemperatures() {
    std::vector<double> temperatures;
    for (const QString& part : ui_->lossTemperaturesEdit->text().split(u',', Qt::SkipEmptyParts)) {
        if (part.trimmed().isEmpty()) {
            continue;
        }
        // Read as the page's fields are read; a temperature must be above 0 K.
        std::optional<double> t;
        try {
            t = TextToNumber(part.trimmed().toStdString());
        } catch (const Exception& e) {
            emit EditRefused(e.Message());
            return;
        }
        if (!(*t > 0)) {
            emit EditRefused(analysis::messages::FillAll(
                analysis::messages::LossTemperatureNotPositive, {part.trimmed().toStdString()}));
            return;
        }
        temperatures.push_back(*t);
    }
    // editingFinished also comes when the field merely loses the focus, so an unchanged list is
    // not set again. The order counts: "350, 300" differs from "300, 350".
    if (temperatures != session_->Relaxation().lossTemperatures) {
        analysis::RelaxationSettings relaxation = session_->Relaxation();
        relaxation.lossTemperatures = std::move(temperatures);
        session_->SetRelaxation(relaxation);
    }
}

void SeriesPanel::ShowResult() {
    const std::optional<analysis::SeriesResult>& result = session_->SeriesFitResult();
    if (result) {
        shared_->SetResult(*result);
    } else {
        shared_->Clear();
    }
    // A result without shared levels leaves the model with no rows, so the row count decides, not
    // the presence of a result.
    ui_->sharedTable->setVisible(shared_->rowCount() > 0);
    FitSharedTableToRows();
    ResizeColumns();
}

// Setting the current row makes the selection handler call the session's ShowCurve; the return for
// a row already current keeps the two from calling each other in turn. The current column is kept,
// so the table does not jump sideways when the curve changes.
void SeriesPanel::ShowCurve(int curve) {
    if (curve < 0 || curve >= curves_->rowCount()) {
        return;
    }
    const QModelIndex current = ui_->curveTable->currentIndex();
    if (current.isValid() && current.row() == curve) {
        return;
    }
    ui_->curveTable->setCurrentIndex(
        curves_->index(curve, current.isValid() ? current.column() : 0));
}

void SeriesPanel::FitSharedTableToRows() {
    QTableView* table = ui_->sharedTable;
    const int rows = std::min(shared_->rowCount(), MostSharedRowsShown);
    // The horizontal scroll bar's height is always included, so the bar does not cover the last
    // row when it appears. With 6 levels the height is that of 4 rows, and the rest are reached by
    // scrolling.
    const int height = table->horizontalHeader()->sizeHint().height() +
                       rows * table->verticalHeader()->defaultSectionSize() +
                       table->horizontalScrollBar()->sizeHint().height() + 2 * table->frameWidth();
    table->setFixedHeight(height);
}

void SeriesPanel::ResizeColumns() {
    ui_->curveTable->resizeColumnsToContents();
    ui_->sharedTable->resizeColumnsToContents();
}

} // namespace vorn
