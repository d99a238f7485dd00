#pragma once

// The pieces the reports of one fit (analysis/Reports.h) and of a series (analysis/SeriesReports.h)
// are written with: numbers as JSON, CSV and text, and the text's columns. The front ends use
// those two headers, not this one.

#include "analysis/FitResult.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace vorn::analysis {

using Json = nlohmann::ordered_json;

// null for a missing or non-finite value.
Json JsonNumber(std::optional<double> value);
// Shortest text that reads back to the same double; empty for a missing value.
std::string CsvNumber(std::optional<double> value);
// A CSV field, quoted (its quotes doubled) where it holds a comma, a quote or a line end.
std::string CsvField(const std::string& text);
std::string Printf(const char* format, double value);
// "-" for a missing value.
std::string TextNumber(std::optional<double> value, const char* format = "%.6g");
std::string WithSigma(double value, std::optional<double> sigma);
// Padded with blanks to `width` columns.
std::string Padded(std::string text, std::size_t width);
// The padded columns leave blanks at the ends of lines.
std::string WithoutTrailingBlanks(const std::string& text);
// Each warning as {peak, code, message}, peak null for the whole fit's.
Json JsonWarnings(const std::vector<FitWarning>& warnings);

} // namespace vorn::analysis
