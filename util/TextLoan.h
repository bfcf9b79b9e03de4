#pragma once
// A shared text lent to another thread for reading, which its owner can take back at any
// moment. Holding a SharedText on another thread would make the owner's next change copy the
// whole text first (it is shared then); a loan instead hands it back within one piece of
// reading: the reader copies the text out piece by piece, and the owner, before it changes
// the text, ends the loan and waits at most for the piece being copied.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string_view>
#include <utility>

#include "util/SharedText.h"

namespace util {

class TextLoan {
public:
    // Units copied at a time: 256 KB, some tens of microseconds.
    static constexpr std::size_t kPieceUnits = std::size_t{1} << 17;

    explicit TextLoan(SharedText text) : m_text(std::move(text)) {}
    TextLoan(const TextLoan&) = delete;
    TextLoan& operator=(const TextLoan&) = delete;

    // The reader: hands the text to take piece by piece, in order, while the loan lasts; false
    // when the owner ended it first (take has then seen only a part of the text). The loan
    // ends here either way.
    bool CopyOut(const std::function<void(std::u16string_view piece)>& take, std::size_t pieceUnits = kPieceUnits)
    {
        for (std::size_t offset = 0;; offset += pieceUnits) {
            // Looked at before the lock: a mutex is not fair, and this loop would take it
            // again and again ahead of an owner waiting for it.
            if (m_wanted.load(std::memory_order_relaxed)) {
                End();
                return false;
            }
            std::lock_guard lock(m_mutex);
            if (m_ended)
                return false;
            const std::u16string_view text = m_text.Get();
            if (offset < text.size())
                take(text.substr(offset, pieceUnits));
            if (offset + pieceUnits >= text.size()) {
                End(lock);
                return true;
            }
        }
    }

    // The owner: once this returns, the loan holds the text no more, so a change of the owner's
    // text does not copy it. Waits at most for the piece being copied. The owner calls it before
    // each change even when the reader has finished: taking the lock is what makes the reader's
    // last access happen before the change.
    void End()
    {
        m_wanted.store(true, std::memory_order_relaxed);
        std::lock_guard lock(m_mutex);
        End(lock);
    }

    // The owner, when the copy should not be put off again: waits up to limit for the reader
    // to copy the whole text out; true when it has (or the loan ended otherwise), false when
    // the loan goes on.
    bool AwaitReader(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_mutex);
        return m_readerDone.wait_for(lock, limit, [this] { return m_ended; });
    }

    // Whether the loan has ended (by either side).
    bool Ended()
    {
        std::lock_guard lock(m_mutex);
        return m_ended;
    }

private:
    void End(const std::lock_guard<std::mutex>&)
    {
        m_ended = true;
        m_text.clear();
        m_readerDone.notify_all();
    }

    std::atomic<bool> m_wanted{false};  // the owner waits for the lock to end the loan
    std::mutex m_mutex;
    std::condition_variable m_readerDone;
    SharedText m_text;
    bool m_ended = false;
};

}  // namespace util
