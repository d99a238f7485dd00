#pragma once

// The module's own messages. A stopped fit is told in the analysis' language; a call that the
// functions cannot take is a usage error, in the words of the command line's usage errors (the
// settings' values themselves are refused by analysis::ReadSetting, as on the command line).
namespace vorn::python::messages {

inline constexpr const char* FitStopped = "フィットは中止されました";

inline constexpr const char* LengthsDiffer = "temperatures and values differ in length: %s and %s";
inline constexpr const char* NotAnArray = "%s takes an array of numbers";
inline constexpr const char* NotOneDimensional = "%s takes a one-dimensional array";
inline constexpr const char* ValuesWithCurve = "values cannot be given with a curve";
inline constexpr const char* ValuesMissing = "values are needed with temperatures";
inline constexpr const char* CurvesToFitSeries =
    "fit takes one curve: fit_series fits a list of them";
inline constexpr const char* UnexpectedKeyword = "%s() got an unexpected keyword argument '%s'";
inline constexpr const char* NotACurve = "fit_series takes curves: item %s is a %s";
inline constexpr const char* NotAResult = "batch_table takes Results: item %s is a %s";
inline constexpr const char* FlagTakes = "%s takes True or False";
inline constexpr const char* StopTakes = "stop takes a callable or None";
inline constexpr const char* DecimalSeparatorTakes = "decimal_separator takes '.' or ','";
inline constexpr const char* NoThread = "can't start new thread";

} // namespace vorn::python::messages
