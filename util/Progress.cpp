#include "util/Progress.h"

#include <algorithm>

namespace util {

namespace {

thread_local WorkProgress* t_current = nullptr;
thread_local int t_staysCancellable = 0;

}  // namespace

double WorkProgress::Fraction() const noexcept
{
    const std::uint64_t total = m_total.load(std::memory_order_relaxed);
    const std::uint32_t step = m_step.load(std::memory_order_relaxed);
    const double steps = static_cast<double>(m_steps.load(std::memory_order_relaxed));
    if (total == 0)
        return step == 0 ? -1 : static_cast<double>(step) / steps;
    const std::uint64_t done = m_done.load(std::memory_order_relaxed);
    const double part = done >= total ? 1.0 : static_cast<double>(done) / static_cast<double>(total);
    return std::min(1.0, (static_cast<double>(step) + part) / steps);
}

void WorkProgress::SetStep(std::uint32_t index, std::uint32_t count) noexcept
{
    m_total.store(0, std::memory_order_relaxed);
    m_done.store(0, std::memory_order_relaxed);
    m_steps.store(count == 0 ? 1 : count, std::memory_order_relaxed);
    m_step.store(index, std::memory_order_relaxed);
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
    if (t_staysCancellable == 0)
        work->EndCancellable();
}

ScopedStaysCancellable::ScopedStaysCancellable() noexcept
{
    ++t_staysCancellable;
}

ScopedStaysCancellable::~ScopedStaysCancellable()
{
    --t_staysCancellable;
}

}  // namespace util
