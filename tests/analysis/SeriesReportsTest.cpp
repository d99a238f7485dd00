/*
 * Builds a heating-rate series result by hand, with no fit behind it, renders it with
 * SeriesTextReport and checks where the columns land in the text. The two curves differ strongly
 * in name length, so a column of fixed width would put their values out of line. Each table of the
 * report is picked out by how its lines begin, then its rows are compared with the header or,
 * where none is given, with the first row.
 */
#include "analysis/SeriesReports.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace vorn::analysis {
namespace {

// The lines of `text` that start with one of `starts`, in order.
std::vector<std::string> LinesStartingWith(const std::string& text,
                                           const std::vector<std::string>& starts) {
    // Lines come back in the order of the text, not of `starts`, so a caller pairing them by index
    // must list `starts` in report order. A line matching two starts is added twice.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        for (const std::string& start : starts) {
            if (line.starts_with(start)) {
                lines.push_back(line);
            }
        }
    }
    return lines;
}

// A name longer than the columns were drawn for widens its column: every row's next column
// starts where the header's does, clear of the longest name.
TEST(SeriesTextReport, LongNamesWidenTheirColumn) {
    const std::string longName = "2026-11-03_sample-A_annealed-400C_beta-0.5Kmin.csv";
    const std::string shortName = "b2.csv";
    SeriesResult result;
    result.method = SeriesMethod::HeatingRate;
    SharedPeak peak;
    peak.peak = 1;
    peak.e = 1.2;
    peak.nu = 1e12;
    for (const auto& [name, rate] : {std::pair{longName, 0.5}, std::pair{shortName, 2.0}}) {
        SeriesCurveResult curve;
        curve.name = name;
        curve.fit.heatingRate = rate;
        result.curves.push_back(curve);
        HeatingRatePoint point;
        point.curve = name;
        point.heatingRate = rate;
        point.tm = 400;
        peak.points.push_back(point);
    }
    result.peaks.push_back(peak);
    const std::string report = SeriesTextReport(result);

    struct Table {
        std::vector<std::string> starts;
        std::string nextColumn; // the header's text where the column after the names begins
        std::vector<std::string> nextValues;
    };
    const std::vector<Table> tables = {
        {{"curve ", longName, shortName}, "beta (K/min)", {"0.5", "2"}},
        {{"  " + longName, "  " + shortName}, "", {"0.5 K/min", "2 K/min"}},
    };
    for (const Table& table : tables) {
        const std::vector<std::string> lines = LinesStartingWith(report, table.starts);
        ASSERT_EQ(lines.size(), table.starts.size()) << report;
        std::size_t column = std::string::npos;
        // With a header, row 0 sets the column and the values begin at row 1, hence `i - first`
        // below.
        std::size_t first = 0;
        if (!table.nextColumn.empty()) {
            column = lines[0].find(table.nextColumn);
            first = 1;
        }
        for (std::size_t i = first; i < lines.size(); ++i) {
            // The search begins past the name because names hold the same digits: "0.5" is in the
            // long name and "2" in "b2.csv".
            const std::size_t at =
                lines[i].find(table.nextValues[i - first], table.starts[i].size());
            ASSERT_NE(at, std::string::npos) << lines[i];
            if (column == std::string::npos) {
                column = at;
            }
            EXPECT_EQ(at, column) << report;
        }
        // The long name has 50 characters, so the next column starts at 52 or later, or at 54
        // where rows are indented by two.
        EXPECT_GE(column, longName.size() + 2 + (table.nextColumn.empty() ? 2 : 0)) << report;
    }
}

} // namespace
} // namespace vorn::analysis
