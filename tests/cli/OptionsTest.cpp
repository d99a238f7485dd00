/*
 * Checks how the arguments of the calculation command become field texts and flags. ParseOptions
 * starts from the form's default texts, replaces those given on the command line and returns
 * either options or one error text. The field texts are not judged here: they are stored as text,
 * and reading them as numbers is left to a later step.
 */
#include "cli/Options.h"

#include <gtest/gtest.h>

namespace vorn::cli {
namespace {

// Blanks are kept, the incomplete "1e" passes, and "--step=" sets an empty text instead of falling
// back to the default.
TEST(ParseOptions, FieldTextsAreTakenAsTyped) {
    const ParseResult r =
        ParseOptions({"--nt", " 1e12 ", "--et=0,8", "--t0", "-5", "--step=", "--tend", "1e"});
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_EQ(r.options->texts[Field::TrapDensity], " 1e12 ");
    EXPECT_EQ(r.options->texts[Field::ActivationEnergy], "0,8");
    EXPECT_EQ(r.options->texts[Field::StartTemperature], "-5"); // a value, not an option
    EXPECT_EQ(r.options->texts[Field::EndTemperature], "1e");
    EXPECT_EQ(r.options->texts[Field::IntegrationStep], "");
    EXPECT_EQ(r.options->texts[Field::EscapeFrequency],
              "1e8"); // untouched fields keep the form's defaults
    EXPECT_EQ(r.options->texts[Field::HeatingRate], "2");
}

// The flags are independent of each other, and --version does not end the parsing: the -h after it
// is still recorded.
TEST(ParseOptions, Flags) {
    const ParseResult r = ParseOptions({"--csv", "--no-peak", "-o", "out.txt", "--version", "-h"});
    ASSERT_TRUE(r.options);
    EXPECT_TRUE(r.options->csv);
    EXPECT_FALSE(r.options->peakReport);
    EXPECT_EQ(r.options->outputFile, "out.txt");
    EXPECT_TRUE(r.options->version);
    EXPECT_TRUE(r.options->help);
}

// Under a decimal-comma locale the untouched fields read as the form's values, and the help
// names them as the user would type them.
TEST(ParseOptions, DefaultsAreWrittenWithTheLocalesSeparator) {
    // The separator changes only the defaults that contain one: 0.8 becomes 0,8 while 1e8 stays
    // the same.
    const ParseResult r = ParseOptions({"--nt", "2e13"}, ',');
    ASSERT_TRUE(r.options);
    EXPECT_EQ(r.options->texts[Field::TrapDensity], "2e13");
    EXPECT_EQ(r.options->texts[Field::ActivationEnergy], "0,8");
    EXPECT_EQ(r.options->texts[Field::IntegrationStep], "0,1");
    EXPECT_EQ(r.options->texts[Field::EscapeFrequency], "1e8");
    const std::string help = HelpText(',');
    EXPECT_NE(help.find("(default 0,8)"), std::string::npos);
    EXPECT_NE(help.find("(default 0,1)"), std::string::npos);
    // The point form must not appear anywhere in the help, not just be missing from the defaults.
    EXPECT_EQ(help.find("0.8"), std::string::npos);
    EXPECT_EQ(ParseOptions({}, '.').options->texts[Field::ActivationEnergy], "0.8");
}

TEST(ParseOptions, UsageErrors) {
    struct Case {
        std::vector<std::string> arguments;
        const char* error;
    };
    // Names must match whole: --nt5 is not read as --nt with the value 5, nor --t00 as --t0. There
    // are no positional arguments, so a bare 200 is unknown.
    const Case cases[] = {
        {{"--t0"}, "option --t0 needs a value"},     {{"-o"}, "option -o needs a value"},
        {{"--t00", "5"}, "unknown argument: --t00"}, {{"200"}, "unknown argument: 200"},
        {{"--nt5"}, "unknown argument: --nt5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const ParseResult r = ParseOptions(c.arguments);
        EXPECT_FALSE(r.options);
        EXPECT_EQ(r.error, c.error);
    }
}

} // namespace
} // namespace vorn::cli
