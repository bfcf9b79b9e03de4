#include "workspace/Operations.h"

#include <algorithm>
#include <filesystem>

#include "ops/Regex.h"
#include "util/Digits.h"
#include "util/Utf.h"
#include "workspace/Commands.h"
#include "workspace/HeadlessEdit.h"
#include "workspace/MainWindowCore.h"
#include "workspace/Protocol.h"

namespace workspace {

namespace {

// A window whose controls are its fields: nothing is typed between two steps, so pulling and
// pushing change nothing and are skipped. Dialogs are answered from the command line. It keeps
// no history: one operation runs and only its result is printed, so the two snapshots that the
// protocol records would be copies of the whole text that nobody reads.
class ShellWindow : public workspace::MainWindowCore, private workspace::IDialogServices {
public:
    void UpdateData(bool) override {}
    void PushUndoStep() override {}
    workspace::IEditControl& GetActiveEdit() override { return m_edit; }
    void ShowPage(int) override {}
    void ShowCounters() override {}
    workspace::IDialogServices& Dialogs() override { return *this; }
    void NoteUnmappable(std::size_t count) override { m_unmappable += count; }

    workspace::HeadlessEdit m_edit;
    std::size_t m_unmappable = 0;
    std::u16string m_openFileAnswer;
    std::vector<std::u16string> m_messages;
    bool m_outOfMemory = false;  // noted before the message is kept, which needs memory too

private:
    void ShowEditControl(bool) override {}
    void ShowMessage(const std::u16string& text) override
    {
        m_outOfMemory = m_outOfMemory || text == workspace::kOutOfMemoryMessage;
        m_messages.push_back(text);
    }
    bool AskYesNo(const std::u16string&) override { return false; }
    int AskChoice(const std::u16string&, const std::vector<std::u16string>&) override { return -1; }
    std::u16string AskOpenFile() override { return m_openFileAnswer; }
    std::optional<workspace::SaveAsChoice> AskSaveAs(const workspace::SaveAsChoice&) override { return std::nullopt; }
    void Beep() override {}  // a find without a match reports why in its result
};

// The file dialog gives a full path; a relative one is taken from the current folder.
std::u16string FullPath(const std::u16string& path)
{
    std::error_code error;
    const std::filesystem::path absolute =
        std::filesystem::absolute(std::filesystem::path(util::FileNameBytes(path)), error);
    return error || path.empty() ? path : util::FileNameText(absolute.native());
}

}  // namespace

RunResult RunOperation(const OperationInfo& operation, const std::vector<std::u16string>& arguments,
                       std::u16string text, std::size_t fromPosition, util::Encoding encoding)
{
    // A command stops early only on an empty text or, when it deletes the spaces first, on a
    // text of spaces only; the window then keeps showing the text as it was, and so does this.
    // Such a text is kept as its length; any other text needs no copy.
    const bool onlySpaces = std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u' '; });
    const std::size_t shownSpaces = onlySpaces ? text.size() : 0;

    ShellWindow window;
    window.m_workspace.ReplaceActiveText(util::SharedText(std::move(text)));
    window.m_edit.m_start = window.m_edit.m_end = fromPosition;
    window.m_byteEncoding = encoding;
    if (operation.kind == OperationKind::File)
        window.m_openFileAnswer = FullPath(arguments.at(0));
    const CommandResult outcome = operation.command(window, arguments);

    RunResult result;
    result.unmappable = window.m_unmappable;
    if (window.m_outOfMemory) {
        // Only the message's first line: the rest speaks of the window's history.
        const std::u16string_view message = workspace::kOutOfMemoryMessage;
        result.status = RunResult::Status::Failed;
        result.error = std::u16string(message.substr(0, message.find(u'\r')));
        return result;
    }
    switch (outcome.outcome) {
    case workspace::Outcome::Failed:
        result.status = RunResult::Status::Failed;
        result.error = outcome.reason;
        return result;
    case workspace::Outcome::Stopped:
        result.output = onlySpaces ? std::u16string(shownSpaces, u' ') : std::move(window.m_workspace.EditActiveText());
        return result;
    case workspace::Outcome::Done: break;
    }
    switch (operation.kind) {
    case OperationKind::Report:
        result.output = window.m_messages.empty() ? std::u16string() : window.m_messages.front();
        break;
    case OperationKind::Find:
        result.output = util::DecimalText(static_cast<std::int64_t>(window.m_edit.m_start)) + u" " +
                        util::DecimalText(static_cast<std::int64_t>(window.m_edit.m_end));
        break;
    case OperationKind::Text:
    case OperationKind::File: result.output = std::move(window.m_workspace.EditActiveText()); break;
    }
    return result;
}

}  // namespace workspace
