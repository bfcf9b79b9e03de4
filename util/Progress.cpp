/*
 * Keeps one pointer per thread to the work in progress, which the free functions read to report
 * and to notice a cancel. ScopedProgress sets and restores that pointer, and ProgressPasses
 * narrows the range that Report maps its counts into. Both put back what they found, so scopes
 * must end in reverse order of their start.
 */
#include "util/Progress.h"

#include <exception>

namespace util {

namespace {

thread_local WorkProgress* t_current = nullptr;
// A count, not a flag, so that leaving an inner scope does not end an outer one.
thread_local int t_staysCancellable = 0;

}  // namespace

double WorkProgress::Fraction() const noexcept
{
    return m_fraction.load(std::memory_order_relaxed);
}

// In a pass from 0.5 to 1, 1 of 4 units gives 0.5 + 0.5 * 0.25 = 0.625. The test for the end also
// catches a total of 0 before the division.
void WorkProgress::Report(std::uint64_t done, std::uint64_t total) noexcept
{
    // The pass's end is its own value, not a sum, so that the last pass ends at exactly 1.
    const double fraction =
        done >= total ? m_passTo
                      : m_passFrom + (m_passTo - m_passFrom) * (static_cast<double>(done) / static_cast<double>(total));
    m_fraction.store(fraction, std::memory_order_relaxed);
}

ProgressPasses::ProgressPasses(int count) noexcept
    : m_work(t_current), m_unwinding(std::uncaught_exceptions()), m_count(count < 1 ? 1 : count)
{
    if (!m_work)
        return;
    m_outerFrom = m_work->m_passFrom;
    m_outerTo = m_work->m_passTo;
    Enter();
}

ProgressPasses::~ProgressPasses()
{
    if (!m_work)
        return;
    m_work->m_passFrom = m_outerFrom;
    m_work->m_passTo = m_outerTo;
    // Passes that the path did not need are done; work that is stopping reports nothing more.
    if (std::uncaught_exceptions() == m_unwinding)
        m_work->m_fraction.store(m_outerTo, std::memory_order_relaxed);
}

void ProgressPasses::Next() noexcept
{
    // Calls beyond the last pass stay in it.
    if (m_index + 1 < m_count)
        ++m_index;
    if (m_work)
        Enter();
}

void ProgressPasses::Enter() noexcept
{
    // Worked out from the outer range each time, so rounding does not add up: the second of four
    // passes in 0 to 1 gets 0.25 to 0.5.
    const double width = m_outerTo - m_outerFrom;
    m_work->m_passFrom = m_outerFrom + width * m_index / m_count;
    m_work->m_passTo = m_index + 1 == m_count ? m_outerTo : m_outerFrom + width * (m_index + 1) / m_count;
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
