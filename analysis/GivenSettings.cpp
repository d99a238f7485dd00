/*
 * Turns a setting's name and text value into a typed entry of GivenSettings, or into a message
 * that refuses the value. ReadSetting finds the name in one table of reader functions; the reader
 * parses the text with the small helpers at the top, then stores the result and returns an empty
 * text, or returns the end of a sentence that ReadSetting completes with the option's name and the
 * value. What depends on two settings at once waits for CompleteSettings, which runs once after
 * the last of them. A refused value may already have changed the settings in part, since the list
 * readers clear and fill their target as they go.
 */
#include "analysis/GivenSettings.h"

#include "analysis/PeakFields.h"
#include "analysis/SettingNames.h"
#include "calc/Exception.h"
#include "calc/TextToNumber.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <map>

namespace vorn::analysis {

namespace {

// TextToNumber reports unreadable text by throwing Exception; that becomes an empty optional here,
// so that each reader can answer with its own usage message.
std::optional<double> Number(const std::string& text) {
    try {
        return TextToNumber(text);
    } catch (const Exception&) {
        return std::nullopt;
    }
}

// The whole text must be a number: from_chars stops at the first character it cannot use, so "12x"
// yields 12 with `end` before the x and is refused. Empty text, a leading space or plus sign and a
// value too large for int are refused as well. A minus sign is accepted, so readers check the
// lower limit themselves.
std::optional<int> WholeNumber(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Keeps empty parts, which ReadRange relies on: "300," gives "300" and "", and an empty text gives
// one empty part, so the result is never empty. For the last part `end` is npos, and substr cuts
// the oversized length at the end of the text.
std::vector<std::string> SplitAtCommas(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(',', start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// Each setting's reader: the empty text on success, else what is wrong with the value.
using Reader = std::string (*)(const std::string&, GivenSettings&);

// An empty peakCount stands for auto, and CompleteSettings later reads it to choose the
// background. The message spells out its upper limit, so it has to be changed together with
// MaxPeakCount.
std::string ReadPeaks(const std::string& value, GivenSettings& g) {
    if (value == "auto") {
        g.fit.peakCount.reset();
        return "";
    }
    const auto count = WholeNumber(value);
    if (!count || *count < 1 || *count > MaxPeakCount) {
        return "takes a whole number from 1 to 13 or auto";
    }
    g.fit.peakCount = *count;
    return "";
}

std::string ReadMaxPeaks(const std::string& value, GivenSettings& g) {
    const auto count = WholeNumber(value);
    if (!count || *count < 1 || *count > MaxPeakCount) {
        return "takes a whole number from 1 to 13";
    }
    g.fit.maxPeaks = *count;
    return "";
}

std::string ReadPositive(const std::string& value, std::optional<double>& target) {
    const auto number = Number(value);
    // Written as a negation so that NaN, for which every comparison is false, is refused along
    // with zero and negative numbers.
    if (!number || !(*number > 0)) {
        return "takes a positive number";
    }
    target = *number;
    return "";
}

std::string ReadBeta(const std::string& value, GivenSettings& g) {
    return ReadPositive(value, g.fit.heatingRate);
}

std::string ReadArea(const std::string& value, GivenSettings& g) {
    return ReadPositive(value, g.fit.area);
}

std::string ReadColumns(const std::string& value, GivenSettings& g) {
    const std::vector<std::string> parts = SplitAtCommas(value);
    if (parts.size() != 2) {
        return "takes two column numbers, I,J";
    }
    const auto t = WholeNumber(parts[0]);
    const auto v = WholeNumber(parts[1]);
    // Both columns are checked before either is stored, so a refused pair leaves the earlier
    // columns in place. Numbers count from 1, and "2,2" is refused because one column cannot be
    // both temperature and value.
    if (!t || !v || *t < 1 || *v < 1 || *t == *v) {
        return "takes two different column numbers from 1, I,J";
    }
    g.read.temperatureColumn = *t;
    g.read.valueColumn = *v;
    return "";
}

std::string ReadTimeColumn(const std::string& value, GivenSettings& g) {
    const auto k = WholeNumber(value);
    if (!k || *k < 1) {
        return "takes a column number from 1";
    }
    g.read.timeColumn = *k;
    return "";
}

std::string ReadChannelTemperature(const std::string& value, GivenSettings& g) {
    if (value != "middle" && value != "end") {
        return "takes middle or end";
    }
    g.read.channelTemperature =
        value == "end" ? ChannelTemperature::End : ChannelTemperature::Middle;
    return "";
}

std::string ReadHeating(const std::string& value, GivenSettings& g) {
    if (value != "linear" && value != "measured") {
        return "takes linear or measured";
    }
    g.fit.linearHeating = value == "linear";
    return "";
}

// Two ends, either of which may be empty; with --celsius converted by CompleteSettings.
std::string ReadRange(const std::string& value, GivenSettings& g) {
    const std::vector<std::string> parts = SplitAtCommas(value);
    const char* usage = "takes two temperatures T1,T2, either of them empty";
    if (parts.size() != 2 || (parts[0].empty() && parts[1].empty())) {
        return usage;
    }
    // Filled apart and stored only when both ends are read. A repeated option therefore replaces
    // the earlier range whole: "300,400" followed by "350," does not keep 400 as its upper end.
    FitRange range;
    for (std::size_t i = 0; i < 2; ++i) {
        if (parts[i].empty()) {
            continue;
        }
        const auto t = Number(parts[i]);
        if (!t) {
            return usage;
        }
        (i == 0 ? range.lower : range.upper) = *t;
    }
    g.fit.fitRange = range;
    return "";
}

// Storage temperatures in kelvin whatever the file's unit (the option names them T_K).
std::string ReadLifetimeTemperatures(const std::string& value, GivenSettings& g) {
    // A repeated option replaces the list instead of adding to it, unlike --fix and --bounds.
    g.fit.lifetimeTemperatures.clear();
    for (const std::string& part : SplitAtCommas(value)) {
        const auto t = Number(part);
        // Infinity passes the test for a positive number, so it needs the separate isfinite test.
        if (!t || !(*t > 0) || !std::isfinite(*t)) {
            return "takes positive temperatures in K, T1,T2,...";
        }
        g.fit.lifetimeTemperatures.push_back(*t);
    }
    return "";
}

std::string ReadStarts(const std::string& value, GivenSettings& g) {
    g.fit.startTemperatures.clear();
    for (const std::string& part : SplitAtCommas(value)) {
        const auto t = Number(part);
        if (!t || !(*t > 0)) {
            return "takes positive temperatures in K, T1,T2,...";
        }
        g.fit.startTemperatures.push_back(*t);
    }
    return "";
}

// The items of a --fix list. An item starts with "K:", so a comma followed by anything else is
// the decimal comma of a locale that has one ("1:E=0,75,2:Tm=400").
std::vector<std::string> FixedItems(const std::string& text) {
    // Splits at every comma first, then glues back the parts that do not start an item.
    // "1:E=0,75,2:Tm=400" splits into "1:E=0", "75" and "2:Tm=400"; "75" has no colon and rejoins
    // the part before it, which gives "1:E=0,75" and "2:Tm=400".
    std::vector<std::string> items;
    for (const std::string& part : SplitAtCommas(text)) {
        const std::size_t colon = part.find(':');
        const bool startsAnItem = colon != std::string::npos && colon > 0 &&
                                  WholeNumber(std::string_view(part).substr(0, colon)).has_value();
        // The first part is taken as an item whatever it holds, because there is nothing to append
        // it to; the caller then refuses it if it is malformed.
        if (items.empty() || startsAnItem) {
            items.push_back(part);
        } else {
            items.back() += "," + part;
        }
    }
    return items;
}

constexpr const char* FixedForm = "takes K:P=V,... with P one of Tm, Im, E, b, alpha, R, sigmaE";

// Held values gather over several --fix options.
std::string ReadFixed(const std::string& value, GivenSettings& g) {
    for (const std::string& part : FixedItems(value)) {
        const std::size_t colon = part.find(':');
        const std::size_t equals = part.find('=');
        // The equals sign has to follow the colon, or the length equals - colon - 1 below would
        // wrap round. In "2:Tm=400" the colon is at 1 and the equals sign at 4, so the name is the
        // 2 characters from position 2, "Tm".
        if (colon == std::string::npos || equals == std::string::npos || equals < colon) {
            return FixedForm;
        }
        const auto peak = WholeNumber(std::string_view(part).substr(0, colon));
        const auto quantity =
            HeldNamed(std::string_view(part).substr(colon + 1, equals - colon - 1));
        const auto number = Number(part.substr(equals + 1));
        if (!peak || *peak < 1 || !quantity || !number) {
            return FixedForm;
        }
        // The solver cannot hold one parameter at two values; it would abort.
        for (const FixedParameter& held : g.fit.fixed) {
            // The list holds the items of earlier --fix options as well as those of this one, so a
            // repetition is found across options too. The same peak may appear again with another
            // quantity.
            if (held.peak == *peak && held.quantity == *quantity) {
                return "names " + part.substr(0, equals) + " twice";
            }
        }
        g.fit.fixed.push_back({*peak, *quantity, *number});
    }
    return "";
}

constexpr const char* BoundsForm =
    "takes K:P=LO..HI,... with P one of Tm, Im, E, b, alpha, R, sigmaE (LO or HI may be empty)";

// An end of a range: empty for none, which leaves the model's own.
std::optional<double> BoundEnd(const std::string& text, double none) {
    // Two kinds of absence are kept apart: an empty end yields `none`, a valid value, while
    // unreadable text yields an empty optional, which the caller refuses.
    if (text.empty()) {
        return none;
    }
    return Number(text);
}

// Ranges of peaks' parameters, K:P=LO..HI; they gather over several --bounds options.
std::string ReadBounds(const std::string& value, GivenSettings& g) {
    constexpr double Infinity = std::numeric_limits<double>::infinity();
    for (const std::string& part : FixedItems(value)) {
        const std::size_t colon = part.find(':');
        const std::size_t equals = part.find('=');
        if (colon == std::string::npos || equals == std::string::npos || equals < colon) {
            return BoundsForm;
        }
        const auto peak = WholeNumber(std::string_view(part).substr(0, colon));
        const auto quantity =
            HeldNamed(std::string_view(part).substr(colon + 1, equals - colon - 1));
        const std::string range = part.substr(equals + 1);
        // The first ".." divides the range, so single decimal points do no harm: "0.5..1.2" gives
        // "0.5" and "1.2", and "..1.2" gives minus infinity and 1.2. Decimal commas arrive intact,
        // since FixedItems has rejoined "1:E=0,5..1,2" into one item.
        const std::size_t dots = range.find("..");
        if (!peak || *peak < 1 || !quantity || dots == std::string::npos) {
            return BoundsForm;
        }
        const auto lower = BoundEnd(range.substr(0, dots), -Infinity);
        const auto upper = BoundEnd(range.substr(dots + 2), Infinity);
        if (!lower || !upper) {
            return BoundsForm;
        }
        for (const ParameterBound& given : g.fit.bounds) {
            if (given.peak == *peak && given.quantity == *quantity) {
                return "names " + part.substr(0, equals) + " twice";
            }
        }
        g.fit.bounds.push_back({*peak, *quantity, *lower, *upper});
    }
    return "";
}

// A setting whose value is one of its names (analysis/SettingNames.h).
template <typename Setting> std::string ReadNamed(const std::string& value, Setting& target) {
    // The target is written only when the name is known, so a refused value leaves the earlier
    // choice standing. The message takes its list of names from NameChoices and so needs no upkeep
    // here.
    const auto chosen = ValueNamed<Setting>(value);
    if (!chosen) {
        return "takes " + NameChoices<Setting>();
    }
    target = *chosen;
    return "";
}

std::string ReadUnit(const std::string& value, GivenSettings& g) {
    // A local of the plain enum type lets ReadNamed deduce CurrentUnit as its Setting; the result
    // is copied into the fit's settings only on success.
    CurrentUnit unit{};
    const std::string problem = ReadNamed(value, unit);
    if (problem.empty()) {
        g.fit.unit = unit;
    }
    return problem;
}

std::string ReadWeights(const std::string& value, GivenSettings& g) {
    Likelihood likelihood{};
    const std::string problem = ReadNamed(value, likelihood);
    if (problem.empty()) {
        g.fit.likelihood = likelihood;
    }
    return problem;
}

std::string ReadSign(const std::string& value, GivenSettings& g) {
    return ReadNamed(value, g.fit.sign);
}

std::string ReadBackground(const std::string& value, GivenSettings& g) {
    // Set for auto as well, so that CompleteSettings can tell a background left open on purpose
    // from one never mentioned. With --peaks 3 alone the background becomes None; with
    // --background auto added it stays empty.
    g.backgroundGiven = true;
    if (value == "auto") {
        g.fit.background.reset();
        return "";
    }
    const auto background = ValueNamed<Background>(value);
    if (!background) {
        return "takes auto, " + NameChoices<Background>();
    }
    g.fit.background = *background;
    return "";
}

// One kinetics for every peak, one per peak separated by commas, or auto.
std::string ReadKinetics(const std::string& value, GivenSettings& g) {
    // Everything an earlier kinetics or order option set is overwritten, so the last one given
    // wins. Without the clear, a list per peak would survive a later single name.
    g.fit.peakKinetics.clear();
    g.fit.kineticsGiven = true;
    g.fit.automaticKinetics = value == "auto";
    if (g.fit.automaticKinetics) {
        g.fit.kinetics = Kinetics::FirstOrder;
        return "";
    }
    std::vector<Kinetics> kinetics;
    std::size_t start = 0;
    while (true) {
        // Cut by hand instead of with SplitAtCommas so that each name is looked up as a view,
        // without a copy. On the last name `comma` is npos, and substr again cuts the length at
        // the end.
        const std::size_t comma = value.find(',', start);
        const auto chosen =
            ValueNamed<Kinetics>(std::string_view(value).substr(start, comma - start));
        if (!chosen) {
            return "takes auto, " + NameChoices<Kinetics>() +
                   ", or one of them per peak separated by commas";
        }
        kinetics.push_back(*chosen);
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    // One name applies to all peaks and leaves peakKinetics empty; two or more go to peakKinetics
    // in the order given, with FirstOrder as the common value. The number of names is not compared
    // with the peak count here.
    if (kinetics.size() == 1) {
        g.fit.kinetics = kinetics.front();
    } else {
        g.fit.kinetics = Kinetics::FirstOrder;
        g.fit.peakKinetics = std::move(kinetics);
    }
    return "";
}

std::string ReadMethod(const std::string& value, GivenSettings& g) {
    // A new method needs its name both in this map and in the message below, which is written out
    // by hand.
    static const std::map<std::string, SeriesMethod> methods = {
        {"each", SeriesMethod::EachCurve},   {"heating-rate", SeriesMethod::HeatingRate},
        {"global", SeriesMethod::Global},    {"windowing", SeriesMethod::Windowing},
        {"bucci", SeriesMethod::Bucci},      {"distribution", SeriesMethod::Distribution},
        {"tm-tstop", SeriesMethod::TmTstop},
    };
    const auto method = methods.find(value);
    if (method == methods.end()) {
        return "takes each, heating-rate, global, windowing, bucci, distribution or tm-tstop";
    }
    g.method = method->second;
    return "";
}

std::string ReadHeldFrequency(const std::string& value, GivenSettings& g) {
    return ReadPositive(value, g.relaxation.heldFrequency);
}

std::string ReadCompensation(const std::string& value, GivenSettings& g) {
    const std::vector<std::string> parts = SplitAtCommas(value);
    // With any number of parts but two, both optionals stay empty, so a wrong count and an
    // unreadable number end in the same message. Neither value is stored unless both are good.
    const auto tc = parts.size() == 2 ? Number(parts[0]) : std::nullopt;
    const auto tau = parts.size() == 2 ? Number(parts[1]) : std::nullopt;
    if (!tc || !tau || !(*tc > 0) || !(*tau > 0) || !std::isfinite(*tc) || !std::isfinite(*tau)) {
        return "takes two positive numbers TC,TAU (K, s)";
    }
    g.relaxation.compensationTemperature = *tc;
    g.relaxation.compensationTime = *tau;
    return "";
}

std::string ReadRegularisation(const std::string& value, GivenSettings& g) {
    if (value == "gcv") {
        g.relaxation.regularisation = Regularisation::Gcv;
    } else if (value == "l-curve") {
        // Exactly two spellings are taken, and any other leaves the earlier choice in place.
        g.relaxation.regularisation = Regularisation::LCurve;
    } else {
        return "takes gcv or l-curve";
    }
    return "";
}

std::string ReadLossTemperatures(const std::string& value, GivenSettings& g) {
    g.relaxation.lossTemperatures.clear();
    for (const std::string& part : SplitAtCommas(value)) {
        const auto t = Number(part);
        if (!t || !(*t > 0) || !std::isfinite(*t)) {
            return "takes positive temperatures in K, T1,T2,...";
        }
        g.relaxation.lossTemperatures.push_back(*t);
    }
    return "";
}

// The one list of settings: an entry here makes a name known to IsSettingName and readable by
// ReadSetting. It is built on the first call, and std::less<> lets it be searched with a
// string_view without making a string. "order" and "kinetics" share a reader, so either overrides
// the other.
const std::map<std::string, Reader, std::less<>>& Readers() {
    static const std::map<std::string, Reader, std::less<>> readers = {
        {"peaks", ReadPeaks},
        {"max-peaks", ReadMaxPeaks},
        {"beta", ReadBeta},
        {"area", ReadArea},
        {"columns", ReadColumns},
        {"time-column", ReadTimeColumn},
        {"heating", ReadHeating},
        {"channel-temperature", ReadChannelTemperature},
        {"start", ReadStarts},
        {"range", ReadRange},
        {"fix", ReadFixed},
        {"bounds", ReadBounds},
        {"unit", ReadUnit},
        {"background", ReadBackground},
        {"kinetics", ReadKinetics},
        {"order", ReadKinetics},
        {"weights", ReadWeights},
        {"sign", ReadSign},
        {"method", ReadMethod},
        {"nu", ReadHeldFrequency},
        {"compensation", ReadCompensation},
        {"regularisation", ReadRegularisation},
        {"loss-temperatures", ReadLossTemperatures},
        {"lifetime-at", ReadLifetimeTemperatures},
    };
    return readers;
}

} // namespace

bool IsSettingName(std::string_view name) {
    return Readers().find(name) != Readers().end();
}

std::string ReadSetting(std::string_view name, const std::string& value, GivenSettings& given) {
    // The entry found is used at once, without a test for the end of the map, so the name must
    // have passed IsSettingName before.
    const std::string problem = Readers().find(name)->second(value, given);
    if (problem.empty()) {
        return "";
    }
    // Readers begin their text with a verb, "takes" or "names", so that it reads on from the
    // option's name; a new reader has to do the same.
    return "option --" + std::string(name) + " " + problem + ": " + value;
}

// Has to wait until all settings are read, because the peak count and the Celsius flag may come
// after the background or range they affect. It must run only once: a second call would add
// CelsiusZero to the range again.
void CompleteSettings(GivenSettings& given) {
    if (!given.backgroundGiven) {
        // A fixed number of peaks gets no background by default, while an automatic count leaves
        // the background open as well.
        given.fit.background = given.fit.peakCount ? std::optional(Background::None) : std::nullopt;
    }
    if (given.read.celsius) {
        for (std::optional<double>* end : {&given.fit.fitRange.lower, &given.fit.fitRange.upper}) {
            // An end that was left empty stays empty instead of turning into a temperature.
            if (*end) {
                **end += CelsiusZero;
            }
        }
    }
}

} // namespace vorn::analysis
