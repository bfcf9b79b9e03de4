/*
 * Carries calls to the GUI thread through two queues under one mutex. RunAndWait and Post add an
 * entry, then emit Queued, whose queued connection has RunQueued drain both queues in this
 * object's thread, waited calls first. A later wake-up may therefore find nothing to do.
 */
#include "app/GuiThread.h"

#include <QCoreApplication>
#include <QPointer>

#include <optional>

namespace app {

GuiThreadCalls& GuiThreadCalls::Instance()
{
    // Lives as long as the application object; a later application object gets a new one.
    static QPointer<GuiThreadCalls> calls;
    if (!calls)
        calls = new GuiThreadCalls;
    return *calls;
}

GuiThreadCalls::GuiThreadCalls() : QObject(QCoreApplication::instance())
{
    connect(this, &GuiThreadCalls::Queued, this, &GuiThreadCalls::RunQueued, Qt::QueuedConnection);
}

void GuiThreadCalls::RunAndWait(const std::function<void()>& call)
{
    // Lives on the caller's stack while the queue holds its address; the wait below keeps it alive
    // until done is set.
    Pending pending{&call};
    {
        std::lock_guard lock(m_mutex);
        m_pending.push_back(&pending);
    }
    Q_EMIT Queued();
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [&] { return pending.done; });
}

void GuiThreadCalls::Post(QObject* context, std::function<void()> call)
{
    {
        std::lock_guard lock(m_mutex);
        m_later.push_back(Later{context, std::move(call)});
    }
    Q_EMIT Queued();
}

void GuiThreadCalls::RunQueued()
{
    for (;;) {
        Pending* pending = nullptr;
        std::optional<Later> later;
        {
            // Released before the call runs, so that the call can itself use Post.
            std::lock_guard lock(m_mutex);
            if (!m_pending.empty()) {
                pending = m_pending.front();
                m_pending.pop_front();
            } else if (!m_later.empty()) {
                later.emplace(std::move(m_later.front()));
                m_later.pop_front();
            } else {
                return;
            }
        }
        if (later) {
            if (later->context)
                later->call();
            continue;
        }
        (*pending->call)();  // RunOnGuiThread's call catches everything
        {
            std::lock_guard lock(m_mutex);
            // Once the lock is released the worker may return and destroy pending, so it is not
            // touched afterwards.
            pending->done = true;
        }
        m_done.notify_all();
    }
}

}  // namespace app
