/*
 * Words a fit's statistics and warnings as text for labels and tooltips. StatisticsText builds the
 * line piece by piece, adding the binning, the range and the background only where the fit has
 * them. StatisticsToolTip lists the fits an automatic choice tried, each ended by Marked, and puts
 * the objective ahead of them. WarningTextsOf cuts the warnings down to one line and keeps the
 * full list beside it.
 */
#include "ui/analysis/StatisticsTexts.h"

#include "ui/analysis/PageTexts.h"

#include <QStringList>

namespace vorn {

namespace {

// A missing value becomes "-", so the figures after it keep their places; a value of zero is
// present and is printed.
QString Number(const std::optional<double>& value, int digits) {
    return value ? PageNumber(*value, digits, true) : QStringLiteral("-");
}

// A row of what an automatic choice tried: the choice marked, the reason a fit was left out.
QString Marked(QString line, bool chosen, const std::string& dropped) {
    // The two marks are independent: a line can have either, both or none.
    if (chosen) {
        line += QStringLiteral("  ←");
    }
    if (!dropped.empty()) {
        line += QStringLiteral("  除外: ") + QString::fromStdString(dropped);
    }
    return line;
}

} // namespace

QString StatisticsText(const analysis::FitResult& result) {
    const analysis::FitStatistics& s = result.statistics;
    QString count = QStringLiteral("ピーク %1 個").arg(result.peaks.size());
    // The list of counts tried is filled only by an automatic choice, so it serves as the sign of
    // one.
    if (!result.countsTried.empty()) {
        count += QStringLiteral(" (自動)");
    }
    QString text = QStringLiteral("%1　FOM %2 %　R² %3　χ²ᵣ %4　AIC %5　BIC %6")
                       .arg(count, Number(s.fomPercent, 3), Number(s.r2, 6),
                            Number(s.chi2Reduced, 3), Number(s.aic, 2), Number(s.bic, 2));
    // How far the fit lies from the curve's own noise; the objective and why in the tooltip.
    text += QStringLiteral("　残差/雑音 %1").arg(Number(s.scatterOverNoise, 3));
    // What was fitted: the points (of a binned curve, the averages) of those read, and the range.
    text += QStringLiteral("　フィット %1 点/%2 点").arg(s.points).arg(result.pointsRead);
    // A width of 1 averages nothing and is not mentioned. 5000 points read with a width of 10 and
    // 500 fitted read "フィット 500 点/5000 点 (10 点ずつ平均)".
    if (result.binWidth > 1) {
        text += QStringLiteral(" (%1 点ずつ平均)").arg(result.binWidth);
    }
    // One given bound is enough to show the range. Both ends can be printed even so, since they
    // come from fitFrom and fitTo and not from the bounds.
    if (result.fitRange.lower || result.fitRange.upper) {
        text += QStringLiteral("　範囲 %1–%2 K")
                    .arg(PageNumber(result.fitFrom, 1, true), PageNumber(result.fitTo, 1, true));
    }
    const analysis::BackgroundResult& background = result.background;
    if (background.kind != analysis::Background::None) {
        static const char* const names[] = {"a", "b", "c"};
        QStringList terms;
        // The limit of 3 keeps i inside names. The sigmas are read at the same i, so there must be
        // one for each coefficient shown, empty where it has no error.
        for (std::size_t i = 0; i < background.coefficients.size() && i < 3; ++i) {
            const std::optional<double>& sigma = background.sigmas[i];
            terms.append(
                QStringLiteral("%1 = %2%3")
                    .arg(QLatin1String(names[i]), PageNumber(background.coefficients[i], 4),
                         sigma ? QStringLiteral(" ± ") + PageNumber(*sigma, 2) : QString()));
        }
        text += QStringLiteral("\n背景 %1 (%2): %3")
                    .arg(BackgroundText(background.kind), BackgroundFormula(background.kind),
                         terms.join(QStringLiteral(", ")));
    }
    return text;
}

QString StatisticsToolTip(const analysis::FitResult& result) {
    QString tried;
    if (!result.countsTried.empty()) {
        tried = QStringLiteral(
            "自動: 縮退したピークも実在しない頻度因子のピークもないフィットのうち BIC "
            "の最も小さいもの\nピーク数  背景/反応速度論  BIC  FOM");
        for (const analysis::CountTried& count : result.countsTried) {
            // The first arg fills %1 with the count, and the second fills %2 to %5 in one pass.
            tried += Marked(QStringLiteral("\n%1 個  %2/%3  %4  %5 %")
                                .arg(count.peakCount)
                                .arg(BackgroundText(count.background), KineticsText(count.kinetics),
                                     Number(count.selectionBic, 2),
                                     Number(count.statistics.fomPercent, 3)),
                            count.chosen, count.dropped);
        }
    }
    // The kinetics 自動 tried: every kinetics for all peaks, then for each peak.
    if (!result.kineticsTried.empty()) {
        // The blank line parts the two lists, so it is needed only when the counts were listed as
        // well.
        if (!tried.isEmpty()) {
            tried += QStringLiteral("\n\n");
        }
        tried += QStringLiteral(
            "反応速度論 (自動): すべてのピーク、次にピークごとに BIC の最も小さいもの\n"
            "ピーク  反応速度論  BIC  FOM");
        for (const analysis::KineticsTried& kinetics : result.kineticsTried) {
            tried += Marked(
                QStringLiteral("\n%1  %2  %3  %4 %")
                    .arg(kinetics.peak > 0 ? QString::number(kinetics.peak) : QStringLiteral("全"),
                         KineticsText(kinetics.kinetics), Number(kinetics.selectionBic, 2),
                         Number(kinetics.statistics.fomPercent, 3)),
                kinetics.chosen, kinetics.dropped);
        }
    }
    // All three are filled by one arg call, so a percent sign within the reasons in tried is not
    // taken for a place to fill. The blank line comes with the list, and without one the tooltip
    // ends after the noise ratio.
    return QStringLiteral("目的関数: %1\n残差のばらつき/曲線の雑音 %2 (雑音はモデルなしで測った"
                          "もの)%3")
        .arg(ObjectiveChoiceText(result), Number(result.statistics.scatterOverNoise, 3),
             tried.isEmpty() ? QString() : QStringLiteral("\n\n") + tried);
}

WarningTexts WarningTextsOf(const std::vector<analysis::FitWarning>& warnings) {
    QStringList lines;
    for (const analysis::FitWarning& warning : warnings) {
        lines << QStringLiteral("⚠ ") + QString::fromStdString(warning.message);
    }
    // value(0) gives an empty string for an empty list, where at(0) would fail. Three warnings
    // show the first and "(他 2 件)".
    QString line = lines.value(0);
    if (lines.size() > 1) {
        line += QStringLiteral("  (他 %1 件)").arg(lines.size() - 1);
    }
    return {line, lines.join(QLatin1Char('\n'))};
}

} // namespace vorn
