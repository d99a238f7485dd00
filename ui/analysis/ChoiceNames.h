#pragma once

#include "ui/analysis/FitChoices.h"

#include <optional>
#include <string>

namespace vorn {

// The page's choices by the names the command line gives them (analysis/SettingNames): a count
// by its number, the backgrounds and kinetics by theirs, "auto" for 自動 and "standard" for 標準,
// so that a choice kept between starts or in a session file means the same whatever the order
// of the page's boxes. Reading a name the program does not know gives none, or false and leaves
// the choice as it was.
std::string PeakCountName(std::optional<int> count);
bool ReadPeakCountName(const std::string& name, std::optional<int>& count);
std::string BackgroundName(std::optional<analysis::Background> background);
bool ReadBackgroundName(const std::string& name, std::optional<analysis::Background>& background);
std::string KineticsSettingName(const KineticsSetting& kinetics);
std::optional<KineticsSetting> KineticsSettingNamed(const std::string& name);

} // namespace vorn
