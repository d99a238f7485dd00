#pragma once

#include "analysis/SeriesFit.h"
#include "python/Messages.h"

#include <pybind11/pybind11.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace vorn::python {

// The observer of a fit that RunReleased runs: a flag that the calling thread sets and the fit's
// threads read. They never take the GIL: a fit on one of a thread pool's threads runs beside
// the others, and a fit's own threads cannot wait for an interpreter that waits for them.
class StopFlag final : public analysis::SeriesObserver {
public:
    bool StopRequested() override { return stopped_.load(std::memory_order_relaxed); }
    void Stop() { stopped_.store(true, std::memory_order_relaxed); }

private:
    std::atomic<bool> stopped_{false};
};

// How often the calling thread looks whether to stop: a Ctrl-C is honoured within this and the
// fit's own reaction (analysis/fit/StopPoll.h), and the stop callable is called as often.
inline constexpr std::chrono::milliseconds StopLookInterval{20};

// With the GIL: a signal whose Python handler raised (KeyboardInterrupt for Ctrl-C) or a stop
// callable that raised is kept in `raised`, the fit told to stop; so is a callable that returned
// true, whereupon the fit ends with EFitCancelled. Python runs signal handlers on its main thread
// only: on another, PyErr_CheckSignals does nothing and only the callable can stop the fit.
inline void LookForStop(const pybind11::object& stop, StopFlag& flag,
                        std::optional<pybind11::error_already_set>& raised) {
    if (PyErr_CheckSignals() != 0) {
        raised.emplace();
        flag.Stop();
        return;
    }
    if (stop.is_none() || flag.StopRequested()) {
        return;
    }
    try {
        const pybind11::object answer = stop();
        const int yes = PyObject_IsTrue(answer.ptr());
        if (yes < 0) {
            throw pybind11::error_already_set();
        }
        if (yes == 1) {
            flag.Stop();
        }
    } catch (pybind11::error_already_set& e) {
        raised.emplace(std::move(e));
        flag.Stop();
    }
}

// Runs work(observer), which must touch no Python object, on a thread of its own, while the
// calling thread releases the GIL and looks every StopLookInterval whether to stop
// (LookForStop). Returns what the work returns or throws what it throws; an exception raised
// in Python meanwhile (KeyboardInterrupt, the callable's) goes first, after the work has ended.
template <typename Work> auto RunReleased(Work work, const pybind11::object& stop) {
    using Result = decltype(work(static_cast<analysis::SeriesObserver*>(nullptr)));
    StopFlag flag;
    std::packaged_task<Result()> task([&] { return work(&flag); });
    std::future<Result> done = task.get_future();
    std::optional<pybind11::error_already_set> raised;
    bool started = true;
    {
        pybind11::gil_scoped_release release;
        std::thread worker;
        try {
            worker = std::thread(std::move(task));
        } catch (const std::system_error&) {
            started = false;
        }
        if (started) {
            try {
                while (done.wait_for(StopLookInterval) != std::future_status::ready) {
                    pybind11::gil_scoped_acquire acquire;
                    if (!raised) {
                        LookForStop(stop, flag, raised);
                    }
                }
            } catch (...) {
                // Nothing may leave while the fit still reads the caller's data.
                flag.Stop();
                worker.join();
                throw;
            }
            worker.join();
        }
    }
    if (!started) {
        throw std::runtime_error(messages::NoThread);
    }
    if (raised) {
        throw std::move(*raised);
    }
    return done.get();
}

} // namespace vorn::python
