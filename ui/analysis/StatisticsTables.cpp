/*
 * Builds the statistics tables of a fit as plain headings and rows of cells, with no widget
 * involved. StatisticsTableOf picks the table by its kind and fills it from the FitResult. The two
 * tables of tried fits put their own leading columns first and share the rest through
 * TrialHeadings and AppendTrial, while the correlation table is worked out from the covariance.
 * Cells are made by Text, Number and Integer, which decide whether a cell carries a number beside
 * its text.
 */
#include "ui/analysis/StatisticsTables.h"

#include "ui/analysis/PageTexts.h"

#include <cmath>

namespace vorn {

namespace {

using Row = std::vector<StatisticsCell>;

StatisticsCell Text(const QString& text) {
    return {text, std::nullopt};
}

// The text is rounded to the digits asked for, while the number keeps the full value for a copy. A
// value that is missing, infinite or NaN gives a blank cell with neither.
StatisticsCell Number(const std::optional<double>& value, int digits) {
    if (!value || !std::isfinite(*value)) {
        return {};
    }
    return {PageNumber(*value, digits), *value};
}

StatisticsCell Integer(int value) {
    return {QString::number(value), static_cast<double>(value)};
}

// The columns every fit tried has: its points, its parameters, its objective and the figures of
// merit, the BIC the choice compared, its weight among the rivals, chosen or why not.
const QStringList TrialHeadings = {QStringLiteral("点数"),         QStringLiteral("パラメータ数"),
                                   QStringLiteral("目的関数"),     QStringLiteral("FOM (%)"),
                                   QStringLiteral("χ²ᵣ"),          QStringLiteral("BIC"),
                                   QStringLiteral("BIC (選択用)"), QStringLiteral("重み"),
                                   QStringLiteral("選択"),         QStringLiteral("除外の理由")};

// Pushes ten cells in the order of TrialHeadings, so a column added or moved in one must be in the
// other. The caller has already put its own cells in the row: 3 + 10 = 13 columns for the counts
// tried, 2 + 10 = 12 for the kinetics.
void AppendTrial(Row& row, const analysis::FitStatistics& s, double selectionBic, double weight,
                 bool chosen, const std::string& dropped) {
    row.push_back(Integer(s.points));
    row.push_back(Integer(s.freeParameters));
    row.push_back(Number(s.objective, 6));
    row.push_back(Number(s.fomPercent, 4));
    row.push_back(Number(s.chi2Reduced, 4));
    row.push_back(Number(s.bic, 7));
    row.push_back(Number(selectionBic, 7));
    row.push_back(Number(weight, 3));
    row.push_back(Text(chosen ? QStringLiteral("←") : QString()));
    row.push_back(Text(QString::fromStdString(dropped)));
}

QString QuantityName(analysis::PeakQuantity quantity) {
    switch (quantity) {
    case analysis::PeakQuantity::Tm:
        return QStringLiteral("Tm");
    case analysis::PeakQuantity::Im:
        return QStringLiteral("Im");
    case analysis::PeakQuantity::E:
        return QStringLiteral("E");
    case analysis::PeakQuantity::Order:
        return QStringLiteral("b");
    case analysis::PeakQuantity::Alpha:
        return QStringLiteral("α");
    case analysis::PeakQuantity::RetrappingRatio:
        return QStringLiteral("R");
    case analysis::PeakQuantity::EnergyWidth:
        return QStringLiteral("σE");
    }
    return {};
}

} // namespace

// Peak 0 marks a parameter of the background, which is known by the number of its coordinate; for
// example peak 3 with Tm gives "3 Tm".
QString ParameterName(const analysis::FitParameter& parameter) {
    if (parameter.peak == 0) {
        return QStringLiteral("背景 %1").arg(parameter.coordinate);
    }
    return QStringLiteral("%1 %2").arg(parameter.peak).arg(QuantityName(parameter.quantity));
}

// The tables of tried fits get their headings even when no row follows, so a caller must look at
// the rows to tell whether a table is empty.
StatisticsTable StatisticsTableOf(const analysis::FitResult& result, StatisticsKind kind) {
    StatisticsTable table;
    switch (kind) {
    case StatisticsKind::CountsTried:
        table.headings = QStringList{QStringLiteral("ピーク数"), QStringLiteral("背景"),
                                     QStringLiteral("反応速度論")} +
                         TrialHeadings;
        for (const analysis::CountTried& count : result.countsTried) {
            Row row{Integer(count.peakCount), Text(BackgroundText(count.background)),
                    Text(KineticsText(count.kinetics))};
            AppendTrial(row, count.statistics, count.selectionBic, count.modelWeight, count.chosen,
                        count.dropped);
            table.rows.push_back(std::move(row));
        }
        break;
    case StatisticsKind::KineticsTried:
        table.headings =
            QStringList{QStringLiteral("ピーク"), QStringLiteral("反応速度論")} + TrialHeadings;
        for (const analysis::KineticsTried& kinetics : result.kineticsTried) {
            // Peak 0: the kinetics tried on every peak at once.
            Row row{kinetics.peak > 0 ? Integer(kinetics.peak) : Text(QStringLiteral("全")),
                    Text(KineticsText(kinetics.kinetics))};
            AppendTrial(row, kinetics.statistics, kinetics.selectionBic, kinetics.modelWeight,
                        kinetics.chosen, kinetics.dropped);
            table.rows.push_back(std::move(row));
        }
        break;
    case StatisticsKind::Correlation:
        // Without a covariance there are no parameters to name, so this table keeps no headings
        // either.
        if (!result.covariance) {
            break;
        }
        const analysis::FitCovariance& c = *result.covariance;
        table.headings.append(QStringLiteral("パラメータ"));
        for (const analysis::FitParameter& p : c.parameters) {
            table.headings.append(ParameterName(p));
        }
        // Each row starts with its parameter's name, under the first heading, so n parameters give
        // n rows of n + 1 cells.
        for (std::size_t i = 0; i < c.parameters.size(); ++i) {
            Row row{Text(ParameterName(c.parameters[i]))};
            for (std::size_t j = 0; j < c.parameters.size(); ++j) {
                // With variances 4 and 9 and a covariance of 3 the scale is sqrt(36) = 6 and the
                // correlation 0.5. A variance of zero makes the scale 0, and the cell stays blank
                // instead of dividing by it; a NaN scale fails the same test.
                const double scale = std::sqrt(c.At(i, i) * c.At(j, j));
                row.push_back(
                    Number(scale > 0 ? std::optional(c.At(i, j) / scale) : std::nullopt, 3));
            }
            table.rows.push_back(std::move(row));
        }
        break;
    }
    return table;
}

} // namespace vorn
