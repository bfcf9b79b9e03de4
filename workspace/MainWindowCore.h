#pragma once
// The part of the main window that needs no widgets: the workspace model, the configuration
// store, the window's own operations, the history commands, start-up's loading and the tab
// change's saving. The Qt window and HeadlessWindow derive from it and add the controls.

#include <string>
#include <vector>

#include "config/KeyValue.h"
#include "workspace/MainWindow.h"
#include "workspace/Workspace.h"

namespace workspace {

inline constexpr char16_t kConfigFileName[] = u"__OrviTools_config__.cfg";
inline constexpr char16_t kTextFileName[] = u"OrviTools_Text.txt";
inline constexpr int kPageCount = 4;

class MainWindowCore : public IMainWindow {
public:
    MainWindowCore();

    // IMainWindow operations that need no widgets.
    std::u16string& GetActiveText() override { return m_workspace.ActiveText(); }
    Workspace& GetWorkspace() override { return m_workspace; }
    void PushUndoStep() override;
    bool RegexReplace(std::u16string_view text, std::u16string_view pattern, std::u16string_view format,
                      std::u16string& result) override;
    bool SaveWorkspaceText(std::string* error = nullptr) override;
    // Moves the text between the buffers, shows the matching edit control and pushes.
    void SetWordWrap(bool wrap) override;

    // The history buttons: pull, change the lists, push. The two clears ask first, and then
    // only clear the list and show the counters.
    void OnUndo();
    void OnRedo();
    void OnClearUndo();
    void OnClearRedo();

    // Start-up, in the window's order: loads the configuration and records the version in it
    // (saved at once); the page index to select (a stored index that names no page selects 0);
    // loads the saved text into the active buffer, records it and pushes the controls.
    void LoadConfiguration(const std::u16string& version);
    int StoredPageIndex() const;
    void LoadWorkspaceText();

    // The tab change: shows the page, stores its index and saves the configuration.
    void OnTabSelChange(int index);

    Workspace m_workspace;
    Entity::ConfigStore m_config;

protected:
    // Shows the edit control for that wrap state and hides the other one.
    virtual void ShowEditControl(bool wrap) = 0;

private:
    // Pulls the controls, changes the history, pushes the controls.
    void ChangeHistory(void (Workspace::*change)());
    // Asks before clearing a list that is not empty.
    void ClearAfterAsking(const std::vector<std::u16string>& list, const char16_t* question,
                          void (Workspace::*clear)());
};

}  // namespace workspace
