// Preloaded into vorn-cli by the tests (LD_PRELOAD) to send a termination signal at the worst
// moment: SIGTERM is raised the instant open(2) has created a file whose path contains
// VORN_SIGNAL_AFTER_CREATING, before the caller gets its descriptor back.

#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>

namespace {

using OpenFunction = int (*)(const char*, int, ...);

int OpenAndSignal(const char* symbol, const char* path, int flags, mode_t mode) {
    const auto real = reinterpret_cast<OpenFunction>(dlsym(RTLD_NEXT, symbol));
    const int fd = real(path, flags, mode);
    const char* marker = std::getenv("VORN_SIGNAL_AFTER_CREATING");
    if (fd >= 0 && (flags & O_CREAT) != 0 && marker != nullptr && *marker != '\0' &&
        std::strstr(path, marker) != nullptr) {
        std::raise(SIGTERM);
    }
    return fd;
}

mode_t ModeOf(int flags, va_list arguments) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE
               ? static_cast<mode_t>(va_arg(arguments, unsigned))
               : 0;
}

} // namespace

extern "C" int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return OpenAndSignal("open", path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return OpenAndSignal("open64", path, flags, mode);
}
