#pragma once

#include <cstddef>
#include <functional>

namespace vorn::analysis {

// Calls task(i) once for every i from 0 to count - 1, on as many threads as the process has cores
// to run on (at most `count`), the calling thread among them, and returns when every call has
// returned. Each thread takes the next index when it is free, so that long and short tasks even
// out.
//
// A thread that cannot be started (pthread_create refused under a limit on processes or on
// address space) leaves its share to those that run, down to the calling thread alone. That is
// why this is not oneTBB's parallel_for: oneTBB starts its workers inside its scheduler, where a
// failed pthread_create ends the process by std::terminate.
//
// `task` must not throw: on the other threads an exception would end the process.
void ForEachOnThreads(std::size_t count, const std::function<void(std::size_t)>& task);

} // namespace vorn::analysis
