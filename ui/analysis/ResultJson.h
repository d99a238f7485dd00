#pragma once

#include "analysis/FitResult.h"
#include "analysis/SeriesFit.h"

#include <nlohmann/json.hpp>

namespace vorn {

// A fit's whole result as JSON and back, for what the page keeps of a curve between starts and
// in a session file: every field, the settings' values by their names (analysis/SettingNames.h),
// numbers exactly (infinities and NaN as the strings "inf", "-inf", "nan"). Unlike the report of
// analysis/Reports.h, which is written for people and scripts, this is read back into the result
// the page shows without fitting again. A field missing from the JSON keeps its default; a value
// of the wrong kind throws nlohmann::json::exception.
nlohmann::json ResultToJson(const analysis::FitResult& result);
analysis::FitResult ResultFromJson(const nlohmann::json& json);

nlohmann::json SeriesResultToJson(const analysis::SeriesResult& result);
analysis::SeriesResult SeriesResultFromJson(const nlohmann::json& json);

// A double exactly, and back: a number, or the strings above for what JSON has no number of.
nlohmann::json NumberToJson(double value);
double NumberFromJson(const nlohmann::json& json);

} // namespace vorn
