/*
 * Answers dialogs from queues that a test fills beforehand. Each call takes the front answer, so
 * answers must be queued in the order the dialogs appear; an empty queue gives the refusing or
 * cancelling answer.
 */
#include "tests/support/ScriptedDialogs.h"

namespace workspace {

bool ScriptedDialogs::AskYesNo(const std::u16string& text)
{
    m_questions.push_back(text);
    // Runs before the queue is looked at, so the hook can still add the answer to this very
    // question.
    WhileUp();
    if (m_yesNoAnswers.empty())
        return false;
    const bool answer = m_yesNoAnswers.front();
    m_yesNoAnswers.pop_front();
    return answer;
}

int ScriptedDialogs::AskChoice(const std::u16string& text, const std::vector<std::u16string>&)
{
    m_questions.push_back(text);
    WhileUp();
    if (m_choiceAnswers.empty())
        return -1;
    const int answer = m_choiceAnswers.front();
    m_choiceAnswers.pop_front();
    return answer;
}

std::optional<std::u16string> ScriptedDialogs::AskText(const std::u16string& text, const std::u16string&)
{
    m_questions.push_back(text);
    if (m_textAnswers.empty())
        return std::nullopt;
    // A queued nullopt is a scripted cancel, with the same result as an empty queue, but it uses
    // up one entry.
    std::optional<std::u16string> answer = std::move(m_textAnswers.front());
    m_textAnswers.pop_front();
    return answer;
}

std::optional<SaveAsChoice> ScriptedDialogs::AskSaveAs(const SaveAsChoice& proposed)
{
    m_saveAsProposals.push_back(proposed);
    if (m_saveAsAnswers.empty())
        return std::nullopt;
    std::optional<SaveAsChoice> answer = std::move(m_saveAsAnswers.front());
    m_saveAsAnswers.pop_front();
    return answer;
}

std::u16string ScriptedDialogs::AskOpenFile()
{
    WhileUp();
    if (m_openFileAnswers.empty())
        return {};
    std::u16string answer = std::move(m_openFileAnswers.front());
    m_openFileAnswers.pop_front();
    return answer;
}

}  // namespace workspace
