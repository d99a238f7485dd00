#include "analysis/fit/ForEachOnThreads.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <sched.h>
#include <system_error>
#include <thread>
#include <vector>

namespace vorn::analysis {

namespace {

// The cores the scheduler lets this process run on (taskset, a container's cpuset), else all.
std::size_t UsableCores() {
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0) {
        return static_cast<std::size_t>(CPU_COUNT(&cores));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

// The helper threads working for every call at this moment.
std::atomic<std::size_t> helpersAtWork{0};

// Takes up to `wanted` helpers from the budget; returns how many it took.
std::size_t TakeHelpers(std::size_t wanted) {
    const std::size_t budget = HelperThreadBudget();
    std::size_t atWork = helpersAtWork.load();
    std::size_t taken = 0;
    do {
        taken = std::min(wanted, budget - std::min(budget, atWork));
    } while (taken > 0 && !helpersAtWork.compare_exchange_weak(atWork, atWork + taken));
    return taken;
}

// Gives back the helpers a call took, when its threads have been joined.
class HelperLease {
public:
    explicit HelperLease(std::size_t wanted) : taken_(TakeHelpers(wanted)) {}
    ~HelperLease() { helpersAtWork -= taken_; }
    HelperLease(const HelperLease&) = delete;
    HelperLease& operator=(const HelperLease&) = delete;
    std::size_t Taken() const { return taken_; }
    // Gives back at once the helpers that could not be started.
    void Keep(std::size_t started) {
        helpersAtWork -= taken_ - started;
        taken_ = started;
    }

private:
    std::size_t taken_;
};

} // namespace

std::size_t HelperThreadBudget() {
    static const std::size_t budget = UsableCores() - 1;
    return budget;
}

void ForEachOnThreads(std::size_t count, const std::function<void(std::size_t)>& task) {
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            task(i);
        }
    };
    // Declared before the threads, so that the helpers go back to the budget after the joins.
    HelperLease lease(count > 0 ? count - 1 : 0);
    // Joined when they go out of scope, before what they work on.
    std::vector<std::jthread> helpers;
    try {
        helpers.reserve(lease.Taken());
        while (helpers.size() < lease.Taken()) {
            helpers.emplace_back(work);
        }
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    lease.Keep(helpers.size());
    work();
}

} // namespace vorn::analysis
