/*
 * Writes the page's choices as text names and reads them back, so that each name written for a
 * valid choice is one the matching reader accepts. The two words defined here are tested first;
 * other names go through the analysis library's own tables, or through number parsing for a count.
 */
#include "ui/analysis/ChoiceNames.h"

#include "analysis/SettingNames.h"

#include <charconv>

namespace vorn {

namespace {

constexpr const char* Automatic = "auto";
constexpr const char* Standard = "standard";

} // namespace

std::string PeakCountName(std::optional<int> count) {
    return count ? std::to_string(*count) : Automatic;
}

bool ReadPeakCountName(const std::string& name, std::optional<int>& count) {
    if (name == Automatic) {
        count.reset();
        return true;
    }
    // The whole text has to be a number: "3x" stops before the end, an empty or overflowing text
    // reports an error, and "0" parses but is out of range. The count is assigned only after these
    // checks, so a refusal leaves it alone.
    int value = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), value);
    if (error != std::errc() || end != name.data() + name.size() || value < 1 ||
        value > analysis::MaxPeakCount) {
        return false;
    }
    count = value;
    return true;
}

std::string BackgroundName(std::optional<analysis::Background> background) {
    return background ? analysis::NameOf(*background) : Automatic;
}

bool ReadBackgroundName(const std::string& name, std::optional<analysis::Background>& background) {
    if (name == Automatic) {
        background.reset();
        return true;
    }
    const auto named = analysis::ValueNamed<analysis::Background>(name);
    if (named) {
        background = *named;
    }
    return named.has_value();
}

// The mode decides the name; the kinetics member is read for Given alone.
std::string KineticsSettingName(const KineticsSetting& kinetics) {
    switch (kinetics.mode) {
    case KineticsSetting::Mode::Automatic:
        return Automatic;
    case KineticsSetting::Mode::Standard:
        return Standard;
    case KineticsSetting::Mode::Given:
        break;
    }
    return analysis::NameOf(kinetics.kinetics);
}

std::optional<KineticsSetting> KineticsSettingNamed(const std::string& name) {
    if (name == Automatic) {
        return KineticsSetting::Automatic();
    }
    if (name == Standard) {
        return KineticsSetting::Standard();
    }
    if (const auto kinetics = analysis::ValueNamed<analysis::Kinetics>(name)) {
        return KineticsSetting::Given(*kinetics);
    }
    return std::nullopt;
}

} // namespace vorn
