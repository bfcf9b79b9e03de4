#include "workspace/MainWindowCore.h"

#include <new>

#include "config/KeyValue.h"
#include "ops/Regex.h"
#include "util/CodePage.h"
#include "workspace/Protocol.h"
#include "workspace/SavedText.h"

namespace workspace {

namespace {

const std::u16string kVersionKey = u"version";
const std::u16string kTabIndexKey = u"current_tab_index";

}  // namespace

MainWindowCore::MainWindowCore()
{
    m_config.m_separator = u'=';
}

void MainWindowCore::PushUndoStep()
{
    m_workspace.PushUndoStep();
}

bool MainWindowCore::RegexReplace(std::u16string_view text, std::u16string_view pattern,
                                  std::u16string_view format, std::u16string& result)
{
    return ops::RegexReplace(text, pattern, format, result);
}

bool MainWindowCore::SaveWorkspaceText(std::string* error)
{
    std::string reason;
    bool saved = false;
    try {
        UpdateData(true);
        saved = SaveSavedText(kTextFileName, GetActiveText(), &reason);
    } catch (const std::bad_alloc&) {
        // The file on disk is left as it was; the caller tells the user and may keep the window.
        reason = "out of memory";
    }
    if (!saved && error)
        *error = reason;
    return saved;
}

void MainWindowCore::SetWordWrap(bool wrap)
{
    m_workspace.MoveTextForWrap(wrap);
    ShowEditControl(wrap);
    UpdateData(false);
}

void MainWindowCore::ChangeHistory(void (Workspace::*change)())
{
    if (!PullControls(*this))
        return;
    try {
        // Undone as a whole if memory runs out before the controls show the result.
        Workspace::Change guard(m_workspace);
        (m_workspace.*change)();
        m_workspace.SettleCounters();
        UpdateData(false);
        guard.Commit();
    } catch (const std::bad_alloc&) {
        ReportOutOfMemory(*this, true);
    }
}

void MainWindowCore::ClearAfterAsking(const std::vector<std::u16string>& list, const char16_t* question,
                                      void (Workspace::*clear)())
{
    // An empty list is cleared without a question; anything but Yes keeps it.
    if (list.empty() || !Dialogs().AskYesNo(question))
        return;
    // A clear touches no text, so the texts are neither pulled nor pushed (which would show the
    // same texts again): only the counters are shown. It needs no memory and frees it at once,
    // so it works when memory has run out, when it is needed most.
    (m_workspace.*clear)();
    try {
        ShowCounters();
    } catch (const std::bad_alloc&) {
        Dialogs().Beep();  // a counter of a few digits could not be shown; the list is empty
    }
}

void MainWindowCore::OnUndo() { ChangeHistory(&Workspace::Undo); }

void MainWindowCore::OnRedo() { ChangeHistory(&Workspace::Redo); }

void MainWindowCore::OnClearUndo()
{
    ClearAfterAsking(m_workspace.m_undoList, u"确定要清空 [撤销缓冲区] 吗 ？", &Workspace::ClearUndo);
}

void MainWindowCore::OnClearRedo()
{
    ClearAfterAsking(m_workspace.m_redoList, u"确定要清空 [恢复缓冲区] 吗 ？", &Workspace::ClearRedo);
}

void MainWindowCore::LoadConfiguration(const std::u16string& version)
{
    m_config.LoadFromFile(kConfigFileName);
    m_config.m_map[kVersionKey] = version;
    m_config.SaveToFile(kConfigFileName);
}

int MainWindowCore::StoredPageIndex() const
{
    const auto found = m_config.m_map.find(kTabIndexKey);
    if (found == m_config.m_map.end())
        return 0;
    const int index = Entity::WStringToInt(found->second);
    // An index that names no page would leave the page area blank: show the first page instead.
    return index >= 0 && index < kPageCount ? index : 0;
}

void MainWindowCore::LoadWorkspaceText()
{
    std::u16string& active = GetActiveText();
    active.clear();
    if (std::optional<std::u16string> saved = LoadSavedText(kTextFileName))
        active = std::move(*saved);
    PushUndoStep();
    UpdateData(false);
}

void MainWindowCore::OnTabSelChange(int index)
{
    ShowPage(index);
    m_config.m_map[kTabIndexKey] = util::MultiByteToWide(Entity::IntToString(index));
    m_config.SaveToFile(kConfigFileName);
}

}  // namespace workspace
