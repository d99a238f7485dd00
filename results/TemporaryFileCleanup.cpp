#include "results/TemporaryFileCleanup.h"

#include <array>
#include <climits>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace vorn {

namespace {

// A signal handler may only read what is fully written: each slot's path is filled in before
// its flag is raised, and the flag lowered before the slot is reused. A save holds one file at a
// time; the few extra slots cover a program that saves two things at once.
struct Slot {
    volatile std::sig_atomic_t inUse = 0;
    char path[PATH_MAX] = {};
};
std::array<Slot, 4> slots;

extern "C" void RemoveAndEnd(int signalNumber) {
    for (const Slot& slot : slots) {
        if (slot.inUse != 0) {
            ::unlink(slot.path);
        }
    }
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

} // namespace

TemporaryFileRegistration::TemporaryFileRegistration(const std::string& path) : slot_(-1) {
    if (path.size() >= PATH_MAX) {
        return;
    }
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].inUse == 0) {
            std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
            slots[i].inUse = 1;
            slot_ = static_cast<int>(i);
            return;
        }
    }
}

TemporaryFileRegistration::~TemporaryFileRegistration() {
    if (slot_ >= 0) {
        slots[static_cast<std::size_t>(slot_)].inUse = 0;
    }
}

void RemoveTemporaryFilesOnSignals(std::initializer_list<int> signals) {
    struct sigaction action = {};
    action.sa_handler = RemoveAndEnd;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : signals) {
        sigaddset(&action.sa_mask, signalNumber);
    }
    for (const int signalNumber : signals) {
        ::sigaction(signalNumber, &action, nullptr);
    }
}

} // namespace vorn
