// Preloaded into vorn-cli fit by the tests (LD_PRELOAD) to refuse threads on purpose: from the
// VORN_FAIL_THREADS_FROM-th call on (counted from 0), pthread_create fails with EAGAIN, as it
// does under a limit on processes (ulimit -u, a cgroup's pids) or on address space (ulimit -v).

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <pthread.h>

namespace {

using CreateFunction = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

std::atomic<long> calls{0};

long FirstFailingCall() {
    static const long first = [] {
        const char* value = std::getenv("VORN_FAIL_THREADS_FROM");
        return value != nullptr ? std::atol(value) : -1L;
    }();
    return first;
}

} // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*routine)(void*), void* argument) {
    if (FirstFailingCall() >= 0 && calls++ >= FirstFailingCall()) {
        return EAGAIN;
    }
    static const auto real = reinterpret_cast<CreateFunction>(dlsym(RTLD_NEXT, "pthread_create"));
    return real(thread, attributes, routine, argument);
}
