#pragma once
// One piece of quiet work at a time on a thread of its own, for what the window works out while
// the user goes on (the status line's counts of a big text): a new start cancels the piece that
// runs, and only the newest piece's result arrives, on the GUI thread.

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "util/Progress.h"

namespace app {

class BackgroundJob {
public:
    // done calls arrive through context's event loop.
    // Made on the GUI thread (it makes the queue that carries the done calls there).
    explicit BackgroundJob(QObject* context);
    ~BackgroundJob() { Cancel(); }
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;

    // Cancels the running piece, then runs work on the thread; done follows on the GUI thread
    // unless work was cancelled or threw, or another piece started meanwhile.
    void Start(std::function<void()> work, std::function<void()> done);
    // Cancels the running piece and waits for it to leave (it checks often).
    void Cancel();
    bool Running() const { return m_thread.joinable() && !*m_finished; }

private:
    QObject* m_context;
    std::thread m_thread;
    std::unique_ptr<util::WorkProgress> m_progress;
    std::shared_ptr<std::atomic<bool>> m_finished = std::make_shared<std::atomic<bool>>(true);
    std::uint64_t m_generation = 0;
};

}  // namespace app
