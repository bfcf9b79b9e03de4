#include "util/Progress.h"

namespace util {

namespace {

thread_local WorkProgress* t_current = nullptr;

}  // namespace

double WorkProgress::Fraction() const noexcept
{
    const std::uint64_t total = m_total.load(std::memory_order_relaxed);
    if (total == 0)
        return -1;
    const std::uint64_t done = m_done.load(std::memory_order_relaxed);
    return done >= total ? 1.0 : static_cast<double>(done) / static_cast<double>(total);
}

void WorkProgress::Report(std::uint64_t done, std::uint64_t total) noexcept
{
    m_total.store(total, std::memory_order_relaxed);
    m_done.store(done, std::memory_order_relaxed);
}

ScopedProgress::ScopedProgress(WorkProgress& work) noexcept : m_outer(t_current)
{
    t_current = &work;
}

ScopedProgress::~ScopedProgress()
{
    t_current = m_outer;
}

WorkProgress* CurrentProgress() noexcept
{
    return t_current;
}

void CheckProgress(std::uint64_t done, std::uint64_t total)
{
    WorkProgress* work = t_current;
    if (!work)
        return;
    work->Report(done, total);
    if (work->CancelRequested())
        throw Cancelled();
}

void CheckCancelled()
{
    WorkProgress* work = t_current;
    if (work && work->CancelRequested())
        throw Cancelled();
}

void PassPointOfNoReturn()
{
    WorkProgress* work = t_current;
    if (!work)
        return;
    if (work->CancelRequested())
        throw Cancelled();
    work->EndCancellable();
}

}  // namespace util
