#pragma once

#include "ui/analysis/CurveRecord.h"

#include <nlohmann/json.hpp>

namespace vorn {

// A curve's record (CurveRecord) as JSON and back, as the page keeps it between starts and in a
// session file: every choice by its name (ChoiceNames, analysis/SettingNames), the peaks counted
// from 1 as vorn-cli fit counts them, the fit whole (ResultJson). `withFit` writes the fit and
// what the record tells the next fit of its peaks, which belong to that fit; without them the
// record keeps the settings alone. Reading, a name the program does not know leaves the default
// of that choice; JSON of another shape throws (nlohmann::json::exception, std::invalid_argument).
nlohmann::json RecordToJson(const CurveRecord& record, bool withFit);
CurveRecord RecordFromJson(const nlohmann::json& json);

} // namespace vorn
