#include "app/RecoverySaver.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <new>

#include "app/GuiThread.h"

namespace app {

namespace {

// While long work runs, the copy waits this long at a time.
constexpr int kBusyRetryMs = 1000;
// After a copy could not be written (a full disk), the next try waits this long unless the text
// changes again.
constexpr int kFailedRetryMs = 30000;
// The longest a change waits for a copy to be taken out before it gives the copy up after all.
constexpr std::chrono::milliseconds kLongestWait{100};
// A text of up to this many units (16 MB) is waited for rather than given up.
constexpr std::size_t kWaitForUnits = std::size_t{8} << 20;

}  // namespace

RecoverySaver::RecoverySaver(const std::filesystem::path& folder, Sources sources, QObject* parent)
    : QObject(parent), m_writer(folder), m_sources(std::move(sources))
{
    GuiThreadCalls::Instance();  // made on the GUI thread: the writer's results come back through it
    m_clock.start();
    m_pool.setMaxThreadCount(1);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &RecoverySaver::StartCopy);
}

RecoverySaver::~RecoverySaver()
{
    m_finished = true;
    m_timer.stop();
    Settle();
}

void RecoverySaver::Settle()
{
    TakeLoanBack(false);
    m_pool.waitForDone();
}

void RecoverySaver::BeforeEdit()
{
    // A text small enough is copied out in a few milliseconds: waiting for it costs less than
    // giving the copy up. A big one is given up and tried again later.
    TakeLoanBack(m_loanUnits <= kWaitForUnits);
}

void RecoverySaver::TakeLoanBack(bool letItFinish)
{
    if (!m_loan)
        return;
    QElapsedTimer waited;
    waited.start();
    if (!letItFinish || !m_loan->AwaitReader(kLongestWait))
        m_loan->End();
    m_loan.reset();
    m_stats.longestWaitMs = std::max(m_stats.longestWaitMs, static_cast<double>(waited.nsecsElapsed()) / 1e6);
}

void RecoverySaver::Changed()
{
    if (m_finished || !m_writer.Ready())
        return;
    const std::int64_t now = Now();
    if (!m_dirty)
        m_firstChange = now;
    m_dirty = true;
    m_lastChange = now;
    Schedule();
}

void RecoverySaver::Schedule()
{
    if (m_writing || !m_dirty || m_finished)
        return;  // a copy being written schedules the next one when it ends
    const std::int64_t due = workspace::NextCopyDue(m_firstChange, m_lastChange, m_previousStart, m_previousBytes);
    m_timer.start(static_cast<int>(std::max<std::int64_t>(0, due - Now())));
}

void RecoverySaver::StartCopy()
{
    if (m_writing || !m_dirty || m_finished)
        return;
    if (m_sources.busy && m_sources.busy()) {
        m_timer.start(kBusyRetryMs);
        return;
    }
    TakeLoanBack(false);  // a loan that ended by itself is let go here, on this thread
    m_writing = true;
    m_previousStart = Now();
    // First the room for the copy, made and its pages touched on the writing thread, with an
    // eighth to spare for typing meanwhile; only then is the text lent, so that the loan lasts
    // no longer than copying memory.
    const std::size_t units = m_sources.text().size();
    m_pool.start([this, units] {
        auto room = std::make_shared<std::u16string>();
        try {
            room->resize(units + units / 8 + 64);
        } catch (const std::bad_alloc&) {
            room.reset();
        }
        // Through the window's own queue, so that a thread checker sees the hand-over.
        GuiThreadCalls::Instance().Post(this, [this, room] { Lend(room); });
    });
}

void RecoverySaver::Lend(const std::shared_ptr<std::u16string>& room)
{
    if (m_finished) {
        m_writing = false;
        return;
    }
    if (!room) {
        Finished(true, false, 0, 0, "out of memory");
        return;
    }
    util::SharedText text = m_sources.text();
    m_loanUnits = text.size();
    m_loan = std::make_shared<util::TextLoan>(std::move(text));
    const workspace::RecoveryInfo info = m_sources.info();
    m_dirty = false;  // the changes so far are in the text lent
    m_pool.start([this, loan = m_loan, info, room] {
        const auto started = std::chrono::steady_clock::now();
        bool complete = false;
        bool written = false;
        std::size_t bytes = 0;
        std::string error;
        try {
            std::u16string& copy = *room;
            std::size_t copied = 0;
            complete = loan->CopyOut([&](std::u16string_view piece) {
                if (copied + piece.size() > copy.size())
                    copy.resize(copied + piece.size());  // grown past the room made
                piece.copy(copy.data() + copied, piece.size());
                copied += piece.size();
            });
            if (complete) {
                copy.resize(copied);
                bytes = copied * 2;
                std::vector<std::u16string> pieces;  // moved in: a braced list would copy it
                pieces.push_back(std::move(copy));
                written = m_writer.Write(info, pieces, &error);
            }
        } catch (const std::bad_alloc&) {
            loan->End();
            complete = true;
            error = "out of memory";
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        GuiThreadCalls::Instance().Post(this, [this, complete, written, seconds, bytes, error] {
            Finished(complete, written, seconds, bytes, error);
        });
    });
}

void RecoverySaver::Finished(bool complete, bool written, double seconds, std::size_t bytes, const std::string& error)
{
    m_writing = false;
    if (!complete) {
        ++m_stats.abandoned;
        m_dirty = true;  // the change that took the loan back is not in any copy
    } else if (written) {
        ++m_stats.written;
        m_stats.seconds.push_back(seconds);
        m_stats.bytes.push_back(bytes);
        m_previousBytes = bytes;
        if (m_failing) {
            m_failing = false;
            if (m_sources.worksAgain)
                m_sources.worksAgain();
        }
        if (!m_dirty && m_sources.written)
            m_sources.written();
    } else {
        if (m_stats.failed++ == 0)
            std::fprintf(stderr, "orvitools: cannot write the recovery copy %s: %s\n", m_writer.CopyPath().c_str(),
                         error.c_str());
        m_stats.lastError = error;
        m_dirty = true;
        if (!m_finished)
            m_timer.start(kFailedRetryMs);
        if (!m_failing && !m_finished) {
            m_failing = true;
            if (m_sources.failing)
                m_sources.failing(error);
        }
        return;
    }
    Schedule();
}

void RecoverySaver::Finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_timer.stop();
    Settle();
    m_writer.Remove();
}

bool RecoverySaver::WriteNow(std::string* error)
{
    if (!m_writer.Ready()) {
        if (error)
            *error = m_writer.Error();
        return false;
    }
    // A copy being written when this was asked may have failed, and its result is still queued
    // for this thread: only a copy known to be done and current is trusted.
    const bool current = UpToDate();
    Settle();
    if (current)
        return true;
    try {
        const util::SharedText text = m_sources.text();
        std::vector<std::u16string> pieces;
        pieces.push_back(text.Get());
        std::string reason;
        if (!m_writer.Write(m_sources.info(), pieces, &reason)) {
            if (error)
                *error = reason;
            return false;
        }
    } catch (const std::bad_alloc&) {
        if (error)
            *error = "out of memory";
        return false;
    }
    ++m_stats.written;
    m_dirty = false;
    m_writing = false;
    return true;
}

}  // namespace app
