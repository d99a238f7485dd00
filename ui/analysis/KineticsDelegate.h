#pragma once

#include <QStyledItemDelegate>

namespace vorn {

// The editor of the peak table's kinetics column: a combo box of the kinetics by their names on
// the page. Every other column keeps the default editor.
class KineticsDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
};

} // namespace vorn
