#pragma once

#include <initializer_list>
#include <string>

namespace vorn {

// The temporary files a save has open, for a termination signal to remove: a save interrupted
// by Ctrl-C, a `kill` or a closed terminal leaves neither a half-written hidden file nor a
// changed target behind.
//
// A file is registered from just before it is created until it no longer has its temporary name,
// so that no moment is left in which a signal finds it unregistered; RemoveTemporaryFilesOnSignals
// installs handlers that remove every registered file and then end the process by the same
// signal with its default action, so the parent still sees how the process ended.
class TemporaryFileRegistration {
public:
    explicit TemporaryFileRegistration(const std::string& path);
    ~TemporaryFileRegistration();
    TemporaryFileRegistration(const TemporaryFileRegistration&) = delete;
    TemporaryFileRegistration& operator=(const TemporaryFileRegistration&) = delete;

private:
    int slot_;
};

void RemoveTemporaryFilesOnSignals(std::initializer_list<int> signals);

} // namespace vorn
