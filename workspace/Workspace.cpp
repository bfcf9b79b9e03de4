/*
 * Steps a text back and forth through two lists of whole snapshots, each with the entry nearest
 * the present at its back. Undo and Redo open a Change, record the active text, reserve room, then
 * move one entry across and swap the shown text. The steps that can throw come before the noexcept
 * moves, and an exception reaches the Change's destructor, where RollBack restores from the
 * journal. Commit discards the journal first and trims afterwards.
 */
#include "workspace/Workspace.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace workspace {

namespace {

std::size_t SnapshotBytes(const util::SharedText& text)
{
    // An entry is charged its full length, even when it shares storage with the active text: 1,000
    // units count as 2,000 bytes.
    return text.size() * sizeof(char16_t);
}

// Makes room for one more entry, growing geometrically, so that the push_back after it cannot
// throw.
void ReserveOneMore(std::vector<util::SharedText>& list)
{
    if (list.size() == list.capacity())
        list.reserve(list.empty() ? 4 : list.size() * 2);
}

}  // namespace

std::size_t Workspace::DefaultHistoryBudget()
{
    constexpr std::size_t kUnknownMemory = std::size_t{4} << 30;
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    // sysconf returns -1 when it cannot tell; the 4 GiB fallback then gives a budget of at most 1
    // GiB.
    std::size_t memory = pages > 0 && pageSize > 0
                             ? static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize)
                             : kUnknownMemory;
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        memory = std::min(memory, static_cast<std::size_t>(limit.rlim_cur));
    return memory / 4;
}

void Workspace::AppendShared(std::vector<util::SharedText>& list, const util::SharedText& text)
{
    ReserveOneMore(list);
    list.push_back(text);
}

void Workspace::PushUndoStep()
{
    const util::SharedText& text = ActiveShared();
    if (text.empty() || (!m_undoList.empty() && m_undoList.back() == text))
        return;
    AppendShared(m_undoList, text);
    m_undoCount = static_cast<std::int32_t>(m_undoList.size());
    // Dropping entries from the front during a change would also make the journal's undoSize
    // useless to RollBack.
    if (!m_journal)
        TrimToBudget();
}

// Needs a non-empty from. A push_back that failed to allocate here would terminate the program, so
// Undo and Redo reserve first. RollBack passes 0 to leave the journal's moved as it is.
void Workspace::MoveNewest(std::vector<util::SharedText>& from, std::vector<util::SharedText>& to,
                           int direction) noexcept
{
    to.push_back(std::move(from.back()));
    from.pop_back();
    if (m_journal)
        m_journal->moved += direction;
}

void Workspace::Undo()
{
    Change change(*this);
    PushUndoStep();
    // The newest entry normally stands for the shown text, so going back takes two. With [A, B]
    // and C active, the push gives [A, B, C]; C goes to the redo list and B is shown.
    if (m_undoList.size() >= 2) {
        ReserveOneMore(m_redoList);
        util::SharedText shown = m_undoList[m_undoList.size() - 2];
        MoveNewest(m_undoList, m_redoList, +1);
        ReplaceActiveText(std::move(shown));
    }
    UpdateCounters();
    change.Commit();
}

void Workspace::Redo()
{
    Change change(*this);
    PushUndoStep();
    if (!m_redoList.empty()) {
        // Moved back without the push rule: the undo list may end in two equal entries.
        ReserveOneMore(m_undoList);
        util::SharedText shown = m_redoList.back();
        MoveNewest(m_redoList, m_undoList, -1);
        ReplaceActiveText(std::move(shown));
    }
    UpdateCounters();
    change.Commit();
}

void Workspace::ClearUndo()
{
    m_undoList.clear();
    m_undoCount = 0;
}

void Workspace::ClearRedo()
{
    m_redoList.clear();
    m_redoCount = 0;
}

void Workspace::MoveTextForWrap(bool wrap)
{
    util::SharedText& from = wrap ? m_text : m_wrapText;
    util::SharedText& to = wrap ? m_wrapText : m_text;
    if (&from == &to)
        return;
    to = std::move(from);
    from.clear();
}

void Workspace::UpdateCounters()
{
    m_undoCount = static_cast<std::int32_t>(m_undoList.size());
    m_redoCount = static_cast<std::int32_t>(m_redoList.size());
}

void Workspace::ReplaceActiveText(util::SharedText&& text) noexcept
{
    util::SharedText& active = m_wordWrap ? m_wrapText : m_text;
    // Only the first replacement is saved; a later one would overwrite the text the change opened
    // with.
    if (m_journal && !m_journal->textReplaced) {
        m_journal->previousText = std::move(active);
        m_journal->textReplaced = true;
    }
    active = std::move(text);
}

std::size_t Workspace::HistoryBytes() const
{
    std::size_t bytes = 0;
    for (const util::SharedText& entry : m_undoList)
        bytes += SnapshotBytes(entry);
    for (const util::SharedText& entry : m_redoList)
        bytes += SnapshotBytes(entry);
    return bytes;
}

Workspace::Trim Workspace::PlanTrim() const noexcept
{
    Trim trim;
    // With a budget of 100 and undo entries of 60, 50 and 40 bytes plus a redo entry of 30, the
    // total falls from 180 to 120 to 70, so trim.undo is 2 and redo stays whole.
    std::size_t bytes = HistoryBytes();
    // The newest undo entry stays; with no undo entry, the redo entry nearest the present does.
    while (bytes > m_historyBudget && m_undoList.size() - trim.undo > 1)
        bytes -= SnapshotBytes(m_undoList[trim.undo++]);
    const std::size_t keptRedo = m_undoList.empty() ? 1 : 0;
    while (bytes > m_historyBudget && m_redoList.size() - trim.redo > keptRedo)
        bytes -= SnapshotBytes(m_redoList[trim.redo++]);
    return trim;
}

void Workspace::TrimToBudget() noexcept
{
    const Trim trim = PlanTrim();
    if (trim.undo == 0 && trim.redo == 0)
        return;
    const auto count = [](std::size_t n) { return static_cast<std::ptrdiff_t>(n); };
    m_undoList.erase(m_undoList.begin(), m_undoList.begin() + count(trim.undo));
    m_redoList.erase(m_redoList.begin(), m_redoList.begin() + count(trim.redo));
    UpdateCounters();
}

void Workspace::SettleCounters() noexcept
{
    // Uses the same plan as Commit, so the counters hold as long as neither the lists nor the
    // budget change in between.
    const Trim trim = PlanTrim();
    m_undoCount = static_cast<std::int32_t>(m_undoList.size() - trim.undo);
    m_redoCount = static_cast<std::int32_t>(m_redoList.size() - trim.redo);
}

void Workspace::RollBack() noexcept
{
    // The move is reversed before the recorded step is popped. After a failed Redo that recorded D
    // and moved C, the undo list ends in D, C; popping first would discard C instead of returning
    // it to the redo list.
    Journal& journal = *m_journal;
    // A move back needs no new memory: the list it returns to held the entry a moment ago.
    if (journal.moved > 0)
        MoveNewest(m_redoList, m_undoList, 0);
    else if (journal.moved < 0)
        MoveNewest(m_undoList, m_redoList, 0);
    while (m_undoList.size() > journal.undoSize)
        m_undoList.pop_back();
    if (journal.textReplaced)
        (m_wordWrap ? m_wrapText : m_text) = std::move(journal.previousText);
    m_undoCount = journal.undoCount;
    m_redoCount = journal.redoCount;
    m_journal.reset();
}

Workspace::Change::Change(Workspace& workspace) noexcept : m_workspace(workspace.m_journal ? nullptr : &workspace)
{
    if (!m_workspace)
        return;
    Journal& journal = workspace.m_journal.emplace(Journal{});
    journal.undoSize = workspace.m_undoList.size();
    journal.undoCount = workspace.m_undoCount;
    journal.redoCount = workspace.m_redoCount;
}

Workspace::Change::~Change()
{
    if (m_workspace)
        m_workspace->RollBack();
}

void Workspace::Change::Commit() noexcept
{
    if (!m_workspace)
        return;
    m_workspace->m_journal.reset();
    m_workspace->TrimToBudget();
    // Keeps the destructor from calling RollBack, which dereferences the journal that was just
    // reset.
    m_workspace = nullptr;
}

}  // namespace workspace
