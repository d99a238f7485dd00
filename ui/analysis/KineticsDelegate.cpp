/*
 * Edits the kinetics of a peak in place with a combo box whose items carry the enum's number as
 * data. The three overrides share one test of the cell and leave other cells to the base class, so
 * an editor is filled and read back by the same branch that made it.
 */
#include "ui/analysis/KineticsDelegate.h"

#include "analysis/FitSettings.h"
#include "ui/analysis/PageTexts.h"
#include "ui/analysis/PeakTableModel.h"

#include <QComboBox>

namespace vorn {

namespace {

// The cast needs the table model itself: behind a proxy model it gives null, and the cell gets the
// default editor.
bool IsKineticsCell(const QModelIndex& index) {
    const auto* model = qobject_cast<const PeakTableModel*>(index.model());
    return model != nullptr && model->ColumnAt(index.column()).kinetics;
}

} // namespace

QWidget* KineticsDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
    if (!IsKineticsCell(index)) {
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
    auto* box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("kineticsEditor"));
    // Relies on the enumerators running from 0 without gaps, with ExponentialEnergies the last.
    for (int k = 0; k <= static_cast<int>(analysis::Kinetics::ExponentialEnergies); ++k) {
        box->addItem(KineticsText(static_cast<analysis::Kinetics>(k)), k);
    }
    // A choice commits at once, as a combo box in a table is expected to.
    connect(box, &QComboBox::activated, this, [this, box] {
        // Commit goes before close, while the box still holds the choice. The signals are not
        // const, hence the casts.
        emit const_cast<KineticsDelegate*>(this)->commitData(box);
        emit const_cast<KineticsDelegate*>(this)->closeEditor(box);
    });
    return box;
}

void KineticsDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* box = qobject_cast<QComboBox*>(editor); box != nullptr && IsKineticsCell(index)) {
        box->setCurrentIndex(box->findData(index.data(PeakTableModel::KineticsRole)));
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void KineticsDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                    const QModelIndex& index) const {
    if (auto* box = qobject_cast<QComboBox*>(editor); box != nullptr && IsKineticsCell(index)) {
        model->setData(index, box->currentData(), PeakTableModel::KineticsRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

} // namespace vorn
