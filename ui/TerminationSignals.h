#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace vorn {

// Turns SIGTERM, SIGINT and SIGHUP into a call on the event loop, so that the program can end as if
// its window had been closed. A signal handler may do next to nothing, so it only writes a byte
// into a pipe whose other end the event loop watches.
class TerminationSignals final : public QObject {
    Q_OBJECT

public:
    // Installs the handlers; `onSignal` runs on the event loop for each signal.
    explicit TerminationSignals(std::function<void()> onSignal, QObject* parent = nullptr);
    ~TerminationSignals() override;

private:
    void Drain();

    std::function<void()> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace vorn
