#pragma once
// A main window without widgets for the tests: its "controls" are plain fields that a test fills
// and reads, and its dialog services are answered from a script.

#include <cstddef>
#include <string>
#include <vector>

#include "tests/support/ScriptedDialogs.h"
#include "workspace/HeadlessEdit.h"
#include "workspace/MainWindowCore.h"

namespace workspace {

// The window's controls as fields: typing is writing to them.
struct HeadlessControls {
    std::u16string edit;      // the workspace edit control without word wrap
    std::u16string wrapEdit;  // the one with word wrap
    std::u16string undoCounter = u"0";
    std::u16string redoCounter = u"0";
    bool wordWrapChecked = false;
    bool wrapEditVisible = false;
    int shownPage = -1;
};

class HeadlessWindow : public MainWindowCore {
public:
    HeadlessWindow();

    void UpdateData(bool pull) override;
    IEditControl& GetActiveEdit() override;
    void ShowPage(int index) override { m_controls.shownPage = index; }
    IDialogServices& Dialogs() override { return m_dialogs; }
    void ShowCounters() override;

    // The text the user sees in the visible edit control; typing replaces it.
    std::u16string& VisibleEditText();

    HeadlessControls m_controls;
    ScriptedDialogs m_dialogs;
    HeadlessEdit m_edit;
    HeadlessEdit m_wrapEdit;

protected:
    void ShowEditControl(bool wrap) override { m_controls.wrapEditVisible = wrap; }
};

}  // namespace workspace
