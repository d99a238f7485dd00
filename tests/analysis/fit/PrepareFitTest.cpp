#include "analysis/fit/PrepareFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vorn::analysis {
namespace {

// A peak of height `height` on 41 points with `noise` added at every third point, alternately up
// and down: the shape of a measured curve's baseline around zero.
std::vector<double> Peak(double height, double noise) {
    std::vector<double> y;
    for (int i = 0; i < 41; ++i) {
        const double x = (i - 20) / 6.0;
        y.push_back(height * std::exp(-x * x / 2) +
                    (i % 3 == 0 ? (i % 2 == 0 ? noise : -noise) : 0));
    }
    return y;
}

std::vector<double> Plus(std::vector<double> y, double offset) {
    for (double& v : y) {
        v += offset;
    }
    return y;
}

TEST(ChooseSign, AutomaticFlipsOnlyACurveWhoseSignificantValuesAreNegative) {
    struct Case {
        const char* name;
        std::vector<double> values;
        ValueSign asked;
        CurrentUnit unit;
        ValueSign expected;
    };
    const Case cases[] = {
        {"a negative peak", Peak(-1, 0), ValueSign::Automatic, CurrentUnit::Nanoampere,
         ValueSign::Flip},
        {"a negative peak with positive noise", Peak(-1, 0.05), ValueSign::Automatic,
         CurrentUnit::Picoampere, ValueSign::Flip},
        {"a positive peak with negative noise", Peak(1, 0.05), ValueSign::Automatic,
         CurrentUnit::Nanoampere, ValueSign::Keep},
        // The noise larger than the peak: no sign is significant, the values stay as read.
        {"noise only", Peak(0.01, 0.3), ValueSign::Automatic, CurrentUnit::Nanoampere,
         ValueSign::Keep},
        // More area below zero than above, but the peak stands out above the offset.
        {"a positive peak on a negative offset", Plus(Peak(1, 0), -0.3), ValueSign::Automatic,
         CurrentUnit::Nanoampere, ValueSign::Keep},
        // A negative peak whose baseline sits above zero: the sum is still negative.
        {"a negative peak on a small positive offset", Plus(Peak(-1, 0), 0.05),
         ValueSign::Automatic, CurrentUnit::Nanoampere, ValueSign::Flip},
        {"a negative peak of counts", Peak(-1, 0), ValueSign::Automatic, CurrentUnit::Counts,
         ValueSign::Keep},
        {"counts flipped when asked", Peak(-1, 0), ValueSign::Flip, CurrentUnit::Counts,
         ValueSign::Flip},
        {"a negative peak kept when asked", Peak(-1, 0), ValueSign::Keep, CurrentUnit::Nanoampere,
         ValueSign::Keep},
        {"a positive peak flipped when asked", Peak(1, 0), ValueSign::Flip, CurrentUnit::Nanoampere,
         ValueSign::Flip},
        {"all zero", std::vector<double>(5, 0.0), ValueSign::Automatic, CurrentUnit::Nanoampere,
         ValueSign::Keep},
    };
    for (const Case& c : cases) {
        FitSettings settings;
        settings.sign = c.asked;
        settings.unit = c.unit;
        EXPECT_EQ(ChooseSign(c.values, settings), c.expected) << c.name;
    }
}

} // namespace
} // namespace vorn::analysis
