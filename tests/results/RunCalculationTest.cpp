/*
 * Runs the whole calculation from parameter texts to result lines and looks at everything it
 * leaves behind. RunWith replaces some default texts, runs once with a recording callback and
 * gathers the returned message or thrown text, the lists, the points and the state in an Outcome.
 * The tests tell apart a complete sweep, a stop before anything is written and a fault in the
 * middle.
 */
#include "results/RunCalculation.h"

#include "calc/DecimalSeparator.h"
#include "calc/Exception.h"
#include "results/LineList.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace {

// A failed check arrives in message and an exception in thrown; after a complete sweep both are
// empty.
struct Outcome {
    std::optional<std::string> message;
    std::string thrown;
    std::string listing;
    std::string save;
    std::vector<std::pair<double, double>> points;
    // The number of listing lines when each point reached onPoint.
    std::vector<std::size_t> linesBeforePoint;
    CalcState state;
};

// Counts finished lines only: "a\r\nb" gives 1. Moving on by two steps over the break just found.
std::size_t LineCount(const std::string& text) {
    std::size_t count = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos;
         at = text.find("\r\n", at + 2)) {
        ++count;
    }
    return count;
}

Outcome RunWith(std::initializer_list<std::pair<Field, const char*>> replaced) {
    const ScopedDecimalSeparator dot('.');
    FieldTexts<std::string> texts;
    for (std::size_t i = 0; i < FieldCount; ++i) {
        texts.texts[i] = DefaultParameterTexts.texts[i];
    }
    // Applied after the defaults, so a test names only the fields it changes.
    for (const auto& [field, text] : replaced) {
        texts[field] = text;
    }
    TextLineList listing, peak, save;
    ResultLists lists{listing, peak, save};
    Outcome out;
    // A peak left from an earlier Run: the Run resets the current, not the temperature.
    out.state.PeakCurrent = 1e300;
    out.state.PeakTemperature = 1234;
    try {
        out.message = RunCalculation(out.state, ParameterTextsOf(texts), lists,
                                     [&](double temperature, double current) {
                                         out.points.emplace_back(temperature, current);
                                         // Reads the listing while the calculation is still
                                         // running, which is the only way to see that a point's
                                         // line came before the point.
                                         out.linesBeforePoint.push_back(LineCount(listing.Text()));
                                     });
    } catch (const Exception& e) {
        out.thrown = e.Message();
    }
    // Also reached after an exception, so the tests can see what had been written up to the fault.
    out.listing = listing.Text();
    out.save = save.Text();
    return out;
}

TEST(RunCalculation, AppendsEachLineBeforeHandingOnThePoint) {
    const Outcome run = RunWith({{Field::StartTemperature, "250"}, {Field::EndTemperature, "260"}});
    EXPECT_FALSE(run.message);
    EXPECT_EQ(run.thrown, "");
    ASSERT_EQ(run.points.size(), 11u);
    for (std::size_t k = 0; k < run.points.size(); ++k) {
        EXPECT_EQ(run.points[k].first, 250 + double(k));
        // Nine header lines, k earlier points and the point's own line: the first point sees 10
        // lines, the eleventh 20.
        EXPECT_EQ(run.linesBeforePoint[k], 9 + k + 1);
    }
    EXPECT_EQ(LineCount(run.listing), 9u + 11u);
    EXPECT_EQ(run.save, run.listing);
    // Still 1e300 if the Run had not reset it, because no computed current would exceed that.
    EXPECT_LT(run.state.PeakCurrent, 1e300);
    EXPECT_GT(run.state.PeakCurrent, 0);
}

TEST(RunCalculation, StopsBeforeWritingAnythingWhenReadingOrCheckingFails) {
    struct Case {
        const char* what;
        std::initializer_list<std::pair<Field, const char*>> texts;
        std::optional<std::string> message;
        std::string thrown;
    } const cases[] = {
        {"start above end",
         {{Field::StartTemperature, "300"}, {Field::EndTemperature, "200"}},
         "開始温度は終了温度より低くして下さい！",
         ""},
        {"step too small", {{Field::IntegrationStep, "1e-20"}}, "積分精度が小さすぎます！", ""},
        {"not a number",
         {{Field::HeatingRate, "2x"}},
         std::nullopt,
         "'2x' は浮動小数点数ではありません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome run = RunWith(c.texts);
        // Failed checks come back as a message, whereas a text that is no number ends in an
        // exception.
        EXPECT_EQ(run.message, c.message);
        EXPECT_EQ(run.thrown, c.thrown);
        EXPECT_EQ(run.listing, "");
        EXPECT_EQ(run.save, "");
        EXPECT_TRUE(run.points.empty());
        EXPECT_EQ(run.state.PeakCurrent, 1e300) << "the peak is reset only when the sweep runs";
    }
}

TEST(RunCalculation, AFaultDuringTheSweepKeepsTheHeaderAndTheResetPeak) {
    // A zero heating rate makes the first point's depletion 0/0.
    const Outcome run = RunWith({{Field::HeatingRate, "0"}});
    EXPECT_EQ(run.thrown, "不正な浮動小数点数演算命令");
    EXPECT_TRUE(run.points.empty());
    EXPECT_EQ(LineCount(run.listing), 9u);
    EXPECT_EQ(run.save, run.listing);
    EXPECT_EQ(run.state.PeakCurrent, 0);
    // Only the current is reset before the sweep; the temperature keeps its earlier value until a
    // point sets a new peak.
    EXPECT_EQ(run.state.PeakTemperature, 1234);
}

} // namespace
} // namespace vorn
