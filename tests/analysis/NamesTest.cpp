// The tables that name things for the reports, the command line and the window: each name reads
// back to what it names, and what is not a name reads as nothing.

#include "analysis/PeakFields.h"
#include "analysis/SettingNames.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vorn::analysis {
namespace {

TEST(PeakFields, EveryQuantityHasOneRowAndOneKey) {
    std::set<std::string> keys;
    int row = 0;
    for (const PeakFieldInfo& info : PeakFields()) {
        // InfoOf looks a quantity up by its place in the table.
        EXPECT_EQ(&InfoOf(info.field), &info) << info.key;
        EXPECT_EQ(static_cast<int>(info.field), row++) << info.key;
        EXPECT_TRUE(keys.insert(info.key).second) << info.key;
        EXPECT_EQ(info.sigma == nullptr, info.sigmaKey == nullptr) << info.key;
        if (info.sigmaKey != nullptr) {
            EXPECT_TRUE(keys.insert(info.sigmaKey).second) << info.sigmaKey;
        }
    }
}

TEST(PeakFields, HeldParametersReadBackFromTheirNames) {
    for (const PeakQuantity quantity :
         {PeakQuantity::Tm, PeakQuantity::Im, PeakQuantity::E, PeakQuantity::Order,
          PeakQuantity::Alpha, PeakQuantity::RetrappingRatio, PeakQuantity::EnergyWidth}) {
        EXPECT_EQ(HeldNamed(HeldName(quantity)), quantity) << HeldName(quantity);
    }
    EXPECT_STREQ(HeldName(PeakQuantity::Order), "b");
    EXPECT_STREQ(HeldName(PeakQuantity::RetrappingRatio), "R");
    EXPECT_STREQ(HeldName(PeakQuantity::EnergyWidth), "sigmaE");
    // Names are case-sensitive, and quantities that are not parameters cannot be held.
    for (const char* name : {"e", "tm", "nu", "FWHM", "", "E "}) {
        EXPECT_FALSE(HeldNamed(name).has_value()) << name;
    }
}

template <typename Setting> void ExpectNamesReadBack(std::initializer_list<Setting> values) {
    std::set<std::string> names;
    for (const Setting value : values) {
        const std::string name = NameOf(value);
        EXPECT_FALSE(name.empty());
        EXPECT_TRUE(names.insert(name).second) << name;
        EXPECT_EQ(ValueNamed<Setting>(name), value) << name;
        EXPECT_FALSE(ValueNamed<Setting>(name + " ").has_value()) << name;
    }
    EXPECT_FALSE(ValueNamed<Setting>("").has_value());
    // "auto" is a name only where the automatic choice is a value of the setting.
    EXPECT_EQ(ValueNamed<Setting>("auto").has_value(), names.contains("auto"));
}

TEST(SettingNames, EveryValueReadsBackFromItsName) {
    ExpectNamesReadBack(
        {Background::None, Background::Constant, Background::Linear, Background::Exponential});
    ExpectNamesReadBack({CurrentUnit::Nanoampere, CurrentUnit::Picoampere, CurrentUnit::Microampere,
                         CurrentUnit::Ampere, CurrentUnit::Counts});
    ExpectNamesReadBack({Kinetics::FirstOrder, Kinetics::GeneralOrder, Kinetics::MixedOrder,
                         Kinetics::OneTrapOneCentre, Kinetics::GaussianEnergies,
                         Kinetics::ExponentialEnergies});
    ExpectNamesReadBack({Likelihood::LeastSquares, Likelihood::Poisson});
    ExpectNamesReadBack({ValueSign::Automatic, ValueSign::Keep, ValueSign::Flip});
    EXPECT_FALSE(ValueNamed<CurrentUnit>("NA").has_value());
}

TEST(SettingNames, ChoicesAreListedAsAMessageListsThem) {
    EXPECT_EQ(NameChoices<Kinetics>(), "first, general, mixed, otor, gaussian or exponential");
    EXPECT_EQ(NameChoices<CurrentUnit>(), "nA, pA, uA, A or counts");
    EXPECT_EQ(NameChoices<ValueSign>(), "auto, keep or flip");
}

} // namespace
} // namespace vorn::analysis
