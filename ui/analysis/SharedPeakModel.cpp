/*
 * Shows the peaks shared by a series of curves as a read-only Qt table. SetResult copies the
 * peaks, the warnings and the method and decides from them which columns exist. From then on
 * columns_ is the one map from a column's number to its Quantity, and data, headerData and
 * ColumnOf go through it. A cell's number comes from Value, and its format from DigitsOf and
 * FixedOf. Rows follow the order of the peaks in the result.
 */
#include "ui/analysis/SharedPeakModel.h"

#include "ui/analysis/PageTexts.h"
#include "ui/analysis/PeakColors.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

using Quantity = SharedPeakModel::Quantity;

// Significant digits of each quantity's cells, as the peak table has them; the line's R² and
// chi-square in decimals, as the statistics line has a fit's.
int DigitsOf(Quantity quantity) {
    switch (quantity) {
    case Quantity::E:
    case Quantity::Nu:
    case Quantity::Parameter:
    case Quantity::R2:
        return 6;
    case Quantity::Chi2:
        return 3;
    default:
        return 2;
    }
}

// True where DigitsOf counts decimals instead of significant digits, so the two functions must
// agree on which quantities these are.
bool FixedOf(Quantity quantity) {
    return quantity == Quantity::R2 || quantity == Quantity::Chi2;
}

} // namespace

SharedPeakModel::SharedPeakModel(QObject* parent) : QAbstractTableModel(parent) {}

// Rows and columns can both change here, so the whole model is reset: views drop their old
// indexes, and the members change only between the begin and end calls.
void SharedPeakModel::SetResult(const analysis::SeriesResult& result) {
    beginResetModel();
    method_ = result.method;
    peaks_ = result.peaks;
    warnings_ = result.warnings;
    // The order here is the order on the page. Five columns are there for any result; the two
    // blocks below add two each. A heating-rate series of first-order peaks alone has 5 + 2 = 7
    // columns with R2 at 5; one peak of other kinetics makes it 9 with R2 at 7. That is why
    // callers need ColumnOf and not a fixed number.
    columns_ = {Quantity::Kinetics, Quantity::E, Quantity::ESigma, Quantity::Nu, Quantity::NuSigma};
    // One peak that is not first order is enough to bring the parameter and its error in for the
    // whole table.
    const bool parameter =
        std::any_of(peaks_.begin(), peaks_.end(), [](const analysis::SharedPeak& p) {
            return p.kinetics != analysis::Kinetics::FirstOrder;
        });
    if (parameter) {
        columns_.insert(columns_.end(), {Quantity::Parameter, Quantity::ParameterSigma});
    }
    if (method_ == analysis::SeriesMethod::HeatingRate) {
        columns_.insert(columns_.end(), {Quantity::R2, Quantity::Chi2});
    }
    endResetModel();
}

// method_ keeps its last value, which does no harm: with no columns, headerData returns before it
// reads the method.
void SharedPeakModel::Clear() {
    beginResetModel();
    peaks_.clear();
    warnings_.clear();
    columns_.clear();
    endResetModel();
}

int SharedPeakModel::ColumnOf(Quantity quantity) const {
    const auto at = std::find(columns_.begin(), columns_.end(), quantity);
    return at == columns_.end() ? -1 : static_cast<int>(at - columns_.begin());
}

// The table is flat, so a valid parent, which is a cell, has no rows under it; Qt asks this of
// table models.
int SharedPeakModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(peaks_.size());
}

int SharedPeakModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

// The row is not checked here, so it must lie within peaks_. Kinetics is text and has no number,
// which is why data answers for that column before it calls this.
std::optional<double> SharedPeakModel::Value(int row, Quantity quantity) const {
    const analysis::SharedPeak& p = peaks_[static_cast<std::size_t>(row)];
    switch (quantity) {
    case Quantity::Kinetics:
        return std::nullopt;
    case Quantity::E:
        return p.e;
    case Quantity::ESigma:
        return p.eSigma;
    case Quantity::Nu:
        return p.nu;
    case Quantity::NuSigma:
        return p.nuSigma;
    case Quantity::Parameter:
        return p.parameter;
    case Quantity::ParameterSigma:
        return p.parameterSigma;
    case Quantity::R2:
        return p.r2;
    case Quantity::Chi2:
        return p.lineChi2Reduced;
    }
    return std::nullopt;
}

QVariant SharedPeakModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    const Quantity quantity = columns_[static_cast<std::size_t>(index.column())];
    const analysis::SharedPeak& p = peaks_[static_cast<std::size_t>(index.row())];
    // The name of the kinetics stands for itself under ExactRole too, so a copy of the cell gets
    // the same text that is shown.
    if (quantity == Quantity::Kinetics) {
        return role == Qt::DisplayRole || role == ExactRole ? KineticsText(p.kinetics) : QVariant();
    }
    const std::optional<double> value = Value(index.row(), quantity);
    // Peaks of different kinetics share this column, so each shown value carries the symbol of its
    // own parameter. Other roles, and a peak without a value, go on to NumberCell below and get no
    // symbol.
    if (role == Qt::DisplayRole && quantity == Quantity::Parameter && value) {
        return ParameterSymbol(p.kinetics) + QStringLiteral(" = ") +
               PageNumber(*value, DigitsOf(quantity));
    }
    return NumberCell(value, DigitsOf(quantity), FixedOf(quantity), role);
}

QVariant SharedPeakModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        if (section < 0 || section >= rowCount()) {
            return {};
        }
        QStringList said;
        for (const analysis::FitWarning& warning : warnings_) {
            // Warnings count peaks from 1 and sections count from 0, so a warning with peak 3
            // lands on section 2. One with peak 0 matches no row and does not appear in this
            // table.
            if (warning.peak == section + 1) {
                said << QStringLiteral("⚠ ") + QString::fromStdString(warning.message);
            }
        }
        switch (role) {
        // The heading only marks that there are warnings, as in "2 ⚠"; their wording is in the
        // tooltip, one to a line.
        case Qt::DisplayRole:
            return said.isEmpty() ? QString::number(section + 1)
                                  : QStringLiteral("%1 ⚠").arg(section + 1);
        case Qt::DecorationRole:
            return PeakSwatch(section, 12);
        case Qt::ToolTipRole:
            return (QStringList{QStringLiteral("ピーク %1 (温度の順)").arg(section + 1)} + said)
                .join(QLatin1Char('\n'));
        default:
            return {};
        }
    }
    // The check must come before columns_ is indexed. After Clear the count is 0, so it turns
    // every section away.
    if (section < 0 || section >= columnCount() ||
        (role != Qt::DisplayRole && role != Qt::ToolTipRole)) {
        return {};
    }
    const bool tip = role == Qt::ToolTipRole;
    // The heating-rate method reads E and the frequency off a straight line, so their tooltips
    // name its slope and intercept; the other methods' tooltips call them shared by the curves.
    const bool line = method_ == analysis::SeriesMethod::HeatingRate;
    // The frequency's heading depends on the kinetics in the table, so FrequencyHeading gets those
    // of all rows.
    std::vector<analysis::Kinetics> kinetics;
    for (const analysis::SharedPeak& p : peaks_) {
        kinetics.push_back(p.kinetics);
    }
    switch (columns_[static_cast<std::size_t>(section)]) {
    case Quantity::Kinetics:
        return tip ? QStringLiteral("すべての曲線に共通のピークの反応速度論")
                   : QStringLiteral("反応速度論");
    case Quantity::E:
        return tip ? (line ? QStringLiteral("活性化エネルギー: 直線の傾き E/k から")
                           : QStringLiteral("すべての曲線に共通の活性化エネルギー"))
                   : QStringLiteral("E (eV)");
    case Quantity::ESigma:
        return tip ? QStringLiteral("活性化エネルギーの標準誤差") : QStringLiteral("±σ (eV)");
    case Quantity::Nu:
        return tip ? (line ? QStringLiteral("脱出周波数: 直線の切片 ln(E/kν) から")
                           : QStringLiteral("すべての曲線に共通の脱出周波数"))
                   : FrequencyHeading(kinetics);
    case Quantity::NuSigma:
        return tip ? QStringLiteral("脱出周波数の標準誤差") : QStringLiteral("±σ (Hz)");
    case Quantity::Parameter:
        return tip ? QStringLiteral("反応速度論のパラメータ: 一般次数の b、混合次数の α、OTOR の "
                                    "R、E 分布の σE (eV)")
                   : QStringLiteral("パラメータ");
    case Quantity::ParameterSigma:
        return tip ? QStringLiteral("パラメータの標準誤差") : QStringLiteral("±σ");
    case Quantity::R2:
        return tip ? QStringLiteral("ln(Tm²/β) と 1/Tm の直線の決定係数") : QStringLiteral("R²");
    case Quantity::Chi2:
        return tip ? QStringLiteral("直線のまわりの点のばらつき: Tm の標準誤差に対する換算カイ二"
                                    "乗 (1 程度なら誤差の範囲)")
                   : QStringLiteral("直線の χ²ᵣ");
    }
    return {};
}

} // namespace vorn
