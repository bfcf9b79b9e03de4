#pragma once
// Turns the signals that ask a program to end (SIGTERM, SIGHUP, SIGINT) into a call on the event
// loop, so that the window can save the text before the process ends. The signal handler only
// writes the signal's number into a pipe; everything else runs as an ordinary event.

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace app {

class TerminationWatch : public QObject {
public:
    // Installs the handlers; onTermination runs on the event loop once a signal has arrived.
    TerminationWatch(std::function<void(int signalNumber)> onTermination, QObject* parent = nullptr);
    ~TerminationWatch() override;

private:
    void OnReadable();

    std::function<void(int)> m_onTermination;
    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace app
