/*
 * Turns the analysis page's enumerators and numbers into the texts it shows. Numbers are first
 * written with a point, independent of the locale, and the program's decimal separator is then put
 * in its place.
 */
#include "ui/analysis/PageTexts.h"

#include "calc/DecimalSeparator.h"
#include "text/ShortestNumber.h"

#include <charconv>

namespace vorn {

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
    // Reached only by a value outside the enumerators. Without a default label, compilers can warn
    // when a new enumerator has no case.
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

QString KineticsText(analysis::Kinetics kinetics) {
    // Every value but GeneralOrder is named as first order.
    return kinetics == analysis::Kinetics::GeneralOrder ? QStringLiteral("一般次数")
                                                        : QStringLiteral("一次");
}

// With two digits, 0.5 gives "0.5" in the general form and "0.50" in the fixed one; with six,
// 1234567 gives "1.23457e+06".
QString PageNumber(double value, int digits, bool fixed) {
    // to_chars, unlike printf, ignores LC_NUMERIC, which QCoreApplication sets from the user's
    // environment on Unix.
    char buffer[400]; // a fixed-point DBL_MAX has 309 digits
    // The 400 characters hold a sign, 309 digits, the point and up to 89 decimals. to_chars writes
    // no terminating zero, so the length comes from result.ptr.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value,
                      fixed ? std::chars_format::fixed : std::chars_format::general, digits);
    QString number = QString::fromLatin1(buffer, result.ptr - buffer);
    // to_chars groups no thousands, so the decimal point is the one character replaced.
    number.replace(QLatin1Char('.'), QLatin1Char(DecimalSeparator()));
    return number;
}

QString ExactNumber(double value) {
    QString number = QString::fromStdString(text::ShortestText(value));
    number.replace(QLatin1Char('.'), QLatin1Char(DecimalSeparator()));
    return number;
}

} // namespace vorn
