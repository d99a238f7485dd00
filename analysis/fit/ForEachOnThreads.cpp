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

} // namespace

void ForEachOnThreads(std::size_t count, const std::function<void(std::size_t)>& task) {
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            task(i);
        }
    };
    const std::size_t threads = std::min(count, UsableCores());
    // Joined when they go out of scope, before what they work on.
    std::vector<std::jthread> helpers;
    try {
        helpers.reserve(threads);
        while (helpers.size() + 1 < threads) {
            helpers.emplace_back(work);
        }
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    work();
}

} // namespace vorn::analysis
