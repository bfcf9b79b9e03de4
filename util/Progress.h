#pragma once
// Progress and cancellation of long work (an operation on a big text, loading or saving it, the
// digest of a big file). The thread that does the work binds a WorkProgress for its duration;
// long loops anywhere below call CheckProgress now and then, which records how far they are and
// throws Cancelled once another thread (the window's Cancel) asked the work to stop. Where no
// WorkProgress is bound (the command line, the tests), CheckProgress costs a thread-local load
// and does nothing.
//
// Work that is cancelled unwinds like any other exception: whatever it changed must be put back
// by the same guards that put it back when memory runs out.

#include <atomic>
#include <cstdint>
#include <exception>
#include <type_traits>

namespace util {

// Thrown by CheckProgress when the work was asked to stop. Not a std::exception on purpose: a
// stop is not a failure, so a handler that turns failures into a result (catch of
// std::exception) lets it pass to the one place that ends the work.
class Cancelled {};
static_assert(!std::is_base_of_v<std::exception, Cancelled>);

// Shared by the thread doing the work and the thread showing it: all members are atomic.
class WorkProgress {
public:
    // Asks the work to stop at its next check.
    void Cancel() noexcept { m_cancel.store(true, std::memory_order_relaxed); }
    bool CancelRequested() const noexcept { return m_cancel.load(std::memory_order_relaxed); }
    // False once the work has passed the point where it could still stop (it is writing its
    // result): Cancel is then no longer offered.
    bool Cancellable() const noexcept { return m_cancellable.load(std::memory_order_relaxed); }
    void EndCancellable() noexcept { m_cancellable.store(false, std::memory_order_relaxed); }

    // How far the work is, in [0, 1], or -1 when no stage told its size yet.
    double Fraction() const noexcept;
    // done of total units of the current pass (ProgressPasses) are finished; a stage of no units
    // has finished its pass.
    void Report(std::uint64_t done, std::uint64_t total) noexcept;

private:
    friend class ProgressPasses;

    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_cancellable{true};
    // One value, so that the thread showing it never reads half of a report.
    std::atomic<double> m_fraction{-1};
    // The share of the whole run that the current pass fills; only the working thread uses them.
    double m_passFrom = 0;
    double m_passTo = 1;
};

// Divides the current pass of the work bound to this thread into count passes that make one run
// together: an operation that reads its input twice (to count, then to convert) shows one
// progress from 0 to 1, not two. Passes nest: a pass may be divided again. A path that needs
// fewer passes than counted skips the rest: leaving the scope normally reports the whole run done.
class ProgressPasses {
public:
    explicit ProgressPasses(int count) noexcept;
    ~ProgressPasses();
    ProgressPasses(const ProgressPasses&) = delete;
    ProgressPasses& operator=(const ProgressPasses&) = delete;

    // The current pass is over; the next one begins.
    void Next() noexcept;

private:
    void Enter() noexcept;

    WorkProgress* m_work;
    int m_unwinding;  // exceptions in flight when the passes began
    double m_outerFrom = 0;
    double m_outerTo = 1;
    int m_count;
    int m_index = 0;
};

// Binds work to the current thread for the scope (an outer binding comes back after it).
class ScopedProgress {
public:
    explicit ScopedProgress(WorkProgress& work) noexcept;
    ~ScopedProgress();
    ScopedProgress(const ScopedProgress&) = delete;
    ScopedProgress& operator=(const ScopedProgress&) = delete;

private:
    WorkProgress* m_outer;
};

// The work bound to this thread, or null.
WorkProgress* CurrentProgress() noexcept;

// Records that done of total units of the current stage are finished and throws Cancelled if the
// bound work was asked to stop. Call it every few hundred kilobytes of work, not per unit.
void CheckProgress(std::uint64_t done, std::uint64_t total);
// Only the cancel check, for work whose size is not known.
void CheckCancelled();

// The last chance to stop: throws Cancelled if the bound work was asked to stop, and otherwise
// tells it that it will finish (Cancel is no longer offered).
void PassPointOfNoReturn();

// For the scope, PassPointOfNoReturn only checks for a cancel: work that runs several commands
// one after another on a copy (a recipe) stays cancellable until it writes its own result.
class ScopedStaysCancellable {
public:
    ScopedStaysCancellable() noexcept;
    ~ScopedStaysCancellable();
    ScopedStaysCancellable(const ScopedStaysCancellable&) = delete;
    ScopedStaysCancellable& operator=(const ScopedStaysCancellable&) = delete;
};

// How many units a loop may go between two checks: about a millisecond of simple work.
inline constexpr std::uint64_t kProgressStride = std::uint64_t{1} << 18;

}  // namespace util
