#include "analysis/ReadInstrumentFile.h"

#include "analysis/AnalysisError.h"
#include "results/ShiftJis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <sstream>

namespace vorn::analysis {
namespace {

const std::filesystem::path Data = std::filesystem::path(VORN_ANALYSIS_TEST_DATA) / "instrument";

std::string FileBytes(const std::string& name) {
    std::ifstream in(Data / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string MessageOf(const std::string& bytes, const std::string& name) {
    try {
        ReadInstrumentCurves(bytes, name);
    } catch (const EAnalysisError& e) {
        return e.Message();
    }
    return "(read)";
}

// The fields of the records in the fixture files that the tests change, where the format puts
// them in a record of version 8 (a header of 507 bytes) and of version 3 (272 bytes).
constexpr std::size_t V8Header = 507;
constexpr std::size_t V8Record = V8Header + 250 * 4;
constexpr std::size_t V8Length = 2;
constexpr std::size_t V8Points = 10;
constexpr std::size_t V8RecordType = 14;
constexpr std::size_t V8Grain = 21;
constexpr std::size_t V8Sample = 29;
constexpr std::size_t V8LuminescenceType = 324;
constexpr std::size_t V8Low = 330;
constexpr std::size_t V8High = 334;
constexpr std::size_t V8Rate = 338;
constexpr std::size_t V3Record = 272 + 250 * 4;
constexpr std::size_t V3Length = 2;

template <typename T> std::string Patched(std::string bytes, std::size_t offset, T value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
    return bytes;
}

std::string V8() {
    return FileBytes("BINfile_V8.binx");
}
std::string V8First() {
    return V8().substr(0, V8Record);
}
std::string V8Second() {
    return V8().substr(V8Record);
}

struct ExpectedRecord {
    std::string record;
    std::string description;
    double firstCount;
    double lastCount;
};

const ExpectedRecord Position1 = {"#1", "位置 1, ラン 1, セット 2, 試料 BT 607", 2, 72};
const ExpectedRecord Position2 = {"#2", "位置 2, ラン 1, セット 2, 試料 BT 607", 4, 41};

ExpectedRecord Renumbered(ExpectedRecord record, int number) {
    record.record = std::string(1, '#') + std::to_string(number);
    return record;
}

// Every fixture file of the binary format holds the same TL measurement of a loess sample (BT
// 607) on the carousel positions 1 and 2: 250 channels of a heating from LOW = 0 °C to HIGH =
// 221 °C at RATE = 5 K/s. The channels' middles are 0.442 °C + k 0.884 °C, so the first lies at
// 273.592 K and the last at 493.708 K; the rate is 300 K/min. The counts of the first and last
// channel show that the data are read from the end of the header of each version.
TEST(InstrumentFile, ReadsTheTlRecordsOfEveryFormatVersion) {
    struct Case {
        const char* file;
        std::vector<ExpectedRecord> records;
    };
    const Case cases[] = {
        {"BINfile_V3.bin", {Position1, Position2}},
        {"BINfile_V4.bin", {Position1, Position2}},
        {"BINfile_V5.binx", {Position1, Position2}},
        {"BINfile_V6.binx", {Position1, Position2}},
        {"BINfile_V7.binx", {Position1, Position2}},
        {"BINfile_V8.binx", {Position1, Position2}},
        // Version 3's records followed by version 8's: each is read by its own version.
        {"two-versions.binx",
         {Position1, Position2, Renumbered(Position1, 3), Renumbered(Position2, 4)}},
        // The first record written twice: nothing in the format marks a record as a repeat of
        // another, so both are read, and the user sees two records of position 1.
        {"duplicated-records.binx",
         {Position1, Renumbered(Position1, 2), Renumbered(Position2, 3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<MeasuredCurve> curves = ReadInstrumentFile(Data / c.file);
        ASSERT_EQ(curves.size(), c.records.size());
        for (std::size_t i = 0; i < curves.size(); ++i) {
            const MeasuredCurve& curve = curves[i];
            const ExpectedRecord& expected = c.records[i];
            SCOPED_TRACE(expected.record);
            EXPECT_EQ(curve.record, expected.record);
            EXPECT_EQ(curve.description, expected.description);
            EXPECT_EQ(curve.source, (Data / c.file).string());
            ASSERT_EQ(curve.temperatures.size(), 250u);
            ASSERT_EQ(curve.values.size(), 250u);
            EXPECT_NEAR(curve.temperatures.front(), 273.592, 1e-9);
            EXPECT_NEAR(curve.temperatures.back(), 493.708, 1e-9);
            EXPECT_NEAR(curve.temperatures[1] - curve.temperatures[0], 0.884, 1e-9);
            EXPECT_EQ(curve.values.front(), expected.firstCount);
            EXPECT_EQ(curve.values.back(), expected.lastCount);
            EXPECT_EQ(curve.lines.front(), 1);
            EXPECT_EQ(curve.lines.back(), 250);
            EXPECT_EQ(curve.heatingRate, 300);
            EXPECT_FALSE(curve.unreadableHeatingRate);
            EXPECT_EQ(curve.unit, CurrentUnit::Counts);
        }
    }
}

// The same sequence written in six versions of the format is the same curves, channel by channel.
TEST(InstrumentFile, TheSameSequenceInEveryVersionGivesTheSameCurves) {
    const std::vector<MeasuredCurve> reference = ReadInstrumentFile(Data / "BINfile_V3.bin");
    for (const char* file : {"BINfile_V4.bin", "BINfile_V5.binx", "BINfile_V6.binx",
                             "BINfile_V7.binx", "BINfile_V8.binx"}) {
        SCOPED_TRACE(file);
        const std::vector<MeasuredCurve> curves = ReadInstrumentFile(Data / file);
        ASSERT_EQ(curves.size(), reference.size());
        for (std::size_t i = 0; i < curves.size(); ++i) {
            EXPECT_EQ(curves[i].temperatures, reference[i].temperatures);
            EXPECT_EQ(curves[i].values, reference[i].values);
            EXPECT_EQ(curves[i].heatingRate, reference[i].heatingRate);
            EXPECT_EQ(curves[i].description, reference[i].description);
        }
    }
}

// A record's channels divide its heating into equal steps, each shown at its middle; the counts
// are signed 32-bit integers; a rate that is no heating is kept for the fit to refuse.
TEST(InstrumentFile, ChannelsAtTheMiddlesOfTheirStepsOfTheHeating) {
    std::string record = V8First().substr(0, V8Header + 4 * 4);
    record = Patched(record, V8Length, std::int32_t(V8Header + 4 * 4));
    record = Patched(record, V8Points, std::int32_t(4));
    record = Patched(record, V8Low, 20.0f);
    record = Patched(record, V8High, 120.0f);
    record = Patched(record, V8Header + 12, std::int32_t(-3));
    const MeasuredCurve curve = ReadInstrumentCurves(record, "r.binx").at(0);
    EXPECT_EQ(curve.temperatures,
              (std::vector<double>{32.5 + 273.15, 57.5 + 273.15, 82.5 + 273.15, 107.5 + 273.15}));
    EXPECT_EQ(curve.values, (std::vector<double>{2, 0, 13, -3}));

    for (const float rate : {0.0f, -2.0f}) {
        const MeasuredCurve unheated =
            ReadInstrumentCurves(Patched(record, V8Rate, rate), "r.binx").at(0);
        EXPECT_FALSE(unheated.heatingRate) << rate;
        EXPECT_EQ(unheated.unreadableHeatingRate, rate == 0 ? "0" : "-2");
    }
}

// A TL record written from nothing, as the reader's software lays it out in version 3 (a
// header of 272 bytes) or 8 (507 bytes): the fields the heating needs, the rest zero.
struct TlProgramme {
    float low, high, rate, anneal;
    std::int16_t delay, on, off;
};
std::string WrittenTlRecord(int version, const TlProgramme& p,
                            const std::vector<std::int32_t>& counts) {
    const bool old = version < 5;
    const std::size_t header = old ? 272 : 507;
    std::string record(header + 4 * counts.size(), '\0');
    auto put = [&record](std::size_t offset, auto value) {
        std::memcpy(record.data() + offset, &value, sizeof value);
    };
    put(0, std::uint16_t(version));
    if (old) {
        put(2, std::uint16_t(record.size()));
        put(6, std::uint16_t(counts.size()));
        put(9, p.low);
        put(13, p.high);
        put(17, p.rate);
        put(27, p.delay);
        put(29, p.on);
        put(31, p.off);
        put(79, p.anneal);
    } else {
        put(2, std::int32_t(record.size()));
        put(10, std::int32_t(counts.size()));
        put(330, p.low);
        put(334, p.high);
        put(338, p.rate);
        put(346, p.anneal);
        put(354, p.delay);
        put(356, p.on);
        put(358, p.off);
    }
    for (std::size_t i = 0; i < counts.size(); ++i) {
        put(header + 4 * i, counts[i]);
    }
    return record;
}

// A programme of 10 channels: 0 to 100 °C over 4, 100 °C held over 2, 100 to 180 °C over 4, the
// ramps at 5 K/s on the mean: each channel 180 / (5 * 8) = 4.5 s. A channel lies at its
// middle's temperature and time, or with ChannelTemperature::End at its end's.
TEST(InstrumentFile, HeatingProgrammesGiveEachChannelItsTemperatureAndTime) {
    const TlProgramme programme{0, 180, 5, 100, 4, 2, 4};
    const std::vector<std::int32_t> counts(10, 7);
    // clang-format off
    const std::vector<double> middles = {12.5, 37.5, 62.5, 87.5, 100, 100, 110, 130, 150, 170};
    const std::vector<double> ends =    {25,   50,   75,   100,  100, 100, 120, 140, 160, 180};
    // clang-format on
    for (const int version : {3, 8}) {
        SCOPED_TRACE(version);
        const std::string record = WrittenTlRecord(version, programme, counts);
        for (const ChannelTemperature channel :
             {ChannelTemperature::Middle, ChannelTemperature::End}) {
            const bool end = channel == ChannelTemperature::End;
            const MeasuredCurve curve = ReadInstrumentCurves(record, "p.binx", channel).at(0);
            ASSERT_EQ(curve.times.size(), 10u);
            for (std::size_t i = 0; i < 10; ++i) {
                EXPECT_NEAR(curve.temperatures[i], (end ? ends : middles)[i] + CelsiusZero, 1e-9)
                    << i;
                EXPECT_NEAR(curve.times[i], (static_cast<double>(i) + (end ? 1 : 0.5)) * 4.5, 1e-9)
                    << i;
            }
        }
    }
}

// All three zero, or stretches that do not make up the channels, fall or hold no ramp: one
// linear ramp from LOW to HIGH, as every record was read before, without times.
TEST(InstrumentFile, ARecordWithoutAProgrammeIsOneLinearRamp) {
    const std::vector<std::int32_t> counts(10, 7);
    const TlProgramme cases[] = {
        {0, 180, 5, 100, 0, 0, 0},  {0, 180, 5, 100, 4, 2, 3},   {0, 180, 5, 200, 4, 2, 4},
        {0, 180, 5, 100, 0, 10, 0}, {0, 180, 5, 100, -4, 10, 4},
    };
    for (const TlProgramme& p : cases) {
        SCOPED_TRACE(testing::Message()
                     << p.delay << "," << p.on << "," << p.off << " to " << p.anneal);
        const MeasuredCurve curve =
            ReadInstrumentCurves(WrittenTlRecord(8, p, counts), "p.binx").at(0);
        EXPECT_TRUE(curve.times.empty());
        ASSERT_EQ(curve.temperatures.size(), 10u);
        EXPECT_NEAR(curve.temperatures[0], 9 + CelsiusZero, 1e-9);
        EXPECT_NEAR(curve.temperatures[9], 171 + CelsiusZero, 1e-9);
    }
}

// A single grain's number joins the description, and a sample's name typed on a Japanese
// Windows machine (Shift-JIS) reads as itself.
TEST(InstrumentFile, DescriptionsNameTheGrainAndTheSample) {
    std::string record = Patched(V8First(), V8Grain, std::int16_t(37));
    const std::string name = ToShiftJis("石英 A");
    record[V8Sample] = static_cast<char>(name.size());
    record.replace(V8Sample + 1, name.size(), name);
    EXPECT_EQ(ReadInstrumentCurves(record, "g.binx").at(0).description,
              "位置 1, 粒 37, ラン 1, セット 2, 試料 石英 A");
}

// Records that are no TL curve are stepped over by their length and still counted, so that the
// TL records keep the numbers the reader's software shows.
TEST(InstrumentFile, StepsOverRecordsThatAreNoTlCurve) {
    const std::string zeroPoints = FileBytes("zero-data-all.binx").substr(0, V8Header);
    const std::string osl = Patched(V8First(), V8LuminescenceType, std::uint8_t(1));
    // A region of interest of an imaging detector: its data are no channels, and its length
    // need not be that of the points.
    std::string regionOfInterest = Patched(V8First().substr(0, 600), V8Length, std::int32_t(600));
    regionOfInterest = Patched(regionOfInterest, V8RecordType, std::uint8_t(128));
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> records;
    };
    const Case cases[] = {
        {"a TL record without points", V8First() + zeroPoints + V8Second(), {"#1", "#3"}},
        {"an OSL record", osl + V8Second(), {"#2"}},
        {"a region of interest", regionOfInterest + V8First(), {"#2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> records;
        for (const MeasuredCurve& curve : ReadInstrumentCurves(c.bytes, "s.binx")) {
            records.push_back(curve.record);
        }
        EXPECT_EQ(records, c.records);
    }
}

// A file cut short, a length that lies or a header that contradicts itself is refused with the
// record's number and the offset of its first byte, where a viewer of bytes finds it.
TEST(InstrumentFile, RefusesDamagedBinaryFilesNamingTheRecord) {
    const std::string v3 = FileBytes("BINfile_V3.bin");
    const std::string v8 = V8();
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;
    };
    const std::string at1 = "ファイル d.binx のレコード #1 (オフセット 0 バイト): ";
    const std::string at2 = "ファイル d.binx のレコード #2 (オフセット 1507 バイト): ";
    const std::string cut = ": ファイルが途中で切れています";
    const Case cases[] = {
        // The second record's version, byte 1272, is 1 instead of 3.
        {"corrupted.bin", FileBytes("corrupted.bin"),
         "ファイル d.binx のレコード #2 (オフセット 1272 バイト): 形式のバージョン 1 "
         "は読めません: 読めるのはバージョン 3 から 8 です"},
        // Called a record without data by its source, but what the file holds is a header that
        // announces 250 points and 1507 bytes, and one byte after it: a record cut short.
        {"zero-data-record.binx", FileBytes("zero-data-record.binx"),
         at2 + "レコードの長さ 1507 バイトに対してファイルの残りが 508 バイトしかありません" + cut},
        {"cut in the first header", v8.substr(0, 100),
         at1 + "ヘッダーの 507 バイトのうち 100 バイトでファイルが終わっています" + cut},
        {"cut in the first record's data", v8.substr(0, 1000),
         at1 + "レコードの長さ 1507 バイトに対してファイルの残りが 1000 バイトしかありません" +
             cut},
        {"one byte of a second record", v8.substr(0, V8Record + 1),
         at2 + "ヘッダーの 2 バイトのうち 1 バイトでファイルが終わっています" + cut},
        {"cut in the second header", v8.substr(0, V8Record + 93),
         at2 + "ヘッダーの 507 バイトのうち 93 バイトでファイルが終わっています" + cut},
        {"one byte short", v8.substr(0, v8.size() - 1),
         at2 + "レコードの長さ 1507 バイトに対してファイルの残りが 1506 バイトしかありません" +
             cut},
        {"version 3 cut in its second record", v3.substr(0, 2000),
         "ファイル d.binx のレコード #2 (オフセット 1272 バイト): レコードの長さ 1272 "
         "バイトに対してファイルの残りが 728 バイトしかありません" +
             cut},
        {"a length one byte short of the points", Patched(v8, V8Length, std::int32_t(1506)),
         at1 + "レコードの長さ 1506 バイトがヘッダー 507 バイトとデータ 250 点 (1 点 4 バイト) "
               "に合いません"},
        {"more points than the length holds", Patched(v8, V8Points, std::int32_t(251)),
         at1 + "レコードの長さ 1507 バイトがヘッダー 507 バイトとデータ 251 点 (1 点 4 バイト) "
               "に合いません"},
        {"a negative point count", Patched(v8, V8Points, std::int32_t(-1)),
         at1 + "レコードの長さ 1507 バイトがヘッダー 507 バイトとデータ -1 点 (1 点 4 バイト) "
               "に合いません"},
        // A length of 0 would make the walk stand still.
        {"a length of 0", Patched(v8, V8Length, std::int32_t(0)),
         at1 + "レコードの長さ 0 バイトがバージョン 8 のヘッダーの 507 バイトより短くなっています"},
        {"a length beyond the file", Patched(v8, V8Length, std::int32_t(0x7FFFFFFF)),
         at1 +
             "レコードの長さ 2147483647 バイトに対してファイルの残りが 3014 "
             "バイトしかありません" +
             cut},
        {"a version 3 length that lies", Patched(v3, V3Length, std::uint16_t(V3Record + 4)),
         at1 + "レコードの長さ 1276 バイトがヘッダー 272 バイトとデータ 250 点 (1 点 4 バイト) "
               "に合いません"},
        {"version 9", Patched(v8, 0, std::uint16_t(9)),
         at1 + "形式のバージョン 9 は読めません: 読めるのはバージョン 3 から 8 です"},
        {"version 2 in the second record", Patched(v8, V8Record, std::uint16_t(2)),
         at2 + "形式のバージョン 2 は読めません: 読めるのはバージョン 3 から 8 です"},
        {"a TL that ends where it starts", Patched(v8, V8High, 0.0f),
         at1 + "TL の開始温度 0 °C と終了温度 0 °C が加熱の温度範囲になっていません"},
        {"a TL that starts below absolute zero", Patched(v8, V8Low, -300.0f),
         at1 + "TL の開始温度 -300 °C と終了温度 221 °C が加熱の温度範囲になっていません"},
        {"a TL without an end temperature",
         Patched(v8, V8High, std::numeric_limits<float>::quiet_NaN()),
         at1 + "TL の開始温度 0 °C と終了温度 nan °C が加熱の温度範囲になっていません"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MessageOf(c.bytes, "d.binx"), c.message) << c.name;
    }
}

// Files that are read to their end but hold nothing to fit.
TEST(InstrumentFile, RefusesFilesWithoutATlCurve) {
    const std::string osl = Patched(V8(), V8LuminescenceType, std::uint8_t(1));
    struct Case {
        const char* name;
        std::string bytes;
        std::string fileName;
        std::string message;
    };
    const Case cases[] = {
        // Both records are TL records of 0 points (and a length of the header alone).
        {"zero-data-all.binx", FileBytes("zero-data-all.binx"), "z.binx",
         "ファイル z.binx の TL のレコード 2 個にはどれもデータ点がありません"},
        {"an OSL record and a TL record",
         Patched(osl, V8Record + V8LuminescenceType, std::uint8_t(2)), "o.binx",
         "ファイル o.binx の 2 個のレコードに TL のレコードがありません"},
        {"empty", "", "e.binx", "ファイル e.binx は空です"},
        {"a text file", "T,I\n300,1\n", "t.csv",
         "ファイル t.csv は TL/OSL リーダーのシーケンスファイル (.bin, .binx, .xsyg, .xlum) "
         "ではありません"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MessageOf(c.bytes, c.fileName), c.message) << c.name;
    }
}

// The lexsyg's XML: <Sample>, its <Sequence>s, their <Record>s, and <Curve>s of points
// "t,y;t,y".
std::string Xsyg(const std::string& records) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Sample name=\"s\">\n"
           "<Sequence name=\"quartz\" position=\"3\">\n" +
           records + "</Sequence>\n</Sample>\n";
}

std::string Record(const std::string& type, const std::string& curves) {
    return "<Record recordType=\"" + type + "\" sequenceStepNumber=\"4\">" + curves + "</Record>\n";
}

std::string Counts(const std::string& points, const std::string& attributes = "") {
    return "<Curve curveType=\"measured\" detector=\"UVVIS\"" + attributes + ">" + points +
           "</Curve>";
}

std::string Heater(const std::string& type, const std::string& points) {
    return "<Curve curveType=\"" + type + "\" stimulator=\"heating element\">" + points +
           "</Curve>";
}

// A programme of 5 K/s from 25 °C to 75 °C (reached at 10 s), a hold and a cooling, the
// heater's readings every 2 s, and counts every 2 s from 1 s on.
const std::string Programme = Heater("predefined", "0,25;10,75;14,75;20,45");
const std::string Readings = Heater("measured", "0,25;2,35;4,45;6,55;8,65;10,75;12,75;14,75");
const std::string CountsEvery2s = Counts("1,10;3,30;5,50;7,70;9,90;11,110;13,130");

// Each count takes the heater's temperature at its time, linear between the readings around
// it; the counts after the heating are left out.
TEST(InstrumentFile, XsygCountsTakeTheHeatersTemperatureAtTheirTime) {
    struct Case {
        const char* name;
        std::string curves;
        std::vector<double> celsius;
        std::vector<double> values;
        std::vector<std::int64_t> lines;
        std::size_t afterHeating;
        std::size_t reordered;
        std::optional<double> heatingRate;
    };
    const Case cases[] = {
        {"measured and programmed",
         CountsEvery2s + Programme + Readings,
         {30, 40, 50, 60, 70},
         {10, 30, 50, 70, 90},
         {1, 2, 3, 4, 5},
         2,
         0,
         300},
        // Without the measured readings the programme gives the temperatures.
        {"programmed only",
         Programme + CountsEvery2s,
         {30, 40, 50, 60, 70},
         {10, 30, 50, 70, 90},
         {1, 2, 3, 4, 5},
         2,
         0,
         300},
        // Without a programme the heating ends at the first reading of the highest temperature
        // (10 s); a count before the first reading takes that reading.
        {"measured only, from 2 s",
         Counts("1,1;3,2;5,3;9,4;11,5") + Heater("measured", "2,35;4,45;6,55;10,75;12,75;14,75"),
         {35, 40, 50, 70},
         {1, 2, 3, 4},
         {1, 2, 3, 4},
         1,
         0,
         std::nullopt},
        // A curve's times count from its offset into the record.
        {"counts from an offset",
         Counts("1,1;3,2", " offset=\"2\"") + Programme,
         {40, 50},
         {1, 2},
         {1, 2},
         0,
         0,
         300},
        // The heater's reading steps back by 1 K: the points come out in temperature order.
        {"a reading that steps back",
         Counts("2,1;4,2;6,3") + Programme + Heater("measured", "0,25;2,36;4,35;6,55"),
         {35, 36, 55},
         {2, 1, 3},
         {2, 1, 3},
         0,
         2,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<MeasuredCurve> curves =
            ReadInstrumentCurves(Xsyg(Record("TL", c.curves)), "x.xsyg");
        ASSERT_EQ(curves.size(), 1u);
        const MeasuredCurve& curve = curves[0];
        ASSERT_EQ(curve.temperatures.size(), c.celsius.size());
        for (std::size_t i = 0; i < c.celsius.size(); ++i) {
            EXPECT_NEAR(curve.temperatures[i], c.celsius[i] + 273.15, 1e-9) << i;
        }
        EXPECT_EQ(curve.values, c.values);
        EXPECT_EQ(curve.lines, c.lines);
        EXPECT_EQ(curve.pointsAfterHeating, c.afterHeating);
        EXPECT_EQ(curve.reorderedPoints, c.reordered);
        if (c.heatingRate) {
            ASSERT_TRUE(curve.heatingRate);
            EXPECT_NEAR(*curve.heatingRate, *c.heatingRate, 1e-9);
        }
        EXPECT_EQ(curve.record, "#1");
        EXPECT_EQ(curve.description, "位置 3, ステップ 4, シーケンス quartz");
    }
}

// The points of the <Curve> of a record of the fixture file that `marker` opens.
std::vector<std::pair<double, double>> CurvePoints(const std::string& xml, std::size_t from,
                                                   const std::string& marker) {
    const std::size_t open = xml.find(marker, from);
    const std::size_t start = xml.find('>', open) + 1;
    std::istringstream points(xml.substr(start, xml.find("</Curve>", start) - start));
    std::vector<std::pair<double, double>> out;
    std::string point;
    while (std::getline(points, point, ';')) {
        const std::size_t comma = point.find(',');
        out.emplace_back(std::stod(point.substr(0, comma)), std::stod(point.substr(comma + 1)));
    }
    return out;
}

// The fixture file's sequence: #1 a TL step heated at 5 K/s from 25 °C to 260 °C, reached at
// 47 s of its 57 s of counting, #2 an OSL step, #3 an irradiation, #4 a TL step to 160 °C,
// reached at 27 s of 37 s. The counts every 0.1 s up to the programme's top are kept (470 and
// 270), the 99 of each hold left out. Every second count falls on a reading of the heater (every
// 0.2 s) and takes its temperature; the others lie between their two neighbours' readings. The
// heater lags its programme at first and then catches up: its rate is near 5 K/s.
TEST(InstrumentFile, ReadsTheTlRecordsOfTheXsygFixture) {
    const std::string xml = FileBytes("XSYG_file.xsyg");
    const std::vector<MeasuredCurve> curves = ReadInstrumentFile(Data / "XSYG_file.xsyg");
    struct Expected {
        std::string record;
        std::string description;
        std::size_t points;
        double heatingEnd;
    };
    const Expected expected[] = {
        {"#1", "位置 1, ステップ 2, シーケンス Luminescence", 470, 47},
        {"#4", "位置 1, ステップ 5, シーケンス Luminescence", 270, 27},
    };
    ASSERT_EQ(curves.size(), std::size(expected));
    std::size_t from = 0;
    for (std::size_t k = 0; k < curves.size(); ++k) {
        const MeasuredCurve& curve = curves[k];
        SCOPED_TRACE(expected[k].record);
        EXPECT_EQ(curve.record, expected[k].record);
        EXPECT_EQ(curve.description, expected[k].description);
        EXPECT_EQ(curve.temperatures.size(), expected[k].points);
        EXPECT_EQ(curve.pointsAfterHeating, 99u);
        EXPECT_EQ(curve.unit, CurrentUnit::Counts);
        ASSERT_TRUE(curve.heatingRate);
        EXPECT_NEAR(*curve.heatingRate / 60, 5, 0.2);
        EXPECT_TRUE(std::is_sorted(curve.temperatures.begin(), curve.temperatures.end()));

        from = xml.find("recordType=\"TL\"", from + 1);
        const auto counts = CurvePoints(xml, from, "detector=\"UVVIS\"");
        const auto heater = CurvePoints(xml, from, "curveType=\"measured\" stimulator");
        for (std::size_t i = 0; i < curve.temperatures.size(); ++i) {
            const auto& [time, value] = counts.at(static_cast<std::size_t>(curve.lines[i] - 1));
            ASSERT_LE(time, expected[k].heatingEnd);
            EXPECT_EQ(curve.values[i], value);
            const double celsius = curve.temperatures[i] - 273.15;
            std::size_t after = 0;
            while (after < heater.size() && heater[after].first <= time) {
                ++after;
            }
            if (after == 0) {
                EXPECT_NEAR(celsius, heater.front().second, 1e-9) << time;
            } else if (heater[after - 1].first == time || after == heater.size()) {
                EXPECT_NEAR(celsius, heater[after - 1].second, 1e-9) << time;
            } else {
                EXPECT_GE(celsius, std::min(heater[after - 1].second, heater[after].second))
                    << time;
                EXPECT_LE(celsius, std::max(heater[after - 1].second, heater[after].second))
                    << time;
            }
        }
    }
}

TEST(InstrumentFile, RefusesDamagedXsygFilesNamingTheRecord) {
    const std::string good = CountsEvery2s + Programme;
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;
    };
    // The record's offset is that of its "<Record" in the file.
    const auto at = [](const std::string& xml) {
        return "ファイル x.xsyg のレコード #1 (オフセット " + std::to_string(xml.find("<Record")) +
               " バイト): ";
    };
    const std::string noCounts = Xsyg(Record("TL", Programme));
    const std::string noHeater = Xsyg(Record("TL", CountsEvery2s));
    const std::string word = Xsyg(Record("TL", Counts("1,10;3,abc") + Programme));
    const std::string lone = Xsyg(Record("TL", Counts("1,10;3") + Programme));
    const std::string infinite = Xsyg(Record("TL", Counts("1,10;inf,3") + Programme));
    const std::string back =
        Xsyg(Record("TL", CountsEvery2s + Heater("measured", "0,25;4,45;2,35")));
    const std::string cold = Xsyg(Record("TL", CountsEvery2s + Heater("measured", "0,-300;4,45")));
    const std::string late = Xsyg(Record("TL", Counts("11,1;12,2") + Programme));
    const std::string offset = Xsyg(Record("TL", Counts("1,1", " offset=\"x\"") + Programme));
    const Case cases[] = {
        {"cut short", Xsyg(Record("TL", good)).substr(0, 120),
         "ファイル x.xsyg は XML として読めません (オフセット 120 バイト付近)"},
        // The offset lies in the end tag that does not match (bytes 18 to 26).
        {"an end tag that does not match", "<Sample><Sequence></Sample>",
         "ファイル x.xsyg は XML として読めません (オフセット 20 バイト付近)"},
        {"another XML", "<?xml version=\"1.0\"?>\n<Document/>\n",
         "ファイル x.xsyg は XSYG ファイルではありません: 最上位の要素が <Sample> ではありません"},
        {"no curve of counts", noCounts, at(noCounts) + "検出器の計数の曲線 (Curve) がありません"},
        {"no heater", noHeater,
         at(noHeater) + "ヒーター (heating element) の温度の曲線がありません"},
        {"a word for a count", word,
         at(word) + "曲線 1 の 2 点目 '3,abc' は時間と値の有限な数値の組ではありません"},
        {"a time without a count", lone,
         at(lone) + "曲線 1 の 2 点目 '3' は時間と値の有限な数値の組ではありません"},
        {"an infinite time", infinite,
         at(infinite) + "曲線 1 の 2 点目 'inf,3' は時間と値の有限な数値の組ではありません"},
        {"a heater's time that steps back", back,
         at(back) + "ヒーターの温度の曲線の時間 2 s が前の点の時間 4 s より前です"},
        {"a heater below absolute zero", cold,
         at(cold) + "ヒーターの温度 -300 °C は絶対零度を下回っています"},
        {"counts only after the heating", late,
         at(late) + "加熱の終わり (10 s) までに計数がありません"},
        {"an offset that is no number", offset, at(offset) + "'x' は数値ではありません"},
        {"no TL record", Xsyg(Record("OSL", good) + Record("irradiation", "")),
         "ファイル x.xsyg の 2 個のレコードに TL のレコードがありません"},
        {"a TL record without counts", Xsyg(Record("TL", Counts("") + Programme)),
         "ファイル x.xsyg の TL のレコード 1 個にはどれもデータ点がありません"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MessageOf(c.bytes, "x.xsyg"), c.message) << c.name;
    }
}

// The content decides; the name's extension only where the content is neither format, so that
// a damaged sequence file reaches the reader that can say what is wrong with it.
TEST(InstrumentFile, KnowsSequenceFilesByContentAndByName) {
    struct Case {
        std::string bytes;
        std::string fileName;
        bool instrument;
    };
    const Case cases[] = {
        {V8(), "curve.csv", true},
        {FileBytes("BINfile_V3.bin"), "", true},
        {FileBytes("XSYG_file.xsyg"), "export.txt", true},
        {"T,I\n300,1\n", "curve.csv", false},
        {"<?xml version=\"1.0\"?><Document/>", "doc.xml", false},
        {"T,I\n300,1\n", "damaged.BINX", true},
        {"", "run.bin", true},
        {"", "run.xsyg", true},
        {"", "run.xsyg.csv", false},
        {"", "folder.bin/curve", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsInstrumentFile(c.bytes, c.fileName), c.instrument) << c.fileName;
    }
    EXPECT_EQ(MessageOf("T,I\n300,1\n", "damaged.binx"),
              "ファイル damaged.binx のレコード #1 (オフセット 0 バイト): 形式のバージョン 11348 "
              "は読めません: 読めるのはバージョン 3 から 8 です");
}

// What each kind of file says of its unit, as ReadCurvesFile reads it: a sequence file's TL
// records count photons; a measured curve of two columns says nothing, a saved calculation its nA.
TEST(InstrumentFile, EveryKindOfFileSaysWhatItDoesOfItsUnit) {
    const std::filesystem::path saved =
        std::filesystem::path(::testing::TempDir()) / "unit-of-a-saved-file.txt";
    {
        std::ofstream out(saved, std::ios::binary);
        out << ToShiftJis("トラップの面密度＝1E13(cm-2)\r\n温度上昇率＝2(K/mm)\r\n"
                          "温度(K)         放出電流(nA)\r\n")
            << "200         1.13E-11\r\n201         1.25E-11\r\n202         1.5E-11\r\n";
    }
    struct Case {
        std::filesystem::path file;
        std::size_t curves;
        std::optional<CurrentUnit> unit;
    };
    const Case cases[] = {
        {Data / "BINfile_V3.bin", 2, CurrentUnit::Counts},
        {Data / "BINfile_V8.binx", 2, CurrentUnit::Counts},
        {Data / "two-versions.binx", 4, CurrentUnit::Counts},
        {Data / "XSYG_file.xsyg", 2, CurrentUnit::Counts},
        {Data.parent_path() / "beo.csv", 1, std::nullopt},
        {saved, 1, CurrentUnit::Nanoampere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        const std::vector<MeasuredCurve> curves = ReadCurvesFile(c.file);
        ASSERT_EQ(curves.size(), c.curves);
        for (const MeasuredCurve& curve : curves) {
            EXPECT_EQ(curve.unit, c.unit) << curve.record;
        }
    }
    std::filesystem::remove(saved);
}

TEST(InstrumentFile, AFileThatCannotBeRead) {
    const std::filesystem::path missing = Data / "missing.binx";
    try {
        ReadInstrumentFile(missing);
        ADD_FAILURE() << "read";
    } catch (const EAnalysisError& e) {
        EXPECT_EQ(e.Message(), "ファイル " + missing.string() + " を読み込めません");
    }
}

} // namespace
} // namespace vorn::analysis
