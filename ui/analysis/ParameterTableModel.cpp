/*
 * Turns the session's current fit into a flat list of rows, a peak's parameters one after another
 * and then the background's coefficients, and serves the view from that list. The row list alone
 * is stored here: numbers, holds, starts and ranges are read from the session at the moment a cell
 * is asked for. Edits run the other way, from setData into the session, whose change signals bring
 * the model back to Reset. Row numbers are therefore good until the next reset, and the lookups by
 * row expect one that rowCount covers.
 */
#include "ui/analysis/ParameterTableModel.h"

#include "analysis/KineticParameters.h"
#include "calc/Exception.h"
#include "calc/TextToNumber.h"
#include "results/NumberText.h"
#include "ui/analysis/AnalysisSession.h"
#include "ui/analysis/PageTexts.h"
#include "ui/analysis/PeakColors.h"

#include <QFont>

#include <cmath>

namespace vorn {

namespace {

using analysis::PeakQuantity;
using analysis::PeakResult;

// Finds the field whose held quantity is the one asked for, the first match winning. The Tm entry
// stands in when nothing matches, so the reference returned refers to a real entry.
const analysis::PeakFieldInfo& InfoOfQuantity(PeakQuantity quantity) {
    for (const analysis::PeakFieldInfo& info : analysis::PeakFields()) {
        if (info.held == quantity) {
            return info;
        }
    }
    return analysis::InfoOf(analysis::PeakField::Tm);
}

// The label follows the kinetics and the unit handed in, so one quantity can read differently from
// row to row. Parameters that reach the default branch are written without a unit; the width of a
// distribution is an energy and needs its own case for the eV.
QString NameOf(PeakQuantity quantity, analysis::Kinetics kinetics, analysis::CurrentUnit unit) {
    switch (quantity) {
    case PeakQuantity::Tm:
        return QStringLiteral("Tm (K)");
    case PeakQuantity::Im:
        return QStringLiteral("Im (%1)").arg(UnitText(unit));
    case PeakQuantity::E:
        return QStringLiteral("E (eV)");
    case PeakQuantity::EnergyWidth:
        return ParameterSymbol(kinetics) + QStringLiteral(" (eV)");
    default:
        return ParameterSymbol(kinetics);
    }
}

struct Heading {
    const char* text;
    const char* toolTip;
};

// Indexed directly by ColumnKind, so the ten entries must keep the enum's order: a column added
// there needs its entry at the same place here, or headings and tooltips shift against the cells.
const Heading Headings[] = {
    {"ピーク", "ピークの番号 (温度の順)"},
    {"パラメータ", "フィットのパラメータ"},
    {"値", "フィットの値"},
    {"±σ 統計", "標準誤差: モデルを仮定し、残差のばらつきから求めたもの"},
    {"±σ モデル",
     "モデルの不確かさ: 解析が試した他のピーク数・背景・反応速度論のフィットでのばらつきを BIC "
     "で重みづけたもの"},
    {"±σ 合計", "標準誤差 (残差の相関の分だけ広げたもの) とモデルの不確かさを合わせたもの"},
    {"開始", "次の解析でこのピークを探し始める温度 (K): 空なら今のフィットの Tm から"},
    {"固定", "チェックすると次の解析でこの値に固定します (値を入力しても固定します)"},
    {"下限", "次の解析でこのパラメータを保つ範囲の下端: 空なら制限なし"},
    {"上限", "次の解析でこのパラメータを保つ範囲の上端: 空なら制限なし"},
};

} // namespace

ParameterTableModel::ParameterTableModel(AnalysisSession& session, QObject* parent)
    : QAbstractTableModel(parent), session_(session) {
    // Both signals mean that the peaks listed may be others, so the whole list is rebuilt instead
    // of repainting cells.
    for (const auto changed : {&AnalysisSession::CurvesChanged, &AnalysisSession::ResultChanged}) {
        connect(&session_, changed, this, &ParameterTableModel::Reset);
    }
    connect(&session_, &AnalysisSession::ShownCurveChanged, this, &ParameterTableModel::Reset);
    // A kinetics chosen for a peak gives it another parameter of its own.
    connect(&session_, &AnalysisSession::HoldsChanged, this, &ParameterTableModel::Reset);
    // A session that already has a result when the model is made sends no signal for it, so the
    // rows are filled once by hand.
    Reset();
}

// Rebuilds the rows between the two reset calls, which make views drop their old indexes. With a
// first-order peak, a general-order peak and two background coefficients the list has 3 + 4 + 2 =
// 9 rows; without a result it is empty.
void ParameterTableModel::Reset() {
    beginResetModel();
    rows_.clear();
    if (const std::optional<analysis::FitResult>& result = session_.Result()) {
        for (int peak = 0; peak < static_cast<int>(result->peaks.size()); ++peak) {
            for (const PeakQuantity quantity :
                 {PeakQuantity::Tm, PeakQuantity::Im, PeakQuantity::E}) {
                rows_.push_back({peak, quantity});
            }
            // Asks for the kinetics the session now has for the peak, not the one in the result. A
            // parameter newly chosen thus gets its row, and can be held or bounded, before a fit
            // has given it a value.
            const std::optional<analysis::KineticParameter> own =
                analysis::KineticParameterOf(session_.KineticsOfPeak(peak));
            if (own) {
                rows_.push_back({peak, own->quantity});
            }
        }
        for (std::size_t c = 0; c < result->background.coefficients.size(); ++c) {
            // Tm is a mere filler here: BackgroundRow in the peak field is what marks the row, and
            // it has to be tested before the quantity is used.
            rows_.push_back({BackgroundRow, PeakQuantity::Tm, static_cast<int>(c)});
        }
    }
    endResetModel();
}

int ParameterTableModel::RowOf(int peak, PeakQuantity quantity) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].peak == peak && rows_[i].quantity == quantity) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// A flat table has no children, so a valid parent gets zero rows, as Qt expects of table models.
int ParameterTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ParameterTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

// The one rule for what can be changed, shared by flags, setData and the bold font in data, so the
// three agree. It reads the row unchecked: callers compare it with rowCount first.
bool ParameterTableModel::Editable(int row, int column) const {
    if (!session_.HoldsOffered() || RowAt(row).peak == BackgroundRow) {
        return false;
    }
    switch (column) {
    case StartColumn:
        return RowAt(row).quantity == PeakQuantity::Tm;
    case HeldColumn:
    case LowerColumn:
    case UpperColumn:
        return true;
    default:
        return false;
    }
}

std::optional<double> ParameterTableModel::Number(int row, int column) const {
    const Row& r = RowAt(row);
    const std::optional<analysis::FitResult>& result = session_.Result();
    // Guards rows built for an earlier, longer result. A background row passes, as its peak of -1
    // is below any size, and is dealt with next.
    if (!result || r.peak >= static_cast<int>(result->peaks.size())) {
        return std::nullopt;
    }
    if (r.peak == BackgroundRow) {
        const analysis::BackgroundResult& background = result->background;
        // The coefficients and their sigmas are checked against their own lengths, so a background
        // with fewer sigmas than coefficients leaves those cells empty.
        const auto at = static_cast<std::size_t>(r.coefficient);
        if (column == ValueColumn && at < background.coefficients.size()) {
            return background.coefficients[at];
        }
        if (column == SigmaColumn && at < background.sigmas.size()) {
            return background.sigmas[at];
        }
        return std::nullopt;
    }
    const PeakResult& peak = result->peaks[static_cast<std::size_t>(r.peak)];
    const analysis::PeakFieldInfo& info = InfoOfQuantity(r.quantity);
    // A parameter of a kinetics the peak was not fitted in (one chosen for the next fit) has no
    // value yet.
    const bool fitted = analysis::HasParameter(peak.kinetics, r.quantity);
    // Gives none for an accessor that is null, meaning the field has no such figure, as well as
    // for a parameter the peak was not fitted with.
    const auto whenFitted = [&](auto accessor) {
        return fitted && accessor != nullptr ? accessor(peak) : std::nullopt;
    };
    // An open end is held as an infinity in the range and shown as an empty cell, the same form in
    // which setData takes it back.
    const auto finite = [](double end) {
        return std::isfinite(end) ? std::optional(end) : std::nullopt;
    };
    switch (column) {
    case ValueColumn:
        return whenFitted(info.value);
    case SigmaColumn:
        return whenFitted(info.sigma);
    case ModelSigmaColumn:
        return whenFitted(info.modelSigma);
    case TotalSigmaColumn:
        return whenFitted(info.totalSigma);
    case StartColumn:
        return r.quantity == PeakQuantity::Tm ? session_.Start(r.peak) : std::nullopt;
    // Whether a number is present here doubles as the state of the hold: data ticks the box by it.
    case HeldColumn:
        return session_.Held(r.peak, r.quantity);
    case LowerColumn:
        if (const std::optional<ParameterRange> range = session_.Bound(r.peak, r.quantity)) {
            return finite(range->lower);
        }
        return std::nullopt;
    case UpperColumn:
        if (const std::optional<ParameterRange> range = session_.Bound(r.peak, r.quantity)) {
            return finite(range->upper);
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

QVariant ParameterTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount) {
        return {};
    }
    const Row& r = RowAt(index.row());
    const int column = index.column();
    if (r.peak == BackgroundRow && (column == PeakColumn || column == NameColumn)) {
        // The label columns answer the copying role with the same text as the display, so a copied
        // row keeps its names.
        if (role != Qt::DisplayRole && role != ExactNumberRole) {
            return {};
        }
        if (column == PeakColumn) {
            return QStringLiteral("背景");
        }
        static const char* const names[] = {"a", "b", "c"};
        const analysis::FitResult& result = *session_.Result();
        // The remainder keeps the index inside the three names whatever the coefficient's number.
        return QStringLiteral("%1 (%2)").arg(QLatin1String(names[r.coefficient % 3]),
                                             BackgroundFormula(result.background.kind));
    }
    if (column == PeakColumn) {
        if (role == Qt::DisplayRole || role == ExactNumberRole) {
            return QString::number(r.peak + 1);
        }
        if (role == Qt::DecorationRole) {
            return PeakSwatch(r.peak, 12);
        }
        return {};
    }
    if (column == NameColumn) {
        if (role == Qt::DisplayRole || role == ExactNumberRole) {
            const analysis::FitResult& result = *session_.Result();
            return NameOf(r.quantity, session_.KineticsOfPeak(r.peak), result.unit);
        }
        return {};
    }
    const std::optional<double> number = Number(index.row(), column);
    // An invalid QVariant draws no box at all, unlike Unchecked, which draws an empty one.
    // Background rows and curves without holds get none.
    if (column == HeldColumn && role == Qt::CheckStateRole) {
        if (r.peak == BackgroundRow) {
            return {};
        }
        return session_.HoldsOffered() ? QVariant(number ? Qt::Checked : Qt::Unchecked)
                                       : QVariant();
    }
    // Text and not a double: Qt's default delegate then opens a line edit instead of a spin box,
    // and the cell can be emptied to mean no value.
    if (role == Qt::EditRole) {
        return number ? QString::fromStdString(NumberText(*number)) : QString();
    }
    // Bold marks the cells in which the next fit has been told something; fitted values are not
    // editable and stay plain.
    if (role == Qt::FontRole && Editable(index.row(), column) && number) {
        QFont font;
        font.setBold(true);
        return font;
    }
    if (role == Qt::ToolTipRole) {
        return QString::fromUtf8(Headings[column].toolTip);
    }
    // Uncertainties get two significant digits and the rest six: 0.01234 reads 0.012 as a sigma,
    // while 1.0234567 reads 1.02346 as a value.
    return NumberCell(number, column >= SigmaColumn && column <= TotalSigmaColumn ? 2 : 6, false,
                      role);
}

QVariant ParameterTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headings are left to the base class, which numbers the rows from 1.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (role == Qt::DisplayRole) {
        return QString::fromUtf8(Headings[section].text);
    }
    if (role == Qt::ToolTipRole) {
        return QString::fromUtf8(Headings[section].toolTip);
    }
    return {};
}

Qt::ItemFlags ParameterTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (!index.isValid() || index.row() >= rowCount() || !Editable(index.row(), index.column())) {
        return flags;
    }
    // The held column carries both flags, since a hold is set either by the box or by typing a
    // value.
    flags |= Qt::ItemIsEditable;
    if (index.column() == HeldColumn) {
        flags |= Qt::ItemIsUserCheckable;
    }
    return flags;
}

// Blanks around the number are dropped first, so a cell of spaces counts as empty and clears what
// was set instead of failing the conversion.
std::optional<double> ParameterTableModel::Typed(const QVariant& value) {
    const QString text = value.toString().trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return TextToNumber(text.toStdString());
}

// Passes an edit to the session and returns true once it is handed over. No dataChanged is emitted
// here, because the reset that follows the session's signal refreshes the view.
bool ParameterTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= rowCount() || !Editable(index.row(), index.column())) {
        return false;
    }
    // Copies: the session's word of the change resets the rows.
    const Row r = RowAt(index.row());
    const int column = index.column();
    if (column == HeldColumn && role == Qt::CheckStateRole) {
        const bool checked = value.toInt() == Qt::Checked;
        // Ticking holds the parameter at its fitted value, and unticking passes none to release
        // it. A parameter without a fitted value yet passes none as well, so it takes a typed
        // number to hold it.
        session_.Hold(r.peak, r.quantity,
                      checked ? Number(index.row(), ValueColumn) : std::nullopt);
        return true;
    }
    if (role != Qt::EditRole) {
        return false;
    }
    std::optional<double> typed;
    try {
        typed = Typed(value);
    } catch (const Exception& e) {
        // Text that is no number stops here, before the session hears of it, so the earlier
        // setting stays.
        emit EditRefused(e.Message());
        return false;
    }
    switch (column) {
    case StartColumn:
        session_.SetStart(r.peak, typed);
        return true;
    case HeldColumn:
        session_.Hold(r.peak, r.quantity, typed);
        return true;
    default: {
        // Starts from the range already set, so that changing one end keeps the other. From 0.9 to
        // 1.2, typing 1.0 as the lower end gives 1.0 to 1.2; emptying the upper cell then gives
        // 1.0 to infinity. The order of the ends is not checked here.
        ParameterRange range = session_.Bound(r.peak, r.quantity).value_or(ParameterRange{});
        const double open = std::numeric_limits<double>::infinity();
        if (column == LowerColumn) {
            range.lower = typed.value_or(-open);
        } else {
            range.upper = typed.value_or(open);
        }
        session_.SetBound(r.peak, r.quantity, range);
        return true;
    }
    }
}

} // namespace vorn
