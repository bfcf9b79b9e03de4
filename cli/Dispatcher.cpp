/*
 * Runs one named text operation for the command line, without a real window. The table kEntries
 * pairs each operation's description with a function that calls the matching workspace command,
 * and kInfos repeats the descriptions in the same order for callers to list and search. Run takes
 * a description out of kInfos, finds its table row by position, puts the text, start offset and
 * encoding into a fresh ShellWindow and calls the row's function. What the command leaves in that
 * window (text, messages, beep or selection) then decides the result.
 */
#include "cli/Dispatcher.h"

#include <array>
#include <functional>

#include "ops/Regex.h"
#include "workspace/Commands.h"
#include "workspace/HeadlessWindow.h"
#include "workspace/Protocol.h"

namespace cli {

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
    // Adds up, since one command may report more than once.
    void NoteUnmappable(std::size_t count) override { m_unmappable += count; }

    workspace::HeadlessEdit m_edit;
    std::size_t m_unmappable = 0;
    std::u16string m_openFileAnswer;
    std::vector<std::u16string> m_messages;
    bool m_beeped = false;
    bool m_outOfMemory = false;  // noted before the message is kept, which needs memory too

private:
    void ShowEditControl(bool) override {}
    void ShowMessage(const std::u16string& text) override
    {
        m_outOfMemory = m_outOfMemory || text == workspace::kOutOfMemoryMessage;
        m_messages.push_back(text);
    }
    // There is nobody to ask, so a yes/no question is declined and a choice gets -1, which is no
    // index into the options.
    bool AskYesNo(const std::u16string&) override { return false; }
    int AskChoice(const std::u16string&, const std::vector<std::u16string>&) override { return -1; }
    std::u16string AskOpenFile() override { return m_openFileAnswer; }
    void Beep() override { m_beeped = true; }
};

using Arguments = std::vector<std::u16string>;
using Action = void (*)(ShellWindow&, const Arguments&);

struct Entry {
    OperationInfo info;
    Action action;
};

// The command is a template argument, so each instantiation is a plain function that fits Action.
// The arguments are ignored: rows that use this take none.
template <void (*Command)(workspace::IMainWindow&)>
void Button(ShellWindow& window, const Arguments&)
{
    Command(window);
}

template <std::uint32_t GroupSize>
void Split(ShellWindow& window, const Arguments&)
{
    commands::SplitIntoGroups(window, GroupSize);
}

// The answer has to be stored before the command runs, because AskOpenFile returns whatever the
// field holds at that moment. An empty argument list makes at(0) throw std::out_of_range.
void WithFile(ShellWindow& window, const Arguments& arguments, void (*command)(workspace::IMainWindow&))
{
    window.m_openFileAnswer = arguments.at(0);
    command(window);
}

// The array's size is deduced from the rows. The number after the argument text must cover the
// indexes that the row's action reads: regex-replace states 2 and reads 0 and 1.
const std::array kEntries = {
    Entry{{"length", "", 0, true, "show the length statistics (UTF-16 units; bytes in code page 936 or --encoding)"},
          Button<commands::ShowLengthStatistics>},
    Entry{{"reverse", "", 0, true, "reverse every line (trimmed; empty lines dropped)"}, Button<commands::ReverseLines>},
    Entry{{"remove-blanks", "", 0, true, "delete every space and tab", true}, Button<commands::RemoveBlanks>},
    Entry{{"remove-line-breaks", "", 0, true, "delete every CR and LF", true}, Button<commands::RemoveLineBreaks>},
    Entry{{"split2", "", 0, true, "split each line into groups of 2 characters"}, Split<2>},
    Entry{{"split8", "", 0, true, "split each line into groups of 8 characters"}, Split<8>},
    Entry{{"hex-xor", "", 0, true, "XOR of the bytes of each hex line"}, Button<commands::HexLineXor>},
    Entry{{"hex-columns", "", 0, true, "turn hex lines into columns"}, Button<commands::HexLinesToColumns>},
    Entry{{"file-md5", "FILE", 1, false, "MD5 digest of FILE and its path"},
          [](ShellWindow& w, const Arguments& a) { WithFile(w, a, commands::ShowFileMD5); }},
    Entry{{"float-bytes", "", 0, true, "the 4 bytes of the number as a little-endian float, in hex"},
          Button<commands::FloatBytes>},
    Entry{{"ascii-hex", "", 0, true, "the bytes of the text in hex (code page 936 or --encoding)"},
          Button<commands::AsciiToHex>},
    Entry{{"hex-to-char", "", 0, true, "hex pairs of each line back to text (code page 936 or --encoding)"},
          Button<commands::HexToChar>},
    Entry{{"bin-to-hex", "", 0, true, "binary digits of each line to hex bytes"}, Button<commands::BinToHex>},
    Entry{{"upper", "", 0, true, "ASCII letters to upper case", true}, Button<commands::UpperCase>},
    Entry{{"lower", "", 0, true, "ASCII letters to lower case", true}, Button<commands::LowerCase>},
    Entry{{"swap-case", "", 0, true, "swap the case of letters", true}, Button<commands::SwapCase>},
    Entry{{"guid", "", 0, false, "a fresh include-guard identifier"}, Button<commands::MakeHeaderGuid>},
    Entry{{"c-header", "FILE", 1, false, "write FILE.h holding FILE's bytes as a C array"},
          [](ShellWindow& w, const Arguments& a) { WithFile(w, a, commands::BinToCHeader); }},
    Entry{{"char-array", "", 0, true, "the text as a C char[] literal"}, Button<commands::ToCharArray>},
    Entry{{"tchar-array", "", 0, true, "the text as a TCHAR[] literal"}, Button<commands::ToTcharArray>},
    Entry{{"java-string", "", 0, true, "the text as a Java String"}, Button<commands::ToJavaString>},
    Entry{{"java-stringbuffer", "", 0, true, "the text as a Java String built with a StringBuffer"},
          Button<commands::ToJavaStringBuffer>},
    Entry{{"java-singleline", "", 0, true, "the text as a one-line Java String"}, Button<commands::ToJavaSingleLine>},
    Entry{{"regex-find", "PATTERN [--from N]", 1, true,
           "print the next match's selection as START END (UTF-16 offsets) from offset N"},
          [](ShellWindow& w, const Arguments& a) { commands::RegexFind(w, a.at(0)); }},
    Entry{{"regex-replace", "PATTERN FORMAT", 2, true, "replace every match of PATTERN by FORMAT ($1, $&, ...)"},
          [](ShellWindow& w, const Arguments& a) { commands::RegexReplaceAll(w, a.at(0), a.at(1)); }},
    Entry{{"excel-split", "", 0, true, "put a | between each number and the text after it"},
          Button<commands::ExcelSplit>},
};

// A span needs the descriptions side by side, without the action pointers between them. Index i
// must mean the same row in both arrays, as Run depends on it, and this definition must stay below
// kEntries, which has to be initialized first.
const std::array<OperationInfo, kEntries.size()> kInfos = [] {
    std::array<OperationInfo, kEntries.size()> infos{};
    for (std::size_t i = 0; i < kEntries.size(); ++i)
        infos[i] = kEntries[i].info;
    return infos;
}();

// Decimal digits are ASCII, so widening them one by one gives valid UTF-16.
std::u16string Number(std::size_t value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

}  // namespace

std::span<const OperationInfo> Operations()
{
    return kInfos;
}

// The match is exact, including case. The pointer leads into kInfos, which is what Run needs; an
// unknown name gives nullptr.
const OperationInfo* FindOperation(std::string_view name)
{
    for (const OperationInfo& info : kInfos)
        if (info.name == name)
            return &info;
    return nullptr;
}

// Operations are told apart by their text here and again in Run, so renaming a row in kEntries
// means changing these names too.
bool TakesEncoding(const OperationInfo& operation)
{
    return operation.name == "ascii-hex" || operation.name == "hex-to-char" || operation.name == "length";
}

RunResult Run(const OperationInfo& operation, const std::vector<std::u16string>& arguments, std::u16string text,
              std::size_t fromPosition, util::Encoding encoding)
{
    // The row is found by pointer distance, so operation must be an element of kInfos itself and
    // not a copy. The address of kInfos[3] gives 3, the remove-line-breaks row.
    const Entry& entry = kEntries[static_cast<std::size_t>(&operation - kInfos.data())];
    ShellWindow window;
    window.GetActiveText() = std::move(text);
    // Equal start and end make an empty selection, a caret at the offset from which regex-find is
    // to search.
    window.m_edit.start = window.m_edit.end = fromPosition;
    window.m_byteEncoding = encoding;
    entry.action(window, arguments);

    RunResult result;
    result.unmappable = window.m_unmappable;
    // Tested before the other cases: for length, the out-of-memory message would otherwise be
    // printed as if it were the statistics.
    if (window.m_outOfMemory) {
        // Only the message's first line: the rest speaks of the window's history.
        const std::u16string& message = workspace::kOutOfMemoryMessage;
        result.status = RunResult::Status::Failed;
        result.error = message.substr(0, message.find(u'\r'));
    } else if (operation.name == "length") {
        // The statistics arrive as a message, not as new text, so here a message is the output and
        // no failure.
        result.output = window.m_messages.empty() ? std::u16string() : window.m_messages.front();
    } else if (!window.m_messages.empty()) {
        // Every other message is a failure report (a bad pattern, a header that could not be
        // written).
        result.status = RunResult::Status::Failed;
        result.error = window.m_messages.front();
    } else if (operation.name == "regex-find") {
        // A beep without a message gives a failure whose error text stays empty.
        if (window.m_beeped) {
            result.status = RunResult::Status::Failed;
        } else {
            // A selection from 3 to 7 is printed as "3 7".
            result.output = Number(window.m_edit.start) + u" " + Number(window.m_edit.end);
        }
    } else {
        result.output = std::move(window.GetActiveText());
    }
    return result;
}

}  // namespace cli
