#pragma once
// The pace at which a long loop calls CheckProgress: once per kProgressStride units, with a
// single comparison per step in between, so that the loop's own speed does not change.
//
// A loop that is a stage of its own reports how far it is through its input. A loop nested in
// another stage (a conversion of one line inside an operation over the whole text) only checks
// for cancellation: its own fraction would make the outer stage's fraction jump back and forth.

#include <cstddef>
#include <cstdint>

#include "util/Progress.h"

namespace util {

enum class Stage {
    Own,     // reports done of total and checks for cancellation
    Nested,  // checks for cancellation only
};

class LoopProgress {
public:
    // A loop over total units whose position starts at start (a loop over one line of a text
    // counts in the text's units, from the line's start).
    explicit LoopProgress(std::uint64_t total, Stage stage = Stage::Own, std::uint64_t start = 0) noexcept
        : m_total(total), m_next(start + kProgressStride), m_own(stage == Stage::Own)
    {}

    // The loop has reached done; checks once another stride has passed.
    void At(std::uint64_t done)
    {
        if (done >= m_next) [[unlikely]]
            Check(done);
    }

    // The whole stage is done: its fraction becomes 1. Throws nothing: the work is finished.
    void Finish() const noexcept
    {
        if (m_own)
            if (WorkProgress* work = CurrentProgress())
                work->Report(m_total, m_total);
    }

private:
    void Check(std::uint64_t done)
    {
        m_next = done + kProgressStride;
        if (m_own)
            CheckProgress(done, m_total);
        else
            CheckCancelled();
    }

    std::uint64_t m_total;
    std::uint64_t m_next;
    bool m_own;
};

// Runs a loop over units [0, size) a stride at a time: step(from, stop) goes from from to at least
// stop (it may go a little past, to finish a pair or a sequence) and returns where it ended;
// progress is told base + from before each stride. The loop inside step stays free of checks,
// so that it runs as fast as without them.
template <class Step> void ForEachStride(LoopProgress& progress, std::uint64_t base, std::size_t size, Step step)
{
    for (std::size_t from = 0; from < size;) {
        progress.At(base + from);
        from = step(from, size - from > kProgressStride ? from + kProgressStride : size);
    }
}

}  // namespace util
