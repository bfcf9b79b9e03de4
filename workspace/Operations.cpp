#include "workspace/Operations.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>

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

using Arguments = std::vector<std::u16string>;
using Action = commands::CommandResult (*)(ShellWindow&, const Arguments&);
using Kind = OperationKind;

struct Entry {
    OperationInfo info;
    Action action;
    std::string_view button;  // the object name of the page button that runs the same command
};

template <commands::CommandResult (*Command)(workspace::IMainWindow&)>
commands::CommandResult Button(ShellWindow& window, const Arguments&)
{
    return Command(window);
}

template <std::uint32_t GroupSize> commands::CommandResult Split(ShellWindow& window, const Arguments&)
{
    return commands::SplitIntoGroups(window, GroupSize);
}

// The file dialog gives a full path; a relative one is taken from the current folder.
std::u16string FullPath(const std::u16string& path)
{
    std::error_code error;
    const std::filesystem::path absolute =
        std::filesystem::absolute(std::filesystem::path(util::FileNameBytes(path)), error);
    return error || path.empty() ? path : util::FileNameText(absolute.native());
}

template <commands::CommandResult (*Command)(workspace::IMainWindow&)>
commands::CommandResult WithFile(ShellWindow& window, const Arguments& arguments)
{
    window.m_openFileAnswer = FullPath(arguments.at(0));
    return Command(window);
}

const std::array kEntries = {
    Entry{{"length", Kind::Report, "", 0, true,
           "show the length statistics (UTF-16 units; bytes in code page 936 or --encoding)", false, true},
          Button<commands::ShowLengthStatistics>,
          "ShowLengthStatistics"},
    Entry{{"reverse", Kind::Text, "", 0, true, "reverse every line (trimmed; empty lines dropped)"},
          Button<commands::ReverseLines>,
          "ReverseLines"},
    Entry{{"remove-blanks", Kind::Text, "", 0, true, "delete every space and tab", true},
          Button<commands::RemoveBlanks>,
          "RemoveBlanks"},
    Entry{{"remove-line-breaks", Kind::Text, "", 0, true, "delete every CR and LF", true},
          Button<commands::RemoveLineBreaks>,
          "RemoveLineBreaks"},
    Entry{{"split2", Kind::Text, "", 0, true, "split each line into groups of 2 characters"},
          Split<2>,
          "SplitIntoGroups2"},
    Entry{{"split8", Kind::Text, "", 0, true, "split each line into groups of 8 characters"},
          Split<8>,
          "SplitIntoGroups8"},
    Entry{{"hex-xor", Kind::Text, "", 0, true, "XOR of the bytes of each hex line"},
          Button<commands::HexLineXor>,
          "HexLineXor"},
    Entry{{"hex-columns", Kind::Text, "", 0, true, "turn hex lines into columns"},
          Button<commands::HexLinesToColumns>,
          "HexLinesToColumns"},
    Entry{{"file-md5", Kind::File, "FILE", 1, false, "MD5 digest of FILE and its path"},
          WithFile<commands::ShowFileMD5>,
          "ShowFileMD5"},
    Entry{{"float-bytes", Kind::Text, "", 0, true, "the 4 bytes of the number as a little-endian float, in hex"},
          Button<commands::FloatBytes>,
          "FloatBytes"},
    Entry{{"ascii-hex", Kind::Text, "", 0, true, "the bytes of the text in hex (code page 936 or --encoding)", false,
           true, true},
          Button<commands::AsciiToHex>,
          "AsciiToHex"},
    Entry{{"hex-to-char", Kind::Text, "", 0, true, "hex pairs of each line back to text (code page 936 or --encoding)",
           false, true},
          Button<commands::HexToChar>,
          "HexToChar"},
    Entry{{"bin-to-hex", Kind::Text, "", 0, true, "binary digits of each line to hex bytes"},
          Button<commands::BinToHex>,
          "BinToHex"},
    Entry{{"upper", Kind::Text, "", 0, true, "ASCII letters to upper case", true},
          Button<commands::UpperCase>,
          "UpperCase"},
    Entry{{"lower", Kind::Text, "", 0, true, "ASCII letters to lower case", true},
          Button<commands::LowerCase>,
          "LowerCase"},
    Entry{{"swap-case", Kind::Text, "", 0, true, "swap the case of letters", true},
          Button<commands::SwapCase>,
          "SwapCase"},
    Entry{{"guid", Kind::Text, "", 0, false, "a fresh include-guard identifier"},
          Button<commands::MakeHeaderGuid>,
          "MakeHeaderGuid"},
    Entry{{"c-header", Kind::File, "FILE", 1, false, "write FILE.h holding FILE's bytes as a C array"},
          WithFile<commands::BinToCHeader>,
          "BinToCHeader"},
    Entry{{"char-array", Kind::Text, "", 0, true, "the text as a C char[] literal"},
          Button<commands::ToCharArray>,
          "ToCharArray"},
    Entry{{"tchar-array", Kind::Text, "", 0, true, "the text as a TCHAR[] literal"},
          Button<commands::ToTcharArray>,
          "ToTcharArray"},
    Entry{{"java-string", Kind::Text, "", 0, true, "the text as a Java String"},
          Button<commands::ToJavaString>,
          "ToJavaString"},
    Entry{{"java-stringbuffer", Kind::Text, "", 0, true, "the text as a Java String built with a StringBuffer"},
          Button<commands::ToJavaStringBuffer>,
          "ToJavaStringBuffer"},
    Entry{{"java-singleline", Kind::Text, "", 0, true, "the text as a one-line Java String"},
          Button<commands::ToJavaSingleLine>,
          "ToJavaSingleLine"},
    Entry{{"regex-find", Kind::Find, "PATTERN [--from N]", 1, true,
           "print the next match's selection as START END (UTF-16 offsets) from offset N"},
          [](ShellWindow& w, const Arguments& a) { return commands::RegexFind(w, a.at(0)); },
          "RegexFind"},
    Entry{{"regex-replace", Kind::Text, "PATTERN FORMAT", 2, true,
           "replace every match of PATTERN by FORMAT ($1, $&, ...)"},
          [](ShellWindow& w, const Arguments& a) { return commands::RegexReplaceAll(w, a.at(0), a.at(1)); },
          "RegexReplace"},
    Entry{{"excel-split", Kind::Text, "", 0, true, "put a | between each number and the text after it"},
          Button<commands::ExcelSplit>,
          "ExcelSplit"},
};

const std::array<OperationInfo, kEntries.size()> kInfos = [] {
    std::array<OperationInfo, kEntries.size()> infos{};
    for (std::size_t i = 0; i < kEntries.size(); ++i)
        infos[i] = kEntries[i].info;
    return infos;
}();

}  // namespace

std::span<const OperationInfo> Operations()
{
    return kInfos;
}

std::string_view ButtonOf(const OperationInfo& operation)
{
    return kEntries[static_cast<std::size_t>(&operation - kInfos.data())].button;
}

const OperationInfo* FindOperation(std::string_view name)
{
    for (const OperationInfo& info : kInfos)
        if (info.name == name)
            return &info;
    return nullptr;
}

RunResult RunOperation(const OperationInfo& operation, const std::vector<std::u16string>& arguments,
                       std::u16string text, std::size_t fromPosition, util::Encoding encoding)
{
    const Entry& entry = kEntries[static_cast<std::size_t>(&operation - kInfos.data())];
    // A command stops early only on an empty text or, when it deletes the spaces first, on a
    // text of spaces only; the window then keeps showing the text as it was, and so does this.
    // Such a text is kept as its length; any other text needs no copy.
    const bool onlySpaces = std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u' '; });
    const std::size_t shownSpaces = onlySpaces ? text.size() : 0;

    ShellWindow window;
    window.m_workspace.ReplaceActiveText(util::SharedText(std::move(text)));
    window.m_edit.m_start = window.m_edit.m_end = fromPosition;
    window.m_byteEncoding = encoding;
    const commands::CommandResult outcome = entry.action(window, arguments);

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
    case Kind::Report: result.output = window.m_messages.empty() ? std::u16string() : window.m_messages.front(); break;
    case Kind::Find:
        result.output = util::DecimalText(static_cast<std::int64_t>(window.m_edit.m_start)) + u" " +
                        util::DecimalText(static_cast<std::int64_t>(window.m_edit.m_end));
        break;
    case Kind::Text:
    case Kind::File: result.output = std::move(window.m_workspace.EditActiveText()); break;
    }
    return result;
}

}  // namespace workspace
