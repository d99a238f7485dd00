// vorn-cli as a reader of its output sees it: the time from the start to the first byte on the
// pipe, the whole Run, and the tool's peak memory (the child's maximum resident set).
//
//   vorn_cli_stream_timing PATH-TO-vorn-cli [ARGUMENTS...]

#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PATH-TO-vorn-cli [ARGUMENTS...]\n", argv[0]);
        return 2;
    }
    int ends[2];
    if (pipe(ends) != 0) {
        return 1;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(ends[1], STDOUT_FILENO);
        close(ends[0]);
        close(ends[1]);
        execv(argv[1], argv + 1);
        _exit(127);
    }
    close(ends[1]);
    std::vector<char> buffer(1 << 16);
    double firstByteMs = -1;
    unsigned long long bytes = 0;
    for (;;) {
        const ssize_t got = read(ends[0], buffer.data(), buffer.size());
        if (got <= 0) {
            break;
        }
        if (firstByteMs < 0) {
            firstByteMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
        bytes += static_cast<unsigned long long>(got);
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    const double totalMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::printf("first byte %.2f ms, whole Run %.0f ms, %llu bytes, peak memory %.1f MiB, "
                "exit status %d\n",
                firstByteMs, totalMs, bytes, static_cast<double>(usage.ru_maxrss) / 1024,
                WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    return 0;
}
