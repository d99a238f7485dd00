#pragma once

#include <QTableView>

namespace vorn {

// The peak table's view: cells selected one by one or in blocks, and Ctrl+C (the platform's Copy
// key) puts them on the clipboard as a spreadsheet takes them.
class PeakTableView final : public QTableView {
    Q_OBJECT

public:
    explicit PeakTableView(QWidget* parent = nullptr);

    // The rectangle of cells around the selection as lines of tab-separated texts, one line per
    // row without a line break after the last; cells inside it that are not selected are empty.
    QString SelectedText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace vorn
