/*
 * The signal handler writes a byte into one end of a socket pair, and a notifier on the other end
 * has the event loop call Drain, which runs the callback. The pair is shared by the whole file
 * because a handler receives no object, so only one instance may exist at a time.
 */
#include "ui/TerminationSignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vorn {

namespace {

std::array<int, 2> pipeEnds = {-1, -1};

extern "C" void WriteSignalByte(int) {
    // The interrupted code may be about to read errno, which write can change.
    const int savedErrno = errno;
    const char byte = 1;
    // Nothing to do when the pipe is full: a wake-up is pending anyway.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[0], &byte, 1);
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void()> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
    // Non-blocking, so a full buffer cannot hang the handler and Drain's loop ends once the buffer
    // is empty.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pipeEnds.data()) !=
        0) {
        return;
    }
    notifier_ = new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::Drain);

    struct sigaction action = {};
    action.sa_handler = WriteSignalByte;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    // Null means the pair was not created and no handler was installed.
    if (notifier_ == nullptr) {
        return;
    }
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGHUP, SIG_DFL);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds = {-1, -1};
}

void TerminationSignals::Drain() {
    std::array<char, 64> bytes;
    // Three signals pending together are read here in one go and lead to one callback.
    while (::read(pipeEnds[1], bytes.data(), bytes.size()) > 0) {
    }
    onSignal_();
}

} // namespace vorn
