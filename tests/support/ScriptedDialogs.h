#pragma once
// Dialog services for the tests: answers come from queues, and what was shown is recorded.

#include <deque>
#include <string>
#include <vector>

#include "workspace/MainWindow.h"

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

}  // namespace workspace
