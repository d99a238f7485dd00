#include "ui/analysis/PeakTableView.h"

#include "ui/analysis/KineticsDelegate.h"
#include "ui/analysis/PeakTableModel.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>

#include <algorithm>

namespace vorn {

PeakTableView::PeakTableView(QWidget* parent) : QTableView(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setWordWrap(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    // Tab leaves the table for the next control, as it leaves every other one; the arrow keys
    // move between the cells.
    setTabKeyNavigation(false);
    setItemDelegate(new KineticsDelegate(this));
}

QString PeakTableView::SelectedText() const {
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (selected.isEmpty()) {
        return {};
    }
    int top = selected.front().row(), bottom = top;
    int left = selected.front().column(), right = left;
    for (const QModelIndex& index : selected) {
        top = std::min(top, index.row());
        bottom = std::max(bottom, index.row());
        left = std::min(left, index.column());
        right = std::max(right, index.column());
    }
    // A heading line first, so that the numbers keep their meaning and unit in a spreadsheet;
    // then the numbers exactly, not as rounded for the screen.
    QStringList headings{rowHeading_};
    for (int column = left; column <= right; ++column) {
        headings.append(model()->headerData(column, Qt::Horizontal).toString());
    }
    QStringList lines{headings.join(QLatin1Char('\t'))};
    for (int row = top; row <= bottom; ++row) {
        QStringList cells{QString::number(row + 1)};
        for (int column = left; column <= right; ++column) {
            const QModelIndex index = model()->index(row, column);
            if (!selectionModel()->isSelected(index)) {
                cells.append(QString());
                continue;
            }
            const QVariant exact = index.data(PeakTableModel::ExactRole);
            cells.append(exact.isValid() ? exact.toString() : index.data().toString());
        }
        lines.append(cells.join(QLatin1Char('\t')));
    }
    return lines.join(QLatin1Char('\n'));
}

void PeakTableView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        QApplication::clipboard()->setText(SelectedText());
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

} // namespace vorn
