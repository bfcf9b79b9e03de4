#pragma once
// A main window without widgets: its "controls" are plain fields that a test or the command line
// fills and reads, and its dialog services are answered from a script.

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "workspace/MainWindowCore.h"

namespace workspace {

// Dialog services answered from queues; what was shown is recorded.
class ScriptedDialogs : public IDialogServices {
public:
    void ShowMessage(const std::u16string& text) override { messages.push_back(text); }
    bool AskYesNo(const std::u16string& text) override;         // pops yesNoAnswers (No when empty)
    std::u16string AskOpenFile() override;                      // pops openFileAnswers ("" when empty)
    int AskChoice(const std::u16string& text,
                  const std::vector<std::u16string>& choices) override;  // pops choiceAnswers (-1 when empty)
    void Beep() override { ++beeps; }

    std::deque<bool> yesNoAnswers;
    std::deque<std::u16string> openFileAnswers;
    std::deque<int> choiceAnswers;
    std::vector<std::u16string> messages;
    std::vector<std::u16string> questions;
    int beeps = 0;
};

// An edit control that is only a selection and a focus flag.
class HeadlessEdit : public IEditControl {
public:
    std::size_t SelectionStart() const override { return start; }
    std::size_t SelectionEnd() const override { return end; }
    void SetSelection(std::size_t s, std::size_t e) override { start = s; end = e; }
    void SetFocus() override { focused = true; }
    void SelectAll() override;  // needs the length of the control's text

    std::size_t start = 0;
    std::size_t end = 0;
    bool focused = false;
    const std::u16string* text = nullptr;
};

// The window's controls as fields: typing is writing to them.
struct HeadlessControls {
    std::u16string edit;      // edit control 1000
    std::u16string wrapEdit;  // edit control 1020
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
    void ShowPage(int index) override { controls.shownPage = index; }
    IDialogServices& Dialogs() override { return dialogs; }
    void ShowCounters() override;

    // The text the user sees in the visible edit control; typing replaces it.
    std::u16string& VisibleEditText();

    HeadlessControls controls;
    ScriptedDialogs dialogs;
    HeadlessEdit edit;
    HeadlessEdit wrapEdit;

protected:
    void ShowEditControl(bool wrap) override { controls.wrapEditVisible = wrap; }
};

}  // namespace workspace
