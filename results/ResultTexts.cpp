/*
 * Turns a run's parameters, points and peak into UTF-8 lines and distributes them to the result
 * lists. The line builders touch no list. The appending functions call them once and give the same
 * strings to a display list and the save buffer, so the saved text matches the shown text exactly.
 */
#include "results/ResultTexts.h"

#include "results/NumberText.h"

namespace vorn {

namespace {

// "温度(K)", nine spaces, "放出電流(nA)". The peak report's value line has ten spaces.
constexpr const char* ColumnHeading = "温度(K)         放出電流(nA)";
constexpr const char* DataGap = "         ";
constexpr const char* PeakGap = "          ";
constexpr const char* PeakTitle = "ピーク値";

// The units are as the saved files have always had them, "(K/mm)" and "(mm-2)" included.
std::string ParameterLine(const char* label, double value, const char* unit) {
    return std::string(label) + NumberText(value) + unit;
}

template <std::size_t N> void AppendAll(LineList& list, const std::array<std::string, N>& lines) {
    for (const std::string& line : lines) {
        list.AppendLine(line);
    }
}

} // namespace

// The size 9 is fixed by the return type: one initializer too many does not compile, but one too
// few does and leaves an empty last line.
std::array<std::string, 9> HeaderLines(const CalcState& s) {
    return {
        ParameterLine("トラップの面密度＝", s.TrapDensity, "(cm-2)"),
        ParameterLine("活性化エネルギー＝", s.ActivationEnergy, "(eV)"),
        ParameterLine("脱出周波数＝", s.EscapeFrequency, "(Hz)"),
        ParameterLine("開始温度＝", s.StartTemperature, "(K)"),
        ParameterLine("終了温度＝", s.EndTemperature, "(K)"),
        ParameterLine("温度上昇率＝", s.HeatingRate, "(K/mm)"),
        ParameterLine("断面積＝", s.Area, "(mm-2)"),
        ParameterLine("積分精度＝", s.IntegrationStep, ""),
        ColumnHeading,
    };
}

// The gap has a fixed width and pads nothing, so 300 and 0.5 give "300", nine spaces, "0.5", and a
// longer temperature text shifts the second column right.
std::string DataLine(double temperature, double current) {
    return NumberText(temperature) + DataGap + NumberText(current);
}

std::array<std::string, 3> PeakReportLines(double peakTemperature, double peakCurrent) {
    return {PeakTitle, ColumnHeading,
            NumberText(peakTemperature) + PeakGap + NumberText(peakCurrent)};
}

void ClearResults(ResultLists& lists) {
    lists.listing.Clear();
    lists.peakDisplay.Clear();
    lists.saveBuffer.Clear();
}

void WriteHeader(ResultLists& lists, const CalcState& state) {
    // All nine texts exist before the first append, so a failure while formatting leaves both
    // lists as they were.
    const auto lines = HeaderLines(state);
    AppendAll(lists.listing, lines);
    AppendAll(lists.saveBuffer, lines);
}

void AppendDataLine(ResultLists& lists, double temperature, double current) {
    const std::string line = DataLine(temperature, current);
    lists.listing.AppendLine(line);
    lists.saveBuffer.AppendLine(line);
}

void AppendPeakReport(ResultLists& lists, double peakTemperature, double peakCurrent) {
    const auto lines = PeakReportLines(peakTemperature, peakCurrent);
    AppendAll(lists.peakDisplay, lines);
    AppendAll(lists.saveBuffer, lines);
}

} // namespace vorn
