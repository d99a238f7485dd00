/*
 * Presents the session's series to Qt as a table and passes what the user types back to the
 * session. The session holds the curves, rates, windows and fits; the model keeps just its row and
 * column counts, which Reset takes again when the curves or the result change. Reads go from data
 * to a helper chosen by column. Edits go through setData, which parses and checks the text before
 * the session gets it. A refused edit is reported by EditRefused and leaves the session as it was.
 */
#include "ui/analysis/SeriesCurveModel.h"

#include "analysis/Messages.h"
#include "calc/Exception.h"
#include "calc/TextToNumber.h"
#include "results/NumberText.h"
#include "ui/analysis/AnalysisSession.h"
#include "ui/analysis/CurveColors.h"
#include "ui/analysis/PageTexts.h"

#include <QFileInfo>
#include <QFont>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

QString TextOf(double value) {
    return QString::fromStdString(NumberText(value));
}

// The reference points into the caller's window, so one choice of member serves both reading in
// WindowData and writing in SetWindowData. Whatever is not Tp or Td falls to the field, so callers
// must pass a window column.
std::optional<double>& WindowValue(analysis::WindowConditions& window, int column) {
    return column == SeriesCurveModel::PolingTemperatureColumn     ? window.polingTemperature
           : column == SeriesCurveModel::FieldOffTemperatureColumn ? window.fieldOffTemperature
                                                                   : window.field;
}

// Rests on Tp, Td and the field being consecutive in FixedColumn; a column inserted between them
// would count as a window column too.
bool IsWindowColumn(int column) {
    return column >= SeriesCurveModel::PolingTemperatureColumn &&
           column <= SeriesCurveModel::FieldColumn;
}

} // namespace

SeriesCurveModel::SeriesCurveModel(AnalysisSession& session, QObject* parent)
    : QAbstractTableModel(parent), session_(session) {
    // A new result can change the number of peak columns, which dataChanged cannot announce, so it
    // resets the model just as new curves do.
    connect(&session_, &AnalysisSession::CurvesChanged, this, &SeriesCurveModel::Reset);
    connect(&session_, &AnalysisSession::ResultChanged, this, &SeriesCurveModel::Reset);
    // The β typed or the field's, and the windows typed.
    connect(&session_, &AnalysisSession::SettingsChanged, this, [this] {
        // With no rows, rows_ - 1 would be -1 and give an invalid index. The range runs from β to
        // the field, columns the table has with or without a result.
        if (rows_ > 0) {
            emit dataChanged(index(0, HeatingRateColumn), index(rows_ - 1, FieldColumn));
        }
    });
    Reset();
}

void SeriesCurveModel::Reset() {
    // Both counts must change between beginResetModel and endResetModel, so that views drop their
    // old indexes before they read by the new counts.
    beginResetModel();
    rows_ = session_.IsSeries() ? static_cast<int>(session_.Curves().size()) : 0;
    // Without a result there are 5 columns, from the name to the field. With one, the FOM makes 6
    // and the peaks follow: if the curve with the most peaks has 2, the table has 6 + 2 * 4 = 14.
    columns_ = Result() ? FomColumn + 1 + PeakColumns() : FieldColumn + 1;
    endResetModel();
}

const std::optional<analysis::SeriesResult>& SeriesCurveModel::Result() const {
    return session_.SeriesFitResult();
}

// The row is not checked here: data does that before it calls, and any other caller must pass the
// row of an opened curve.
QString SeriesCurveModel::ShownName(int row) const {
    const AnalysisSession::OpenedCurve& c = session_.Curves()[static_cast<std::size_t>(row)];
    QString name = QFileInfo(c.path).fileName();
    if (!c.curve.record.empty()) {
        name += QStringLiteral(" ") + QString::fromStdString(c.curve.record);
    }
    if (!c.curve.description.empty()) {
        name += QStringLiteral("  ") + QString::fromStdString(c.curve.description);
    }
    return name;
}

// The curve with the most peaks sets the width for all rows: curves of 1 and 3 peaks give 3 * 4 =
// 12 columns, and ResultData leaves the last 8 of the first curve blank.
int SeriesCurveModel::PeakColumns() const {
    std::size_t peaks = 0;
    if (Result()) {
        for (const analysis::SeriesCurveResult& c : Result()->curves) {
            peaks = std::max(peaks, c.fit.peaks.size());
        }
    }
    return static_cast<int>(peaks) * ColumnsPerPeak;
}

// Qt asks with a valid parent for the children of a cell; a table's cells have none, so the answer
// is 0 here and in columnCount.
int SeriesCurveModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int SeriesCurveModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns_;
}

QVariant SeriesCurveModel::data(const QModelIndex& index, int role) const {
    // The session's own curve count is checked besides rows_, because rows_ dates from the last
    // Reset and the session may hold fewer curves by the time a view asks.
    if (!index.isValid() || index.row() >= rows_ || index.column() >= columns_ ||
        index.row() >= static_cast<int>(session_.Curves().size())) {
        return {};
    }
    const int row = index.row();
    switch (index.column()) {
    case NameColumn:
        switch (role) {
        case Qt::DisplayRole:
        case ExactRole:
            return ShownName(row);
        case Qt::ToolTipRole:
            return session_.Curves()[static_cast<std::size_t>(row)].path;
        default:
            return {};
        }
    case HeatingRateColumn:
        return HeatingRateData(row, role);
    case PolingTemperatureColumn:
    case FieldOffTemperatureColumn:
    case FieldColumn:
        return WindowData(row, index.column(), role);
    default:
        return ResultData(row, index.column(), role);
    }
}

QVariant SeriesCurveModel::WindowData(int row, int column, int role) const {
    // A local copy, since WindowValue needs a window it could write to. A condition that is not
    // set is shown as empty text, not as 0.
    analysis::WindowConditions window = session_.CurveWindow(row);
    const std::optional<double> value = WindowValue(window, column);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case ExactRole:
        return value ? TextOf(*value) : QString();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

// Without a rate of its own the curve shows the text of the page's β field, in italics and the
// placeholder colour, so that a borrowed value can be told from the curve's own.
QVariant SeriesCurveModel::HeatingRateData(int row, int role) const {
    const std::optional<double> own = session_.OwnHeatingRate(row);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case ExactRole:
        return own ? TextOf(*own) : session_.HeatingRateText();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::FontRole:
        if (!own) {
            QFont font;
            font.setItalic(true);
            return font;
        }
        return {};
    case Qt::ForegroundRole:
        return own ? QVariant() : QVariant(QPalette().color(QPalette::PlaceholderText));
    case Qt::ToolTipRole:
        // Asked before `own`, because a typed rate would otherwise be described as the one in the
        // file.
        if (session_.HeatingRateTyped(row)) {
            return QStringLiteral("入力した温度上昇率 (K/min)。消すと元の値に戻ります");
        }
        if (own) {
            return QStringLiteral("ファイルにある温度上昇率 (K/min)。ダブルクリックで変えられます");
        }
        return QStringLiteral("「温度上昇率 β」の値 (K/min)。ダブルクリックでこの曲線の値を入力"
                              "できます");
    default:
        return {};
    }
}

QVariant SeriesCurveModel::ResultData(int row, int column, int role) const {
    const analysis::FitResult* fit = session_.FitOfCurve(row);
    if (fit == nullptr) {
        return {};
    }
    std::optional<double> value;
    // These defaults serve the two standard errors; Tm and Im ask for 6 digits, and the FOM for 3
    // with `fixed` set.
    int digits = 2;
    bool fixed = false;
    if (column == FomColumn) {
        value = fit->statistics.fomPercent;
        digits = 3;
        fixed = true;
    } else {
        // Undoes the column layout: column 11 gives 11 - 5 - 1 = 5, so the peak index is 5 / 4 =
        // 1, the second peak, and the remainder 1 below picks its Tm error.
        const auto peak = static_cast<std::size_t>((column - FomColumn - 1) / ColumnsPerPeak);
        if (peak >= fit->peaks.size()) {
            return {};
        }
        const analysis::PeakResult& p = fit->peaks[peak];
        switch ((column - FomColumn - 1) % ColumnsPerPeak) {
        case 0:
            value = p.tm;
            digits = 6;
            break;
        case 1:
            value = p.tmSigma;
            break;
        case 2:
            value = p.im;
            digits = 6;
            break;
        default:
            value = p.imSigma;
            break;
        }
    }
    return NumberCell(value, digits, fixed, role);
}

QVariant SeriesCurveModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        if (section < 0 || section >= rowCount() ||
            section >= static_cast<int>(session_.Curves().size())) {
            return {};
        }
        // An empty list to refer to when the curve has no fit. It is a named local because
        // `warnings` is a reference that must stay valid through the switch.
        const std::vector<analysis::FitWarning> none;
        const analysis::FitResult* fit = session_.FitOfCurve(section);
        const std::vector<analysis::FitWarning>& warnings = fit ? fit->warnings : none;
        switch (role) {
        case Qt::DisplayRole:
            return warnings.empty() ? QString::number(section + 1)
                                    : QStringLiteral("%1 ⚠").arg(section + 1);
        case Qt::DecorationRole:
            return CurveSwatch(section, 12);
        case Qt::ToolTipRole: {
            QString tip = session_.Curves()[static_cast<std::size_t>(section)].path;
            for (const analysis::FitWarning& warning : warnings) {
                tip += QStringLiteral("\n⚠ ") + QString::fromStdString(warning.message);
            }
            return tip;
        }
        default:
            return {};
        }
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) {
        return {};
    }
    const bool tip = role == Qt::ToolTipRole;
    switch (section) {
    case NameColumn:
        return tip ? QStringLiteral("ファイル (と装置のファイルの記録)") : QStringLiteral("曲線");
    case HeatingRateColumn:
        return tip ? QStringLiteral("曲線の温度上昇率。ダブルクリックで入力できます")
                   : QStringLiteral("β (K/min)");
    case PolingTemperatureColumn:
        return tip ? QStringLiteral("熱窓法: 電界をかけた分極温度。ダブルクリックで入力できます")
                   : QStringLiteral("Tp (K)");
    case FieldOffTemperatureColumn:
        return tip ? QStringLiteral(
                         "熱窓法: 電界をかけたまま冷やし、電界を除いた温度。Tp より低い値です")
                   : QStringLiteral("Td (K)");
    case FieldColumn:
        return tip ? QStringLiteral("分極電界。あれば誘電緩和強度 Δε と誘電損失 ε″ を求めます")
                   : QStringLiteral("Ep (V/m)");
    case FomColumn:
        return tip ? QStringLiteral("曲線のフィットの FOM") : QStringLiteral("FOM (%)");
    default:
        break;
    }
    // Headings past the fixed columns are worked out from the section number, so they need a
    // result and a section inside the table.
    if (!Result() || section >= columnCount()) {
        return {};
    }
    // Counted from 1 for the reader, unlike the index in ResultData: section 10 gives (10 - 5 - 1)
    // / 4 + 1 = 2.
    const int peak = (section - FomColumn - 1) / ColumnsPerPeak + 1;
    // One heading serves the whole column, so the unit of the first curve's fit is used for the
    // heights of all curves.
    const QString unit =
        Result()->curves.empty() ? QString() : UnitText(Result()->curves[0].fit.unit);
    switch ((section - FomColumn - 1) % ColumnsPerPeak) {
    case 0:
        return tip ? QStringLiteral("ピーク %1 のピーク温度").arg(peak)
                   : QStringLiteral("%1: Tm (K)").arg(peak);
    case 1:
        return tip ? QStringLiteral("ピーク %1 のピーク温度の標準誤差").arg(peak)
                   : QStringLiteral("±σ (K)");
    case 2:
        return tip ? QStringLiteral("ピーク %1 の高さ").arg(peak)
                   : QStringLiteral("%1: Im (%2)").arg(peak).arg(unit);
    default:
        return tip ? QStringLiteral("ピーク %1 の高さの標準誤差").arg(peak)
                   : QStringLiteral("±σ (%1)").arg(unit);
    }
}

// The columns made editable here must be the ones setData accepts; on another column an editor
// would open whose text is then turned down.
Qt::ItemFlags SeriesCurveModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() &&
        (index.column() == HeatingRateColumn || IsWindowColumn(index.column()))) {
        flags |= Qt::ItemIsEditable;
    }
    return flags;
}

bool SeriesCurveModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= rows_ ||
        (index.column() != HeatingRateColumn && !IsWindowColumn(index.column())) ||
        role != Qt::EditRole) {
        return false;
    }
    const QString text = value.toString().trimmed();
    // Stays empty for an emptied cell, which skips the parsing and the check and reaches the
    // session as no value, for β and for a window condition alike.
    std::optional<double> rate;
    if (!text.isEmpty()) {
        // Read as the page's β field is read, and refused as its fit refuses it.
        try {
            rate = TextToNumber(value.toString().toStdString());
        } catch (const Exception& e) {
            emit EditRefused(e.Message());
            return false;
        }
        // Written as a negation so that NaN is refused along with zero and negative numbers, since
        // each comparison with NaN is false.
        if (!(*rate > 0)) {
            const int column = index.column();
            emit EditRefused(!IsWindowColumn(column)
                                 ? std::string(analysis::messages::HeatingRateNotPositive)
                                 : analysis::messages::FillAll(
                                       column == PolingTemperatureColumn
                                           ? analysis::messages::ListPolingTemperatureUnreadable
                                       : column == FieldOffTemperatureColumn
                                           ? analysis::messages::ListFieldOffTemperatureUnreadable
                                           : analysis::messages::ListFieldUnreadable,
                                       {text.toStdString()}));
            return false;
        }
    }
    if (IsWindowColumn(index.column())) {
        return SetWindowData(index.row(), index.column(), rate);
    }
    // No dataChanged is emitted here: the model emits it from the SettingsChanged handler set up
    // in the constructor.
    session_.SetCurveHeatingRate(index.row(), rate);
    return true;
}

// Changes one value in a copy of the curve's window and stores the copy if its temperatures agree.
// They are compared once both are set, so either can be typed first or cleared. With Tp at 350, a
// Td of 360 is refused, and so is 350 itself; the session then keeps the window it had.
bool SeriesCurveModel::SetWindowData(int row, int column, std::optional<double> value) {
    analysis::WindowConditions window = session_.CurveWindow(row);
    WindowValue(window, column) = value;
    if (window.polingTemperature && window.fieldOffTemperature &&
        !(*window.fieldOffTemperature < *window.polingTemperature)) {
        emit EditRefused(analysis::messages::FillAll(
            analysis::messages::ListWindowInverted,
            {NumberText(*window.fieldOffTemperature), NumberText(*window.polingTemperature)}));
        return false;
    }
    session_.SetCurveWindow(row, window);
    return true;
}

} // namespace vorn
