/*
 * Fills a LineNumbers one push_back at a time and compares it with a plain vector that serves as
 * the model, after the pushes, a reversal and a permutation, then over a million consecutive
 * lines.
 */
#include "analysis/LineNumbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

namespace vorn::analysis {
namespace {

// The size is asserted first so that the indexing stays in range. A failed ASSERT leaves only this
// helper, and the calling test goes on.
void ExpectLines(const LineNumbers& lines, const std::vector<std::int64_t>& expected) {
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(lines[i], expected[i]) << i;
    }
    EXPECT_TRUE(lines == expected);
    EXPECT_EQ(std::vector<std::int64_t>(lines), expected);
}

// Runs that rise, fall, hold single points and repeat a line, put in reverse and permuted as
// the reader's temperature order moves them: the lines read back are those put in.
TEST(LineNumbers, ReadBackWhatWasPutIn) {
    const std::vector<std::vector<std::int64_t>> sequences = {
        {},
        {7},
        {1, 2, 3, 4},
        {9, 8, 7},
        {1, 2, 3, 5, 4, 3, 3, 3, 10, 12, 11},
        {5, 6, 6, 7, 8, 2, 1, 0, -1, 100},
    };
    std::mt19937 generator(3);
    for (const auto& sequence : sequences) {
        LineNumbers lines;
        for (const std::int64_t line : sequence) {
            lines.push_back(line);
        }
        ExpectLines(lines, sequence);
        // Reverse works in place, so it gets a copy: Permuted below still needs the lines in the
        // order they were pushed.
        LineNumbers reversed = lines;
        reversed.Reverse();
        ExpectLines(reversed, std::vector<std::int64_t>(sequence.rbegin(), sequence.rend()));
        std::vector<std::size_t> order(sequence.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::shuffle(order.begin(), order.end(), generator);
        std::vector<std::int64_t> permuted;
        // Each entry of order is the index a line comes from: {2, 0, 1} turns 9, 8, 7 into 7, 9,
        // 8.
        for (const std::size_t from : order) {
            permuted.push_back(sequence[from]);
        }
        ExpectLines(lines.Permuted(order), permuted);
    }
}

TEST(LineNumbers, FollowingLinesTakeOneRun) {
    LineNumbers lines;
    // Index i holds line i + 3, so the last index, 999999, holds 1000002.
    for (std::int64_t line = 3; line < 1000003; ++line) {
        lines.push_back(line);
    }
    EXPECT_EQ(lines.size(), 1000000u);
    EXPECT_EQ(lines.front(), 3);
    EXPECT_EQ(lines.back(), 1000002);
    EXPECT_EQ(lines[123456], 123459);
}

} // namespace
} // namespace vorn::analysis
