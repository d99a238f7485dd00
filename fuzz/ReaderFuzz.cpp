// libFuzzer target for the reader of measured curves: any bytes end either in a curve or in
// EAnalysisError, never in another exception, a crash or a sanitizer report. A curve has at least
// three points, finite positive temperatures that do not decrease, finite values, and line
// numbers that are those of the file in some order (each once, from 1); what it moved agrees
// with how it came out; a message, and a saved header's text kept unread, is valid UTF-8, so
// that it can be shown whatever bytes it quotes.
//
// The first byte chooses the options: Celsius, chosen columns, the locale's decimal separator.

#include "analysis/AnalysisError.h"
#include "analysis/ReadMeasuredCurve.h"
#include "analysis/read/TextDecoding.h"
#include "text/Utf8.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "ReaderFuzz: %s\n", what);
    __builtin_trap();
}

void CheckCurve(const vorn::analysis::MeasuredCurve& curve) {
    const std::size_t n = curve.temperatures.size();
    if (n < 3 || curve.values.size() != n || curve.lines.size() != n) {
        Fail("a curve of fewer than 3 points or of unequal columns");
    }
    std::size_t moved = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(curve.temperatures[i]) || !(curve.temperatures[i] > 0) ||
            !std::isfinite(curve.values[i])) {
            Fail("a temperature or value that is not finite, or a temperature not above 0 K");
        }
        if (i > 0 && curve.temperatures[i] < curve.temperatures[i - 1]) {
            Fail("a temperature below the one before it");
        }
        if (curve.lines[i] < 1) {
            Fail("a line number below 1");
        }
        moved += i > 0 && curve.lines[i] < curve.lines[i - 1] ? 1 : 0;
    }
    std::vector<std::int64_t> lines = curve.lines;
    std::sort(lines.begin(), lines.end());
    if (std::adjacent_find(lines.begin(), lines.end()) != lines.end()) {
        Fail("a line that gave two points");
    }
    if (curve.reversed && curve.reorderedPoints != 0) {
        Fail("a curve both reversed and reordered");
    }
    if (moved != 0 && !curve.reversed && curve.reorderedPoints == 0) {
        Fail("points out of the file's order, with nothing to say so");
    }
    if (moved == 0 && (curve.reversed ? n > 1 : curve.reorderedPoints != 0)) {
        Fail("points said to be moved that are in the file's order");
    }
    for (const auto* text : {&curve.unreadableHeatingRate, &curve.unreadableArea}) {
        if (*text && !vorn::text::IsUtf8(**text)) {
            Fail("a saved header's text that is not UTF-8");
        }
    }
    if ((curve.heatingRate && curve.unreadableHeatingRate) ||
        (curve.area && curve.unreadableArea)) {
        Fail("a saved header's value both read and unreadable");
    }
    if (curve.heatingRate && !(*curve.heatingRate > 0)) {
        Fail("a saved file's heating rate that is not positive");
    }
    if (curve.area && !(*curve.area > 0)) {
        Fail("a saved file's area that is not positive");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint8_t choice = data[0];
    vorn::analysis::ReadOptions options;
    options.celsius = (choice & 1) != 0;
    options.decimalSeparator = (choice & 2) != 0 ? ',' : '.';
    if ((choice & 4) != 0) {
        options.temperatureColumn = 1 + ((choice >> 3) & 3);
        options.valueColumn = 1 + ((choice >> 5) & 3);
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        CheckCurve(vorn::analysis::ReadMeasuredCurve(bytes, "fuzz.csv", options));
    } catch (const vorn::analysis::EAnalysisError& e) {
        if (!vorn::text::IsUtf8(e.Message())) {
            Fail("a message that is not UTF-8");
        }
    } catch (...) {
        Fail("an exception other than EAnalysisError");
    }
    return 0;
}
