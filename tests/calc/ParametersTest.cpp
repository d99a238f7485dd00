#include "calc/Parameters.h"
#include "calc/Exception.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorn {
namespace {

TEST(ReadParameters, DefaultTextsAndDerivedQuantities) {
    CalcState s;
    ReadParameters(s, DefaultParameterTexts);
    EXPECT_EQ(s.TrapDensity, 1e13);
    EXPECT_EQ(s.TrapDensitySI, 1e17);
    EXPECT_EQ(s.ActivationEnergy, 0.8);
    // 0.8 eV times 1.602e-19 J/eV.
    EXPECT_EQ(s.ActivationEnergyJ, 1.2816e-19);
    EXPECT_EQ(s.EscapeFrequency, 1e8);
    EXPECT_EQ(s.StartTemperature, 200);
    EXPECT_EQ(s.EndTemperature, 400);
    EXPECT_EQ(s.HeatingRate, 2);
    // 2 K/min divided by 60 gives 1/30 K/s.
    EXPECT_EQ(s.HeatingRateSI, 1.0 / 30);
    EXPECT_EQ(s.Area, 1);
    EXPECT_EQ(s.AreaSI, 1e-6);
    EXPECT_EQ(s.IntegrationStep, 0.1);
    EXPECT_EQ(s.Boltzmann, 1.381e-23);
    // 1.602e-19 * 1e17 * 1e-6 * 1e8 = 1.602; a tolerance is used because the product is rounded.
    EXPECT_NEAR(s.CurrentFactor, 1.602, 0.0005);
    // Nothing of the sweep is touched.
    EXPECT_EQ(s.Temperature, 0);
    EXPECT_EQ(s.PeakCurrent, 0);
}

TEST(ReadParameters, HeatingRateIsTheCorrectlyRoundedQuotientBySixty) {
    const char* rates[] = {"0.9", "2", "7", "0.3", "123.456", "1e-300", "1e300", "59.99"};
    for (const char* rate : rates) {
        SCOPED_TRACE(rate);
        CalcState s;
        ParameterTexts texts = DefaultParameterTexts;
        texts[Field::HeatingRate] = rate;
        ReadParameters(s, texts);
        // Exact equality with a double division: one rounding of the true quotient, also for very
        // small and very large rates.
        EXPECT_EQ(s.HeatingRateSI, s.HeatingRate / 60);
    }
    CalcState s;
    ParameterTexts texts = DefaultParameterTexts;
    texts[Field::HeatingRate] = "0.9";
    ReadParameters(s, texts);
    EXPECT_EQ(s.HeatingRateSI, 0.015000000000000001);
    EXPECT_NE(s.HeatingRateSI, 0.015); // what a product with the double nearest 1/60 gives
}

// A failure leaves the fields before it new and every later field as it was.
TEST(ReadParameters, FailureKeepsEarlierFieldsAndLeavesLaterOnes) {
    // A different number in each later field, so that an overwritten or swapped field shows up in
    // the final comparison.
    CalcState before;
    before.EndTemperature = 11;
    before.HeatingRate = 12;
    before.HeatingRateSI = 13;
    before.Area = 14;
    before.AreaSI = 15;
    before.IntegrationStep = 16;
    before.Boltzmann = 17;
    before.CurrentFactor = 18;

    CalcState s = before;
    ParameterTexts texts = DefaultParameterTexts;
    // The letter O in place of the zeros makes the text unreadable as a number.
    texts[Field::EndTemperature] = "4OO";
    try {
        ReadParameters(s, texts);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'4OO' は浮動小数点数ではありません");
    }
    EXPECT_EQ(s.TrapDensitySI, 1e17);
    EXPECT_EQ(s.StartTemperature, 200);
    // Starts from the old state and takes over only the fields read before the end temperature.
    // Comparing whole states then shows that nothing else changed.
    CalcState expectedTail = before;
    expectedTail.TrapDensity = s.TrapDensity;
    expectedTail.TrapDensitySI = s.TrapDensitySI;
    expectedTail.ActivationEnergy = s.ActivationEnergy;
    expectedTail.ActivationEnergyJ = s.ActivationEnergyJ;
    expectedTail.EscapeFrequency = s.EscapeFrequency;
    expectedTail.StartTemperature = s.StartTemperature;
    EXPECT_EQ(s, expectedTail);
}

TEST(ReadParameters, OverflowAndOutOfRangeTextsEndReadingAtTheFaultingValue) {
    struct Case {
        Field field;
        const char* text;
        bool overflow; // otherwise a conversion error
        // The first field that must still be 0 after the throw. A null pointer marks the row where
        // all texts are read and a derived product overflows instead.
        double CalcState::*firstUnassigned;
    };
    // 1e400 fits the extended format and overflows when stored as a double, whereas 1e4933 cannot
    // be read at all and counts as a conversion error.
    const Case cases[] = {
        {Field::TrapDensity, "1e400", true, &CalcState::TrapDensity},
        {Field::TrapDensity, "1e5000", false,
         &CalcState::TrapDensity}, // exponent reading stops at 500
        {Field::TrapDensity, "1e4933", false, &CalcState::TrapDensity}, // beyond the extended range
        {Field::TrapDensity, "1e305", true,
         &CalcState::TrapDensitySI}, // a double, but 1e309 m^-2 is not
        // 1.602e-19 * 1e17 * 1e302 * 1e10 exceeds the double range only at the last product.
        {Field::EscapeFrequency, "1e10", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CalcState s;
        // No valid read gives a negative constant, so -1 shows whether reading got as far as
        // setting it.
        s.Boltzmann = -1;
        ParameterTexts texts = DefaultParameterTexts;
        texts[c.field] = c.text;
        if (c.firstUnassigned == nullptr) {
            // An area of 1e308 becomes 1e302 in SI units, which still fits; with the frequency of
            // 1e10 the factor would be about 1.6e310. The constant is therefore already set when
            // the overflow is thrown, and the current factor is not.
            texts[Field::Area] = "1e308";
            EXPECT_THROW(ReadParameters(s, texts), EOverflow);
            EXPECT_DOUBLE_EQ(s.AreaSI, 1e302);
            EXPECT_EQ(s.Boltzmann, 1.381e-23);
            EXPECT_EQ(s.CurrentFactor, 0);
            continue;
        }
        if (c.overflow) {
            EXPECT_THROW(ReadParameters(s, texts), EOverflow);
        } else {
            EXPECT_THROW(ReadParameters(s, texts), EConvertError);
        }
        EXPECT_EQ(s.*c.firstUnassigned, 0);
        EXPECT_EQ(s.ActivationEnergy, 0);
        EXPECT_EQ(s.Boltzmann, -1);
    }
}

TEST(ReadParameters, UnderflowIsNotAnError) {
    CalcState s;
    ParameterTexts texts = DefaultParameterTexts;
    // 1e-320 * 1e-6 = 1e-326 is less than half the smallest subnormal double, so it rounds to 0
    // and takes the current factor with it.
    texts[Field::Area] = "1e-320"; // subnormal, and AreaSI becomes 0
    ReadParameters(s, texts);
    EXPECT_GT(s.Area, 0);
    EXPECT_EQ(s.AreaSI, 0);
    EXPECT_EQ(s.CurrentFactor, 0);
}

struct CheckCase {
    const char* start;
    const char* end;
    const char* step;
    const char* message; // nullptr: the checks pass
};

TEST(CheckTemperatures, FirstFailingTestDecides) {
    // At 2^53 = 9007199254740992 adding 1 rounds back to the same double, so that end temperature
    // is refused and the one below it is allowed. Near that limit doubles are 1 apart and a step
    // of 0.1 is too small, but near 400 K 2.9e-14 is just enough. Negative zero passes as a
    // temperature, yet fails as a step, which must be greater than 0.
    const CheckCase cases[] = {
        {"200", "400", "0.1", nullptr},
        {"-1", "-5", "0.1", "その温度にはできません！"},
        {"0", "-0.5", "0.1", "その温度にはできません！"},
        {"300", "200", "0.1", "開始温度は終了温度より低くして下さい！"},
        {"-0", "0", "0.1", nullptr},
        {"5", "5", "0.1", nullptr},
        {"0", "0", "1e-300", nullptr},
        // The sweep could never end: refused before it starts.
        {"0", "9007199254740992", "0.1", "その温度にはできません！"},
        {"0", "9007199254740991", "4", nullptr},
        {"200", "400", "0", "積分精度は正の値にして下さい！"},
        {"200", "400", "-0.1", "積分精度は正の値にして下さい！"},
        {"200", "400", "-0", "積分精度は正の値にして下さい！"},
        // Half the spacing of doubles just below 400 K is 2^-45 K: too small to move T'.
        {"200", "400", "2.8421709430404007e-14", "積分精度が小さすぎます！"},
        {"200", "400", "1e-20", "積分精度が小さすぎます！"},
        {"9007199254740991", "9007199254740991", "0.1", "積分精度が小さすぎます！"},
        {"200", "400", "2.9e-14", nullptr},
        // A failed temperature test comes before the step test.
        {"300", "200", "0", "開始温度は終了温度より低くして下さい！"},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + c.end + " " + c.step);
        CalcState s;
        ParameterTexts texts = DefaultParameterTexts;
        texts[Field::StartTemperature] = c.start;
        texts[Field::EndTemperature] = c.end;
        texts[Field::IntegrationStep] = c.step;
        ReadParameters(s, texts);
        const auto message = CheckTemperatures(s);
        if (c.message == nullptr) {
            // The message is dereferenced only when the expectation fails, which is when there is
            // one.
            EXPECT_FALSE(message.has_value()) << *message;
        } else {
            // Leaves the test before the next line can dereference an empty result.
            ASSERT_TRUE(message.has_value());
            EXPECT_EQ(*message, c.message);
        }
    }
}

// A negative frequency or heating rate makes the second exponential grow instead of empty the
// traps, and its overflow would print an infinite current: refused after the temperature checks.
// Zero is no emptying but no overflow either; a zero heating rate is the sweep's division fault.
TEST(CheckTemperatures, TrapsThatDoNotEmptyAreRefused) {
    struct Case {
        const char* frequency;
        const char* rate;
        const char* start;
        const char* message; // nullptr: the checks pass
    };
    const Case cases[] = {
        {"1e8", "2", "200", nullptr},
        {"0", "2", "200", nullptr},
        {"-0", "-0", "200", nullptr},
        {"1e8", "0", "200", nullptr},
        {"-1e8", "2", "200", "脱出周波数を負の値にはできません！"},
        {"-1e308", "2", "200", "脱出周波数を負の値にはできません！"},
        {"1e8", "-2", "200", "温度上昇率を負の値にはできません！"},
        {"-1e8", "-2", "200", "脱出周波数を負の値にはできません！"},
        {"-1e8", "-2", "-1", "その温度にはできません！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.frequency) + " " + c.rate + " " + c.start);
        CalcState s;
        ParameterTexts texts = DefaultParameterTexts;
        texts[Field::EscapeFrequency] = c.frequency;
        texts[Field::HeatingRate] = c.rate;
        texts[Field::StartTemperature] = c.start;
        ReadParameters(s, texts);
        const auto message = CheckTemperatures(s);
        if (c.message == nullptr) {
            EXPECT_FALSE(message.has_value()) << *message;
        } else {
            ASSERT_TRUE(message.has_value());
            EXPECT_EQ(*message, c.message);
        }
    }
}

} // namespace
} // namespace vorn
