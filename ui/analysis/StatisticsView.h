#pragma once

#include "analysis/FitResult.h"
#include "ui/analysis/StatisticsTables.h"

#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QStandardItemModel;

namespace vorn {

class PeakTableView;

// The 統計 tab: one of the fit's statistics tables (StatisticsTableOf) at a time, chosen in a box
// (試したピーク数, 試した反応速度論, 相関行列), in a table whose cells Ctrl+C copies as a
// spreadsheet takes them; a line under it says why a table is empty.
class StatisticsView final : public QWidget {
    Q_OBJECT

public:
    explicit StatisticsView(QWidget* parent = nullptr);

    // The fit shown, or none.
    void ShowResult(const std::optional<analysis::FitResult>& result);
    void ShowKind(StatisticsKind kind);
    StatisticsKind Kind() const;

    QComboBox* KindBox() const { return kindBox_; }
    PeakTableView* Table() const { return table_; }
    // Everything the table shows, as Ctrl+C over all its cells copies it.
    QString AllText() const;

private:
    void Fill();

    QComboBox* kindBox_;
    PeakTableView* table_;
    QStandardItemModel* model_;
    QLabel* emptyLabel_;
    std::optional<analysis::FitResult> result_;
};

} // namespace vorn
