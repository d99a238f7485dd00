/*
 * Feeds argument lists to ParseFitOptions and compares either the options it fills in or the exact
 * error text it gives in their place. Accepted lists are checked field by field after an assertion
 * that options are present, and refused lists are checked in one table of messages. Several tests
 * depend on the decimal separator in force, because the comma also separates the items of a list.
 * No file is opened here: the names are only carried through.
 */
#include "cli/FitOptions.h"

#include "calc/DecimalSeparator.h"

#include <gtest/gtest.h>

#include <limits>

namespace vorn::cli {
namespace {

// Mixes the two spellings of an option, "--beta 60" and "--area=2.5", which must give the same
// kind of result. The numbers are written with a point, so this test needs the point as decimal
// separator.
TEST(ParseFitOptions, EveryOption) {
    const FitParseResult r =
        ParseFitOptions({"data.csv",      "--peaks",     "4",
                         "--max-peaks=6", "--beta",      "60",
                         "--area=2.5",    "--unit",      "counts",
                         "--celsius",     "--columns",   "2,3",
                         "--background",  "exponential", "--order",
                         "general",       "--robust",    "--strict",
                         "--weights",     "poisson",     "--start",
                         "420,460.5",     "--fix",       "2:E=1.48,1:Tm=400,3:b=1.5",
                         "--format",      "json",        "--components",
                         "c.csv",         "--sign",      "flip"});
    // Stops the test when parsing failed, since the next line dereferences the options; the
    // parser's error is printed as the reason.
    ASSERT_TRUE(r.options) << r.error;
    const FitOptions& o = *r.options;
    EXPECT_EQ(o.file, "data.csv");
    EXPECT_EQ(o.fit.peakCount, 4);
    EXPECT_EQ(o.fit.maxPeaks, 6);
    EXPECT_EQ(o.fit.heatingRate, 60);
    EXPECT_EQ(o.fit.area, 2.5);
    EXPECT_EQ(o.fit.unit, analysis::CurrentUnit::Counts);
    EXPECT_TRUE(o.read.celsius);
    EXPECT_EQ(o.read.temperatureColumn, 2);
    EXPECT_EQ(o.read.valueColumn, 3);
    EXPECT_EQ(o.fit.background, analysis::Background::Exponential);
    EXPECT_EQ(o.fit.kinetics, analysis::Kinetics::GeneralOrder);
    EXPECT_TRUE(o.fit.robust);
    EXPECT_TRUE(o.strict);
    EXPECT_EQ(o.fit.likelihood, analysis::Likelihood::Poisson);
    EXPECT_EQ(o.fit.startTemperatures, (std::vector<double>{420, 460.5}));
    // Guards the indexing below. The entries keep the order in which they were typed and are not
    // sorted by peak: "2:E=1.48,1:Tm=400,3:b=1.5" gives peak 2 first.
    ASSERT_EQ(o.fit.fixed.size(), 3u);
    EXPECT_EQ(o.fit.fixed[0].peak, 2);
    EXPECT_EQ(o.fit.fixed[0].quantity, analysis::PeakQuantity::E);
    EXPECT_EQ(o.fit.fixed[0].value, 1.48);
    EXPECT_EQ(o.fit.fixed[1].quantity, analysis::PeakQuantity::Tm);
    // The letter b on the command line stands for the quantity Order.
    EXPECT_EQ(o.fit.fixed[2].quantity, analysis::PeakQuantity::Order);
    EXPECT_EQ(o.format, ReportFormat::Json);
    EXPECT_EQ(o.componentsFile, "c.csv");
    EXPECT_EQ(o.fit.sign, analysis::ValueSign::Flip);
}

TEST(ParseFitOptions, Defaults) {
    // Only the file is given, so these checks see what the parser fills in by itself. An empty
    // optional means that the option was not given, which a number such as 0 could not tell apart
    // from a typed value.
    const FitParseResult r = ParseFitOptions({"data.csv"});
    ASSERT_TRUE(r.options);
    EXPECT_FALSE(r.options->fit.peakCount); // automatic
    EXPECT_EQ(r.options->fit.maxPeaks, 8);
    EXPECT_FALSE(r.options->fit.heatingRate);
    EXPECT_FALSE(r.options->fit.unit); // the file's, else nA
    EXPECT_EQ(r.options->format, ReportFormat::Text);
    EXPECT_FALSE(r.options->read.temperatureColumn);
    EXPECT_EQ(r.options->fit.sign, analysis::ValueSign::Automatic);
}

TEST(ParseFitOptions, NumbersWithTheLocalesSeparator) {
    // Held by a named local so that the comma lasts for this test only: other tests in this
    // program write 2.5 or 150.5 with a point.
    const ScopedDecimalSeparator comma(',');
    // The comma is both decimal separator and list separator here. "1:E=0,75,2:Tm=400,5" must be
    // split only before "2:", giving 0.75 for peak 1 and 400.5 for peak 2; a split at each comma
    // would leave "75" and "5" as items of their own.
    const FitParseResult r =
        ParseFitOptions({"d.csv", "--beta", "1,5", "--fix", "1:E=0,75,2:Tm=400,5"});
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_EQ(r.options->fit.heatingRate, 1.5);
    ASSERT_EQ(r.options->fit.fixed.size(), 2u);
    EXPECT_EQ(r.options->fit.fixed[0].value, 0.75);
    EXPECT_EQ(r.options->fit.fixed[1].value, 400.5);
}

// A repeated --fix adds to the list instead of replacing it, in either spelling. The three options
// give 1:E, 2:E, 1:Tm and 1:Im in that order, so index 1 is peak 2 and index 3 is Im. Peak 1 may
// appear several times because the quantity differs each time.
TEST(ParseFitOptions, HeldValuesGatheredOverSeveralOptions) {
    const FitParseResult r =
        ParseFitOptions({"a", "--fix", "1:E=1", "--fix", "2:E=1.2,1:Tm=400", "--fix=1:Im=5"});
    ASSERT_TRUE(r.options) << r.error;
    ASSERT_EQ(r.options->fit.fixed.size(), 4u);
    EXPECT_EQ(r.options->fit.fixed[1].peak, 2);
    EXPECT_EQ(r.options->fit.fixed[3].quantity, analysis::PeakQuantity::Im);
}

TEST(ParseFitOptions, Bounds) {
    // An end left empty is stored as an infinity of the matching sign, so a bound has two numbers
    // even when it is open on one side.
    constexpr double Infinity = std::numeric_limits<double>::infinity();
    const ScopedDecimalSeparator comma(',');
    // With the comma as separator, "1:E=0,8..1,25,2:Tm=..420" has to yield 0.8 to 1.25 for peak 1
    // and an open lower end with 420 for peak 2. The two dots part the ends, and the second
    // spelling adds a third bound to the same list.
    const FitParseResult r = ParseFitOptions(
        {"a", "--bounds", "1:E=0,8..1,25,2:Tm=..420", "--bounds=3:b=1,5..", "--fix", "1:Tm=400"});
    ASSERT_TRUE(r.options) << r.error;
    const std::vector<analysis::ParameterBound>& bounds = r.options->fit.bounds;
    ASSERT_EQ(bounds.size(), 3u);
    EXPECT_EQ(bounds[0].peak, 1);
    EXPECT_EQ(bounds[0].quantity, analysis::PeakQuantity::E);
    EXPECT_EQ(bounds[0].lower, 0.8);
    EXPECT_EQ(bounds[0].upper, 1.25);
    EXPECT_EQ(bounds[1].quantity, analysis::PeakQuantity::Tm);
    EXPECT_EQ(bounds[1].lower, -Infinity);
    EXPECT_EQ(bounds[1].upper, 420);
    EXPECT_EQ(bounds[2].quantity, analysis::PeakQuantity::Order);
    EXPECT_EQ(bounds[2].lower, 1.5);
    EXPECT_EQ(bounds[2].upper, Infinity);
    // Bounds and held values are kept in separate lists, so the --fix in the same call adds
    // nothing to the bounds and loses nothing to them.
    EXPECT_EQ(r.options->fit.fixed.size(), 1u);
}

TEST(ParseFitOptions, StandardStreams) {
    // A lone hyphen is taken as the file and not as an unknown option. It is accepted for the
    // input or for the components, one at a time; UsageErrors holds the refusal of both together.
    const FitParseResult in = ParseFitOptions({"-", "--components", "c.csv"});
    ASSERT_TRUE(in.options) << in.error;
    EXPECT_EQ(in.options->file, "-");
    const FitParseResult out = ParseFitOptions({"d.csv", "--components", "-"});
    ASSERT_TRUE(out.options) << out.error;
    EXPECT_EQ(out.options->componentsFile, "-");
}

TEST(ParseFitOptions, FitRange) {
    struct Case {
        std::vector<std::string> arguments;
        // The ends are optional like the parsed ones, so the comparison also covers absence: an
        // empty end equals only an empty end, never 0.
        std::optional<double> lower;
        std::optional<double> upper;
    };
    // A comma with nothing on one side leaves that end open: "320," gives 320 and no upper end.
    // Without --celsius the numbers are kept as typed; with it both ends are shifted by
    // CelsiusZero, and an open end stays open.
    const Case cases[] = {
        {{"a", "--range", "320,480"}, 320, 480},
        {{"a", "--range=,480"}, std::nullopt, 480},
        {{"a", "--range", "320,"}, 320, std::nullopt},
        // In degrees Celsius like the file, whichever option comes first.
        {{"a", "--range", "20,150.5", "--celsius"},
         20 + analysis::CelsiusZero,
         150.5 + analysis::CelsiusZero},
        {{"a", "--celsius", "--range", ",-20"}, std::nullopt, -20 + analysis::CelsiusZero},
        // The library judges the ends against the data: here they are only read.
        {{"a", "--range", "480,320"}, 480, 320},
    };
    for (const Case& c : cases) {
        const FitParseResult r = ParseFitOptions(c.arguments);
        ASSERT_TRUE(r.options) << r.error;
        EXPECT_EQ(r.options->fit.fitRange.lower, c.lower) << c.arguments[2];
        EXPECT_EQ(r.options->fit.fitRange.upper, c.upper) << c.arguments[2];
    }
    // Without --range neither end is set, which differs from "--range ,", refused in UsageErrors.
    const FitParseResult none = ParseFitOptions({"a"});
    ASSERT_TRUE(none.options);
    EXPECT_FALSE(none.options->fit.fitRange.lower || none.options->fit.fitRange.upper);
}

TEST(ParseFitOptions, TheRelaxationMethodsAndTheirOptions) {
    // No FILE stands next to --series here, so a series list alone satisfies the need for input.
    // The temperatures are split at the comma and keep their order.
    const FitParseResult windowing =
        ParseFitOptions({"--series", "w.csv", "--method", "windowing", "--loss-temperatures",
                         "330,350.5", "--table", "loss"});
    ASSERT_TRUE(windowing.options) << windowing.error;
    EXPECT_EQ(windowing.options->method, analysis::SeriesMethod::Windowing);
    EXPECT_EQ(windowing.options->relaxation.lossTemperatures, (std::vector<double>{330, 350.5}));
    EXPECT_EQ(windowing.options->table, analysis::SeriesTable::Loss);
    // A positive --nu is stored as the held frequency. No --table is given, and the choice stays
    // empty rather than taking a table of the method.
    const FitParseResult held = ParseFitOptions(
        {"a", "--method=distribution", "--nu", "1e12", "--regularisation", "l-curve"});
    ASSERT_TRUE(held.options) << held.error;
    EXPECT_EQ(held.options->relaxation.heldFrequency, 1e12);
    EXPECT_EQ(held.options->relaxation.regularisation, analysis::Regularisation::LCurve);
    EXPECT_FALSE(held.options->table);
    // The pair is read as temperature first and time second: "410,2.5" gives 410 and 2.5.
    const FitParseResult law =
        ParseFitOptions({"a", "--method", "distribution", "--compensation", "410,2.5"});
    ASSERT_TRUE(law.options) << law.error;
    EXPECT_EQ(law.options->relaxation.compensationTemperature, 410);
    EXPECT_EQ(law.options->relaxation.compensationTime, 2.5);
    // Not asked for in this call, so Gcv is what the parser uses when --regularisation is absent.
    EXPECT_EQ(law.options->relaxation.regularisation, analysis::Regularisation::Gcv);
    // The curves table goes with this method, whereas UsageErrors has the windows table refused
    // for it.
    const FitParseResult bucci = ParseFitOptions({"a", "--method", "bucci", "--table", "curves"});
    ASSERT_TRUE(bucci.options) << bucci.error;
    EXPECT_EQ(bucci.options->table, analysis::SeriesTable::Curves);
}

// The texts are compared whole, so a reworded message or a new choice in a list must be changed
// here too. An error about a value ends with that value as typed, all of it and not just the bad
// part: "420,,460" is quoted in full.
TEST(ParseFitOptions, UsageErrors) {
    struct Case {
        std::vector<std::string> arguments;
        const char* error;
    };
    // Limits are tried just outside their range, such as 14 and 0 for 1 to 13. "-2" after --beta
    // is taken as its value and refused for its sign, not read as another option. For --table, a
    // word that names no table gets the list of choices, while a known table that does not fit the
    // method gets a message of its own. A name repeated over two --fix options is reported with
    // the text of the second, where the repetition shows.
    const Case cases[] = {
        {{}, "no file given"},
        {{"a", "-"}, "FILE - cannot be read with other files"},
        {{"-", "--series", "list.csv"}, "FILE - cannot be read with other files"},
        {{"a", "--method", "both"},
         "option --method takes each, heating-rate, global, windowing, bucci, distribution or "
         "tm-tstop: both"},
        // The relaxation methods' options, each refused where its method cannot honour it.
        {{"a", "--nu", "1e12"}, "option --nu needs --method distribution"},
        {{"a", "--method", "windowing", "--compensation", "400,1"},
         "option --compensation needs --method distribution"},
        {{"a", "--method", "bucci", "--regularisation", "gcv"},
         "option --regularisation needs --method distribution"},
        {{"a", "--method", "distribution", "--nu", "1e12", "--compensation", "400,1"},
         "options --nu and --compensation cannot be used together"},
        {{"a", "--method", "distribution", "--compensation", "400"},
         "option --compensation takes two positive numbers TC,TAU (K, s): 400"},
        {{"a", "--method", "distribution", "--compensation", "400,-1"},
         "option --compensation takes two positive numbers TC,TAU (K, s): 400,-1"},
        {{"a", "--method", "distribution", "--nu", "0"}, "option --nu takes a positive number: 0"},
        {{"a", "--method", "distribution", "--regularisation", "ridge"},
         "option --regularisation takes gcv or l-curve: ridge"},
        {{"a", "--method", "distribution", "--loss-temperatures", "300"},
         "option --loss-temperatures needs --method windowing or bucci"},
        {{"a", "--method", "bucci", "--loss-temperatures", "300,x"},
         "option --loss-temperatures takes positive temperatures in K, T1,T2,...: 300,x"},
        {{"a", "--table", "windows"}, "option --table: the method has no such table"},
        {{"a", "--method", "bucci", "--table", "windows"},
         "option --table: the method has no such table"},
        {{"a", "--method", "windowing", "--table", "distribution"},
         "option --table: the method has no such table"},
        {{"a", "--method", "windowing", "--table", "peaks"},
         "option --table takes curves, windows, compensation, map, loss or distribution: peaks"},
        {{"a", "--peaks", "14"}, "option --peaks takes a whole number from 1 to 13 or auto: 14"},
        {{"a", "--max-peaks", "0"}, "option --max-peaks takes a whole number from 1 to 13: 0"},
        {{"a", "--beta", "-2"}, "option --beta takes a positive number: -2"},
        {{"a", "--area", "1x"}, "option --area takes a positive number: 1x"},
        {{"a", "--columns", "2,2"},
         "option --columns takes two different column numbers from 1, I,J: 2,2"},
        {{"a", "--columns", "0,1"},
         "option --columns takes two different column numbers from 1, I,J: 0,1"},
        {{"a", "--start", "420,,460"},
         "option --start takes positive temperatures in K, T1,T2,...: 420,,460"},
        {{"a", "--fix", "0:E=1"},
         "option --fix takes K:P=V,... with P one of Tm, Im, E, b, alpha, R, sigmaE: 0:E=1"},
        {{"a", "--fix", "1:E"},
         "option --fix takes K:P=V,... with P one of Tm, Im, E, b, alpha, R, sigmaE: 1:E"},
        {{"a", "--fix", "1:E=1,1:E=2"}, "option --fix names 1:E twice: 1:E=1,1:E=2"},
        {{"a", "--fix", "2:b=1.5", "--fix=1:Tm=400,2:b=1.2"},
         "option --fix names 2:b twice: 1:Tm=400,2:b=1.2"},
        {{"a", "--bounds", "1:E=0.8"},
         "option --bounds takes K:P=LO..HI,... with P one of Tm, Im, E, b, alpha, R, sigmaE (LO "
         "or HI may be empty): 1:E=0.8"},
        {{"a", "--bounds", "1:E=0.8..x"},
         "option --bounds takes K:P=LO..HI,... with P one of Tm, Im, E, b, alpha, R, sigmaE (LO "
         "or HI may be empty): 1:E=0.8..x"},
        {{"a", "--bounds", "1:nu=1..2"},
         "option --bounds takes K:P=LO..HI,... with P one of Tm, Im, E, b, alpha, R, sigmaE (LO "
         "or HI may be empty): 1:nu=1..2"},
        {{"a", "--bounds", "1:E=1..2", "--bounds", "1:E=0.5.."},
         "option --bounds names 1:E twice: 1:E=0.5.."},
        {{"-", "--components", "-"}, "FILE - and --components - cannot be used together"},
        {{"a", "--background", "cubic"},
         "option --background takes auto, none, constant, linear or exponential: cubic"},
        {{"a", "--order", "third"},
         "option --order takes auto, first, general, mixed, otor, gaussian or exponential, or one "
         "of them per peak separated by commas: third"},
        {{"a", "--kinetics", "first,,otor"},
         "option --kinetics takes auto, first, general, mixed, otor, gaussian or exponential, or "
         "one of them per peak separated by commas: first,,otor"},
        {{"a", "--weights", "1/y"}, "option --weights takes none or poisson: 1/y"},
        {{"a", "--range", "320"},
         "option --range takes two temperatures T1,T2, either of them "
         "empty: 320"},
        {{"a", "--range", ","},
         "option --range takes two temperatures T1,T2, either of them "
         "empty: ,"},
        {{"a", "--range", "320,400,480"},
         "option --range takes two temperatures T1,T2, either "
         "of them empty: 320,400,480"},
        {{"a", "--range", "320,4x"},
         "option --range takes two temperatures T1,T2, either of "
         "them empty: 320,4x"},
        {{"a", "--sign", "negative"}, "option --sign takes auto, keep or flip: negative"},
        {{"a", "--format", "xml"}, "option --format takes text, json or csv: xml"},
        {{"a", "--components"}, "option --components needs a value"},
        {{"a", "--csv"}, "unknown argument: --csv"},
    };
    for (const Case& c : cases) {
        const FitParseResult r = ParseFitOptions(c.arguments);
        // A refused list must give no options at all, so a caller cannot go on with half-read
        // settings. The expected text identifies the case, and the loop goes on after a failure.
        EXPECT_FALSE(r.options) << c.error;
        EXPECT_EQ(r.error, c.error);
    }
}

} // namespace
} // namespace vorn::cli
