// libFuzzer target for the readers of instruments' sequence files: any bytes, given to the reader
// of binary records, to the readers of XSYG and XLUM files and to the front door that chooses
// between them, end either in curves or in EAnalysisError, never in another exception, a crash, a
// hang or a sanitizer report. A curve has points, finite temperatures above 0 K that do not
// decrease, finite values and channel numbers from 1, each once; a positive finite heating rate or
// the text of the one it could not use; a record name "#n" that rises from curve to curve; and a
// description and messages in valid UTF-8, so that they can be shown whatever bytes they quote.

#include "analysis/AnalysisError.h"
#include "analysis/ReadInstrumentFile.h"
#include "analysis/read/BinSequence.h"
#include "analysis/read/XlumSequence.h"
#include "analysis/read/XsygSequence.h"
#include "text/Utf8.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

using vorn::analysis::MeasuredCurve;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "InstrumentFuzz: %s\n", what);
    __builtin_trap();
}

std::size_t RecordNumber(const MeasuredCurve& curve) {
    if (curve.record.size() < 2 || curve.record[0] != '#') {
        Fail("a record name that is not #n");
    }
    return std::stoul(curve.record.substr(1));
}

void CheckCurves(const std::vector<MeasuredCurve>& curves, std::size_t records) {
    std::size_t previous = 0;
    for (const MeasuredCurve& curve : curves) {
        const std::size_t n = curve.temperatures.size();
        if (n == 0 || curve.values.size() != n || curve.lines.size() != n) {
            Fail("a curve without points or of unequal columns");
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (!std::isfinite(curve.temperatures[i]) || !(curve.temperatures[i] > 0) ||
                !std::isfinite(curve.values[i])) {
                Fail("a temperature or value that is not finite, or a temperature not above 0 K");
            }
            if (i > 0 && curve.temperatures[i] < curve.temperatures[i - 1]) {
                Fail("a temperature below the one before it");
            }
        }
        std::vector<std::int64_t> lines = curve.lines;
        std::sort(lines.begin(), lines.end());
        if (lines.front() < 1 || std::adjacent_find(lines.begin(), lines.end()) != lines.end()) {
            Fail("a channel number below 1 or given twice");
        }
        if (curve.heatingRate && !(std::isfinite(*curve.heatingRate) && *curve.heatingRate > 0)) {
            Fail("a heating rate that is not a positive number");
        }
        if (curve.heatingRate.has_value() == curve.unreadableHeatingRate.has_value()) {
            Fail("a heating rate both read and unreadable, or neither");
        }
        const std::size_t number = RecordNumber(curve);
        if (number <= previous || (records != 0 && number > records)) {
            Fail("record numbers out of the file's order or beyond its records");
        }
        previous = number;
        if (!vorn::text::IsUtf8(curve.description) || !vorn::text::IsUtf8(curve.source)) {
            Fail("a description that is not UTF-8");
        }
    }
}

void CheckMessage(const vorn::analysis::EAnalysisError& e) {
    if (!vorn::text::IsUtf8(e.Message())) {
        Fail("a message that is not UTF-8");
    }
}

template <typename Read> void Try(Read read) {
    try {
        read();
    } catch (const vorn::analysis::EAnalysisError& e) {
        CheckMessage(e);
    } catch (...) {
        Fail("an exception other than EAnalysisError");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Try([&] {
        const auto sequence = vorn::analysis::ReadBinSequence(bytes, "fuzz.binx");
        CheckCurves(sequence.curves, sequence.records);
    });
    Try([&] {
        const auto sequence = vorn::analysis::ReadXsygSequence(bytes, "fuzz.xsyg");
        CheckCurves(sequence.curves, sequence.records);
    });
    Try([&] {
        const auto sequence = vorn::analysis::ReadXlumSequence(bytes, "fuzz.xlum");
        CheckCurves(sequence.curves, sequence.records);
    });
    Try([&] {
        const bool instrument = vorn::analysis::IsInstrumentFile(bytes, "fuzz.dat");
        const std::vector<MeasuredCurve> curves =
            vorn::analysis::ReadInstrumentCurves(bytes, "fuzz.dat");
        if (!instrument || curves.empty()) {
            Fail("curves from a file that is no sequence file, or none without a message");
        }
        CheckCurves(curves, 0);
    });
    return 0;
}
