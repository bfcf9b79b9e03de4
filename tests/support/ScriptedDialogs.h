#pragma once
// Dialog services for the tests: answers come from queues, and what was shown is recorded.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "workspace/MainWindow.h"

namespace workspace {

// Dialog services answered from queues; what was shown is recorded.
class ScriptedDialogs : public IDialogServices {
public:
    void ShowMessage(const std::u16string& text) override
    {
        m_messages.push_back(text);
        WhileUp();
    }
    bool AskYesNo(const std::u16string& text) override;  // pops m_yesNoAnswers (No when empty)
    std::u16string AskOpenFile() override;               // pops m_openFileAnswers ("" when empty)
    // Records proposed in m_saveAsProposals; pops m_saveAsAnswers (nullopt when empty).
    std::optional<SaveAsChoice> AskSaveAs(const SaveAsChoice& proposed) override;
    int AskChoice(const std::u16string& text,
                  const std::vector<std::u16string>& choices) override;  // pops m_choiceAnswers (-1 when empty)
    void Beep() override { ++m_beeps; }
    // pops m_textAnswers (nullopt, a cancel, when empty)
    std::optional<std::u16string> AskText(const std::u16string& text, const std::u16string& initial) override;

    std::deque<bool> m_yesNoAnswers;
    std::deque<std::u16string> m_openFileAnswers;
    std::deque<int> m_choiceAnswers;
    std::deque<std::optional<std::u16string>> m_textAnswers;
    std::deque<std::optional<SaveAsChoice>> m_saveAsAnswers;
    std::vector<SaveAsChoice> m_saveAsProposals;
    std::vector<std::u16string> m_messages;
    std::vector<std::u16string> m_questions;
    int m_beeps = 0;
    // Runs while each box or file dialog is up, before it is answered: a user who takes a while.
    std::function<void()> m_whileUp;

private:
    void WhileUp()
    {
        if (m_whileUp)
            m_whileUp();
    }
};

}  // namespace workspace
