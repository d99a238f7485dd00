// The fit's scheduler: every task once, and nested calls that share one budget of threads, so
// that a series of curves, each with its own parallel searches, never runs more threads than the
// process has cores.

#include "analysis/fit/ForEachOnThreads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace vorn::analysis {
namespace {

// Counts the tasks running at once and keeps the most.
class Occupancy {
public:
    void Enter() {
        const int now = ++running_;
        int most = most_.load();
        while (now > most && !most_.compare_exchange_weak(most, now)) {
        }
        // Long enough for the other threads to be at work too.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        --running_;
    }
    int Most() const { return most_.load(); }

private:
    std::atomic<int> running_{0};
    std::atomic<int> most_{0};
};

TEST(ForEachOnThreads, CallsEveryTaskOnceAndNestedCallsShareTheBudget) {
    const std::size_t budget = HelperThreadBudget();
    struct Case {
        std::size_t outer;
        std::size_t inner;
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{3, 0}, Case{24, 2}, Case{5, 7}}) {
        SCOPED_TRACE(std::to_string(c.outer) + " x " + std::to_string(c.inner));
        std::vector<std::atomic<int>> calls(c.outer * std::max<std::size_t>(c.inner, 1));
        Occupancy occupancy;
        ForEachOnThreads(c.outer, [&](std::size_t i) {
            if (c.inner == 0) {
                ++calls[i];
                occupancy.Enter();
                return;
            }
            ForEachOnThreads(c.inner, [&](std::size_t j) {
                ++calls[i * c.inner + j];
                occupancy.Enter();
            });
        });
        for (std::size_t k = 0; k < calls.size(); ++k) {
            EXPECT_EQ(calls[k].load(), 1) << k;
        }
        // The calling thread and the helpers of the budget, however deep the calls nest.
        EXPECT_LE(occupancy.Most(), static_cast<int>(budget + 1));
    }
    // Every helper went back: a later call has the whole budget again.
    std::vector<std::thread::id> ids(64);
    ForEachOnThreads(ids.size(), [&](std::size_t i) {
        ids[i] = std::this_thread::get_id();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    std::sort(ids.begin(), ids.end());
    const auto threadsSeen =
        static_cast<std::size_t>(std::unique(ids.begin(), ids.end()) - ids.begin());
    EXPECT_LE(threadsSeen, budget + 1);
    if (budget > 0) {
        EXPECT_GT(threadsSeen, 1U);
    }
}

} // namespace
} // namespace vorn::analysis
