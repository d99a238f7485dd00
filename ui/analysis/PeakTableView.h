#pragma once

#include <QTableView>

namespace vorn {

// The peak table's view, and the series' tables': cells selected one by one or in blocks, and
// Ctrl+C (the platform's Copy key) puts them on the clipboard as a spreadsheet takes them.
class PeakTableView final : public QTableView {
    Q_OBJECT

public:
    explicit PeakTableView(QWidget* parent = nullptr);

    // The rectangle of cells around the selection as lines of tab-separated texts: a line of the
    // columns' headings, then one line per row starting with the peak's number, without a line
    // break after the last. A model's numbers are copied exactly (PeakTableModel::ExactRole,
    // where a model answers it); cells inside the rectangle that are not selected are empty.
    QString SelectedText() const;
    // What the copied rows are, the heading over their numbers: "ピーク" unless set ("曲線").
    void SetRowHeading(const QString& heading) { rowHeading_ = heading; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString rowHeading_ = QStringLiteral("ピーク");
};

} // namespace vorn
