#include "ui/analysis/SeriesPanel.h"

#include "ui/analysis/SharedPeakModel.h"
#include "ui_SeriesPanel.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSignalBlocker>

namespace vorn {

namespace {

// methodBox lists these in this order.
constexpr analysis::SeriesMethod Methods[] = {analysis::SeriesMethod::EachCurve,
                                              analysis::SeriesMethod::HeatingRate,
                                              analysis::SeriesMethod::Global};

// The shared table shows this many levels without a scroll bar; a series of more peaks scrolls.
constexpr int MostSharedRowsShown = 4;

} // namespace

SeriesPanel::SeriesPanel(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::SeriesPanel>()),
      curves_(new SeriesCurveModel(this)), shared_(new SharedPeakModel(this)) {
    ui_->setupUi(this);
    ui_->curveTable->setModel(curves_);
    ui_->curveTable->SetRowHeading(QStringLiteral("曲線"));
    // A β is typed as into a field: a key on its cell starts the edit.
    ui_->curveTable->setEditTriggers(QAbstractItemView::DoubleClicked |
                                     QAbstractItemView::EditKeyPressed |
                                     QAbstractItemView::AnyKeyPressed);
    ui_->sharedTable->setModel(shared_);
    connect(ui_->curveTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                emit ShownCurveChanged(current.isValid() ? current.row() : -1);
            });
}

SeriesPanel::~SeriesPanel() = default;

analysis::SeriesMethod SeriesPanel::Method() const {
    return Methods[static_cast<std::size_t>(ui_->methodBox->currentIndex())];
}

void SeriesPanel::SetCurves(std::vector<SeriesCurveModel::Curve> curves) {
    const QSignalBlocker quiet(this);
    ClearResult();
    curves_->SetCurves(std::move(curves));
    ResizeColumns();
    ShowCurve(0);
}

void SeriesPanel::ShowResult(const analysis::SeriesResult& result) {
    const QSignalBlocker quiet(this);
    const int shown = ShownCurve();
    curves_->SetResult(result);
    shared_->SetResult(result);
    ui_->sharedTable->setVisible(shared_->rowCount() > 0);
    FitSharedTableToRows();
    ResizeColumns();
    ShowCurve(shown);
}

void SeriesPanel::ClearResult() {
    const QSignalBlocker quiet(this);
    const int shown = ShownCurve();
    curves_->ClearResult();
    shared_->Clear();
    ui_->sharedTable->hide();
    ShowCurve(shown);
}

int SeriesPanel::ShownCurve() const {
    const QModelIndex current = ui_->curveTable->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void SeriesPanel::ShowCurve(int curve) {
    if (curve < 0 || curve >= curves_->rowCount()) {
        return;
    }
    const QModelIndex current = ui_->curveTable->currentIndex();
    ui_->curveTable->setCurrentIndex(
        curves_->index(curve, current.isValid() ? current.column() : 0));
}

void SeriesPanel::FitSharedTableToRows() {
    QTableView* table = ui_->sharedTable;
    const int rows = std::min(shared_->rowCount(), MostSharedRowsShown);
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
