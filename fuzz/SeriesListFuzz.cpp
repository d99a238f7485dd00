// libFuzzer target for the reader of a series' list file: any bytes end either in a list of
// curves or in EAnalysisError, never in another exception, a crash or a sanitizer report. Every
// curve listed has a file name and a finite positive heating rate (none, 0, only on an isothermal
// curve's line), an area, a preheat and an isothermal temperature that are finite and positive
// where they are given; a message is valid UTF-8, so that it can be shown whatever bytes
// of the list it quotes.

#include "analysis/AnalysisError.h"
#include "analysis/SeriesList.h"
#include "text/Utf8.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "SeriesListFuzz: %s\n", what);
    __builtin_trap();
}

bool Positive(double value) {
    return std::isfinite(value) && value > 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        for (const vorn::analysis::SeriesListEntry& entry :
             vorn::analysis::ReadSeriesList(text, "list.csv")) {
            if (entry.file.empty()) {
                Fail("a curve without a file name");
            }
            if (!Positive(entry.heatingRate) && !(entry.heatingRate == 0 && entry.isoTemperature)) {
                Fail("a heating rate that is not a finite positive number");
            }
            for (const std::optional<double>& value :
                 {entry.area, entry.tstop, entry.isoTemperature}) {
                if (value && !Positive(*value)) {
                    Fail("an area, preheat or isothermal temperature that is not a finite "
                         "positive number");
                }
            }
            const vorn::analysis::WindowConditions& w = entry.window;
            for (const std::optional<double>& value :
                 {w.polingTemperature, w.fieldOffTemperature, w.field}) {
                if (value && !Positive(*value)) {
                    Fail("a window's value that is not a finite positive number");
                }
            }
            if (w.polingTemperature && w.fieldOffTemperature &&
                !(*w.fieldOffTemperature < *w.polingTemperature)) {
                Fail("a window whose Td is not below its Tp");
            }
        }
    } catch (const vorn::analysis::EAnalysisError& e) {
        if (!vorn::text::IsUtf8(e.Message())) {
            Fail("a message that is not valid UTF-8");
        }
    }
    return 0;
}
