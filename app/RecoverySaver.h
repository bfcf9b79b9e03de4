#pragma once
// Writes the window's recovery copy (workspace/Recovery.h) on a thread of its own, a few seconds
// after the text changes, under the timing of workspace::NextCopyDue. The text is taken from the
// edit control without a copy on the GUI thread: it is lent (util::TextLoan) to the writing
// thread, which copies it out piece by piece and then writes; a change of the text takes the
// loan back first (waiting at most for one piece), and the copy is then written later.

#include <QElapsedTimer>
#include <QObject>
#include <QThreadPool>
#include <QTimer>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "util/SharedText.h"
#include "util/TextLoan.h"
#include "workspace/Recovery.h"

namespace app {

class RecoverySaver : public QObject {
public:
    struct Sources {
        std::function<util::SharedText()> text;         // the text the window shows now
        std::function<workspace::RecoveryInfo()> info;  // what the copy records besides
        std::function<bool()> busy;                     // long work runs: wait for it
        std::function<void()> written;                  // a copy now holds the current text
        // Copies stopped working (a full disk, memory out while copying): why; called once, until
        // a copy works again, which is said by worksAgain.
        std::function<void(const std::string& reason)> failing;
        std::function<void()> worksAgain;
    };
    // What the copies cost so far, for measuring.
    struct Statistics {
        int written = 0;
        int abandoned = 0;  // taken back by a change before the text was copied out
        int failed = 0;
        std::vector<double> seconds;  // each written copy, from the loan to the rename
        std::vector<std::size_t> bytes;
        double longestWaitMs = 0;  // the longest a change of the text waited for a loan
        std::string lastError;
    };

    RecoverySaver(const std::filesystem::path& folder, Sources sources, QObject* parent = nullptr);
    // Waits for a copy being written. The copy stays: only Finish, after the text was saved,
    // removes it, so a window that ends any other way leaves its text to the next start.
    ~RecoverySaver() override;

    // Why no copy can be written (the folder or the lock could not be made); empty when it can.
    const std::string& Error() const { return m_writer.Error(); }
    const std::string& CopyPath() const { return m_writer.CopyPath(); }

    // The text is about to change in place: a loan of it ends first, and the copy is tried
    // again later. For a text of up to 8 M units (16 MB) the change first waits (up to 100 ms, a few
    // milliseconds on an idle machine) for the copy to be taken out, so that steady typing still
    // gets copies of it; this wait is the only cost the GUI thread ever pays.
    void BeforeEdit();
    // The text changed (typing, an operation, undo, redo, a drop): a copy is due.
    void Changed();
    // The window closes normally, its text saved: waits for a copy being written, removes it and
    // writes no more.
    void Finish();
    // The text could not be saved: a copy of the text shown now is written at once, on this
    // thread, unless the copy on disk holds it already; the copies go on as before. True when a
    // copy holds the text (CopyPath), false with the reason.
    bool WriteNow(std::string* error);

    // Whether a copy is being written; whether the copy on disk holds the text shown now.
    bool Writing() const { return m_writing; }
    bool UpToDate() const { return !m_dirty && !m_writing && m_stats.written > 0; }
    const Statistics& Stats() const { return m_stats; }

private:
    void Schedule();
    // Ends the loan (when letItFinish, after waiting a moment for the reader) and lets go of it.
    void TakeLoanBack(bool letItFinish);
    void StartCopy();
    // The room for the copy is made: the text is lent and copied out into it, then written.
    void Lend(const std::shared_ptr<std::u16string>& room);
    void Finished(bool complete, bool written, double seconds, std::size_t bytes, const std::string& error);
    // Ends the loan and waits for the writing thread; no copy is left half made.
    void Settle();
    std::int64_t Now() const { return m_clock.elapsed(); }

    workspace::RecoveryWriter m_writer;
    Sources m_sources;
    QTimer m_timer;
    QElapsedTimer m_clock;
    QThreadPool m_pool;  // one thread: one copy at a time
    std::shared_ptr<util::TextLoan> m_loan;
    bool m_dirty = false;  // a change that no copy holds
    bool m_writing = false;
    bool m_finished = false;
    bool m_failing = false;       // the last copy failed: said once, until one is written again
    std::size_t m_loanUnits = 0;  // the size of the text lent last
    std::int64_t m_firstChange = 0;
    std::int64_t m_lastChange = 0;
    std::int64_t m_previousStart = 0;
    std::size_t m_previousBytes = 0;
    Statistics m_stats;
};

}  // namespace app
