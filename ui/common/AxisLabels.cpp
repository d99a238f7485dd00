#include "ui/common/AxisLabels.h"

#include "calc/DecimalSeparator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace vorn {

namespace {

// count * 10^exponent. A negative exponent divides by an exact power of ten instead of multiplying
// by an inexact 0.1, 0.01...: 3 * 0.1 is 0.30000000000000004, 3 / 10 is the double nearest 0.3.
double Scale(double count, int exponent) {
    if (exponent >= 0) {
        return count * std::pow(10.0, exponent);
    }
    if (exponent >= -300) {
        return count / std::pow(10.0, -exponent);
    }
    return count / 1e300 / std::pow(10.0, -exponent - 300);
}

struct Step {
    int mantissa; // 1, 2 or 5
    int exponent;

    double Value() const { return Scale(mantissa, exponent); }

    Step Larger() const {
        return mantissa == 1   ? Step{2, exponent}
               : mantissa == 2 ? Step{5, exponent}
                               : Step{1, exponent + 1};
    }
    Step Smaller() const {
        return mantissa == 5   ? Step{2, exponent}
               : mantissa == 2 ? Step{1, exponent}
                               : Step{5, exponent - 1};
    }
};

// The smallest round step not below rawStep. log10 may be off by one near a power of ten, so the
// search starts one decade low. The tolerance keeps a step of exactly 50 when the division that
// produced rawStep left 50.000000000000007.
Step SmallestStepAtLeast(double rawStep) {
    Step step{1, static_cast<int>(std::floor(std::log10(rawStep))) - 1};
    while (step.Value() < rawStep * (1 - 1e-9)) {
        step = step.Larger();
    }
    return step;
}

// The multiples of step in [min, max]; empty when there are none or when there would be more than
// limit of them, which happens only when the range is a few units in the last place of its bounds
// and the multiples can no longer be told apart.
std::vector<double> MultiplesInRange(double min, double max, Step step, int limit) {
    const double value = step.Value();
    if (!std::isfinite(value)) {
        return {};
    }
    const double first = std::ceil(min / value - 1e-9);
    const double last = std::floor(max / value + 1e-9);
    if (!(last >= first) || last - first + 1 > limit) {
        return {};
    }
    std::vector<double> ticks;
    for (int i = 0; i <= static_cast<int>(last - first); ++i) {
        // first + i is +0 even where ceil gave -0 (ceil(-0.3)), so no tick reads "-0".
        const double k = first + i;
        const double tick = std::clamp(Scale(k * step.mantissa, step.exponent), min, max);
        if (ticks.empty() || tick > ticks.back()) {
            ticks.push_back(tick);
        }
    }
    return ticks;
}

std::string_view FormatChars(char* buffer, std::size_t size, double value, std::chars_format format,
                             int precision) {
    // to_chars, unlike printf, ignores LC_NUMERIC, which QCoreApplication sets from the user's
    // environment on Unix.
    const auto result = std::to_chars(buffer, buffer + size, value, format, precision);
    return {buffer, static_cast<std::size_t>(result.ptr - buffer)};
}

std::string_view WithoutTrailingZeros(std::string_view decimals) {
    while (!decimals.empty() && decimals.back() == '0') {
        decimals.remove_suffix(1);
    }
    return decimals;
}

QString NonFiniteLabel(double value) {
    if (std::isnan(value)) {
        return QStringLiteral("NAN");
    }
    return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
}

} // namespace

std::vector<double> NiceTicks(double min, double max, int maxTicks) {
    if (!std::isfinite(min) || !std::isfinite(max)) {
        return {};
    }
    if (min > max) {
        std::swap(min, max);
    }
    if (min == max) {
        return {min + 0.0};
    }
    const int count = std::max(maxTicks, 2);
    // Halving before subtracting keeps the span finite when the bounds come near the ends of the
    // double range.
    const double rawStep = (max / 2 - min / 2) / (count - 1) * 2;
    if (!std::isfinite(rawStep) || rawStep <= 0) {
        return {min, max};
    }
    // A step at least rawStep gives at most count ticks, but it can miss the range altogether
    // when it is longer than the range; a smaller step then finds one.
    Step step = SmallestStepAtLeast(rawStep);
    for (int attempt = 0; attempt < 4; ++attempt) {
        std::vector<double> ticks = MultiplesInRange(min, max, step, count + 2);
        if (!ticks.empty()) {
            return ticks;
        }
        step = step.Smaller();
    }
    return {min, max};
}

QString ScientificAxisLabel(double value) {
    if (!std::isfinite(value)) {
        return NonFiniteLabel(value);
    }
    if (value == 0) {
        return QStringLiteral("0E+00");
    }
    char buffer[64];
    // Scientific notation with three decimals rounds the mantissa and carries into the exponent
    // (9.9996 becomes 1.000e+01); its exponent already has a sign and at least two digits.
    const std::string_view text =
        FormatChars(buffer, sizeof buffer, value, std::chars_format::scientific, 3);
    const std::size_t e = text.find('e');
    const std::size_t point = text.find('.');
    QString label = QString::fromLatin1(text.substr(0, point));
    const std::string_view decimals = WithoutTrailingZeros(text.substr(point + 1, e - point - 1));
    if (!decimals.empty()) {
        label += QLatin1Char(DecimalSeparator());
        label += QString::fromLatin1(decimals);
    }
    label += QLatin1Char('E');
    label += QString::fromLatin1(text.substr(e + 1));
    return label;
}

QString GroupedAxisLabel(double value, const QLocale& locale) {
    if (!std::isfinite(value)) {
        return NonFiniteLabel(value);
    }
    char buffer[400]; // DBL_MAX has 309 integer digits
    std::string_view text = FormatChars(buffer, sizeof buffer, value, std::chars_format::fixed, 3);
    const bool negative = text.front() == '-';
    if (negative) {
        text.remove_prefix(1);
    }
    const std::size_t point = text.find('.');
    const std::string_view digits = text.substr(0, point);
    const std::string_view decimals = WithoutTrailingZeros(text.substr(point + 1));

    QString label;
    // -0.0004 shows as 0, as the pattern rounds it, not as "-0".
    if (negative && (digits != "0" || !decimals.empty())) {
        label += QLatin1Char('-');
    }
    const QString group = locale.groupSeparator();
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            label += group;
        }
        label += QLatin1Char(digits[i]);
    }
    if (!decimals.empty()) {
        label += QLatin1Char(DecimalSeparator());
        label += QString::fromLatin1(decimals);
    }
    return label;
}

} // namespace vorn
