#include "cli/CommandLineProgram.h"

#include "calc/DecimalSeparator.h"
#include "calc/Messages.h"
#include "results/TemporaryFileCleanup.h"

#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <unistd.h>

namespace vorn::cli {

namespace {

// A standard stream the program was started without (`>&-`) keeps its number, taken by /dev/null
// opened the other way round: writing it, or reading standard input, fails with EBADF as on the
// closed stream, and no file the program opens (a save's temporary file) takes the number and
// receives what was meant for the stream.
void HoldClosedStandardStreams() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            const int held = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
            if (held >= 0 && held != fd) {
                ::close(held);
            }
        }
    }
}

} // namespace

void SetUpCommandLineProgram() {
    HoldClosedStandardStreams();
    if (std::setlocale(LC_ALL, "") == nullptr) {
        SetDecimalSeparator('.');
    } else {
        const std::lconv* conventions = std::localeconv();
        SetDecimalSeparator(
            DecimalSeparatorFromSymbol(conventions ? conventions->decimal_point : nullptr));
    }
    RemoveTemporaryFilesOnSignals({SIGINT, SIGTERM, SIGHUP});
    std::signal(SIGXFSZ, SIG_IGN);
}

int RunWithStandardOutput(const char* program, const std::function<int(StandardOutput&)>& body) {
    StandardOutput out;
    try {
        const int status = body(out);
        // Closing belongs inside the try: an OutputError raised only at this point still turns a
        // successful body into ExitFailure.
        out.Close();
        return status;
    } catch (const OutputError& e) {
        std::fprintf(stderr, "%s: standard output: %s\n", program, std::strerror(e.error));
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s\n", messages::OutOfMemory);
    }
    return ExitFailure;
}

namespace {

std::string ExecutableFolder() {
    std::string path(PATH_MAX, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0) {
        return ".";
    }
    // readlink adds no terminating null and reports only the length, so the buffer is cut to the
    // bytes it filled.
    path.resize(static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

} // namespace

void ExecuteFitProgram(char** arguments) {
    // Installed, the fit program lives in the library-executables folder; in the build tree,
    // beside vorn-cli.
    const std::string folder = ExecutableFolder();
    const std::string candidates[] = {folder + "/" VORN_FIT_PROGRAM_FROM_BINDIR,
                                      folder + "/vorn-cli-fit"};
    std::string name = "vorn-cli fit";
    // The pointers refer to `name` and to the caller's strings, which must stay alive until execv;
    // execv also needs the null pointer at the end.
    std::vector<char*> argv = {name.data()};
    for (char** argument = arguments; *argument != nullptr; ++argument) {
        argv.push_back(*argument);
    }
    argv.push_back(nullptr);
    int error = ENOENT;
    for (const std::string& candidate : candidates) {
        execv(candidate.c_str(), argv.data());
        // execv returns only on failure. A missing candidate is expected, so another error, such
        // as EACCES, takes precedence in the message over ENOENT.
        if (errno != ENOENT) {
            error = errno;
        }
    }
    std::fprintf(stderr, "vorn-cli: cannot start the fit program (%s): %s\n", candidates[0].c_str(),
                 std::strerror(error));
}

} // namespace vorn::cli
