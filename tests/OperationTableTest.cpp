// The operation table walked row by row: every row complete and consistent with its page, its
// captions and description found by Qt's lupdate, and orvitools-cli, its --help, its shell
// completions and its manual page showing it as the row says. Built twice: once on the program's
// table, once on the table with the test page and rows of tests/data/dummy-table
// (ORVITOOLS_DUMMY_TABLE), which must show up everywhere with no other edit. (The window's pages
// and palette: tests/gui/OperationListTest.cpp.)

#include <sys/wait.h>

#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "tests/support/HeadlessWindow.h"
#include "util/Utf.h"
#include "workspace/Operations.h"
#include "workspace/Recipe.h"

namespace {

using workspace::OperationInfo;
using workspace::OperationKind;

bool IsFixedLayout(std::string_view page)
{
    return page == workspace::kGeneralPage || page == workspace::kProgrammerPage || page == workspace::kExcelPage ||
           page == workspace::kRegularExpressionPage;
}

// A command-line name: lower-case words joined by "-", safe unquoted in every shell and in the
// completions' case patterns.
bool IsCommandName(std::string_view name)
{
    if (name.empty() || name.front() == '-' || name.back() == '-')
        return false;
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
            return false;
    return true;
}

bool IsIdentifier(std::string_view name)
{
    if (name.empty() || (name.front() >= '0' && name.front() <= '9'))
        return false;
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

bool IsText(const char* text)
{
    return text != nullptr && *text != '\0' && util::IsUtf8(text);
}

class OperationRow : public testing::TestWithParam<const OperationInfo*> {};

TEST_P(OperationRow, IsCompleteAndFitsItsPage)
{
    const OperationInfo& row = *GetParam();
    EXPECT_TRUE(IsCommandName(row.name));
    EXPECT_TRUE(IsIdentifier(row.button));
    EXPECT_TRUE(IsText(row.caption));
    EXPECT_TRUE(IsText(row.description));
    EXPECT_FALSE(row.help.empty());
    EXPECT_EQ(row.help.find('\n'), row.help.npos) << "--help gives each operation one line";
    EXPECT_NE(row.command, nullptr);
    EXPECT_EQ(workspace::FindOperation(row.name), &row) << "its name is its own";
    EXPECT_EQ(workspace::FindOperationOfButton(row.button), &row) << "its button is its own";

    ASSERT_GE(workspace::PageIndex(row.page), 0) << "no page " << row.page;
    const bool placed = row.place.width > 0 && row.place.height > 0;
    // The pages of a fixed layout place every button; the others flow them in table order.
    EXPECT_EQ(placed, IsFixedLayout(row.page));
    EXPECT_EQ(!row.place.group.empty(), row.page == workspace::kProgrammerPage);
    // A plain button gives no arguments: only a file (through the dialog) or the boxes of the
    // regular-expression page.
    if (row.kind != OperationKind::File && row.page != workspace::kRegularExpressionPage) {
        EXPECT_EQ(row.argumentCount, 0);
    }

    if (row.kind == OperationKind::File) {
        EXPECT_EQ(row.arguments, "FILE");
        EXPECT_EQ(row.argumentCount, 1);
        EXPECT_FALSE(row.readsInput);
    }
    EXPECT_EQ(row.arguments.empty(), row.argumentCount == 0);
    if (row.streamsHex) {
        EXPECT_TRUE(row.takesEncoding) << "the hex it streams is of the encoding's bytes";
    }
    if (row.unitwise) {
        EXPECT_EQ(row.kind, OperationKind::Text);
    }
}

std::string RowName(const testing::TestParamInfo<const OperationInfo*>& info)
{
    std::string name(info.param->name);
    for (char& c : name)
        if (c == '-')
            c = '_';
    return name;
}

std::vector<const OperationInfo*> AllRows()
{
    std::vector<const OperationInfo*> rows;
    for (const OperationInfo& row : workspace::Operations())
        rows.push_back(&row);
    return rows;
}

// Standard output of a shell command, and its exit status.
std::pair<std::string, int> RunShell(const std::string& command)
{
    TempDir dir;
    const std::string out = (dir / "out").string();
    const int status = std::system((command + " > '" + out + "'").c_str());
    return {TempDir::Read(out), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

std::string Quoted(std::string_view word)
{
    std::string quoted = "'";
    for (const char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

const std::string& Help()
{
    static const std::string help = RunShell(Quoted(ORVITOOLS_CLI_PATH) + " --help").first;
    return help;
}

std::string FileText(const std::string& path)
{
    return TempDir::Read(path);
}

// orvitools-cli's --help lists the row with its arguments and its help, on a line of its own.
TEST_P(OperationRow, HelpListsIt)
{
    const OperationInfo& row = *GetParam();
    const std::string& help = Help();
    const std::size_t operations = help.find("\nOperations:\n");
    ASSERT_NE(operations, std::string::npos) << help;
    std::string head = "\n  " + std::string(row.name);
    if (!row.arguments.empty())
        head += " " + std::string(row.arguments);
    const std::size_t at = help.find(head + " ", operations);
    ASSERT_NE(at, std::string::npos) << head;
    const std::size_t end = help.find('\n', at + 1);
    const std::string line = help.substr(at + head.size(), end - at - head.size());
    EXPECT_EQ(line.substr(line.find_first_not_of(' ')), row.help);
}

// orvitools-cli runs the row's command: its output is the table's runner's, byte for byte.
TEST_P(OperationRow, CommandLineRunsIt)
{
    const OperationInfo& row = *GetParam();
    TempDir dir;
    const std::u16string text = u"ab 12 中\r\n3F 4a\r\n\r\n0101 x.5";
    TempDir::Write(dir / "input", util::ToUtf8(text));
    std::vector<std::u16string> arguments;
    for (int i = 0; i < row.argumentCount; ++i) {
        if (row.kind == OperationKind::File) {
            TempDir::Write(dir / "picked.bin", "twelve bytes");
            arguments.push_back(util::FromUtf8OrBytes((dir / "picked.bin").string()));
        } else {
            arguments.push_back(u"b");  // a pattern, a format
        }
    }
    std::string command = Quoted(ORVITOOLS_CLI_PATH) + " --raw " + Quoted(row.name);
    for (const std::u16string& argument : arguments)
        command += " " + Quoted(util::ToUtf8(argument));
    const auto [output, status] = RunShell(command + " < " + Quoted((dir / "input").string()));
    const workspace::RunResult expected = workspace::RunOperation(row, arguments, text);
    if (expected.status == workspace::RunResult::Status::Failed) {
        // Refused by the runner too (the sample is no JSON): exit status 1, nothing written.
        EXPECT_EQ(status, 1) << command;
        EXPECT_EQ(output, "");
        return;
    }
    ASSERT_EQ(status, 0) << command;
    std::string wanted = util::ToUtf8(expected.output);
    if (row.kind == OperationKind::Find)
        wanted += '\n';
    // A result made afresh each time (a GUID) is compared by its length.
    if (workspace::RunOperation(row, arguments, text).output != expected.output) {
        EXPECT_EQ(output.size(), wanted.size()) << output;
    } else {
        EXPECT_EQ(output, wanted);
    }
}

// The shell completions offer the row's name, zsh and fish with its help.
TEST_P(OperationRow, CompletionsListIt)
{
    const OperationInfo& row = *GetParam();
    const std::string dir = ORVITOOLS_COMPLETIONS_DIR;
    const std::string bash = FileText(dir + "/orvitools-cli.bash");
    const std::size_t list = bash.find("local operations='");
    ASSERT_NE(list, std::string::npos);
    const std::string operations = " " + bash.substr(list + 18, bash.find('\'', list + 18) - list - 18) + " ";
    EXPECT_NE(operations.find(" " + std::string(row.name) + " "), std::string::npos) << operations;
    std::string zshEntry = "'" + std::string(row.name) + ":";
    for (const char c : row.help)
        zshEntry += c == ':' ? std::string("\\:") : c == '\'' ? std::string("'\\''") : std::string(1, c);
    EXPECT_NE(FileText(dir + "/_orvitools-cli").find(zshEntry + "'"), std::string::npos) << zshEntry;
    std::string fishHelp;
    for (const char c : row.help)
        fishHelp += c == '\'' || c == '\\' ? std::string("\\") + c : std::string(1, c);
    const std::string fishEntry = "-a " + std::string(row.name) + " -d '" + fishHelp + "'\n";
    EXPECT_NE(FileText(dir + "/orvitools-cli.fish").find(fishEntry), std::string::npos) << fishEntry;
}

// The manual page lists the row's name with its help below it.
TEST_P(OperationRow, ManualPageListsIt)
{
    const OperationInfo& row = *GetParam();
    // help2man's troff: "\-" for a hyphen, "\fB" and "\fR" around what looks like an option.
    std::string page = FileText(ORVITOOLS_MAN_PAGE);
    for (const std::string_view escape : {"\\fB", "\\fR", "\\"})
        for (std::size_t at = page.find(escape); at != std::string::npos; at = page.find(escape, at))
            page.erase(at, escape.size());
    std::string head = std::string(row.name);
    if (!row.arguments.empty())
        head += " " + std::string(row.arguments);
    EXPECT_NE(page.find(".TP\n" + head + "\n" + std::string(row.help) + "\n"), std::string::npos) << head;
}

INSTANTIATE_TEST_SUITE_P(OperationTable, OperationRow, testing::ValuesIn(AllRows()), RowName);

TEST(OperationTable, EveryPageIsNamedOnceAndHoldsRows)
{
    std::set<std::string_view> names;
    for (const workspace::PageInfo& page : workspace::PageTable()) {
        SCOPED_TRACE(page.objectName);
        EXPECT_TRUE(IsText(page.caption));
        EXPECT_TRUE(IsIdentifier(page.objectName));
        EXPECT_TRUE(names.insert(page.objectName).second);
        bool holdsRows = false;
        for (const OperationInfo& row : workspace::Operations())
            holdsRows = holdsRows || row.page == page.objectName;
        EXPECT_TRUE(holdsRows);
    }
    // The four pages of a fixed layout come first, in their order.
    ASSERT_GE(workspace::PageTable().size(), std::size_t{4});
    EXPECT_EQ(workspace::PageIndex(workspace::kGeneralPage), 0);
    EXPECT_EQ(workspace::PageIndex(workspace::kProgrammerPage), 1);
    EXPECT_EQ(workspace::PageIndex(workspace::kExcelPage), 2);
    EXPECT_EQ(workspace::PageIndex(workspace::kRegularExpressionPage), 3);
}

// The lists of the command line's help and messages ("--encoding belongs to ..."): English, in
// table order.
TEST(OperationTable, ListsOperationsAsEnglish)
{
    EXPECT_EQ(workspace::ListOperations([](const OperationInfo& row) {
                  return row.name == "lower" || row.name == "length" || row.name == "upper";
              }),
              "length, upper and lower");
    EXPECT_EQ(workspace::ListOperations([](const OperationInfo& row) { return row.name != "length" && row.unitwise; }),
              "remove-blanks, remove-line-breaks, upper, lower and swap-case");
    EXPECT_EQ(workspace::ListOperations(workspace::IsFind), "regex-find");
    EXPECT_EQ(workspace::ListOperations([](const OperationInfo&) { return false; }), "");
}

std::string XmlEscaped(std::string_view text)
{
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&apos;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

// Qt Linguist can translate the window: lupdate, told the core's marker, finds every page
// caption, button caption and description in the table's sources, under the context the window
// translates them in.
TEST(OperationTable, LupdateFindsEveryTranslatableText)
{
    const std::string lupdate = ORVITOOLS_LUPDATE;
    ASSERT_FALSE(lupdate.empty()) << "lupdate is not installed (scripts/install-deps.sh installs it)";
    TempDir dir;
    const std::string ts = (dir / "table.ts").string();
    const std::string command = "'" + lupdate +
                                "' -silent -tr-function-alias QT_TRANSLATE_NOOP+=ORVITOOLS_TRANSLATABLE " +
                                ORVITOOLS_TRANSLATABLE_SOURCES + " -ts '" + ts + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string found = TempDir::Read(ts);
    const std::string context = "<name>" + std::string(workspace::kTranslationContext) + "</name>";
    EXPECT_NE(found.find(context), std::string::npos) << found;
    // The context holds them all: texts of the table come after its name.
    const std::string inContext = found.substr(found.find(context));
    const auto expectSource = [&inContext](const char* text) {
        EXPECT_NE(inContext.find("<source>" + XmlEscaped(text) + "</source>"), std::string::npos) << text;
    };
    for (const workspace::PageInfo& page : workspace::PageTable())
        expectSource(page.caption);
    for (const OperationInfo& row : workspace::Operations()) {
        expectSource(row.caption);
        expectSource(row.description);
    }
}

// A page index stored by an earlier run is taken back while it names a page of the table, and
// saved again on a change of tab.
TEST(OperationTable, StoredPageIndexCoversEveryPage)
{
    const int pages = static_cast<int>(workspace::PageTable().size());
    for (const int stored : {0, pages - 1, pages}) {
        SCOPED_TRACE(stored);
        TempDir dir(true);
        TempDir::Write(dir / "__OrviTools_config__.cfg", "current_tab_index=" + std::to_string(stored) + "\r\n");
        workspace::HeadlessWindow window;
        window.LoadConfiguration(u"1.0.0.5");
        EXPECT_EQ(window.StoredPageIndex(), stored < pages ? stored : 0);
        window.OnTabSelChange(pages - 1);
        EXPECT_EQ(TempDir::Read(dir / "__OrviTools_config__.cfg"),
                  "current_tab_index=" + std::to_string(pages - 1) + "\r\nversion=1.0.0.5\r\n");
    }
}

#ifdef ORVITOOLS_DUMMY_TABLE
// The test page and rows are there, after the program's own, and the table's readers in the core
// take them: the runner of the command line, the recipes and the lists of the help.
TEST(DummyTable, RowsShowUpInTheCore)
{
    ASSERT_GE(workspace::PageTable().size(), std::size_t{5});
    EXPECT_EQ(workspace::PageTable().back().objectName, "dummyPage");
    const OperationInfo* brackets = workspace::FindOperation("dummy-brackets");
    const OperationInfo* encodingName = workspace::FindOperation("dummy-encoding-name");
    ASSERT_NE(brackets, nullptr);
    ASSERT_NE(encodingName, nullptr);
    EXPECT_EQ(brackets, &workspace::Operations()[workspace::Operations().size() - 2]);

    EXPECT_EQ(workspace::RunOperation(*brackets, {}, u"a\r\nb").output, u"[a\r\nb]");
    EXPECT_EQ(workspace::RunOperation(*encodingName, {}, u"x", 0, util::Encoding::Utf8).output, u"UTF-8: x");
    EXPECT_EQ(workspace::ListOperations(workspace::TakesEncoding),
              "length, ascii-hex, hex-to-char and dummy-encoding-name");

    std::string error;
    const std::optional<workspace::Recipe> recipe =
        workspace::ParseRecipe("upper\ndummy-brackets\ndummy-encoding-name\n", "dummy.recipe", &error);
    ASSERT_TRUE(recipe) << error;
    EXPECT_EQ(workspace::RunRecipe(*recipe, u"ab", util::Encoding::CodePage936).output, u"windows-936: [AB]");
}
#endif

}  // namespace
