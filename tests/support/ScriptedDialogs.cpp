#include "tests/support/ScriptedDialogs.h"

namespace workspace {

bool ScriptedDialogs::AskYesNo(const std::u16string& text)
{
    questions.push_back(text);
    if (yesNoAnswers.empty())
        return false;
    const bool answer = yesNoAnswers.front();
    yesNoAnswers.pop_front();
    return answer;
}

int ScriptedDialogs::AskChoice(const std::u16string& text, const std::vector<std::u16string>&)
{
    questions.push_back(text);
    if (choiceAnswers.empty())
        return -1;
    const int answer = choiceAnswers.front();
    choiceAnswers.pop_front();
    return answer;
}

std::u16string ScriptedDialogs::AskOpenFile()
{
    if (openFileAnswers.empty())
        return {};
    std::u16string answer = std::move(openFileAnswers.front());
    openFileAnswers.pop_front();
    return answer;
}

}  // namespace workspace
