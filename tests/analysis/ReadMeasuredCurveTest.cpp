/*
 * Checks that text tables of temperature and value become a curve of parallel vectors in rising
 * temperature order, or a refusal whose exact message is compared. Tests feed bytes, files, pipes
 * or a device to the reader, mainly as tables of named cases, so a failure shows which case broke.
 * Small helpers build the options, a saved results file, a file with one header line swapped, and
 * the message of a refused read. The accepted tables also pin line numbers, which count physical
 * lines from 1, headers, blanks and comments included. The last tests cover cancelling, random
 * bytes and the shortened text quoted in messages.
 */
#include "analysis/ReadMeasuredCurve.h"

#include "analysis/AnalysisError.h"
#include "analysis/read/TextDecoding.h"
#include "calc/CalcState.h"
#include "calc/DecimalSeparator.h"
#include "results/ResultTexts.h"
#include "results/ShiftJis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <stop_token>
#include <unistd.h>
#include <utility>

namespace vorn::analysis {
namespace {

struct Accepted {
    const char* name;
    std::string bytes;
    ReadOptions options;
    std::vector<double> temperatures;
    std::vector<double> values;
    std::vector<std::int64_t> lines;
};

// Column numbers count from 1: Columns(3, 2) on "n,I,T" takes temperatures from T and values from
// I, so the line "1,10,300" gives 300 with the value 10.
ReadOptions Columns(int t, int v) {
    ReadOptions o;
    o.temperatureColumn = t;
    o.valueColumn = v;
    return o;
}

// The file's temperatures are then shifted by 273.15 on reading: 26.85 becomes 300 K, and -300
// becomes -26.85 K, which is refused as not positive.
ReadOptions Celsius() {
    ReadOptions o;
    o.celsius = true;
    return o;
}

// The separator is only a hint for the ambiguous comma. "300,5 1,5" has blanks between its
// columns, so its commas are decimal, while "300,1" has nothing else to split on and still yields
// two columns.
ReadOptions LocaleComma() {
    ReadOptions o;
    o.decimalSeparator = ',';
    return o;
}

TEST(ReadMeasuredCurve, AcceptsTheFormatsOfRealFiles) {
    const Accepted cases[] = {
        {"quoted header, commas",
         "\"V1\",\"V2\"\n273,9\n273.5,6\n274,9\n",
         {},
         {273, 273.5, 274},
         {9, 6, 9},
         {2, 3, 4}},
        {"semicolons with decimal commas",
         "T;I\n300,5;1,25\n301,5;2,5\n302,5;3\n",
         {},
         {300.5, 301.5, 302.5},
         {1.25, 2.5, 3},
         {2, 3, 4}},
        {"tabs with decimal commas, padded",
         "T\tI\n 300,5\t 1,5e-3\n301\t2E-3\n302\t+3e-3\n",
         {},
         {300.5, 301, 302},
         {1.5e-3, 2e-3, 3e-3},
         {2, 3, 4}},
        {"blanks, comments before and after",
         "# sample 7\n% run 2\n\n  300   1\n301 2\n  \n# end\n302\t\t3\n",
         {},
         {300, 301, 302},
         {1, 2, 3},
         {4, 5, 8}},
        {"UTF-8 byte-order mark and CR LF",
         "\xEF\xBB\xBFT,I\r\n300,1\r\n301,2\r\n302,3\r\n",
         {},
         {300, 301, 302},
         {1, 2, 3},
         {2, 3, 4}},
        {"carriage returns alone",
         "T,I\r300,1\r301,2\r302,3",
         {},
         {300, 301, 302},
         {1, 2, 3},
         {2, 3, 4}},
        {"a Shift-JIS header",
         ToShiftJis("温度(K),電流(nA)\n") + "300,1\n301,2\n302,3\n",
         {},
         {300, 301, 302},
         {1, 2, 3},
         {2, 3, 4}},
        {"UTF-8 Japanese header",
         "温度(K),電流(nA)\n300,1\n301,2\n302,3\n",
         {},
         {300, 301, 302},
         {1, 2, 3},
         {2, 3, 4}},
        {"decimal commas of the locale between blanks",
         "T I\n300,5 1,5\n301,5 2\n302,5 3\n",
         LocaleComma(),
         {300.5, 301.5, 302.5},
         {1.5, 2, 3},
         {2, 3, 4}},
        {"commas as separators in a decimal-comma locale",
         "300,1\n301,2\n302,3\n",
         LocaleComma(),
         {300, 301, 302},
         {1, 2, 3},
         {1, 2, 3}},
        {"chosen columns",
         "n,I,T\n1,10,300\n2,20,301\n3,30,302\n",
         Columns(3, 2),
         {300, 301, 302},
         {10, 20, 30},
         {2, 3, 4}},
        {"first two numeric columns",
         "id,T,I\na,300,1\nb,301,2\nc,302,3\n",
         {},
         {300, 301, 302},
         {1, 2, 3},
         {2, 3, 4}},
        {"degrees Celsius",
         "T,I\n26.85,1\n27.85,2\n28.85,3\n",
         Celsius(),
         {300, 301, 302},
         {1, 2, 3},
         {2, 3, 4}},
        {"values below the double range are zero",
         "300,1e-400\n301,2\n302,3\n",
         {},
         {300, 301, 302},
         {0, 2, 3},
         {1, 2, 3}},
    };
    // A refusal is turned into a failure carrying the reader's own message. FAIL returns from the
    // test, so the cases after it do not run.
    for (const Accepted& c : cases) {
        SCOPED_TRACE(c.name);
        MeasuredCurve curve;
        try {
            curve = ReadMeasuredCurve(c.bytes, "data.csv", c.options);
        } catch (const Exception& e) {
            FAIL() << e.Message();
        }
        // The loop below indexes by the expected count, so a curve with a different number of
        // temperatures ends the test here.
        ASSERT_EQ(curve.temperatures.size(), c.temperatures.size());
        for (std::size_t i = 0; i < c.temperatures.size(); ++i) {
            // Temperatures get a tolerance because adding 273.15 to a Celsius reading can round in
            // the last bits. Values undergo no such shift and must match exactly, including
            // 1e-400, which comes out as 0.
            EXPECT_NEAR(curve.temperatures[i], c.temperatures[i], 1e-12) << i;
            EXPECT_EQ(curve.values[i], c.values[i]) << i;
        }
        EXPECT_EQ(curve.lines, c.lines);
        EXPECT_EQ(curve.source, "data.csv");
        EXPECT_FALSE(curve.heatingRate);
        EXPECT_FALSE(curve.area);
        // A heading such as 電流(nA) is the user's own text, not a format that says its unit.
        EXPECT_FALSE(curve.unit);
    }
}

// A results file as the window saves it: the header of the eight parameters, the data lines,
// and a peak report after them; Shift-JIS, CR LF, numbers with the locale's separator.
std::string SavedResultsText(char separator) {
    // Has to be in force before the first line is formatted: HeaderLines, DataLine and
    // PeakReportLines are not told the separator by an argument.
    const ScopedDecimalSeparator scoped(separator);
    CalcState state;
    state.TrapDensity = 1e13;
    state.ActivationEnergy = 0.8;
    state.EscapeFrequency = 1e8;
    state.StartTemperature = 200;
    state.EndTemperature = 202;
    // The rate and the area differ from the defaults of 2 and 1, so a reader that fell back on a
    // default instead of reading the header would be noticed.
    state.HeatingRate = 2.5;
    state.Area = 1.5;
    state.IntegrationStep = 0.1;
    std::string text;
    for (const std::string& line : HeaderLines(state)) {
        text += line + "\r\n";
    }
    text += DataLine(200, 1.13e-11) + "\r\n" + DataLine(201, 1.25e-11) + "\r\n" +
            DataLine(202, 1.5e-11) + "\r\n";
    // The report puts text after the data. In a plain table such text is refused ("end of run"
    // below), but in a saved file the curve has to end at the third data line without an error.
    for (const std::string& line : PeakReportLines(202, 1.5e-11)) {
        text += line + "\r\n";
    }
    return text;
}

// Conversion is kept apart from building the text, so that the header tests can replace a line
// while it is still UTF-8, like the labels they search for.
std::string SavedResults(char separator) {
    return ToShiftJis(SavedResultsText(separator));
}

TEST(ReadMeasuredCurve, ReadsVornsSavedResultsWithTheirHeatingRateAndArea) {
    for (char separator : {'.', ','}) {
        SCOPED_TRACE(separator);
        // No option names the separator here, so the comma file has to be understood from its own
        // content.
        const MeasuredCurve curve = ReadMeasuredCurve(SavedResults(separator), "saved.txt");
        EXPECT_EQ(curve.temperatures, (std::vector<double>{200, 201, 202}));
        // The values equal the numbers handed to DataLine; the unit found in the heading is
        // reported beside them in `unit`.
        EXPECT_EQ(curve.values, (std::vector<double>{1.13e-11, 1.25e-11, 1.5e-11}));
        EXPECT_EQ(curve.lines, (std::vector<std::int64_t>{10, 11, 12}));
        EXPECT_EQ(curve.heatingRate, 2.5);
        EXPECT_EQ(curve.area, 1.5);
        EXPECT_EQ(curve.unit, CurrentUnit::Nanoampere);
    }
}

// The header line that starts with `label`, replaced by `line`.
std::string WithHeaderLine(std::string text, std::string_view label, const std::string& line) {
    // The label must occur in the text. If it did not, `start` would be npos and replace would
    // throw std::out_of_range.
    const std::size_t start = text.find(label);
    // The replaced range stops before the CR LF, so the line keeps its ending and the lines after
    // it keep their numbers.
    const std::size_t end = text.find("\r\n", start);
    return text.replace(start, end - start, line);
}

// A damaged header must not quietly turn into the default 2 K/min or 1 mm^2: the reader keeps
// what it found for the fit to refuse.
TEST(ReadMeasuredCurve, KeepsASavedHeadersUnreadableHeatingRateAndArea) {
    // A parameter appears either as a number or as the text that could not be used, and the other
    // member of the pair stays unset. A rate of -2.5 leaves `heatingRate` empty and keeps "-2.5"
    // in `unreadableHeatingRate`; an area of 0 is likewise kept as text, since it is not positive.
    struct Case {
        const char* name;
        std::string heatingRateLine;
        std::string areaLine;
        std::optional<double> heatingRate;
        std::optional<std::string> unreadableHeatingRate;
        std::optional<double> area;
        std::optional<std::string> unreadableArea;
    };
    // In the last case the literal is split after \x01 because a hex escape takes every hex digit
    // that follows, and would swallow the 5. The control byte is expected back as a question mark,
    // giving "?5".
    const Case cases[] = {
        {"a word", "温度上昇率＝abc(K/mm)", "断面積＝1.5(mm-2)", {}, "abc", 1.5, {}},
        {"negative", "温度上昇率＝-2.5(K/mm)", "断面積＝1.5(mm-2)", {}, "-2.5", 1.5, {}},
        {"zero area", "温度上昇率＝2.5(K/mm)", "断面積＝0(mm-2)", 2.5, {}, {}, "0"},
        {"empty area", "温度上昇率＝2.5(K/mm)", "断面積＝(mm-2)", 2.5, {}, {}, ""},
        {"beyond the double range",
         "温度上昇率＝1e999(K/mm)",
         "断面積＝nan(mm-2)",
         {},
         "1e999",
         {},
         "nan"},
        {"control bytes",
         "温度上昇率＝\x01"
         "5(K/mm)",
         "断面積＝1.5(mm-2)",
         {},
         "?5",
         1.5,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = SavedResultsText('.');
        text = WithHeaderLine(text, "温度上昇率＝", c.heatingRateLine);
        text = WithHeaderLine(text, "断面積＝", c.areaLine);
        // Only now is the edited text encoded as Shift-JIS, the form in which a saved file reaches
        // the reader.
        const MeasuredCurve curve = ReadMeasuredCurve(ToShiftJis(text), "saved.txt");
        EXPECT_EQ(curve.heatingRate, c.heatingRate);
        EXPECT_EQ(curve.unreadableHeatingRate, c.unreadableHeatingRate);
        EXPECT_EQ(curve.area, c.area);
        EXPECT_EQ(curve.unreadableArea, c.unreadableArea);
        // A damaged header costs no data: all three points are still there.
        EXPECT_EQ(curve.values.size(), 3u);
    }
}

// A saved file's value column is headed 放出電流(nA): the unit in its parentheses, where it is one
// the fit knows, is the file's word on its values.
TEST(ReadMeasuredCurve, ASavedFileSaysTheUnitOfItsValueColumn) {
    struct Case {
        const char* name;
        std::string heading;
        std::optional<CurrentUnit> unit;
    };
    // The closing parenthesis is not needed for the unit to be recognised. With the temperature
    // heading alone, the K in its parentheses must not be taken for the unit of the values.
    const Case cases[] = {
        {"as the calculation saves it", "温度(K)         放出電流(nA)", CurrentUnit::Nanoampere},
        {"another current", "温度(K)         放出電流(pA)", CurrentUnit::Picoampere},
        {"a unit the fit does not know", "温度(K)         放出電流(mA)", std::nullopt},
        {"no parentheses closed", "温度(K)         放出電流(nA", CurrentUnit::Nanoampere},
        {"no heading of the values", "温度(K)", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole heading line is replaced, both columns of it, so each case decides what stands
        // over the values.
        const std::string text = WithHeaderLine(SavedResultsText('.'), "温度(K)", c.heading);
        const MeasuredCurve curve = ReadMeasuredCurve(ToShiftJis(text), "saved.txt");
        EXPECT_EQ(curve.unit, c.unit);
        EXPECT_EQ(curve.values.size(), 3u);
    }
}

// Thermocouple jitter, a cooling run and repeated temperatures: every point is kept, in rising
// temperature order, with its value and line.
// A time column: the curve carries each point's time (in seconds, or read in minutes), the
// default temperature and value columns are the first two others, and the times move with their
// temperatures where those step back.
TEST(ReadMeasuredCurve, ATimeColumnGivesEachPointItsTime) {
    // The third row steps back from 302 to 301.5, so sorting swaps rows two and three, and their
    // times must swap with them.
    const std::string text = "t,T,I\n0,300,1\n1,302,2\n2,301.5,3\n3,304,4\n";
    struct Case {
        bool minutes;
        double factor;
    };
    // The same file is read twice. In seconds the sorted times are 0, 2, 1, 3; in minutes each is
    // multiplied by 60, giving 0, 120, 60, 180. The times need not rise after sorting.
    for (const Case c : {Case{false, 1}, Case{true, 60}}) {
        ReadOptions options;
        options.timeColumn = 1;
        options.minutes = c.minutes;
        const MeasuredCurve curve = ReadMeasuredCurve(text, "t.csv", options);
        EXPECT_EQ(curve.temperatures, (std::vector<double>{300, 301.5, 302, 304}));
        EXPECT_EQ(curve.values, (std::vector<double>{1, 3, 2, 4}));
        EXPECT_EQ(curve.times, (std::vector<double>{0, 2 * c.factor, 1 * c.factor, 3 * c.factor}));
    }
    // Without a time column the vector stays empty rather than being filled with zeros, even
    // though the file has a column that could serve.
    EXPECT_TRUE(ReadMeasuredCurve(text, "t.csv", Columns(2, 3)).times.empty());
}

TEST(ReadMeasuredCurve, PutsTemperaturesThatStepBackInOrder) {
    // `reorderedPoints` counts the points whose place changed, not the steps back: moving 300.5
    // ahead of 301 and 302 displaces three points. A file that falls throughout is marked
    // `reversed` instead, and its count stays 0.
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<double> temperatures;
        std::vector<double> values;
        std::vector<std::int64_t> lines;
        std::size_t reorderedPoints;
        bool reversed;
    };
    const Case cases[] = {
        {"one step back of 0.8 K",
         "300,1\n301,2\n300.2,3\n302,4\n303,5\n",
         {300, 300.2, 301, 302, 303},
         {1, 3, 2, 4, 5},
         {1, 3, 2, 4, 5},
         2,
         false},
        {"a step back past two points",
         "T,I\n300,1\n301,2\n302,3\n300.5,4\n303,5\n",
         {300, 300.5, 301, 302, 303},
         {1, 4, 2, 3, 5},
         {2, 5, 3, 4, 6},
         3,
         false},
        {"equal temperatures stay in the file's order",
         "300,1\n301,2\n301,3\n300.5,4\n302,5\n",
         {300, 300.5, 301, 301, 302},
         {1, 4, 2, 3, 5},
         {1, 4, 2, 3, 5},
         3,
         false},
        {"equal temperatures in a rising file",
         "300,1\n300,2\n301,3\n",
         {300, 300, 301},
         {1, 2, 3},
         {1, 2, 3},
         0,
         false},
        {"one temperature throughout",
         "300,1\n300,2\n300,3\n",
         {300, 300, 300},
         {1, 2, 3},
         {1, 2, 3},
         0,
         false},
        {"falling throughout, read in reverse",
         "# cooling\n303,1\n302,2\n301,3\n",
         {301, 302, 303},
         {3, 2, 1},
         {4, 3, 2},
         0,
         true},
        {"falling with a repeated temperature",
         "303,1\n302,2\n302,3\n301,4\n",
         {301, 302, 302, 303},
         {4, 3, 2, 1},
         {4, 3, 2, 1},
         0,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MeasuredCurve curve = ReadMeasuredCurve(c.bytes, "d.csv");
        EXPECT_EQ(curve.temperatures, c.temperatures);
        EXPECT_EQ(curve.values, c.values);
        EXPECT_EQ(curve.lines, c.lines);
        EXPECT_EQ(curve.reorderedPoints, c.reorderedPoints);
        EXPECT_EQ(curve.reversed, c.reversed);
    }
}

// Only EAnalysisError is caught, so another kind of exception escapes and fails the test. A read
// that succeeds returns no message and therefore fails the comparison with an expected refusal.
std::string MessageOf(const std::string& bytes, const ReadOptions& options = {}) {
    try {
        ReadMeasuredCurve(bytes, "d.csv", options);
    } catch (const EAnalysisError& e) {
        return e.Message();
    }
    return "";
}

// A column of temperatures that rises and falls over the curve (the values' column read as the
// temperatures, or a heating followed by a long cooling) is refused with the columns to try; a
// reader's jitter, however finely sampled, and a hold at the end are a heating, put in order.
TEST(ReadMeasuredCurve, RefusesTemperaturesThatRiseAndFall) {
    // std::to_string writes six decimals, fine enough for the jitter's steps of about 0.0017 K to
    // survive in the text.
    auto file = [](int points, auto temperature) {
        std::string bytes = "T,I\n";
        for (int i = 0; i < points; ++i) {
            bytes += std::to_string(temperature(i)) + "," + std::to_string(100 + i) + "\n";
        }
        return bytes;
    };
    // A bell shape as a measured peak would have: about 14 at the first point, 1010 at i = 40, and
    // back to about 10 at i = 94. Read as temperatures, it rises and then falls by nearly its
    // whole range.
    auto peak = [](int i) { return 10.0 + 1000.0 * std::exp(-0.5 * std::pow((i - 40) / 12.0, 2)); };
    // A 1 K/min heating sampled ten times a second, a 0.05 K jitter about 0.0017 K steps.
    auto jitter = [](int i) { return 300.0 + i / 600.0 + 0.05 * ((i * 7919) % 11 - 5) / 5.0; };
    // Rises 1 K a point to 360 K at i = 60, then repeats that temperature to the end. Nothing
    // falls, so it counts as a heating.
    auto hold = [](int i) { return 300.0 + std::min(i, 60); };
    // Rises to 370 K at i = 70, then falls 2 K a point to 312 K at i = 99, undoing most of the
    // rise.
    auto coolingTail = [](int i) { return i < 70 ? 300.0 + i : 370.0 - 2.0 * (i - 70); };
    // The message names the temperature column in use and proposes the two columns exchanged: the
    // default 1,2 leads to the advice 2,1, and the swapped read further down to 1,2.
    const std::string refused =
        "ファイル d.csv の温度 (1 列目) は上がっては下がり、加熱の記録になっていません: "
        "温度と値の列の指定 (--columns 2,1 など) を確かめてください";
    EXPECT_EQ(MessageOf(file(95, peak)), refused);
    EXPECT_EQ(MessageOf(file(100, coolingTail)), refused);
    ReadOptions swapped;
    swapped.temperatureColumn = 2;
    swapped.valueColumn = 1;
    // Here the first column is a proper heating and the second the peak, so the refusal comes from
    // the swapped options alone.
    std::string values = "T,I\n";
    for (int i = 0; i < 95; ++i) {
        values += std::to_string(300 + i) + "," + std::to_string(peak(i)) + "\n";
    }
    EXPECT_EQ(MessageOf(values, swapped),
              "ファイル d.csv の温度 (2 列目) は上がっては下がり、加熱の記録になっていません: "
              "温度と値の列の指定 (--columns 1,2 など) を確かめてください");
    // The 36000 jittered points climb 60 K while stepping back again and again by up to 0.1 K.
    // They must be sorted, not refused, however many steps back there are.
    for (const auto& [name, bytes] : {std::pair{"jitter", file(36000, jitter)},
                                      std::pair{"a hold at the end", file(100, hold)}}) {
        SCOPED_TRACE(name);
        const MeasuredCurve curve = ReadMeasuredCurve(bytes, "d.csv");
        EXPECT_TRUE(std::is_sorted(curve.temperatures.begin(), curve.temperatures.end()));
    }
}

TEST(ReadMeasuredCurve, RefusesNamingTheFileAndTheLine) {
    struct Refused {
        const char* name;
        std::string bytes;
        ReadOptions options;
        std::string message;
    };
    const Refused cases[] = {
        {"empty", "", {}, "ファイル d.csv は空です"},
        {"header only",
         "T,I\n\n# none\n",
         {},
         "ファイル d.csv の 3 行に数値データの行がありません"},
        {"a byte-order mark alone", "\xEF\xBB\xBF", {}, "ファイル d.csv は空です"},
        {"not a number",
         "T,I\n300,1\n301,2\n302,1.2x\n",
         {},
         "ファイル d.csv の 4 行目: '1.2x' は数値ではありません"},
        {"text after the data",
         "300,1\n301,2\n302,3\nend of run\n",
         {},
         "ファイル d.csv の 4 行目: 'end' は数値ではありません"},
        {"NaN",
         "300,1\n301,nan\n302,3\n",
         {},
         "ファイル d.csv の 2 行目: 'nan' は有限の数値ではありません"},
        {"infinity",
         "300,1\n301,2\n-inf,3\n",
         {},
         "ファイル d.csv の 3 行目: '-inf' は有限の数値ではありません"},
        {"beyond the double range",
         "300,1\n301,1e999\n302,3\n",
         {},
         "ファイル d.csv の 2 行目: '1e999' は有限の数値ではありません"},
        {"temperature not positive",
         "-5,1\n0,2\n1,3\n",
         {},
         "ファイル d.csv の 1 行目: 温度 -5 K は正の値ではありません"},
        {"below absolute zero in Celsius", "-300,1\n-200,2\n-100,3\n", Celsius(),
         "ファイル d.csv の 1 行目: 温度 -26.850000000000023 K は正の値ではありません"},
        {"a missing column",
         "300,1\n301\n302,3\n",
         {},
         "ファイル d.csv の 2 行目: 2 列目がありません"},
        {"a missing chosen column", "1,2,300\n2,3,301\n3,4\n", Columns(3, 2),
         "ファイル d.csv の 3 行目: 3 列目がありません"},
        {"two points",
         "T,I\n300,1\n301,2\n",
         {},
         "ファイル d.csv のデータは 2 点です: 3 点以上が必要です"},
        {"one column",
         "T\n300\n301\n302\n",
         {},
         "ファイル d.csv の 4 行には数値の列が一つしかありません: 2 列目 (値の列) がありません"},
        {"a picture, NUL bytes at its start",
         std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\x01\0", 20),
         {},
         "ファイル d.csv はテキストファイルではありません: 温度と値の列を読めません"},
        {"control bytes without NUL",
         "300,1\n" + std::string(40, '\x03') + "301,2\n302,3\n",
         {},
         "ファイル d.csv はテキストファイルではありません: 温度と値の列を読めません"},
        {"bytes that are no text",
         std::string("300,1\n301,\xFF\xFE\x01\n", 14),
         {},
         "ファイル d.csv の 2 行目: '\?\?\?' は数値ではありません"},
    };
    for (const Refused& c : cases) {
        // The message is compared in full, so the file name, line number and quoted text are all
        // fixed by the case. A mismatch does not stop the remaining cases.
        EXPECT_EQ(MessageOf(c.bytes, c.options), c.message) << c.name;
    }
}

TEST(ReadMeasuredCurve, FilesThatCannotBeRead) {
    const auto folder = std::filesystem::temp_directory_path() / "vorn-read-test";
    std::filesystem::create_directories(folder);
    const auto file = folder / "curve.csv";
    // The stream is a temporary, destroyed at the end of this statement; that flushes and closes
    // the file before the next line reads it.
    std::ofstream(file) << "T,I\n300,1\n301,2\n302,3\n";
    EXPECT_EQ(ReadMeasuredCurveFile(file).values, (std::vector<double>{1, 2, 3}));
    // The folder itself stands for a path that exists but has no readable content. It has to give
    // the same message as a missing file.
    for (const auto& path : {folder / "missing.csv", folder}) {
        try {
            ReadMeasuredCurveFile(path);
            ADD_FAILURE() << path;
        } catch (const EAnalysisError& e) {
            EXPECT_EQ(e.Message(), "ファイル " + path.string() + " を読み込めません");
        }
    }
    std::filesystem::remove_all(folder);
}

// A pipe that holds `bytes` and whose writer has gone, as a shell gives standard input.
int PipeHolding(const std::string& bytes) {
    int ends[2];
    // Nobody reads yet, so the bytes must fit into the pipe's buffer or write would block. The
    // callers send 22 bytes.
    if (pipe(ends) != 0 || write(ends[1], bytes.data(), bytes.size()) != ssize_t(bytes.size())) {
        ADD_FAILURE() << "no pipe";
    }
    // The reader sees the end of the data only once the last write end is closed; left open, its
    // read would wait forever.
    close(ends[1]);
    // The caller owns the read end and has to close it.
    return ends[0];
}

// Up to the bound a file or a stream is read; beyond it, and a stream that never ends, is
// refused with the file's name and the bound instead of filling the memory.
TEST(ReadMeasuredCurve, ReadsUpToTheBound) {
    const auto folder = std::filesystem::temp_directory_path() / "vorn-bound-test";
    std::filesystem::create_directories(folder);
    const std::string text = "T,I\n300,1\n301,2\n302,3\n";
    // The exact length, 22 bytes, is used as the bound: a read at 22 must pass, and one at 21 must
    // be refused.
    const std::size_t size = text.size();
    const std::string file = (folder / "curve.csv").string();
    std::ofstream(file) << text;
    EXPECT_EQ(ReadMeasuredCurveFile(file, {}, size).values, (std::vector<double>{1, 2, 3}));
    const int exact = PipeHolding(text);
    const MeasuredCurve fromPipe = ReadMeasuredCurveFrom(exact, "-", {}, size);
    // The descriptor is still the test's to close after the read.
    close(exact);
    EXPECT_EQ(fromPipe.values, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(fromPipe.source, "-");

    struct Case {
        const char* name;
        std::function<void()> read;
        std::string message;
    };
    // A pipe and /dev/zero do not announce a length, so the bound has to be applied to the bytes
    // as they arrive. The messages give the bound in bytes, as in 21 B, or in MiB for 1 << 20.
    const Case cases[] = {
        {"a file one byte over", [&] { ReadMeasuredCurveFile(file, {}, size - 1); },
         "ファイル " + file + " は " + std::to_string(size - 1) + " B を超えるため読み込めません"},
        {"a pipe one byte over",
         [&] {
             const int over = PipeHolding(text);
             try {
                 ReadMeasuredCurveFrom(over, "-", {}, size - 1);
             } catch (...) {
                 // Closes the pipe before the exception travels on to the loop below, which checks
                 // its message.
                 close(over);
                 throw;
             }
         },
         "ファイル - は " + std::to_string(size - 1) + " B を超えるため読み込めません"},
        {"an endless stream", [] { ReadMeasuredCurveFile("/dev/zero", {}, std::size_t{1} << 20); },
         "ファイル /dev/zero は 1 MiB を超えるため読み込めません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.read();
            ADD_FAILURE() << "read";
        } catch (const EAnalysisError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    // Pins the bound at 256 MiB, that is 268435456 bytes.
    EXPECT_EQ(MaxMeasuredFileBytes, std::size_t{256} << 20);
    std::filesystem::remove_all(folder);
}

// A stop asked for ends the read of a long file within its first lines; a file shorter than the
// lines between two looks is read to its end whatever the stop says.
TEST(ReadMeasuredCurve, EndsALongReadWhenAskedToStop) {
    std::string text;
    for (int i = 0; i < 100000; ++i) {
        text += std::to_string(300 + i * 0.001) + " 1\n";
    }
    std::stop_source stop;
    // The full read has to come before request_stop: a stop source cannot be reset, and tokens
    // taken from it afterwards report the stop at once.
    EXPECT_EQ(ReadMeasuredCurve(text, "x", {}, stop.get_token()).temperatures.size(), 100000u);
    stop.request_stop();
    EXPECT_THROW(ReadMeasuredCurve(text, "x", {}, stop.get_token()), EReadCancelled);
    EXPECT_EQ(ReadMeasuredCurve("300 1\n301 2\n302 3\n", "x", {}, stop.get_token()).values,
              (std::vector<double>{1, 2, 3}));
}

// Arbitrary bytes end in a curve or in EAnalysisError, never anything else (the fuzzer does this
// at length; these keep a fixed sample in the unit tests).
TEST(ReadMeasuredCurve, ArbitraryBytes) {
    // The fixed seed makes a failure repeatable with the same standard library; the distributions,
    // unlike the generator, may give other numbers in another one.
    std::mt19937 generator(7);
    // Mostly characters that occur in number tables, including the letters of "inf", "nan" and
    // exponents and the bytes of the UTF-8 byte-order mark, so that the strings get past the first
    // checks more often than uniformly random bytes would.
    const std::string alphabet = "0123456789.,;\t \r\n\"#-+eEinaf\xEF\xBB\xBF\x82\xA0";
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(0, 200);
    for (int i = 0; i < 3000; ++i) {
        std::string bytes;
        for (int n = length(generator); n > 0; --n) {
            bytes += alphabet[pick(generator)];
        }
        try {
            const MeasuredCurve curve =
                ReadMeasuredCurve(bytes, "x", i % 2 ? LocaleComma() : ReadOptions{});
            // Whatever the bytes were, an accepted curve keeps the reader's promises: at least
            // three points, temperatures that never fall, and no line used twice.
            ASSERT_GE(curve.temperatures.size(), 3u);
            ASSERT_TRUE(std::is_sorted(curve.temperatures.begin(), curve.temperatures.end()));
            // Lines follow their points when these are put in temperature order, so a sorted copy
            // is needed for adjacent_find to catch a repeated line.
            std::vector<std::int64_t> lines = curve.lines;
            std::sort(lines.begin(), lines.end());
            ASSERT_EQ(std::adjacent_find(lines.begin(), lines.end()), lines.end());
        } catch (const EAnalysisError&) {
        }
    }
}

} // namespace
} // namespace vorn::analysis

namespace vorn::analysis {
namespace {

// Both the control byte and the byte that is not valid UTF-8 become a question mark each, while
// the Japanese character passes whole. Of the 50 letters, 40 are kept and the cut is shown by
// three dots.
TEST(TextDecoding, PrintableExcerpts) {
    EXPECT_EQ(PrintableExcerpt("ab\x01\xFF温"), "ab??温");
    EXPECT_EQ(PrintableExcerpt(std::string(50, 'x')), std::string(40, 'x') + "...");
}

} // namespace
} // namespace vorn::analysis
