/*
 * Shows the current fit with a row for a peak and a column for a figure of it, hiding the columns
 * that do not apply to the result. A column is a small descriptor that leads both to its text in
 * ColumnTexts and, through the analysis' field table, to the accessor that reads the number. Reset
 * picks the columns when the session has another curve or result; a changed hold just repaints the
 * cells. A value held for the next fit replaces the fitted one in its cell, and edits go to the
 * session, not into the model. Access to the result is unchecked inside, so the public entry
 * points test Showing first.
 */
#include "ui/analysis/PeakTableModel.h"

#include "analysis/KineticParameters.h"
#include "analysis/TrapLifetime.h"
#include "calc/Exception.h"
#include "calc/TextToNumber.h"
#include "results/NumberText.h"
#include "ui/analysis/AnalysisSession.h"
#include "ui/analysis/PageTexts.h"
#include "ui/analysis/PeakColors.h"

#include <QFont>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

using analysis::PeakField;
using analysis::PeakQuantity;
using analysis::PeakResult;
using Column = PeakTableModel::Column;

// A column of the table: the quantity it shows (its value or its standard error) from the table
// of peak quantities, and the window's own heading and tooltip.
struct ColumnText {
    // Serves as the key TextOf searches by and as the choice of figure within the field: value,
    // standard error or total.
    Column column;
    const char* heading;
    const char* toolTip;
    // Significant digits, or decimals where fixed.
    int digits;
    bool fixed = false;
};

// Shared by the headings of the Tm and E totals; a cell with a number replaces it by its actual
// parts in TotalToolTipOf.
constexpr const char* TotalToolTip =
    "誤差の合計: 標準誤差 (残差の相関の分だけ広げたもの) と、モデルの不確かさ (解析が試した他の"
    "ピーク数・背景・反応速度論のフィットでのばらつきを BIC で重みづけたもの) を合わせたもの";

// The order here is the order on the page, since Reset walks the table from the top and keeps what
// applies. In the inner braces the second value marks a standard error and the fourth a total. A
// descriptor must occur once here before any other code uses it, because TextOf has no answer for
// one that is absent. The kinetics column has 0 digits as it is shown as text.
const ColumnText ColumnTexts[] = {
    {PeakTableModel::KineticsColumn, "反応速度論",
     "ピークの反応速度論: ダブルクリックで選ぶと次の解析でそのピークに使います", 0},
    {{PeakField::Tm}, "Tm (K)", "ピーク温度", 6},
    {{PeakField::Tm, true}, "±σ (K)", "ピーク温度の標準誤差 (モデルを仮定したもの)", 2},
    {{PeakField::Tm, false, false, true}, "±合計 (K)", TotalToolTip, 2},
    {{PeakField::Im}, "Im", "ピークの高さ", 6},
    {{PeakField::Im, true}, "±σ", "ピークの高さの標準誤差", 2},
    {{PeakField::E}, "E (eV)", "活性化エネルギー", 6},
    {{PeakField::E, true}, "±σ (eV)", "活性化エネルギーの標準誤差 (モデルを仮定したもの)", 2},
    {{PeakField::E, false, false, true}, "±合計 (eV)", TotalToolTip, 2},
    {{PeakField::Nu},
     "ν (Hz)",
     "脱出周波数: 一次では ν、一般次数では s′、混合次数では s′m、OTOR と E 分布では s",
     6},
    {{PeakField::Nu, true}, "±σ (Hz)", "脱出周波数の標準誤差 (モデルを仮定したもの)", 2},
    {{PeakField::Order}, "b", "反応次数", 6},
    {{PeakField::Order, true}, "±σ", "反応次数の標準誤差", 2},
    {{PeakField::Alpha}, "α", "混合次数の混合比 α = n0/(n0 + m)", 6},
    {{PeakField::Alpha, true}, "±σ", "α の標準誤差", 2},
    {{PeakField::RetrappingRatio}, "R", "OTOR の再捕獲比 R = An/Am", 6},
    {{PeakField::RetrappingRatio, true}, "±σ", "R の標準誤差", 2},
    {{PeakField::EnergyWidth}, "σE (eV)", "活性化エネルギー分布の幅 (指数分布では尺度)", 6},
    {{PeakField::EnergyWidth, true}, "±σ (eV)", "分布の幅の標準誤差", 2},
    {{PeakField::TrapDensity}, "Nt (cm-2)", "トラップ面密度", 4},
    {{PeakField::Charge}, "電荷 (C)", "ピークが放出する電荷 Q = q Nt S", 4},
    {{PeakField::Fwhm}, "半値幅 (K)", "ピークの半値全幅", 4},
    {{PeakField::SymmetryFactor}, "μg", "形状因子 μg = δ/ω", 3, true},
    {{PeakField::InitialRiseE},
     "E 初期上昇 (eV)",
     "初期上昇法による活性化エネルギー (どの反応速度論にも使えます)",
     4},
    {{PeakField::PeakShapeE},
     "E ピーク形状 (eV)",
     "Chen のピーク形状法による活性化エネルギー (一次反応を仮定: 一次のピークだけ)",
     4},
    {{PeakField::BucciFieschiE},
     "E Bucci-Fieschi (eV)",
     "Bucci-Fieschi 法 (緩和時間) による活性化エネルギー (一次反応を仮定: 一次のピークだけ)",
     4},
    {{PeakField::BucciFieschiTau0},
     "τ0 (s)",
     "Bucci-Fieschi 法による緩和時間の前指数因子 (一次反応を仮定)",
     3},
};

// The initial rise's estimate with its standard error, and the bias it is known to keep: the
// trap's emptying below the points' top (analysis/fit/InitialRise.h).
QString InitialRiseToolTip(const PeakResult& peak) {
    // The estimate is dereferenced without a test: data asks for this tooltip just for cells that
    // have a value. Its standard error may be missing, and then the ± part is left out.
    const analysis::ModelFreeEstimates& m = peak.modelFree;
    QString estimate = PageNumber(*m.initialRiseE, 4);
    if (m.initialRiseESigma) {
        estimate += QStringLiteral(" ± ") + PageNumber(*m.initialRiseESigma, 2);
    }
    return QStringLiteral("初期上昇法: E = %1 eV (± は回帰の標準誤差)\n"
                          "トラップが減る分だけ E を低く読みます: 一次で標準誤差の 1/4 まで、"
                          "次数 b ではその b 倍まで")
        .arg(estimate);
}

// A total's parts: the standard error given the model, the factor it is widened by, and the
// uncertainty of the model.
QString TotalToolTipOf(const PeakResult& peak, PeakField field, double widening) {
    // Both accessors are called without a null test, so the field has to be one that has a
    // standard error and a model uncertainty. The widening belongs to the standard error alone:
    // 0.5, a factor of 1.4 and a model part of 0.3 are listed as 0.5 × 1.4 and 0.3. A part that is
    // missing shows as a dash.
    const analysis::PeakFieldInfo& info = analysis::InfoOf(field);
    const auto part = [](const std::optional<double>& value) {
        return value ? PageNumber(*value, 2) : QStringLiteral("-");
    };
    return QStringLiteral("標準誤差 %1 × %2 (残差の相関) と モデルの不確かさ %3 の合計")
        .arg(part(info.sigma(peak)), PageNumber(widening, 3), part(info.modelSigma(peak)));
}

// How long the trap keeps its charge at room temperature and at the storage temperatures the
// fit was asked for (analysis/TrapLifetime.h).
QString LifetimeToolTip(const analysis::FitResult& result, std::size_t peak) {
    constexpr double RoomTemperature = 293.15;
    // A year of 365.25 days is 31557600 s, so a lifetime of 6.31e9 s is given as 200 years.
    constexpr double SecondsPerYear = 365.25 * 86400;
    std::vector<double> temperatures = {RoomTemperature};
    for (const double t : result.lifetimeTemperatures) {
        // Room temperature already heads the list; a requested temperature exactly equal to it
        // would repeat its line.
        if (t != RoomTemperature) {
            temperatures.push_back(t);
        }
    }
    QStringList lines;
    for (const double t : temperatures) {
        // One temperature without a lifetime ends the whole tooltip: the sentence returned
        // replaces any lines gathered so far.
        const auto lifetime = analysis::LifetimeAt(result, peak, t);
        if (!lifetime) {
            return QStringLiteral("E の分布したトラップには一つの寿命がありません");
        }
        QString line = QStringLiteral("寿命 τ(%1 K) = %2 s (%3 年)")
                           .arg(PageNumber(t, 5), PageNumber(lifetime->tau, 3),
                                PageNumber(lifetime->tau / SecondsPerYear, 3));
        // The sigma is that of the logarithm of τ, so the limits are τ divided and multiplied by
        // the same factor and stay positive. With τ = 1e9 s and a sigma of 0.7 the factor is about
        // 2.01, giving 4.97e8 to 2.01e9 s, which is not symmetric about τ.
        if (lifetime->logTauSigma) {
            line += QStringLiteral(", 68 %: %1–%2 s")
                        .arg(PageNumber(lifetime->tau * std::exp(-*lifetime->logTauSigma), 3),
                             PageNumber(lifetime->tau * std::exp(*lifetime->logTauSigma), 3));
        }
        lines.append(line);
    }
    lines.append(QStringLiteral("一定温度で捕獲電荷が 1/e に減るまでの時間 (E と ν の相関を含めた"
                                "誤差)"));
    return lines.join(QLatin1Char('\n'));
}

// Dereferences the search result unchecked, so the column must have an entry in ColumnTexts. Those
// in columns_ do, being copied from there.
const ColumnText& TextOf(Column column) {
    return *std::find_if(std::begin(ColumnTexts), std::end(ColumnTexts),
                         [column](const ColumnText& text) { return text.column == column; });
}

} // namespace

PeakTableModel::PeakTableModel(AnalysisSession& session, QObject* parent)
    : QAbstractTableModel(parent), session_(session) {
    connect(&session_, &AnalysisSession::CurvesChanged, this, &PeakTableModel::Reset);
    connect(&session_, &AnalysisSession::ShownCurveChanged, this, &PeakTableModel::Reset);
    connect(&session_, &AnalysisSession::ResultChanged, this, &PeakTableModel::Reset);
    // A hold changes neither the peaks nor the columns, so a repaint is enough, and it spares the
    // view's selection, which a reset would clear. The whole table is named because the signal
    // does not say which peak changed.
    connect(&session_, &AnalysisSession::HoldsChanged, this, [this] {
        // An empty table has no last cell to name in the signal.
        if (rows_ > 0) {
            emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
        }
    });
    Reset();
}

// Takes the row count and the set of columns from the same result between the reset calls, so a
// view does not see one without the other. Without a result both are empty.
void PeakTableModel::Reset() {
    beginResetModel();
    columns_.clear();
    const std::optional<analysis::FitResult>& result = session_.Result();
    rows_ = result ? static_cast<int>(result->peaks.size()) : 0;
    if (result) {
        for (const ColumnText& text : ColumnTexts) {
            if (analysis::Applies(analysis::InfoOf(text.column.field), *result)) {
                columns_.push_back(text.column);
            }
        }
    }
    endResetModel();
}

// Requires a result: the optional is dereferenced as it stands, so callers go through Showing
// first.
const analysis::FitResult& PeakTableModel::Shown() const {
    return *session_.Result();
}

bool PeakTableModel::Showing(int row) const {
    // The rows are those of the last reset: the session tells of a new result only once it has it.
    const std::optional<analysis::FitResult>& result = session_.Result();
    // The row must lie both in the last reset and in the result held now. If four rows were
    // counted and the session now holds three peaks, row 3 is refused although the view may still
    // ask for it.
    return row >= 0 && row < rows_ && result && row < static_cast<int>(result->peaks.size());
}

// Positions shift with the columns hidden for a fit, so a column's place has to be looked up again
// after a reset; -1 means that the current fit does not show it.
int PeakTableModel::ColumnOf(Column quantity) const {
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i] == quantity) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int PeakTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int PeakTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

// Tells which quantity a cell can hold, and none for errors, totals, the kinetics and fields the
// fit has no parameter for. The check box, the flags and setData all rest on this answer. The
// kinetics leaves first because it is chosen by another route.
std::optional<PeakQuantity> PeakTableModel::Fixable(Column column) {
    if (column.kinetics) {
        return std::nullopt;
    }
    const ColumnText& text = TextOf(column);
    return text.column.sigma || text.column.total ? std::nullopt
                                                  : analysis::InfoOf(text.column.field).held;
}

// Expects a row that Showing accepts, as it indexes the peaks directly.
std::optional<double> PeakTableModel::Value(int row, Column column) const {
    if (column.kinetics) {
        return std::nullopt;
    }
    const PeakResult& p = Shown().peaks[static_cast<std::size_t>(row)];
    // A hold takes precedence over the fit in the quantity's own cell, while the error cells are
    // not fixable and keep the last fit's figures. With E fitted as 1.02 ± 0.01 and then held at
    // 1.05, the cell reads 1.05 and its error still 0.01.
    if (const auto quantity = Fixable(column)) {
        if (const std::optional<double> held = session_.Held(row, *quantity)) {
            return held;
        }
    }
    const ColumnText& text = TextOf(column);
    const analysis::PeakFieldInfo& info = analysis::InfoOf(text.column.field);
    // The total's accessor can be null for a field, unlike the two below, which are called
    // directly.
    if (text.column.total) {
        return info.totalSigma != nullptr ? info.totalSigma(p) : std::nullopt;
    }
    return text.column.sigma ? info.sigma(p) : info.value(p);
}

QVariant PeakTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !Showing(index.row()) || index.column() >= columnCount()) {
        return {};
    }
    const Column column = ColumnAt(index.column());
    // The kinetics is no number, so it is answered in full here before Value, which would give
    // none for it.
    if (column.kinetics) {
        const analysis::Kinetics kinetics = session_.KineticsOfPeak(index.row());
        switch (role) {
        case Qt::DisplayRole:
        case ExactRole:
            return KineticsText(kinetics);
        case Qt::EditRole:
        case KineticsRole:
            // The enum's number is what setData expects back for this column, so an editor can
            // return it after a choice.
            return static_cast<int>(kinetics);
        case Qt::ToolTipRole:
            if (!session_.HoldsOffered()) {
                return QStringLiteral("系列の曲線のピークの反応速度論: 「反応次数」で選びます");
            }
            return session_.KineticsChosen(index.row())
                       ? QStringLiteral("次の解析でこの反応速度論を使います")
                       : QString::fromUtf8(TextOf(column).toolTip);
        case Qt::FontRole:
            // Italics tell a kinetics chosen for the next fit from one the peak has without a
            // choice.
            if (session_.KineticsChosen(index.row())) {
                QFont font;
                font.setItalic(true);
                return font;
            }
            return {};
        default:
            return {};
        }
    }
    const std::optional<double> value = Value(index.row(), column);
    // Left empty where the session offers no holds, which removes the check box and the hold's
    // tooltip together.
    const std::optional<PeakQuantity> quantity =
        session_.HoldsOffered() ? Fixable(column) : std::optional<PeakQuantity>();
    switch (role) {
    case Qt::DisplayRole:
    case ExactRole:
    case Qt::TextAlignmentRole:
        return NumberCell(value, TextOf(column).digits, TextOf(column).fixed, role);
    case Qt::EditRole:
        // Text instead of a double makes Qt's default editor a line edit, whose content setData
        // passes to TextToNumber.
        return value ? QString::fromStdString(NumberText(*value)) : QString();
    case Qt::CheckStateRole:
        if (!quantity) {
            return {};
        }
        return session_.Held(index.row(), *quantity) ? Qt::Checked : Qt::Unchecked;
    case Qt::ToolTipRole:
        // The order of these tests decides the tooltip. A cell that can be held gets the hint on
        // holding, so the explanations below reach the other cells, or all of them where holds are
        // not offered.
        if (quantity) {
            return QStringLiteral(
                "チェックすると次の解析でこの値に固定します (ダブルクリックで値を入力)");
        }
        if (value && column == Column{PeakField::InitialRiseE}) {
            return InitialRiseToolTip(Shown().peaks[static_cast<std::size_t>(index.row())]);
        }
        if (value && column.total) {
            return TotalToolTipOf(Shown().peaks[static_cast<std::size_t>(index.row())],
                                  column.field, Shown().sigmaWidening);
        }
        if (value && column == Column{PeakField::Nu}) {
            return LifetimeToolTip(Shown(), static_cast<std::size_t>(index.row()));
        }
        // From here on the cell is empty and the tooltip has to say why; a plain number needs no
        // explanation.
        if (value) {
            return {};
        }
        if (column.sigma || column.total) {
            // The list belongs to the fit shown and names what that fit held. The session's holds
            // would be the wrong source, as they speak of the next fit.
            const std::vector<PeakQuantity>& held =
                Shown().peaks[static_cast<std::size_t>(index.row())].held;
            const auto quantity = analysis::InfoOf(column.field).held;
            if (quantity && std::find(held.begin(), held.end(), *quantity) != held.end()) {
                return QStringLiteral("固定した値には標準誤差がありません");
            }
            // The covariance is singular in this parameter's direction (see the peak's warnings).
            return QStringLiteral("データからは標準誤差が定まりません");
        }
        // An empty cell that is neither an error nor a total is a figure that could not be had for
        // this peak.
        return QStringLiteral("この方法は適用できません");
    default:
        return {};
    }
}

QVariant PeakTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        // A degenerate peak is marked, its warnings in the tooltip.
        const bool shown = Showing(section);
        // Tests shown before reading the peak, since a view may ask for a heading when no result
        // is there; the plain number is then given.
        const bool degenerate =
            shown && Shown().peaks[static_cast<std::size_t>(section)].degenerate;
        switch (role) {
        case Qt::DisplayRole:
            return degenerate ? QStringLiteral("%1 ⚠").arg(section + 1)
                              : QString::number(section + 1);
        case Qt::DecorationRole:
            return PeakSwatch(section, 12);
        case Qt::ToolTipRole: {
            QString tip = QStringLiteral("ピーク %1").arg(section + 1);
            if (shown) {
                for (const analysis::FitWarning& warning : Shown().warnings) {
                    // Warnings count peaks from 1 and rows from 0, so a warning for peak 3 belongs
                    // to section 2.
                    if (warning.peak == section + 1) {
                        tip += QStringLiteral("\n⚠ ") + QString::fromStdString(warning.message);
                    }
                }
            }
            return tip;
        }
        default:
            return {};
        }
    }
    // Showing(0) makes sure of a result with at least one peak before its unit and peaks are read
    // below.
    if (section < 0 || section >= columnCount() || !Showing(0)) {
        return {};
    }
    const ColumnText& text = TextOf(ColumnAt(section));
    switch (role) {
    case Qt::DisplayRole:
        // The height and its error take the unit of the result, which the fixed headings of the
        // table cannot know.
        if (text.column == Column{PeakField::Im}) {
            return QStringLiteral("Im (%1)").arg(UnitText(Shown().unit));
        }
        if (text.column == Column{PeakField::Im, true}) {
            return QStringLiteral("±σ (%1)").arg(UnitText(Shown().unit));
        }
        // The pre-exponential factor means another thing in each kinetics: s′ (general order),
        // s′m (mixed order), s (OTOR, and every level of a distribution), ν (first order).
        if (text.column == Column{PeakField::Nu}) {
            // Collects the kinetics the peaks were fitted in, not those chosen for the next fit,
            // since the frequencies in the column come from this fit.
            std::vector<analysis::Kinetics> kinetics;
            for (const analysis::PeakResult& p : Shown().peaks) {
                kinetics.push_back(p.kinetics);
            }
            return FrequencyHeading(kinetics);
        }
        return QString::fromUtf8(text.heading);
    case Qt::ToolTipRole:
        return QString::fromUtf8(text.toolTip);
    default:
        return {};
    }
}

Qt::ItemFlags PeakTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (!session_.HoldsOffered() || !index.isValid() || index.column() >= columnCount()) {
        return flags;
    }
    // A quantity that can be held takes both a tick and a typed value; the kinetics below is
    // chosen in an editor and has no box.
    if (Fixable(ColumnAt(index.column()))) {
        flags |= Qt::ItemIsUserCheckable | Qt::ItemIsEditable;
    }
    if (ColumnAt(index.column()).kinetics) {
        flags |= Qt::ItemIsEditable;
    }
    return flags;
}

// Sends an edit on to the session and returns false for anything it does not take. The repaint
// comes from the session's HoldsChanged, so no dataChanged is emitted here.
bool PeakTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!session_.HoldsOffered() || !index.isValid() || !Showing(index.row()) ||
        index.column() >= columnCount()) {
        return false;
    }
    if (ColumnAt(index.column()).kinetics && (role == Qt::EditRole || role == KineticsRole)) {
        bool ok = false;
        const int chosen = value.toInt(&ok);
        // The number is checked before the cast, so that a value outside the enum does not reach
        // the session. ExponentialEnergies serves as the upper end: a kinetics added after it is
        // refused until this bound is moved.
        if (!ok || chosen < 0 ||
            chosen > static_cast<int>(analysis::Kinetics::ExponentialEnergies)) {
            return false;
        }
        session_.ChoosePeakKinetics(index.row(), static_cast<analysis::Kinetics>(chosen));
        return true;
    }
    // SetHold dereferences Fixable, so columns without a quantity to hold have to be turned away
    // here.
    if (!Fixable(ColumnAt(index.column()))) {
        return false;
    }
    if (role == Qt::CheckStateRole) {
        const bool checked = value.toInt() == Qt::Checked;
        // Ticking holds the number the cell shows, at full precision and not as rounded for
        // display; unticking passes none, which releases it.
        SetHold(index, checked ? Value(index.row(), ColumnAt(index.column())) : std::nullopt);
        return true;
    }
    if (role == Qt::EditRole) {
        try {
            // The text goes to the conversion as typed, without a special case for an empty cell:
            // releasing a hold is the check box's task. If the conversion throws, SetHold is not
            // reached and the earlier hold stays.
            SetHold(index, TextToNumber(value.toString().toStdString()));
        } catch (const Exception& e) {
            emit EditRefused(e.Message());
            return false;
        }
        return true;
    }
    return false;
}

// The common end of ticking and typing: turns the cell into a peak and a quantity for the session.
// The index must be of a fixable column.
void PeakTableModel::SetHold(const QModelIndex& index, std::optional<double> value) {
    session_.Hold(index.row(), *Fixable(ColumnAt(index.column())), value);
}

} // namespace vorn
