/*
 * Turns calculation values into result lines and hands them to the lists. The builders only return
 * strings, while the append functions format once and send the same strings to a display list and
 * then the save buffer, so the saved text matches what was shown. Nothing here empties a list
 * except ClearResults, so it has to run before WriteHeader or the new header lands after the old
 * text.
 */
#include "results/ResultTexts.h"

#include "results/NumberText.h"
#include "text/SavedFileLabels.h"

namespace vorn {

namespace {

// Adds no spaces of its own, so any gap around the number must be part of the label or unit.
std::string ParameterLine(const saved::HeaderLabel& label, double value) {
    return std::string(label.label) + NumberText(value) + std::string(label.unit);
}

template <std::size_t N> void AppendAll(LineList& list, const std::array<std::string, N>& lines) {
    for (const std::string& line : lines) {
        list.AppendLine(line);
    }
}

} // namespace

// The array size must match the initializers: with one too few it still compiles and yields an
// empty last line.
std::array<std::string, 9> HeaderLines(const CalcState& s) {
    return {
        ParameterLine(saved::TrapDensity, s.TrapDensity),
        ParameterLine(saved::ActivationEnergy, s.ActivationEnergy),
        ParameterLine(saved::EscapeFrequency, s.EscapeFrequency),
        ParameterLine(saved::StartTemperature, s.StartTemperature),
        ParameterLine(saved::EndTemperature, s.EndTemperature),
        ParameterLine(saved::HeatingRate, s.HeatingRate),
        ParameterLine(saved::Area, s.Area),
        ParameterLine(saved::IntegrationStep, s.IntegrationStep),
        std::string(saved::ColumnHeading),
    };
}

// For 300 and 1e15 this gives "300", the gap and "1E15".
std::string DataLine(double temperature, double current) {
    return NumberText(temperature) + std::string(saved::DataGap) + NumberText(current);
}

std::array<std::string, 3> PeakReportLines(double peakTemperature, double peakCurrent) {
    return {std::string(saved::PeakTitle), std::string(saved::ColumnHeading),
            NumberText(peakTemperature) + std::string(saved::PeakGap) + NumberText(peakCurrent)};
}

void ClearResults(ResultLists& lists) {
    lists.listing.Clear();
    lists.peakDisplay.Clear();
    lists.saveBuffer.Clear();
}

void WriteHeader(ResultLists& lists, const CalcState& state) {
    const auto lines = HeaderLines(state);
    AppendAll(lists.listing, lines);
    AppendAll(lists.saveBuffer, lines);
}

void AppendDataLine(ResultLists& lists, double temperature, double current) {
    const std::string line = DataLine(temperature, current);
    lists.listing.AppendLine(line);
    lists.saveBuffer.AppendLine(line);
}

// Repeated calls accumulate, each repeating title and heading.
void AppendPeakReport(ResultLists& lists, double peakTemperature, double peakCurrent) {
    const auto lines = PeakReportLines(peakTemperature, peakCurrent);
    AppendAll(lists.peakDisplay, lines);
    AppendAll(lists.saveBuffer, lines);
}

} // namespace vorn
