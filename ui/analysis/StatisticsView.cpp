/*
 * Shows one statistics table of the current fit, chosen in a combo box. A new result and a new
 * choice both end in Fill, which rebuilds the model from result_ and the box's index. The index is
 * used directly as a StatisticsKind, so the box, the enum and the texts for empty tables must keep
 * one order.
 */
#include "ui/analysis/StatisticsView.h"

#include "ui/analysis/PageTexts.h"
#include "ui/analysis/PeakTableView.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace vorn {

StatisticsView::StatisticsView(QWidget* parent)
    : QWidget(parent), kindBox_(new QComboBox(this)), table_(new PeakTableView(this)),
      model_(new QStandardItemModel(this)), emptyLabel_(new QLabel(this)) {
    kindBox_->setObjectName(QStringLiteral("statisticsKindBox"));
    kindBox_->addItem(QStringLiteral("試したピーク数と背景"));
    kindBox_->addItem(QStringLiteral("試した反応速度論"));
    kindBox_->addItem(QStringLiteral("パラメータの相関行列"));
    kindBox_->setToolTip(QStringLiteral("表を選びます。セルを選んで Ctrl+C で表計算ソフトへ"
                                        "コピーできます"));
    table_->setObjectName(QStringLiteral("statisticsTable"));
    table_->setModel(model_);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->SetRowHeading(QStringLiteral("行"));
    emptyLabel_->setObjectName(QStringLiteral("statisticsEmptyLabel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    auto* top = new QHBoxLayout;
    top->addWidget(kindBox_);
    top->addWidget(emptyLabel_, 1);
    layout->addLayout(top);
    layout->addWidget(table_, 1);
    // Connected after the items are in, because adding the first one already changes the current
    // index; Fill then runs once, by the call below.
    connect(kindBox_, &QComboBox::currentIndexChanged, this, &StatisticsView::Fill);
    Fill();
}

StatisticsKind StatisticsView::Kind() const {
    return static_cast<StatisticsKind>(kindBox_->currentIndex());
}

// The box signals only a real change, so asking for the kind already shown does not fill the table
// again.
void StatisticsView::ShowKind(StatisticsKind kind) {
    kindBox_->setCurrentIndex(static_cast<int>(kind));
}

// The result is copied, so a later change of kind can fill the table without the caller.
void StatisticsView::ShowResult(const std::optional<analysis::FitResult>& result) {
    result_ = result;
    Fill();
}

void StatisticsView::Fill() {
    // This drops the headings along with the rows, so both are set anew below.
    model_->clear();
    if (!result_) {
        emptyLabel_->setText(QStringLiteral("解析するとここに統計が出ます"));
        return;
    }
    const StatisticsTable table = StatisticsTableOf(*result_, Kind());
    model_->setColumnCount(static_cast<int>(table.headings.size()));
    model_->setHorizontalHeaderLabels(table.headings);
    for (const std::vector<StatisticsCell>& row : table.rows) {
        QList<QStandardItem*> items;
        for (const StatisticsCell& cell : row) {
            auto* item = new QStandardItem(cell.text);
            if (cell.number) {
                // The cell's text is rounded; this role holds the number in full for copying.
                item->setData(ExactNumber(*cell.number), ExactNumberRole);
                item->setData(QVariant(Qt::AlignRight | Qt::AlignVCenter), Qt::TextAlignmentRole);
            }
            items.append(item);
        }
        // The model takes ownership of the items here.
        model_->appendRow(items);
    }
    static const char* const whyEmpty[] = {
        "ピーク数と背景を自動にすると、試したフィットが出ます",
        "反応次数を自動にすると、試した反応速度論が出ます",
        "自由度が残らないフィットには共分散がありません",
    };
    // A table with rows needs no reason, and the label is cleared.
    emptyLabel_->setText(table.rows.empty() ? QString::fromUtf8(whyEmpty[kindBox_->currentIndex()])
                                            : QString());
    table_->resizeColumnsToContents();
}

// Selects every cell for a moment so that the text comes from the table's own SelectedText, then
// puts the user's selection back. An empty model returns early, as it has no corner cells to
// select between.
QString StatisticsView::AllText() const {
    if (model_->rowCount() == 0 || model_->columnCount() == 0) {
        return {};
    }
    QItemSelectionModel* selection = table_->selectionModel();
    // This must be a copy, since the select call below replaces the selection it is taken from.
    const QItemSelection before = selection->selection();
    selection->select(QItemSelection(model_->index(0, 0), model_->index(model_->rowCount() - 1,
                                                                        model_->columnCount() - 1)),
                      QItemSelectionModel::ClearAndSelect);
    QString text = table_->SelectedText();
    selection->select(before, QItemSelectionModel::ClearAndSelect);
    return text;
}

} // namespace vorn
