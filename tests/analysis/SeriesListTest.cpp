/*
 * Feeds short list texts to ReadSeriesList and checks the curve entries it returns, or the message
 * of the error it throws. The text comes in as a string with the list's path beside it; the path's
 * folder completes relative file names, and the path itself is quoted in errors. The first tests
 * go from plain columns to headers that reorder them or add window, preheat and isothermal values.
 * The last one runs a table of bad lists. The tests share no state, so each can run alone.
 */
#include "analysis/SeriesList.h"

#include "analysis/AnalysisError.h"

#include <gtest/gtest.h>

namespace vorn::analysis {
namespace {

TEST(ReadSeriesList, EachLineACurveWithItsHeatingRate) {
    // One text mixes what the reader must accept: a '#' line, a header, a blank line, a CRLF
    // ending, a quoted name, and comma, semicolon and tab as separators. The first three lines
    // give no entry, so three curves remain.
    const std::string text = "# three heating rates\n"
                             "file,beta_K_min,area_mm2\n"
                             "\n"
                             "slow.csv,0.5\r\n"
                             "\"sub/mid.csv\" ; 2 ; 3.5\n"
                             "/data/fast.csv\t8,\n";
    const std::vector<SeriesListEntry> entries = ReadSeriesList(text, "/lists/run.txt");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].file, "/lists/slow.csv");
    // This line ends in CRLF: a carriage return left on the field would make it "0.5\r", not a
    // plain number.
    EXPECT_EQ(entries[0].heatingRate, 0.5);
    EXPECT_FALSE(entries[0].area);
    EXPECT_EQ(entries[1].file, "/lists/sub/mid.csv");
    EXPECT_EQ(entries[1].area, 3.5);
    // An absolute path is the list's word, and an empty area none.
    EXPECT_EQ(entries[2].file, "/data/fast.csv");
    EXPECT_EQ(entries[2].heatingRate, 8);
    EXPECT_FALSE(entries[2].area);
    // A list in the working folder names its files as they are.
    EXPECT_EQ(ReadSeriesList("a.csv,1\n", "list.txt").front().file, "a.csv");
}

// A first line naming columns gives them in its order; the window's columns are optional, an
// empty field none.
TEST(ReadSeriesList, AHeaderNamesTheColumns) {
    // No column stands at its headerless place here, so a reader going by position would take 325
    // for the file name.
    const std::string text = "td_K;file;field_V_m;beta_K_min;tp_K\n"
                             "325;w1.csv;1e6;2;330\n"
                             "335;w2.csv;;2;340\n";
    const std::vector<SeriesListEntry> entries = ReadSeriesList(text, "l.txt");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].file, "w1.csv");
    EXPECT_EQ(entries[0].heatingRate, 2);
    EXPECT_FALSE(entries[0].area);
    EXPECT_EQ(entries[0].window.polingTemperature, 330);
    EXPECT_EQ(entries[0].window.fieldOffTemperature, 325);
    EXPECT_EQ(entries[0].window.field, 1e6);
    // The empty field between the two semicolons must keep its place. Were it dropped, 2 would
    // move into field_V_m and 340 into beta_K_min.
    EXPECT_FALSE(entries[1].window.field);
    // Without the window's columns a curve has no window.
    const SeriesListEntry plain = ReadSeriesList("beta_K_min,file\n3,a.csv\n", "l.txt").front();
    EXPECT_EQ(plain.file, "a.csv");
    EXPECT_EQ(plain.heatingRate, 3);
    EXPECT_FALSE(plain.window.polingTemperature || plain.window.fieldOffTemperature);
}

// A header naming tstop_K gives each curve its preheat; the third column is then not the area.
TEST(ReadSeriesList, APreheatColumnNamedByTheHeader) {
    const std::vector<SeriesListEntry> entries =
        ReadSeriesList("file,beta_K_min,tstop_K\na.csv,60,320\nb.csv;60;335.5\n", "l.txt");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].tstop, 320);
    EXPECT_FALSE(entries[0].area);
    EXPECT_EQ(entries[1].tstop, 335.5);
    const std::vector<SeriesListEntry> withArea =
        ReadSeriesList("file,beta_K_min,area_mm2,tstop_K\na.csv,60,2,320\n", "l.txt");
    // With both columns named, 2 and 320 must go to different members; a reader that swapped them
    // would fail here.
    EXPECT_EQ(withArea.front().area, 2);
    EXPECT_EQ(withArea.front().tstop, 320);
    EXPECT_FALSE(ReadSeriesList("file,beta_K_min,area_mm2\na.csv,60,2\n", "l.txt").front().tstop);
}

// A header naming iso_K marks isothermal curves, whose lines need no heating rate.
TEST(ReadSeriesList, IsothermalCurvesNamedByTheHeader) {
    const std::vector<SeriesListEntry> iso =
        ReadSeriesList("file,iso_K\na.csv,420\nb.csv,435.5\n", "l.txt");
    ASSERT_EQ(iso.size(), 2u);
    EXPECT_EQ(iso[0].isoTemperature, 420);
    // Without a beta_K_min column the rate reads 0, so isoTemperature is what marks such an entry.
    EXPECT_EQ(iso[0].heatingRate, 0);
    EXPECT_EQ(iso[1].isoTemperature, 435.5);
    // Each line fills one of the two columns and leaves the other empty: the first has a rate of
    // 60, the second a temperature of 440. A line with both empty is refused, as the case
    // 'a.csv,,' below shows.
    const std::vector<SeriesListEntry> mixed =
        ReadSeriesList("file,beta_K_min,iso_K\ntl.csv,60,\niso.csv,,440\n", "l.txt");
    ASSERT_EQ(mixed.size(), 2u);
    EXPECT_EQ(mixed[0].heatingRate, 60);
    EXPECT_FALSE(mixed[0].isoTemperature);
    EXPECT_FALSE(mixed[0].area);
    EXPECT_EQ(mixed[1].isoTemperature, 440);
}

TEST(ReadSeriesList, ALineThatIsNoneNamesItself) {
    // A list and the whole message it must raise, compared to the letter, so rewording a message
    // means changing its case here.
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"a.csv,1\nb.csv\n",
         "ファイル l.txt の 2 行目: 'b.csv' はファイル名と温度上昇率 (K/min) の行ではありません"},
        {"a.csv,1\n,2\n",
         "ファイル l.txt の 2 行目: ',2' はファイル名と温度上昇率 (K/min) の行ではありません"},
        {"a.csv,1\nb.csv,fast\n",
         "ファイル l.txt の 2 行目: 温度上昇率 'fast' は正の数値ではありません"},
        {"a.csv,1\nb.csv,-2\n",
         "ファイル l.txt の 2 行目: 温度上昇率 '-2' は正の数値ではありません"},
        {"# c\na.csv,1,0\n", "ファイル l.txt の 2 行目: 断面積 '0' は正の数値ではありません"},
        // A header's names and the window's values.
        {"file,beta_K_min,tq_K\n",
         "ファイル l.txt の 1 行目: 列名 'tq_K' は使えません: 使える列名は file, beta_K_min, "
         "area_mm2, tp_K, td_K, field_V_m, tstop_K, iso_K です"},
        {"file,beta_K_min,file\n", "ファイル l.txt の 1 行目: 列名 'file' が二度あります"},
        {"# c\nfile,tp_K\n", "ファイル l.txt の 2 行目: 列 beta_K_min がありません"},
        {"file,beta_K_min,tp_K\na.csv,2,hot\n",
         "ファイル l.txt の 2 行目: 分極温度 Tp 'hot' は正の数値ではありません"},
        {"file,beta_K_min,tp_K,td_K\na.csv,2,300,300\n",
         "ファイル l.txt の 2 行目: 電界を除く温度 Td 300 K が分極温度 Tp 300 K "
         "より低くありません"},
        {"file,beta_K_min,tp_K\na.csv,2,inf\n",
         "ファイル l.txt の 2 行目: 分極温度 Tp 'inf' は正の数値ではありません"},
        {"file,beta_K_min,field_V_m\na.csv,2,-1\n",
         "ファイル l.txt の 2 行目: 分極電界 '-1' は正の数値ではありません"},
        {"file,beta_K_min\n,2\n",
         "ファイル l.txt の 2 行目: ',2' はファイル名と温度上昇率 (K/min) の行ではありません"},
        {"file,iso_K\na.csv,warm\n",
         "ファイル l.txt の 2 行目: 等温測定の温度 'warm' は正の数値ではありません"},
        {"file,beta_K_min,iso_K\na.csv,,\n",
         "ファイル l.txt の 2 行目: 'a.csv,,' はファイル名と温度上昇率 (K/min) の行ではありません"},
        {"file,beta_K_min,tstop_K\na.csv,1,hot\n",
         "ファイル l.txt の 2 行目: 予備加熱温度 'hot' は正の数値ではありません"},
        // Bytes that are no UTF-8 are quoted as '?', so that the message can be shown.
        {"a.csv,1\nb.csv,3,\xff\xff\n", "ファイル l.txt の 2 行目: 断面積 '?"
                                        "?' は正の数値ではありません"},
    };
    for (const Case& c : cases) {
        try {
            ReadSeriesList(c.text, "l.txt");
            // Reached only when nothing was thrown. It records the failure without leaving the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << c.text;
        } catch (const EAnalysisError& e) {
            EXPECT_EQ(e.Message(), c.message) << c.text;
        }
    }
}

} // namespace
} // namespace vorn::analysis
