/*
 * Checks how an XLUM document becomes measured curves, using documents put together as text by the
 * tests themselves. Small builders nest from the inside out: curves go into a record, records into
 * a sample and samples into the document, each inserting its arguments as raw markup. The finished
 * text goes to the reader as bytes, or through a temporary file in the test that reads from a
 * path. Expected temperatures, record numbers, descriptions and messages follow from the builders'
 * defaults and three shared curves, so changing one of those moves the expectations of several
 * tests.
 */
#include "analysis/ReadInstrumentFile.h"

#include "analysis/AnalysisError.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace vorn::analysis {
namespace {

// Turns a refusal into text that can be compared. Input that is accepted gives "(read)", which
// matches no expected message, so a missing refusal shows up as a plain mismatch. An exception of
// another type is not caught here and fails the test by itself.
std::string MessageOf(const std::string& bytes, const std::string& name = "x.xlum") {
    try {
        ReadInstrumentCurves(bytes, name);
    } catch (const EAnalysisError& e) {
        return e.Message();
    }
    return "(read)";
}

// R-Lum's exchange format: <xlum>, its <sample>s, their <sequence>s (one aliquot each), their
// <record>s (the steps) and <curve>s, one per component, each of values separated by blanks at
// the times of its tValues.
std::string Xlum(const std::string& samples) {
    // The declared encoding has to agree with the bytes of the literals, because units such as °C
    // go into attributes as they stand here.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<xlum xmlns:xlum=\"http://xlum.r-luminescence.org\" lang=\"en\" formatVersion=\"1.0\" "
           "flavour=\"generic\">\n" +
           samples + "</xlum>\n";
}

std::string Sample(const std::string& records, const std::string& name = "LUM-1",
                   const std::string& position = "3") {
    // The name, the position and the sequence's SAR come back in the descriptions the tests
    // expect; the mineral does not.
    return "<sample name=\"" + name + "\" mineral=\"quartz\">\n<sequence position=\"" + position +
           "\" name=\"SAR\">\n" + records + "</sequence>\n</sample>\n";
}

std::string Record(const std::string& type, const std::string& curves,
                   const std::string& step = "4") {
    // The step number is part of the expected description, so a test that passes none gets ステップ 4.
    return "<record recordType=\"" + type + "\" sequenceStepNumber=\"" + step +
           "\" sampleCondition=\"NA\">" + curves + "</record>\n";
}

// A curve's attributes as a test sets them; the others are the format's usual ones.
struct CurveFields {
    // The tests fill these fields with designated initializers, which must follow the order of
    // declaration; moving a field stops those calls from compiling.
    std::string label;
    std::string type = "measured";
    std::string unit;
    std::string times;
    std::string values;
    std::string offset = "0";
    // One x and one y value make a single pixel, the kind of detector the reader accepts. The
    // camera case replaces both lists.
    std::string xValues = "0";
    std::string yValues = "0";
    std::string timeUnit = "s";
};

std::string Curve(const CurveFields& c) {
    // The values stand between line breaks and indentation, so the reader also has to skip blanks
    // before the first number and after the last.
    return "<curve component=\"c\" curveType=\"" + c.type + "\" offset=\"" + c.offset +
           "\" xValues=\"" + c.xValues + "\" yValues=\"" + c.yValues + "\" tValues=\"" + c.times +
           "\" vLabel=\"" + c.label + "\" vUnit=\"" + c.unit + "\" tUnit=\"" + c.timeUnit +
           "\">\n  " + c.values + "\n</curve>";
}

std::string Counts(const std::string& times, const std::string& values) {
    // Type, offset and time unit keep their defaults: a measured curve in seconds that starts with
    // its record.
    return Curve({.label = "luminescence", .unit = "cts", .times = times, .values = values});
}

std::string Temperatures(const std::string& type, const std::string& unit, const std::string& times,
                         const std::string& values) {
    // The type tells a heater programme ("predefined") from a thermocouple's readings
    // ("measured"); both carry the same label.
    return Curve(
        {.label = "temperature", .type = type, .unit = unit, .times = times, .values = values});
}

// A programme of 5 K/s from 25 °C to 75 °C (reached at 10 s), a hold and a cooling; the
// thermocouple's readings every 2 s in kelvin; counts every 2 s from 1 s on.
const std::string Programme = Temperatures("predefined", "°C", "0 10 14 20", "25 75 75 45");
// These readings follow the programme exactly, 5 K/s from 298.15 K (25 °C) to 348.15 K (75 °C) at
// 10 s, so a count gets the same temperature from either curve.
const std::string Readings =
    Temperatures("measured", "K", "0 2 4 6 8 10 12 14",
                 "298.15 308.15 318.15 328.15 338.15 348.15 348.15 348.15");
// The first five counts fall on the ramp, at 30, 40, 50, 60 and 70 °C; those at 11 s and 13 s come
// after its end at 10 s and are left out of the curve.
const std::string CountsEvery2s = Counts("1 3 5 7 9 11 13", "10 30 50 70 90 110 130");

// Counts and temperatures are sampled at different times, so the temperature of a count is
// interpolated between the neighbouring readings. At 3 s, halfway between 308.15 K at 2 s and
// 318.15 K at 4 s, it is 313.15 K, or 40 °C.
TEST(XlumFile, CountsTakeTheTemperatureCurvesReadingAtTheirTime) {
    struct Case {
        const char* name;
        std::string file;
        std::vector<double> celsius;
        std::vector<double> values;
        std::vector<std::int64_t> lines;
        std::size_t afterHeating;
        std::optional<double> heatingRate;
        std::string description;
    };
    // Shared by the cases whose sample has a name; it is made of the defaults of Sample and
    // Record.
    const std::string description = "試料 LUM-1, 位置 3, ステップ 4, シーケンス SAR";
    // The expected rate is per minute: the programme's 5 K/s becomes 300. The line numbers are the
    // places of the kept counts within their curve, starting at 1.
    const Case cases[] = {
        {"a thermocouple in K and a programme in °C",
         Xlum(Sample(Record("TL", Readings + Programme + CountsEvery2s))),
         {30, 40, 50, 60, 70},
         {10, 30, 50, 70, 90},
         {1, 2, 3, 4, 5},
         2,
         300,
         description},
        // Without a thermocouple the programme gives the temperatures; the labels are words of
        // the writer's, in any case; the elements may carry the format's namespace.
        {"a programme only, elements in the namespace",
         "<xlum:xlum xmlns:xlum=\"http://xlum.r-luminescence.org\"><xlum:sample name=\"LUM-1\">"
         "<xlum:sequence position=\"3\" name=\"SAR\"><xlum:record recordType=\"TL\" "
         "sequenceStepNumber=\"4\">" +
             Curve({.label = "Temperature",
                    .type = "predefined",
                    .unit = "degC",
                    .times = "0 10 14 20",
                    .values = "25 75 75 45"}) +
             Curve({.label = "Luminescence",
                    .unit = "cts",
                    .times = "1 3 5 7 9 11 13",
                    .values = "10 30 50 70 90 110 130"}) +
             "</xlum:record></xlum:sequence></xlum:sample></xlum:xlum>",
         {30, 40, 50, 60, 70},
         {10, 30, 50, 70, 90},
         {1, 2, 3, 4, 5},
         2,
         300,
         description},
        // Times in milliseconds; without a programme the heating ends at the first reading of
        // the highest temperature (10 s); a count before the first reading takes that reading.
        {"a thermocouple only, in ms",
         Xlum(Sample(Record("TL", Curve({.label = "luminescence",
                                         .unit = "cts",
                                         .times = "1000 3000 5000 9000 11000",
                                         .values = "1 2 3 4 5",
                                         .timeUnit = "ms"}) +
                                      Curve({.label = "temperature",
                                             .unit = "K",
                                             .times = "2000 4000 6000 10000 12000",
                                             .values = "308.15 318.15 328.15 348.15 348.15",
                                             .timeUnit = "ms"})))),
         {35, 40, 50, 70},
         {1, 2, 3, 4},
         {1, 2, 3, 4},
         1,
         std::nullopt,
         description},
        // A curve's times count from its offset into the record; "NA" says nothing.
        {"counts from an offset, a sample without a name",
         Xlum(Sample(Record("TL", Programme + Curve({.label = "luminescence",
                                                     .unit = "cts",
                                                     .times = "1 3",
                                                     .values = "1 2",
                                                     .offset = "2"})),
                     "NA")),
         {40, 50},
         {1, 2},
         {1, 2},
         0,
         300,
         "位置 3, ステップ 4, シーケンス SAR"},
    };
    // SCOPED_TRACE puts the case's name into each failure message. An ASSERT that fails ends the
    // whole test, so the cases after it do not run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<MeasuredCurve> curves = ReadInstrumentCurves(c.file, "x.xlum");
        ASSERT_EQ(curves.size(), 1u);
        const MeasuredCurve& curve = curves[0];
        // The sizes must agree before the loop below indexes both lists with the same i.
        ASSERT_EQ(curve.temperatures.size(), c.celsius.size());
        for (std::size_t i = 0; i < c.celsius.size(); ++i) {
            // The table is in °C while the reader gives kelvin. The tolerance absorbs the rounding
            // of interpolation and conversion.
            EXPECT_NEAR(curve.temperatures[i], c.celsius[i] + 273.15, 1e-9) << i;
        }
        EXPECT_EQ(curve.values, c.values);
        EXPECT_EQ(curve.lines, c.lines);
        // Counts after the end of heating are reported as a number, not kept as points: 2 in the
        // first case, for 11 s and 13 s.
        EXPECT_EQ(curve.pointsAfterHeating, c.afterHeating);
        // The inner ASSERT comes before the dereference, because reading an empty optional is
        // undefined.
        if (c.heatingRate) {
            ASSERT_TRUE(curve.heatingRate);
            EXPECT_NEAR(*curve.heatingRate, *c.heatingRate, 1e-9);
        }
        EXPECT_EQ(curve.unit, CurrentUnit::Counts);
        EXPECT_EQ(curve.record, "#1");
        EXPECT_EQ(curve.description, c.description);
    }
}

// A file of two samples, the first of two aliquots: records are numbered through the whole file,
// TL or not, and each curve is named by its record and described by its sample and aliquot.
TEST(XlumFile, NamesEachCurveByItsRecordThroughTheFile) {
    // The TL record is used for both aliquots of sample A, so their descriptions differ in the
    // position alone.
    const std::string tl = Record("TL", Programme + CountsEvery2s);
    const std::string osl = Record("OSL", Counts("1 2 3", "9 5 2"), "5");
    // The numbering runs TL #1, OSL #2, irradiation #3, TL #4, TL #5, which is why the curves are
    // #1, #4 and #5. The two aliquots of A are written as two sample elements with the same name.
    const std::string file =
        Xlum(Sample(tl + osl, "A", "1") + Sample(Record("irradiation", "") + tl, "A", "2") +
             Sample(Record("TL", Programme + CountsEvery2s, "7"), "B", "9"));
    const std::filesystem::path path =
        std::filesystem::path(::testing::TempDir()) / "two-samples.xlum";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read. Binary mode keeps the line breaks as they were built.
    std::ofstream(path, std::ios::binary) << file;
    const std::vector<MeasuredCurve> curves = ReadCurvesFile(path);
    // Removed before the assertions, so that a failing ASSERT below does not leave the file
    // behind.
    std::filesystem::remove(path);
    // Also keeps k within the three entries of the expected table.
    ASSERT_EQ(curves.size(), 3u);
    const std::pair<std::string, std::string> expected[] = {
        {"#1", "試料 A, 位置 1, ステップ 4, シーケンス SAR"},
        {"#4", "試料 A, 位置 2, ステップ 4, シーケンス SAR"},
        {"#5", "試料 B, 位置 9, ステップ 7, シーケンス SAR"},
    };
    for (std::size_t k = 0; k < curves.size(); ++k) {
        EXPECT_EQ(curves[k].record, expected[k].first);
        EXPECT_EQ(curves[k].description, expected[k].second);
        // The source is the path as it was passed in, unlike the bare name that the other tests
        // give with the bytes.
        EXPECT_EQ(curves[k].source, path.string());
        EXPECT_EQ(curves[k].temperatures.size(), 5u);
    }
}

// Each document departs from a readable one in one respect, and the whole message is compared, so
// a change of wording in the reader has to be made here too.
TEST(XlumFile, RefusesDamagedFilesNamingTheRecord) {
    // The record's offset is that of its "<record" in the file.
    const auto at = [](const std::string& xml) {
        // The offset is searched for in the built text rather than written as a number, so it
        // stays right when a builder changes. It finds the first record, which is the only one in
        // the documents it is used on.
        return "ファイル x.xlum のレコード #1 (オフセット " + std::to_string(xml.find("<record")) +
               " バイト): ";
    };
    const auto tl = [](const std::string& curves) { return Xlum(Sample(Record("TL", curves))); };
    // Both curves here are temperatures, a measured one among them, so a measured curve alone does
    // not pass for counts.
    const std::string noCounts = tl(Programme + Readings);
    const std::string noHeater = tl(CountsEvery2s);
    // Three x values by two y values give the 6 pixels of the message, and 12 values are 6 pixels
    // at 2 times. The counts agree, so the refusal is about the pixels and not about the number of
    // values.
    const std::string camera = tl(Programme + Curve({.label = "luminescence",
                                                     .unit = "cts",
                                                     .times = "1 3",
                                                     .values = "1 2 3 4 5 6 7 8 9 10 11 12",
                                                     .xValues = "1 2 3",
                                                     .yValues = "1 2"}));
    // Programme comes first in the record, which makes the faulty curve number 2 in the message;
    // places within a curve also count from 1.
    const std::string word = tl(Programme + Counts("1 3", "10 abc"));
    const std::string time = tl(Programme + Counts("1 x3", "10 20"));
    const std::string fewer = tl(Programme + Counts("1 3 5", "10 20"));
    // Here the counts come first, so the temperature curve is number 2.
    const std::string fahrenheit =
        tl(CountsEvery2s + Temperatures("measured", "F", "0 10", "77 167"));
    const std::string minutes = tl(Programme + Curve({.label = "luminescence",
                                                      .unit = "cts",
                                                      .times = "1",
                                                      .values = "1",
                                                      .timeUnit = "min"}));
    // The time 2 s follows 4 s, and interpolation needs times that do not go backwards.
    const std::string back =
        tl(CountsEvery2s + Temperatures("measured", "K", "0 4 2", "298 318 308"));
    const std::string cold = tl(CountsEvery2s + Temperatures("measured", "K", "0 4", "0 318"));
    // The programme reaches 75 °C at 10 s, so counts at 11 s and 12 s leave nothing on the ramp.
    const std::string late = tl(Programme + Counts("11 12", "1 2"));
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;
    };
    // Messages about one record start with its number and offset; those about the document as a
    // whole name just the file. A TL record with empty lists is not an error by itself: the file
    // is refused because none of its TL records has a point.
    const Case cases[] = {
        {"cut short", tl(Programme + CountsEvery2s).substr(0, 150),
         "ファイル x.xlum は XML として読めません (オフセット 150 バイト付近)"},
        {"another XML", "<?xml version=\"1.0\"?>\n<Document/>\n",
         "ファイル x.xlum は XLUM ファイルではありません: 最上位の要素が <xlum> ではありません"},
        {"no luminescence curve", noCounts,
         at(noCounts) + "発光 (vLabel \"luminescence\") の測定された曲線 (curve) がありません"},
        {"no temperature curve", noHeater,
         at(noHeater) + "温度 (vLabel \"temperature\") の曲線 (curve) がありません"},
        {"a camera's curve", camera,
         at(camera) + "曲線 2 は画素のある検出器の曲線 (画素 6 個) です: 読めるのは光電子増倍管"
                      "のような画素のない検出器の曲線です"},
        {"a word for a count", word,
         at(word) + "曲線 2 の 値 の 2 番目 'abc' は有限な数値ではありません"},
        {"a word for a time", time,
         at(time) + "曲線 2 の tValues の 2 番目 'x3' は有限な数値ではありません"},
        {"fewer values than times", fewer,
         at(fewer) + "曲線 2 の値 2 個が tValues の時間 3 個に合いません"},
        {"a temperature in °F", fahrenheit,
         at(fahrenheit) + "曲線 2 の温度の単位 'F' は読めません: 読めるのは K と °C です"},
        {"times in minutes", minutes,
         at(minutes) + "曲線 2 の時間の単位 'min' は読めません: 読めるのは s と ms です"},
        {"a temperature's time that steps back", back,
         at(back) + "ヒーターの温度の曲線の時間 2 s が前の点の時間 4 s より前です"},
        {"a temperature of 0 K", cold, at(cold) + "温度 0 K は正の値ではありません"},
        {"counts only after the heating", late,
         at(late) + "加熱の終わり (10 s) までに計数がありません"},
        {"no TL record", Xlum(Sample(Record("OSL", CountsEvery2s) + Record("irradiation", ""))),
         "ファイル x.xlum の 2 個のレコードに TL のレコードがありません"},
        {"a TL record without counts", tl(Programme + Counts("", "")),
         "ファイル x.xlum の TL のレコード 1 個にはどれもデータ点がありません"},
    };
    // EXPECT lets the remaining cases run after a mismatch, so one run shows every message that
    // changed.
    for (const Case& c : cases) {
        EXPECT_EQ(MessageOf(c.bytes), c.message) << c.name;
    }
}

// The content decides; the extension only where the content is no XLUM, so that a damaged file
// reaches the reader that says what is wrong with it.
TEST(XlumFile, IsKnownByContentAndByName) {
    // Recognised by its content although the name given with it ends in .txt.
    const std::string file = Xlum(Sample(Record("TL", Programme + CountsEvery2s)));
    EXPECT_TRUE(IsInstrumentFile(file, "export.txt"));
    // A byte order mark, a line break before the root and a missing XML declaration do not hide
    // the root element, and no name is needed.
    EXPECT_TRUE(IsInstrumentFile("\xEF\xBB\xBF\n<xlum><sample/></xlum>", ""));
    // The content is plain text, so the extension decides, whatever its case.
    EXPECT_TRUE(IsInstrumentFile("T,I\n300,1\n", "damaged.XLUM"));
    // The root's whole name has to match; beginning with the same letters is not enough.
    EXPECT_FALSE(IsInstrumentFile("<?xml version=\"1.0\"?><xlumination/>", "doc.xml"));
    // The last extension counts, here .csv, and empty content gives no other hint.
    EXPECT_FALSE(IsInstrumentFile("", "run.xlum.csv"));
    // A file taken for XLUM by its name still reaches the XML reader and is refused there. The
    // text is 10 bytes long, so the reported offset is its end.
    EXPECT_EQ(MessageOf("T,I\n300,1\n", "damaged.xlum"),
              "ファイル damaged.xlum は XML として読めません (オフセット 10 バイト付近)");
}

} // namespace
} // namespace vorn::analysis
