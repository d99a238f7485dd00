/*
 * Turns the analysis' enums and numbers into the texts the page shows. The enum functions are
 * plain switches, and the headings and the sentence on the objective are put together from them
 * and from PageNumber. Numbers are written with a point, whatever the locale, and the separator is
 * exchanged afterwards, in PageNumber for rounded texts and in ExactNumber for full ones.
 * NumberCell picks between the two by the role a table model is asked for.
 */
#include "ui/analysis/PageTexts.h"

#include "calc/DecimalSeparator.h"
#include "text/ShortestNumber.h"

#include <QStringList>

#include <charconv>

namespace vorn {

// The switches over enums here have no default, so a compiler that checks them can report an
// enumerator without a case. A value outside the enum ends at the empty text after the switch.
QString UnitText(analysis::CurrentUnit unit) {
    switch (unit) {
    case analysis::CurrentUnit::Nanoampere:
        return QStringLiteral("nA");
    case analysis::CurrentUnit::Picoampere:
        return QStringLiteral("pA");
    case analysis::CurrentUnit::Microampere:
        return QStringLiteral("μA");
    case analysis::CurrentUnit::Ampere:
        return QStringLiteral("A");
    case analysis::CurrentUnit::Counts:
        return QStringLiteral("カウント");
    }
    return {};
}

QString BackgroundText(analysis::Background background) {
    switch (background) {
    case analysis::Background::None:
        return QStringLiteral("なし");
    case analysis::Background::Constant:
        return QStringLiteral("一定");
    case analysis::Background::Linear:
        return QStringLiteral("直線");
    case analysis::Background::Exponential:
        return QStringLiteral("指数関数");
    }
    return {};
}

// Empty for None, where there is no formula to show; the letters are the same from one formula to
// the next, with b and c added as the background needs them.
QString BackgroundFormula(analysis::Background background) {
    switch (background) {
    case analysis::Background::None:
        return {};
    case analysis::Background::Constant:
        return QStringLiteral("a");
    case analysis::Background::Linear:
        return QStringLiteral("a + b T");
    case analysis::Background::Exponential:
        return QStringLiteral("a + b exp(T/c)");
    }
    return {};
}

// KineticsDelegate fills its combo box with these texts but stores the enum's number, so a wording
// can change without touching the data.
QString KineticsText(analysis::Kinetics kinetics) {
    switch (kinetics) {
    case analysis::Kinetics::FirstOrder:
        return QStringLiteral("一次");
    case analysis::Kinetics::GeneralOrder:
        return QStringLiteral("一般次数");
    case analysis::Kinetics::MixedOrder:
        return QStringLiteral("混合次数");
    case analysis::Kinetics::OneTrapOneCentre:
        return QStringLiteral("OTOR");
    case analysis::Kinetics::GaussianEnergies:
        return QStringLiteral("E ガウス分布");
    case analysis::Kinetics::ExponentialEnergies:
        return QStringLiteral("E 指数分布");
    }
    return {};
}

// The symbol differs with the kinetics because the quantity does; the last three share one, which
// FrequencyHeading relies on to name it once.
QString FrequencySymbol(analysis::Kinetics kinetics) {
    switch (kinetics) {
    case analysis::Kinetics::FirstOrder:
        return QStringLiteral("ν");
    case analysis::Kinetics::GeneralOrder:
        return QStringLiteral("s′");
    case analysis::Kinetics::MixedOrder:
        return QStringLiteral("s′m");
    case analysis::Kinetics::OneTrapOneCentre:
    case analysis::Kinetics::GaussianEnergies:
    case analysis::Kinetics::ExponentialEnergies:
        return QStringLiteral("s");
    }
    return {};
}

// Names each symbol once, in the order first met: first order, general order and first order again
// give "ν, s′ (Hz)". Without peaks the heading is that of first order, so the column is never left
// without a symbol.
QString FrequencyHeading(const std::vector<analysis::Kinetics>& kinetics) {
    QStringList names;
    for (const analysis::Kinetics k : kinetics) {
        if (!names.contains(FrequencySymbol(k))) {
            names.push_back(FrequencySymbol(k));
        }
    }
    if (names.isEmpty()) {
        names.push_back(FrequencySymbol(analysis::Kinetics::FirstOrder));
    }
    return names.join(QStringLiteral(", ")) + QStringLiteral(" (Hz)");
}

// Empty for first order, which has no parameter beyond E and the frequency factor; a caller has to
// expect that.
QString ParameterSymbol(analysis::Kinetics kinetics) {
    switch (kinetics) {
    case analysis::Kinetics::FirstOrder:
        return {};
    case analysis::Kinetics::GeneralOrder:
        return QStringLiteral("b");
    case analysis::Kinetics::MixedOrder:
        return QStringLiteral("α");
    case analysis::Kinetics::OneTrapOneCentre:
        return QStringLiteral("R");
    case analysis::Kinetics::GaussianEnergies:
    case analysis::Kinetics::ExponentialEnergies:
        return QStringLiteral("σE");
    }
    return {};
}

// Names the objective the fit used, then the reason in brackets. A reason outside the enum leaves
// the objective alone.
QString ObjectiveChoiceText(const analysis::FitResult& result) {
    const analysis::ObjectiveChoice& c = result.objectiveChoice;
    const QString objective = result.likelihood == analysis::Likelihood::Poisson
                                  ? QStringLiteral("ポアソン尤度")
                                  : QStringLiteral("最小二乗");
    // The dispersion of the Poisson fit over that of the noise: 1.2 over 0.8 reads 1.5. With
    // either missing, or a noise of zero or less, a dash stands in its place, which also avoids a
    // division by zero. Only the two reasons that compare with the noise use it.
    const QString ratio = c.poissonDispersion && c.noiseRatioModelFree && *c.noiseRatioModelFree > 0
                              ? PageNumber(*c.poissonDispersion / *c.noiseRatioModelFree, 3)
                              : QStringLiteral("-");
    switch (c.reason) {
    case analysis::ObjectiveReason::Asked:
        return objective + QStringLiteral(" (指定)");
    case analysis::ObjectiveReason::Currents:
        return objective + QStringLiteral(" (電流)");
    case analysis::ObjectiveReason::NotCounts:
        return objective + QStringLiteral(" (負の値があり計数ではない)");
    case analysis::ObjectiveReason::ReachesNoise:
        // arg belongs to the literal alone, as the member call binds before the plus.
        return objective +
               QStringLiteral(" (ポアソンのフィットのばらつきが雑音の %1 倍: 計数の雑音に届く)")
                   .arg(ratio);
    case analysis::ObjectiveReason::AboveNoise:
        return objective + QStringLiteral(" (ポアソンのフィットのばらつきが雑音の %1 倍: "
                                          "モデルのずれが計数の雑音より大きい)")
                               .arg(ratio);
    case analysis::ObjectiveReason::NoiseNotCounting:
        return objective + QStringLiteral(" (雑音が計数の雑音のように値とともに増えない)");
    case analysis::ObjectiveReason::NoiseUnmeasured:
        return objective + QStringLiteral(" (雑音を測るには点が少ない)");
    }
    return objective;
}

QString MethodText(analysis::SeriesMethod method) {
    switch (method) {
    case analysis::SeriesMethod::EachCurve:
        return QStringLiteral("曲線ごと");
    case analysis::SeriesMethod::HeatingRate:
        return QStringLiteral("温度上昇率法");
    case analysis::SeriesMethod::Global:
        return QStringLiteral("同時フィット");
    case analysis::SeriesMethod::Windowing:
        return QStringLiteral("熱窓法");
    case analysis::SeriesMethod::Bucci:
        return QStringLiteral("Bucci");
    case analysis::SeriesMethod::Distribution:
        return QStringLiteral("分布");
    case analysis::SeriesMethod::TmTstop:
        return QStringLiteral("Tm-Tstop 法");
    }
    return {};
}

// digits counts significant digits in the general form and decimals in the fixed one: 12.3456 with
// 3 gives 12.3 or, fixed, 12.346. The general form turns to an exponent for large and small
// values, so 1.23456e12 with 3 gives 1.23e+12.
QString PageNumber(double value, int digits, bool fixed) {
    // to_chars, unlike printf, ignores LC_NUMERIC, which QCoreApplication sets from the user's
    // environment on Unix.
    char buffer[400]; // a fixed-point DBL_MAX has 309 digits
    // With a sign and the point, the buffer has room for 89 decimals of the largest double. The
    // error code is not looked at, so digits has to stay within that.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value,
                      fixed ? std::chars_format::fixed : std::chars_format::general, digits);
    // to_chars writes no closing null, so the length comes from the end pointer.
    QString number = QString::fromLatin1(buffer, result.ptr - buffer);
    number.replace(QLatin1Char('.'), QLatin1Char(DecimalSeparator()));
    return number;
}

// A value that is missing, infinite or NaN gives an empty text in both number roles, but the cell
// keeps its alignment. Other roles get an invalid QVariant, which leaves them to the view's
// defaults.
QVariant NumberCell(std::optional<double> value, int digits, bool fixed, int role) {
    const bool shown = value && std::isfinite(*value);
    switch (role) {
    case Qt::DisplayRole:
        return shown ? PageNumber(*value, digits, fixed) : QString();
    case ExactNumberRole:
        return shown ? ExactNumber(*value) : QString();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

// Takes no number of digits, unlike PageNumber, but exchanges the separator the same way, so that
// the two texts of one cell agree on it.
QString ExactNumber(double value) {
    QString number = QString::fromStdString(text::ShortestText(value));
    number.replace(QLatin1Char('.'), QLatin1Char(DecimalSeparator()));
    return number;
}

} // namespace vorn
