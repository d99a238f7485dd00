#pragma once

#include <cstddef>
#include <functional>

namespace vorn::analysis {

// The fit's one scheduler of parallel work. Calls task(i) once for every i from 0 to count - 1
// and returns when every call has returned. The calling thread works on the tasks, and so do as
// many helper threads as the process' budget allows: one fewer than the cores the process may
// run on (taskset, a container's cpuset), shared by every call at once. A call made inside a
// task (a curve's searches inside a series' curve) takes what the outer call left, often
// nothing, and then runs its tasks on its own thread: the threads at work never outnumber the
// cores, plus the threads that call from outside (the window's worker, the command line's main
// thread). Each thread takes the next index when it is free, so that long and short tasks even
// out.
//
// A thread that cannot be started (pthread_create refused under a limit on processes or on
// address space) leaves its share to those that run, down to the calling thread alone. That is
// why this is not oneTBB's parallel_for: oneTBB starts its workers inside its scheduler, where a
// failed pthread_create ends the process by std::terminate.
//
// `task` must not throw: on the other threads an exception would end the process.
void ForEachOnThreads(std::size_t count, const std::function<void(std::size_t)>& task);

// The helper threads the budget allows the process: the usable cores less one.
std::size_t HelperThreadBudget();

} // namespace vorn::analysis
