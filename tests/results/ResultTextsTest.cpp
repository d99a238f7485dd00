/*
 * Checks the Japanese result lines and which of three lists receives them. The line builders are
 * compared first, then each operation runs on recording lists that share a journal, which exposes
 * the order of calls. Finally whole command sequences run on real text lists, and their final
 * texts are compared. Numbers are formatted with the current decimal separator, so a scoped '.'
 * has to be alive whenever lines are built.
 */
#include "results/ResultTexts.h"

#include "calc/CalcState.h"
#include "calc/DecimalSeparator.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vorn {
namespace {

// The state a Run leaves from the form's default inputs, as far as the header reads it.
CalcState DefaultInputs() {
    CalcState state;
    state.TrapDensity = 1e13;
    state.ActivationEnergy = 0.8;
    state.EscapeFrequency = 1e8;
    state.StartTemperature = 200;
    state.EndTemperature = 400;
    state.HeatingRate = 2;
    state.Area = 1;
    state.IntegrationStep = 0.1;
    return state;
}

// Must stay above DefaultHeader, which copies it: globals in one source file are initialised in
// the order of their definitions.
const std::string Heading = "温度(K)         放出電流(nA)";

// Eight parameter lines and the column heading. The numbers appear as the number formatting gives
// them, so 1e13 is written out with all its zeros.
const std::vector<std::string> DefaultHeader = {
    "トラップの面密度＝10000000000000(cm-2)",
    "活性化エネルギー＝0.8(eV)",
    "脱出周波数＝100000000(Hz)",
    "開始温度＝200(K)",
    "終了温度＝400(K)",
    "温度上昇率＝2(K/mm)",
    "断面積＝1(mm-2)",
    "積分精度＝0.1",
    Heading,
};

// Ends every line with a break, the last one too, so blocks can be joined with + alone; an empty
// list gives an empty text.
std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

TEST(ResultTextsTest, HeaderLinesOfTheDefaultInputs) {
    const ScopedDecimalSeparator dot('.');
    const auto lines = HeaderLines(DefaultInputs());
    // Copied into a vector so that one comparison covers the number of lines, their order and
    // their wording.
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()), DefaultHeader);
}

TEST(ResultTextsTest, DataLineIsTemperatureNineSpacesCurrent) {
    const ScopedDecimalSeparator dot('.');
    struct Case {
        // Temperatures go through the same formatting as currents: 200.5 keeps its fraction and
        // 200 gets no decimal point.
        double temperature;
        double current;
        const char* line;
    } const cases[] = {
        {200, 0, "200         0"},
        {201, 1.602e-19, "201         1.602E-19"},
        {400, 0.5, "400         0.5"},
        {200.5, -0.5, "200.5         -0.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(DataLine(c.temperature, c.current), c.line);
    }
}

TEST(ResultTextsTest, PeakReportHasTheTemperatureFirstAndTenSpaces) {
    const ScopedDecimalSeparator dot('.');
    const auto zero = PeakReportLines(0, 0);
    EXPECT_EQ(std::vector<std::string>(zero.begin(), zero.end()),
              (std::vector<std::string>{"ピーク値", Heading, "0          0"}));
    // Index 2 is the value line, after the title and the column heading. It has ten spaces where a
    // data line has nine.
    EXPECT_EQ(PeakReportLines(202, 0.5)[2], "202          0.5");
}

// A list that notes every call, in one journal shared by the three lists, to show which list
// receives what and in which order.
class RecordingList final : public LineList {
public:
    // Keeps a reference to the journal, so the journal has to outlive the list.
    RecordingList(std::string name, std::vector<std::string>& journal)
        : name_(std::move(name)), journal_(journal) {}

    void Clear() override { journal_.push_back(name_ + " cleared"); }
    void AppendLine(std::string_view line) override {
        journal_.push_back(name_ + " + " + std::string(line));
    }

private:
    std::string name_;
    std::vector<std::string>& journal_;
};

TEST(ResultTextsTest, EachOperationFillsTheListsInItsOrderOneLineAtATime) {
    const ScopedDecimalSeparator dot('.');
    // Builds the entries that RecordingList writes for appended lines, such as "save + 200
    // 0".
    auto appended = [](const char* list, const std::vector<std::string>& lines) {
        std::vector<std::string> entries;
        for (const std::string& line : lines) {
            entries.push_back(std::string(list) + " + " + line);
        }
        return entries;
    };
    // Takes the first list by value because it extends and returns it. Joining whole blocks states
    // that one list receives all its lines before the next list gets its first.
    auto concat = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<std::string> report = {"ピーク値", Heading, "202          0.5"};

    // The journals also show who is left out: headers and data lines do not go to the peak list,
    // and peak reports do not go to the listing.
    struct Case {
        const char* what;
        std::function<void(ResultLists&)> operation;
        std::vector<std::string> journal;
    } const cases[] = {
        {"ClearResults",
         [](ResultLists& lists) { ClearResults(lists); },
         {"listing cleared", "peak cleared", "save cleared"}},
        {"WriteHeader", [](ResultLists& lists) { WriteHeader(lists, DefaultInputs()); },
         concat(appended("listing", DefaultHeader), appended("save", DefaultHeader))},
        {"AppendDataLine",
         [](ResultLists& lists) { AppendDataLine(lists, 200, 0); },
         {"listing + 200         0", "save + 200         0"}},
        {"AppendPeakReport", [](ResultLists& lists) { AppendPeakReport(lists, 202, 0.5); },
         concat(appended("peak", report), appended("save", report))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh for every case, and declared before the lists that refer to it.
        std::vector<std::string> journal;
        RecordingList listing("listing", journal);
        RecordingList peak("peak", journal);
        RecordingList save("save", journal);
        // The three are matched by position, listing, peak, save, and share a type, so the
        // compiler would not notice a swap.
        ResultLists lists{listing, peak, save};
        c.operation(lists);
        EXPECT_EQ(journal, c.journal);
    }
}

// The three memos from start-up on, driven the way the commands drive them.
class ResultListsTest : public ::testing::Test {
public:
    TextLineList memo1{"Memo1\r\n"};
    TextLineList memo2{"Memo2\r\n"};
    TextLineList memo3{"Memo3\r\n"};
    // Refers to the memos instead of holding copies. Giving a memo a new TextLineList between
    // cases therefore keeps this valid, and the memos show what the commands wrote.
    ResultLists lists{memo1, memo2, memo3};

private:
    // Lives as long as the fixture, so the separator is '.' throughout each test that uses it.
    ScopedDecimalSeparator dot_{'.'};
};

using Step = std::function<void(ResultListsTest&)>;

void RunThreePoints(ResultListsTest& t) {
    // Clearing comes first, which is what drops the start-up texts and the reports of an earlier
    // Run.
    ClearResults(t.lists);
    WriteHeader(t.lists, DefaultInputs());
    AppendDataLine(t.lists, 200, 0);
    AppendDataLine(t.lists, 201, 1.602e-19);
    AppendDataLine(t.lists, 202, 0.5);
}
void PressPeak(ResultListsTest& t) {
    AppendPeakReport(t.lists, 202, 0.5);
}
void PressPeakInZeroState(ResultListsTest& t) {
    // Zero temperature and current are what the report shows when no Run has found a peak yet.
    AppendPeakReport(t.lists, 0, 0);
}
void PressClear(ResultListsTest& t) {
    ClearResults(t.lists);
}
void RemoveSaveBufferFinalBreak(ResultListsTest& t) {
    const std::string text = t.memo3.Text();
    // Cuts the last "\r\n". The text must hold at least these two characters, or the subtraction
    // would wrap around; the one case that uses this step runs three points first.
    t.memo3 = TextLineList(text.substr(0, text.size() - 2));
}

TEST_F(ResultListsTest, CommandSequencesLeaveTheseTexts) {
    const std::string header = Lines(DefaultHeader);
    const std::string data = Lines({"200         0", "201         1.602E-19", "202         0.5"});
    const std::string report = Lines({"ピーク値", Heading, "202          0.5"});
    const std::string zeroReport = Lines({"ピーク値", Heading, "0          0"});

    // In the last case the save buffer ends in an unfinished line. The report then starts with a
    // break that completes this line, and its own last line stays without one, while the peak list
    // still gets the report with its final break.
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::string memo1;
        std::string memo2;
        std::string memo3;
    } const cases[] = {
        {"Peak before any run",
         {PressPeakInZeroState},
         "Memo1\r\n",
         "Memo2\r\n" + zeroReport,
         "Memo3\r\n" + zeroReport},
        {"Run", {RunThreePoints}, header + data, "", header + data},
        {"RunThreePoints, then Peak twice",
         {RunThreePoints, PressPeak, PressPeak},
         header + data,
         report + report,
         header + data + report + report},
        {"a second Run drops the reports of the first",
         {RunThreePoints, PressPeak, RunThreePoints},
         header + data,
         "",
         header + data},
        {"Clear", {RunThreePoints, PressPeak, PressClear}, "", "", ""},
        {"Peak after Clear", {RunThreePoints, PressClear, PressPeak}, "", report, report},
        {"Peak after the user removed the save buffer's final line break",
         {RunThreePoints, RemoveSaveBufferFinalBreak, PressPeak},
         header + data,
         report,
         header + data.substr(0, data.size() - 2) + "\r\nピーク値\r\n" + Heading +
             "\r\n202          0.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One fixture object serves all cases, so each begins by restoring the start-up texts.
        memo1 = TextLineList("Memo1\r\n");
        memo2 = TextLineList("Memo2\r\n");
        memo3 = TextLineList("Memo3\r\n");
        for (const Step& step : c.steps) {
            step(*this);
        }
        EXPECT_EQ(memo1.Text(), c.memo1);
        EXPECT_EQ(memo2.Text(), c.memo2);
        EXPECT_EQ(memo3.Text(), c.memo3);
    }
}

} // namespace
} // namespace vorn
