#include "app/BackgroundJob.h"

#include "app/GuiThread.h"

namespace app {

BackgroundJob::BackgroundJob(QObject* context) : m_context(context)
{
    GuiThreadCalls::Instance();
}

void BackgroundJob::Cancel()
{
    ++m_generation;
    if (m_progress)
        m_progress->Cancel();
    if (m_thread.joinable())
        m_thread.join();
    m_progress.reset();
}

void BackgroundJob::Start(std::function<void()> work, std::function<void()> done)
{
    Cancel();
    const std::uint64_t generation = m_generation;
    m_progress = std::make_unique<util::WorkProgress>();
    m_finished = std::make_shared<std::atomic<bool>>(false);
    m_thread = std::thread([this, generation, progress = m_progress.get(), finished = m_finished,
                            work = std::move(work), done = std::move(done)] {
        bool completed = false;
        {
            util::ScopedProgress bound(*progress);
            try {
                work();
                completed = true;
            } catch (...) {
                // Cancelled, or out of memory: nothing is shown for this piece.
            }
        }
        *finished = true;
        if (!completed)
            return;
        // The object lives until this thread has been joined, so the call may name it; the call
        // is dropped if the context is gone by the time it would run. Through the window's own
        // queue, so that a thread checker sees the hand-over (Qt's event queue it cannot see).
        GuiThreadCalls::Instance().Post(m_context, [this, generation, done] {
            if (generation == m_generation)
                done();
        });
    });
}

}  // namespace app
