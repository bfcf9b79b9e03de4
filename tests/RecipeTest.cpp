// Recipes: the parser (quoting, comments, every fault with its line), writing a recipe back, and
// chains whose result must be what a user gets by clicking the same buttons one after another.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "WithoutHanging.h"

#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/HeadlessWindow.h"
#include "util/Digits.h"
#include "util/Progress.h"
#include "util/Utf.h"
#include "workspace/Commands.h"
#include "workspace/Recipe.h"
#include "workspace/RecipeBook.h"

namespace {

using workspace::Recipe;
using Words = std::vector<std::u16string>;  // the step's name, then its arguments

// --- the parser -------------------------------------------------------------------------------

struct ParseCase {
    // A row either lists the expected steps or, with none listed, the exact error text. One list
    // serves as the switch because a valid recipe has at least one step.
    const char* name;
    std::string text;
    std::vector<Words> steps;  // empty: the text is faulty
    std::string error;
};

// Flattens a recipe into plain words that can be compared and printed, in place of steps that hold
// a pointer to their operation. The chain tests also use it to drive the clicks, so the word order
// matters: name first, then the arguments, then the start of a find. "regex-find 'a+' 12" becomes
// regex-find, a+, 12.
std::vector<Words> WordsOf(const Recipe& recipe)
{
    std::vector<Words> steps;
    for (const workspace::RecipeStep& step : recipe.steps) {
        // The step must have its operation set; the name is converted so that it can stand in one
        // list with the arguments.
        Words words{*util::FromUtf8(step.operation->name)};
        words.insert(words.end(), step.arguments.begin(), step.arguments.end());
        // A start of 0 adds no word, so it looks the same as a find written without a start.
        if (step.from != 0)
            words.push_back(util::DecimalText(static_cast<std::int64_t>(step.from)));
        steps.push_back(words);
    }
    return steps;
}

class RecipeParse : public testing::TestWithParam<ParseCase> {};

TEST_P(RecipeParse, GivesTheStepsOrNamesTheLine)
{
    const ParseCase& c = GetParam();
    std::string error;
    // The second argument is the name that leads the error messages, as in "r.txt:2: not UTF-8";
    // no file of that name is made here.
    const std::optional<Recipe> recipe = workspace::ParseRecipe(c.text, "r.txt", &error);
    if (c.steps.empty()) {
        EXPECT_FALSE(recipe);
        EXPECT_EQ(error, c.error);
        // A faulty text has no steps to compare, and the lines below use the recipe's value.
        return;
    }
    // ASSERT and not EXPECT, because the next line dereferences the optional.
    ASSERT_TRUE(recipe) << error;
    EXPECT_EQ(WordsOf(*recipe), c.steps);
}

const ParseCase kParseCases[] = {
    {"PlainLines", "upper\nlower\n", {{u"upper"}, {u"lower"}}, ""},
    {"CommentsBlankLinesAndCrLf",
     "\xEF\xBB\xBF# morning logs\r\n\r\n  upper   # shout\r\n\t\nlower",
     {{u"upper"}, {u"lower"}},
     ""},
    {"SingleQuotesKeepEverything", "regex-replace 'a b\\' '$1 \"x\"'", {{u"regex-replace", u"a b\\", u"$1 \"x\""}}, ""},
    {"DoubleQuotesEscapeOnlyFour",
     "regex-replace \"a\\\"b\\\\c\\d\\$\" \"x$y\"",
     {{u"regex-replace", u"a\"b\\c\\d$", u"x$y"}},
     ""},
    {"BackslashOutsideQuotes", "regex-replace a\\ b \\'", {{u"regex-replace", u"a b", u"'"}}, ""},
    {"PartsOfOneWordAndEmptyWords", "regex-replace 'a'\"b\"c ''", {{u"regex-replace", u"abc", u""}}, ""},
    {"HashInsideAWordIsText", "regex-replace a#b '#' # comment", {{u"regex-replace", u"a#b", u"#"}}, ""},
    {"FindWithItsStart", "regex-find 'a+' 12", {{u"regex-find", u"a+", u"12"}}, ""},
    {"FileAndChineseArguments", "file-md5 '文件 1.bin'", {{u"file-md5", u"文件 1.bin"}}, ""},
    {"UnknownOperation", "upper\nfrob\n", {}, "r.txt:2: unknown operation 'frob'"},
    {"TooFewArguments", "upper\n\nregex-replace x\n", {}, "r.txt:3: regex-replace takes 2 arguments: PATTERN FORMAT"},
    {"ArgumentsToAnOperationWithout", "upper x", {}, "r.txt:1: upper takes no arguments"},
    {"FileMissing", "lower\nfile-md5", {}, "r.txt:2: file-md5 takes 1 argument: FILE"},
    {"FindWithoutPattern", "regex-find", {}, "r.txt:1: regex-find takes 1 or 2 arguments: PATTERN [START]"},
    {"FindStartNotANumber", "regex-find a 1x", {}, "r.txt:1: regex-find: the start must be a number, not '1x'"},
    {"UnterminatedSingleQuote", "upper\nregex-replace 'a b", {}, "r.txt:2: unterminated single quote"},
    {"UnterminatedDoubleQuote", "regex-replace \"a\\\" b", {}, "r.txt:1: unterminated double quote"},
    {"BackslashAtTheEnd", "upper \\", {}, "r.txt:1: a backslash ends the line"},
    {"NotUtf8", "upper\nregex-replace \xFF x\n", {}, "r.txt:2: not UTF-8"},
    {"ReportBeforeTheEnd", "length\nupper", {}, "r.txt:1: length only reports; it can only be the last step"},
    {"FindBeforeTheEnd",
     "upper\nregex-find a\nlower",
     {},
     "r.txt:2: regex-find only reports; it can only be the last step"},
    {"NoSteps", "# nothing yet\n\n", {}, "r.txt: no steps"},
};

// Names the tests after their rows, which therefore need unique names without blanks or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Recipes, RecipeParse, testing::ValuesIn(kParseCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Steps handed over as separate texts have no file or line, so an error names the step by its
// place, counted from 1. A text with only a comment is a fault here, although ParseRecipe skips
// such a line, and an empty list is reported without a number.
TEST(Recipes, StepsGivenOneByOneNameTheirNumber)
{
    std::string error;
    EXPECT_FALSE(workspace::ParseSteps({"upper", "regex-replace x"}, &error));
    EXPECT_EQ(error, "-e 2: regex-replace takes 2 arguments: PATTERN FORMAT");
    EXPECT_FALSE(workspace::ParseSteps({"upper", "# no step"}, &error));
    EXPECT_EQ(error, "-e 2: no operation");
    EXPECT_FALSE(workspace::ParseSteps({}, &error));
    EXPECT_EQ(error, "-e: no steps");
}

// A recorded recipe is written out and must read back to the same steps, whatever its arguments.
TEST(Recipes, WrittenRecipeReadsBackTheSame)
{
    std::string error;
    Recipe recipe;
    // One argument for each hard case of quoting: a blank, an empty word, a single quote, a
    // leading hash, dollar and double quotes, a backslash, and a tab after Chinese text. An empty
    // argument written without quotes, for instance, would vanish and leave the step one argument
    // short.
    for (const char16_t* argument : {u"plain", u"a b", u"", u"it's", u"#x", u"$1 \"q\"", u"back\\slash", u"中文\t"}) {
        workspace::RecipeStep step;
        step.operation = workspace::FindOperation("regex-replace");
        // Used twice, so that each argument is tried both between two words and at the end of the
        // line.
        step.arguments = {argument, argument};
        recipe.steps.push_back(step);
    }
    // Added after the loop because a find only reports: the parser refuses it anywhere but in the
    // last place.
    workspace::RecipeStep find;
    find.operation = workspace::FindOperation("regex-find");
    find.arguments = {u"x y"};
    // Not 0, since WordsOf leaves out a start of 0 and a lost start would then go unnoticed.
    find.from = 7;
    recipe.steps.push_back(find);

    const std::optional<Recipe> back = workspace::ParseRecipe(workspace::FormatRecipe(recipe), "saved", &error);
    // Shows the written recipe beside the error, as the fault may lie in the writing or in the
    // reading.
    ASSERT_TRUE(back) << error << "\n" << workspace::FormatRecipe(recipe);
    // Compares nine steps by their words: eight replacements and the find with its start.
    EXPECT_EQ(WordsOf(*back), WordsOf(recipe));
}

// --- chains against clicks ----------------------------------------------------------------------

using workspace::HeadlessWindow;
using Click = std::function<void(HeadlessWindow&, const Words& arguments)>;

// What each step's button does when the user clicks it, with the file chosen in the dialog and
// the pattern typed into the page.
const std::map<std::u16string, Click>& Clicks()
{
    // Wraps a command that needs only the window. The function pointer is captured by value,
    // because the wrapped click is kept in the static map long after this call has returned.
    const auto button = [](workspace::CommandResult (*command)(workspace::IMainWindow&)) -> Click {
        return [command](HeadlessWindow& window, const Words&) { command(window); };
    };
    const auto withFile = [](workspace::CommandResult (*command)(workspace::IMainWindow&)) -> Click {
        return [command](HeadlessWindow& window, const Words& arguments) {
            // Set before the command is called, since the command asks for the file while it runs.
            // The at() call throws if the step came without an argument, which the parser does not
            // let through.
            window.m_dialogs.m_openFileAnswers = {arguments.at(0)};
            command(window);
        };
    };
    // Keyed by the operation's name in a recipe. ClickThrough looks steps up with at(), so an
    // operation used in a chain but absent here ends the test with an exception instead of being
    // skipped. A new operation needs its row here as well as a chain below.
    static const std::map<std::u16string, Click> clicks = {
        {u"length", button(commands::ShowLengthStatistics)},
        {u"reverse", button(commands::ReverseLines)},
        {u"remove-blanks", button(commands::RemoveBlanks)},
        {u"remove-line-breaks", button(commands::RemoveLineBreaks)},
        {u"split2", [](HeadlessWindow& w, const Words&) { commands::SplitIntoGroups(w, 2); }},
        {u"split8", [](HeadlessWindow& w, const Words&) { commands::SplitIntoGroups(w, 8); }},
        {u"hex-xor", button(commands::HexLineXor)},
        {u"hex-columns", button(commands::HexLinesToColumns)},
        {u"file-md5", withFile(commands::ShowFileMD5)},
        {u"float-bytes", button(commands::FloatBytes)},
        {u"ascii-hex", button(commands::AsciiToHex)},
        {u"hex-to-char", button(commands::HexToChar)},
        {u"bin-to-hex", button(commands::BinToHex)},
        {u"upper", button(commands::UpperCase)},
        {u"lower", button(commands::LowerCase)},
        {u"swap-case", button(commands::SwapCase)},
        {u"guid", button(commands::MakeHeaderGuid)},
        {u"c-header", withFile(commands::BinToCHeader)},
        {u"char-array", button(commands::ToCharArray)},
        {u"tchar-array", button(commands::ToTcharArray)},
        {u"java-string", button(commands::ToJavaString)},
        {u"java-stringbuffer", button(commands::ToJavaStringBuffer)},
        {u"java-singleline", button(commands::ToJavaSingleLine)},
        {u"sort-lines", button(commands::SortLines)},
        {u"sort-lines-natural", button(commands::SortLinesNatural)},
        {u"sort-lines-numeric", button(commands::SortLinesNumeric)},
        {u"reverse-line-order", button(commands::ReverseLineOrder)},
        {u"unique-lines", button(commands::UniqueLines)},
        {u"camel-case", button(commands::CamelCase)},
        {u"pascal-case", button(commands::PascalCase)},
        {u"snake-case", button(commands::SnakeCase)},
        {u"constant-case", button(commands::ConstantCase)},
        {u"kebab-case", button(commands::KebabCase)},
        {u"json-format", button(commands::JsonFormat)},
        {u"json-minify", button(commands::JsonMinify)},
        {u"regex-find",
         [](HeadlessWindow& w, const Words& a) {
             // Reads the start back from the decimal word that WordsOf wrote, so the characters
             // are known to be digits: "12" gives 1, then 1 * 10 + 2 = 12. Without that word the
             // find starts at 0.
             std::size_t from = 0;
             if (a.size() > 1)
                 for (const char16_t digit : a[1])
                     from = from * 10 + static_cast<std::size_t>(digit - u'0');
             // An empty selection, a caret, at the start: the button has no start argument, so the
             // position in the edit box takes the place of the recipe's number.
             w.m_edit.SetSelection(from, from);
             commands::RegexFind(w, a.at(0));
         }},
        {u"regex-replace", [](HeadlessWindow& w, const Words& a) { commands::RegexReplaceAll(w, a.at(0), a.at(1)); }},
        {u"excel-split", button(commands::ExcelSplit)},
    };
    return clicks;
}

// The text the window shows after the user clicked the steps one after another, or what the last
// one reported.
std::u16string ClickThrough(const std::vector<Words>& steps, const std::u16string& text)
{
    // One window for the whole chain, so each click works on the text that the one before it left.
    // The list must not be empty, because the last step decides what is returned; the parser
    // refuses a recipe without steps.
    HeadlessWindow window;
    window.m_controls.edit = text;
    // Splits the words again: the first one picks the click and the others are its arguments.
    for (const Words& step : steps)
        Clicks().at(step.front())(window, Words(step.begin() + 1, step.end()));
    // The statistics go to a message and not into the text, so the last message is the result to
    // compare.
    if (steps.back().front() == u"length")
        return window.m_dialogs.m_messages.back();
    // A find shows its match as the selection. It is written as two numbers with a space between,
    // the form in which the recipe's output is compared with it.
    if (steps.back().front() == u"regex-find")
        return util::DecimalText(static_cast<std::int64_t>(window.m_edit.m_start)) + u" " +
               util::DecimalText(static_cast<std::int64_t>(window.m_edit.m_end));
    return window.m_controls.edit;
}

// Holds no expected result: the test computes that by clicking the same steps in a headless
// window.
struct ChainCase {
    const char* name;
    std::string recipe;  // FILE stands for a small binary file
    std::u16string text;
};

// Between them the chains must use each operation except guid, which ChainsCoverEveryOperation
// checks. In ReplaceThenFindFrom the first step turns "a1 b22 c333" into "a<1> b<22> c<333>", and
// the find from 3 passes over the bracket at 1 and meets the one at 6, so a start that got lost on
// either side would show. EmptyText covers steps that have nothing to work on.
const ChainCase kChainCases[] = {
    {"BlanksCaseHexGroups", "remove-blanks\nupper\nascii-hex\nsplit8", u"ab c\r\nd é"},
    {"LinesAndCase", "reverse\nlower\nswap-case\nremove-line-breaks", u" One\r\n\r\nTwo 2 \r\n"},
    {"BinaryToText", "bin-to-hex\nhex-to-char\nsplit2", u"01000001 01000010\r\n0100001"},
    {"XorThenColumns", "hex-xor\nsplit2\nhex-columns\nexcel-split", u"01 02 03\r\nFF 0F"},
    {"FloatThenColumns", "float-bytes\nhex-columns", u"3.5"},
    {"Literals", "upper\nchar-array\ntchar-array", u"a\"b\r\nc"},
    {"JavaLiterals", "java-string\njava-stringbuffer\njava-singleline", u"x\\y\r\nz"},
    {"ReplaceThenFindFrom", "regex-replace '(\\d+)' '<$1>'\nregex-find '<' 3", u"a1 b22 c333"},
    {"ThenLength", "upper\nascii-hex\nlength", u"中文 abc"},
    {"FileDigestThenCase", "file-md5 FILE\nupper", u"ignored"},
    {"HeaderThenCase", "lower\nc-header FILE\nswap-case", u"ignored"},
    // A step that ends early leaves the text as the window shows it for the next one.
    {"EarlyEndsInTheMiddle", "hex-xor\nhex-to-char\nupper\nremove-blanks", u"   "},
    {"EmptyText", "reverse\nascii-hex\nfloat-bytes", u""},
    {"OrdersOfLines", "unique-lines\nsort-lines\nreverse-line-order\nsort-lines-numeric\nsort-lines-natural",
     u"b 2\r\nfile10\r\na 1\r\nb 2\r\nfile2\r\n"},
    {"IdentifierCases", "snake-case\ncamel-case\nconstant-case\npascal-case\nkebab-case\nsort-lines",
     u"XMLHttpRequest\r\nuser-name id"},
    {"JsonLaidOutAndBack", "json-format\njson-minify\njson-format", u"{\"a\":[1,{}],\"b\":\"\\u00e9\"}"},
};

// Needs no members: the folder and the window are made anew for each chain.
class RecipeChain : public testing::TestWithParam<ChainCase> {};

TEST_P(RecipeChain, GivesWhatClickingTheStepsGives)
{
    const ChainCase& c = GetParam();
    TempDir dir;
    const std::string file = (dir.Path() / "data.bin").string();
    // The length is given because the data begins with a zero byte, at which a plain literal would
    // end and leave the file empty. The temporary stream is closed at the end of the statement, so
    // the six bytes are on disk before a step reads them.
    std::ofstream(file, std::ios::binary) << std::string("\x00\x01\xFFxyz", 6);
    std::string text = c.recipe;
    // Puts the real path where the row says FILE. The single quotes keep blanks and backslashes in
    // the path as they are. The search minds case, so names such as file-md5 are left alone.
    for (std::size_t at = text.find("FILE"); at != std::string::npos; at = text.find("FILE"))
        text.replace(at, 4, "'" + file + "'");

    std::string error;
    const std::optional<Recipe> recipe = workspace::ParseRecipe(text, "chain", &error);
    ASSERT_TRUE(recipe) << error;
    const workspace::RecipeResult result = workspace::RunRecipe(*recipe, c.text, util::Encoding::CodePage936);
    // Stops here on a failed run, whose output would only add a second, misleading difference.
    ASSERT_EQ(result.status, workspace::RunResult::Status::Ok) << util::ToUtf8(result.error);
    // The clicks are taken from the parsed recipe, not from the text, so both sides carry out the
    // same steps with the same arguments. Both results are turned into UTF-8 so that a difference
    // is printed legibly.
    EXPECT_EQ(util::ToUtf8(result.output), util::ToUtf8(ClickThrough(WordsOf(*recipe), c.text)));
}

INSTANTIATE_TEST_SUITE_P(Recipes, RecipeChain, testing::ValuesIn(kChainCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Every operation of the table is a step of some chain above (guid below: it is new every time).
TEST(Recipes, ChainsCoverEveryOperation)
{
    // Each recipe gets a line break of its own at the end. The last line is then closed too, so
    // the search in the loop finds an end for each line and start moves on past it.
    std::string all;
    for (const ChainCase& c : kChainCases)
        all += c.recipe + "\n";
    std::string error;
    // The keys are views of the names that the operations hold, not copies.
    std::map<std::string_view, bool> used;
    for (std::size_t start = 0; start < all.size();) {
        const std::size_t end = all.find('\n', start);
        // Parses single lines and runs nothing, so FILE can stay as it is: here it is just a word.
        const std::optional<workspace::RecipeStep> step = workspace::ParseStep(all.substr(start, end - start), &error);
        // A line that does not parse marks nothing, so an operation found only in such a line is
        // reported as unused below.
        if (step)
            used[step->operation->name] = true;
        start = end + 1;
    }
    // Marked by hand, as no chain can compare two runs of it.
    used["guid"] = true;
    // Looking up a name that was not marked inserts false, so the expectation fails and prints
    // which operation has no chain.
    for (const workspace::OperationInfo& operation : workspace::Operations())
        EXPECT_TRUE(used[operation.name]) << operation.name;
}

TEST(Recipes, FreshGuidGoesThroughTheNextStep)
{
    std::string error;
    // The second step shows that the fresh identifier is handed on as text, and replaces the input
    // "text".
    const std::optional<Recipe> recipe = workspace::ParseRecipe("guid\nlower", "chain", &error);
    ASSERT_TRUE(recipe) << error;
    const workspace::RecipeResult result = workspace::RunRecipe(*recipe, u"text", util::Encoding::CodePage936);
    ASSERT_EQ(result.status, workspace::RunResult::Status::Ok);
    // A second run gives another identifier, so only its length can be compared; lower case does
    // not change that length.
    const std::u16string guid = workspace::RunRecipe(*workspace::ParseRecipe("guid", "g", &error), u"", {}).output;
    EXPECT_EQ(result.output.size(), guid.size());
    // "_00581f8a_34fc_...": the identifier, in lower case.
    EXPECT_EQ(result.output.front(), u'_');
    // Only the letters that a hexadecimal number can have are looked for: one capital left among
    // them means that the second step did not work on the identifier.
    EXPECT_EQ(result.output.find_first_of(u"ABCDEF"), std::u16string::npos) << util::ToUtf8(result.output);
}

TEST(Recipes, FailingStepIsNamedAndEndsTheRun)
{
    std::string error;
    // An open group is no valid pattern, yet the recipe parses: the pattern is judged only when
    // its step runs. One step stands before it and one after it, so the index and the early end
    // can both be seen.
    const std::optional<Recipe> recipe = workspace::ParseRecipe("upper\nregex-replace '(' x\nlower", "chain", &error);
    ASSERT_TRUE(recipe) << error;
    const workspace::RecipeResult result = workspace::RunRecipe(*recipe, u"abc", util::Encoding::CodePage936);
    EXPECT_EQ(result.status, workspace::RunResult::Status::Failed);
    // Counted from 0, while DescribeStep counts from 1 for the user: index 1 is "step 2".
    EXPECT_EQ(result.failedStep, 1u);
    EXPECT_EQ(workspace::DescribeStep(*recipe, result.failedStep), "step 2 (regex-replace)");
    EXPECT_EQ(result.error, commands::kBadPatternMessage);
    // The "ABC" that the first step made is not passed on as if it were a result.
    EXPECT_TRUE(result.output.empty());
}

// Bound to long work, the steps stay cancellable (each step's own writing is no point of no
// return) and share one progress.
TEST(Recipes, StaysCancellableThroughItsSteps)
{
    std::string error;
    const std::optional<Recipe> recipe = workspace::ParseRecipe("upper\nlower\nswap-case", "chain", &error);
    ASSERT_TRUE(recipe) << error;
    util::WorkProgress work;
    {
        // The block ends this binding before the second work is bound below, and the checks after
        // it read the first work once its run is over.
        const util::ScopedProgress bound(work);
        // "aB" becomes "AB", then "ab", then "AB" again, so the expected text depends on the last
        // step having run.
        EXPECT_EQ(workspace::RunRecipe(*recipe, u"aB", {}).output, u"AB");
    }
    EXPECT_TRUE(work.Cancellable());
    // With three steps in one progress, two thirds is what the first two make up. A fraction that
    // began again with each step could not be relied on to reach it.
    EXPECT_GE(work.Fraction(), 2.0 / 3.0);

    util::WorkProgress cancelled;
    cancelled.Cancel();
    const util::ScopedProgress bound(cancelled);
    // Two characters are far less than a stride, so the cancellation has to be noticed without a
    // long loop. It comes out as an exception, not as a result with the status Failed.
    EXPECT_THROW(workspace::RunRecipe(*recipe, u"aB", {}), util::Cancelled);
}

// 运行配方… reads a recipe file only when it is a regular file of bounded size, and never waits:
// a FIFO (which held the window until a writer came), /dev/zero (which filled its memory), a
// folder, a file too big and a missing file are refused at once with the reason.
TEST(Recipes, OnlyBoundedRegularFilesAreRead)
{
    TempDir dir;
    TempDir::Write(dir / "good.recipe", "upper\n");
    // ASSERT, because without the FIFO its row would test nothing but another missing file.
    ASSERT_EQ(::mkfifo((dir / "fifo.recipe").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder.recipe");
    TempDir::Write(dir / "big.recipe", "upper\n");
    // Grows the small file to one byte over the limit, the smallest size that must be refused. Its
    // row therefore names 16777217 bytes against 16777216; a change of the limit changes that text
    // as well.
    std::filesystem::resize_file(dir / "big.recipe", workspace::kLargestRecipeBytes + 1);
    // The reason is only the part after the path, since the path differs from run to run.
    struct Row {
        const char* what;
        std::filesystem::path path;
        std::string reason;  // empty: read
    };
    // The good file comes first and shows that the loader does read; the other rows differ from it
    // in kind, size or existence.
    const Row rows[] = {
        {"a recipe file", dir / "good.recipe", ""},
        {"a FIFO", dir / "fifo.recipe", "不是普通文件（FIFO（命名管道））"},
        {"/dev/zero", "/dev/zero", "不是普通文件（字符设备）"},
        {"a folder", dir / "folder.recipe", "不是普通文件（文件夹）"},
        {"a file too big", dir / "big.recipe", "文件太大（16777217 字节），配方最多 16777216 字节"},
        {"a missing file", dir / "missing.recipe", "没有那个文件或目录"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::string error;
        // Each load goes through the guard, not only the FIFO's, so that a load that waits is a
        // failed row and not a test run that stands still.
        const std::optional<Recipe> recipe =
            WithoutHanging([&] { return workspace::LoadRecipe(row.path, &error); }, dir / "fifo.recipe");
        // Prints the error, so that a refusal of the good file tells its reason.
        EXPECT_EQ(recipe.has_value(), row.reason.empty()) << error;
        if (!row.reason.empty()) {
            // The whole message is the path, a full-width colon and the reason, so the user learns
            // which file was refused.
            EXPECT_EQ(error, row.path.string() + "：" + row.reason);
        }
    }
}

}  // namespace
