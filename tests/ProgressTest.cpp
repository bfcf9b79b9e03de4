// Progress and cancellation of the long work: every operation over a big text or file stops with
// util::Cancelled when the work bound to its thread is cancelled; with work that is not cancelled
// it gives exactly its unbound result, and its fraction makes one run to 1 through all its passes
// without going back; a cancel from another thread ends a real run.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <variant>

#include "TempDir.h"
#include "WithoutHanging.h"
#include "ops/CodeGen.h"
#include "ops/FileOps.h"
#include "ops/HexOps.h"
#include "ops/IdentifierCase.h"
#include "ops/Json.h"
#include "ops/LineOps.h"
#include "ops/Regex.h"
#include "ops/TextOps.h"
#include "util/Encoding.h"
#include "util/LocaleText.h"
#include "util/LoopProgress.h"
#include "util/Md5.h"
#include "util/Progress.h"
#include "util/Utf.h"
#include "workspace/SavedText.h"

namespace {

namespace fs = std::filesystem;

// About 1.2 million units: several strides, so that every loop passes a few checks.
constexpr std::size_t kBig = std::size_t{1200} << 10;

// Appends whole pieces until the text holds at least size units, so the result may run past size
// by less than one piece and a piece is never cut. The piece must not be empty, because only its
// growth ends the loop. HexLine's 14 units, for example, give 87772 copies and 1228808 units for a
// size of 1228800.
std::u16string Repeated(std::u16string_view piece, std::size_t size = kBig)
{
    std::u16string text;
    // Room for the overshoot of the last piece, so that the appends below need no second
    // allocation.
    text.reserve(size + piece.size());
    while (text.size() < size)
        text += piece;
    return text;
}

// Lines of every kind the operations meet: blanks at the ends, empty lines, digits, quotes,
// Chinese, Greek and a character outside the Basic Multilingual Plane.
const std::u16string& MixedText()
{
    // Built on first use and then shared by the rows, which see it as const; a row whose operation
    // changes its text in place has to copy it first.
    static const std::u16string text = Repeated(u"  The quick brown fox 3.14 jumps\t\r\n中文 ABC def 42kg\r\n\r\n"
                                                u"\tx = 0x7F; // 'q' \"z\" \\ \r\nΕλληνικά ÀÉÎ 12.5 😀 end\r\n");
    return text;
}

// Hex lines without spaces: "中文ABC" in code page 936, and one line of it alone.
const std::u16string& HexLines()
{
    static const std::u16string text = Repeated(u"D6D0CEC4414243\r\n41424344\r\n");
    return text;
}
const std::u16string& HexLine()
{
    // No line break at all, unlike HexLines: a loop that looked for cancellation only between
    // lines would get through this text without one check.
    static const std::u16string text = Repeated(u"D6D0CEC4414243");
    return text;
}

// Runs f with work of its own bound, so that the conversions that make a test's input neither
// stop for the test's cancelled work nor report to it.
template <class F> auto Unbound(F f)
{
    util::WorkProgress own;
    // Declared after own, so the binding is gone before the work it refers to is destroyed. The
    // call in the return statement is finished by then.
    const util::ScopedProgress bound(own);
    return f();
}

const std::string& Utf8Bytes()
{
    // The first caller may be a test with cancelled work bound. Without Unbound the conversion
    // would see that cancellation, and an exception here would leave the static unset and be taken
    // for the tested operation's own.
    static const std::string bytes = Unbound([] { return util::ToUtf8(MixedText()); });
    return bytes;
}

// One unit for each byte, not a decoding. Different bytes give different units (0xD6 becomes
// 0xFFD6 where char is signed), so comparing two widened results compares their bytes exactly,
// even where they are not valid text.
std::u16string Widened(std::string_view bytes)
{
    return std::u16string(bytes.begin(), bytes.end());
}

// JSON records in the layout of an API's answer, and one long string.
const std::u16string& JsonRecords()
{
    // Each repeated record ends with a comma, so the empty object before the closing bracket is
    // needed to keep the array valid JSON.
    static const std::u16string text =
        u"[" + Repeated(u"{\"id\": 12, \"name\": \"中文 \\u00e9\", \"tags\": [true, null, 1.5e3], \"o\": {}},\r\n") +
        u"{}]";
    return text;
}

// Turns the variant into a plain text for the table. A refusal is recorded as a test failure and
// gives an empty text, so that std::get is not reached with the wrong alternative. A cancellation
// passes through as an exception before either check.
std::u16string Laid(std::u16string_view text, ops::JsonLayout layout)
{
    auto result = ops::LayOutJson(text, layout);
    EXPECT_TRUE(std::holds_alternative<std::u16string>(result));
    return std::holds_alternative<std::u16string>(result) ? std::get<std::u16string>(result) : std::u16string();
}

// Precondition: the path is valid UTF-8, since the converted value is used directly.
std::u16string Path(const fs::path& path)
{
    return *util::FromUtf8(path.string());
}

// A file of bytes of every value in the test's folder.
std::u16string BinaryFile(const TempDir& dir)
{
    // 3 MiB, made afresh by each call with the same content, so the unbound and the bound run of a
    // row read equal files.
    std::string bytes(std::size_t{3} << 20, '\0');
    // The byte depends only on i * 7919 modulo 2048. As 7919 is odd, each 2048 successive
    // positions hold each byte value eight times. The first ones are 0, then 7919 >> 3 = 989,
    // which is 0xDD, then 15838 >> 3 = 1979, which is 0xBB.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 7919) >> 3);
    TempDir::Write(dir / "input.bin", bytes);
    return Path(dir / "input.bin");
}

// Puts the reported problem behind the text when the decoding was not faithful, so that the
// comparison of two runs covers the flag and the message as well as the text.
std::u16string Decoded(const util::DecodedFile& file)
{
    return file.text + (file.faithful ? u"" : u"\n" + Widened(file.problem));
}

// One row of the table below, used by both Operation tests. The name becomes the last part of the
// test's name, so it must be unique in the table and made of letters, digits and underscores, as
// GoogleTest asks.
struct OperationCase {
    const char* name;
    // Runs the operation (on inputs made in dir) and gives its whole result as a text.
    std::function<std::u16string(const TempDir& dir)> run;
};

// The inputs are made inside the lambdas, so registering the tests builds none of them. Rows named
// for one long line, number or string repeat the work on input without line breaks or with one
// huge token, where checks made only between lines would come too late. A new operation over big
// input needs a row here, and a second one if it handles long lines in a loop of their own.
const OperationCase kOperations[] = {
    {"UpperCase", [](const TempDir&) { return ops::UpperCase(MixedText()); }},
    {"LowerCase", [](const TempDir&) { return ops::LowerCase(MixedText()); }},
    {"SwapCase", [](const TempDir&) { return ops::SwapCase(MixedText()); }},
    {"ReverseLines", [](const TempDir&) { return ops::ReverseLines(MixedText()); }},
    {"ReverseOneLongLine", [](const TempDir&) { return ops::ReverseLines(Repeated(u"ab😀c")); }},
    {"SplitIntoGroups", [](const TempDir&) { return ops::SplitIntoGroups(MixedText(), 2); }},
    {"SplitOneLongLineIntoGroups", [](const TempDir&) { return ops::SplitIntoGroups(Repeated(u"abc"), 8); }},
    {"RemoveBlanks",
     [](const TempDir&) {
         // A copy, because the operation edits its argument in place and MixedText is shared with
         // the other rows.
         std::u16string text = MixedText();
         ops::RemoveBlanks(text);
         return text;
     }},
    {"RemoveLineBreaks",
     [](const TempDir&) {
         std::u16string text = MixedText();
         ops::RemoveLineBreaks(text);
         return text;
     }},
    {"DeleteSpaces",
     [](const TempDir&) {
         std::u16string text = MixedText();
         ops::DeleteSpaces(text);
         return text;
     }},
    {"LengthStatistics", [](const TempDir&) { return ops::LengthStatistics(MixedText()); }},
    {"LengthStatisticsUtf8", [](const TempDir&) { return ops::LengthStatistics(MixedText(), util::Encoding::Utf8); }},
    {"AsciiToHex", [](const TempDir&) { return ops::AsciiToHex(MixedText()); }},
    {"AsciiToHexUtf16", [](const TempDir&) { return ops::AsciiToHex(MixedText(), util::Encoding::Utf16BE); }},
    {"HexToChar", [](const TempDir&) { return ops::HexToChar(HexLines()); }},
    {"HexToCharOneLongLine", [](const TempDir&) { return ops::HexToChar(HexLine()); }},
    {"HexToCharOneLongLineNotAscii",
     [](const TempDir&) { return ops::HexToChar(Repeated(u"中") + u"4142" + Repeated(u"43")); }},
    {"HexToCharOneLongLineUtf8",
     [](const TempDir&) { return ops::HexToChar(Repeated(u"E4B8AD41"), util::Encoding::Utf8); }},
    {"HexToCharOneLongLineUtf16",
     [](const TempDir&) { return ops::HexToChar(Repeated(u"2D4E4100"), util::Encoding::Utf16LE); }},
    {"HexToCharOneLongLineGb18030", [](const TempDir&) { return ops::HexToChar(HexLine(), util::Encoding::Gb18030); }},
    {"BinToHex", [](const TempDir&) { return ops::BinToHex(Repeated(u"01000001 0100 11\r\n1111111100000000\r\n")); }},
    {"BinToHexOneLongLine", [](const TempDir&) { return ops::BinToHex(Repeated(u"0100000101")); }},
    {"HexLineXor", [](const TempDir&) { return ops::HexLineXor(HexLines()); }},
    {"HexLineXorOneLongLine", [](const TempDir&) { return ops::HexLineXor(HexLine()); }},
    {"HexLinesToColumns", [](const TempDir&) { return ops::HexLinesToColumns(HexLines()); }},
    {"HexLinesToColumnsOneLongLine", [](const TempDir&) { return ops::HexLinesToColumns(HexLine()); }},
    {"FloatBytesOfALongNumber", [](const TempDir&) { return ops::FloatBytes(u"3.14159" + Repeated(u"1")); }},
    {"CharArray", [](const TempDir&) { return ops::MakeStringLiteral(MixedText(), ops::LiteralKind::CharArray); }},
    {"CharArrayOneLongLine",
     [](const TempDir&) { return ops::MakeStringLiteral(Repeated(u"a\"b\\'"), ops::LiteralKind::CharArray); }},
    {"TcharArray", [](const TempDir&) { return ops::MakeStringLiteral(MixedText(), ops::LiteralKind::TcharArray); }},
    {"JavaString", [](const TempDir&) { return ops::MakeStringLiteral(MixedText(), ops::LiteralKind::JavaString); }},
    {"JavaSingleLine",
     [](const TempDir&) { return ops::MakeStringLiteral(MixedText(), ops::LiteralKind::JavaSingleLine); }},
    {"JavaStringBuffer",
     [](const TempDir&) { return ops::MakeStringLiteral(MixedText(), ops::LiteralKind::JavaStringBuffer); }},
    {"RegexReplace",
     [](const TempDir&) {
         // The replacement puts each run of small letters in angle brackets, "quick" becoming
         // "<quick>", so the text has very many matches and the result grows. When the work is
         // cancelled the exception leaves before the expectation is judged.
         std::u16string result;
         EXPECT_TRUE(ops::RegexReplace(MixedText(), u"[a-z]+", u"<$&>", result));
         return result;
     }},
    {"RegexFindWithoutMatch",
     [](const TempDir&) { return ops::RegexFind(MixedText(), 0, u"[a-z]Q") ? u"found" : u"none"; }},
    {"ExcelSplit", [](const TempDir&) { return ops::ExcelSplit(MixedText()); }},
    {"SortLines", [](const TempDir&) { return ops::ReorderLines(MixedText(), ops::LineOrder::CodePoint); }},
    {"SortLinesNatural", [](const TempDir&) { return ops::ReorderLines(MixedText(), ops::LineOrder::Natural, "zh"); }},
    {"SortLinesNumeric", [](const TempDir&) { return ops::ReorderLines(MixedText(), ops::LineOrder::Numeric); }},
    {"ReverseLineOrder", [](const TempDir&) { return ops::ReorderLines(MixedText(), ops::LineOrder::Reversed); }},
    {"UniqueLines", [](const TempDir&) { return ops::ReorderLines(MixedText(), ops::LineOrder::Unique); }},
    {"SortLinesOfUtf8",
     [](const TempDir&) {
         // The overload for UTF-8 bytes; its result is widened only to fit the table's common
         // result type.
         return Widened(ops::ReorderLines(Utf8Bytes(), ops::LineOrder::CodePoint, ops::WrittenBreaks::Lf));
     }},
    {"SnakeCase", [](const TempDir&) { return ops::ToIdentifierCase(MixedText(), ops::IdentifierCase::Snake); }},
    {"CamelCaseOfOneLongLine",
     [](const TempDir&) { return ops::ToIdentifierCase(Repeated(u"some_name "), ops::IdentifierCase::Camel); }},
    {"JsonFormat", [](const TempDir&) { return Laid(JsonRecords(), ops::JsonLayout::Indented); }},
    {"JsonMinify", [](const TempDir&) { return Laid(JsonRecords(), ops::JsonLayout::Minified); }},
    {"JsonMinifyOfOneLongString",
     [](const TempDir&) { return Laid(u"\"" + Repeated(u"ab\\n") + u"\"", ops::JsonLayout::Minified); }},
    {"ExcelSplitOneLongNumber", [](const TempDir&) { return ops::ExcelSplit(u"3 m" + Repeated(u"1") + u"kg"); }},
    {"FileMD5Text", [](const TempDir& dir) { return ops::FileMD5Text(BinaryFile(dir)); }},
    {"WriteCHeader",
     [](const TempDir& dir) {
         // The second argument is a constant, so that both runs of the row are given the same
         // input and their headers can be compared as a whole.
         const ops::HeaderResult header = ops::WriteCHeader(BinaryFile(dir), 1700000000);
         EXPECT_TRUE(header.ok) << header.error;
         // Compares the header as written to the folder, since the returned result is used here
         // only for its success and error.
         return Widened(TempDir::Read(dir / "input.bin.h"));
     }},
    {"DecodeTextFile", [](const TempDir&) { return Decoded(util::DecodeTextFile(Utf8Bytes())); }},
    {"DecodeTextFileNotUtf8", [](const TempDir&) { return Decoded(util::DecodeTextFile(Utf8Bytes() + "\xFF tail")); }},
    {"DecodeTextFileUtf16",
     [](const TempDir&) {
         // Encoded with separate work bound, for the same reason as in Utf8Bytes: under cancelled
         // work the exception must come from DecodeTextFile, not from making its input.
         static const std::string bytes =
             Unbound([] { return util::EncodeTextFile(MixedText(), util::FileEncoding::Utf16BeBom); });
         return Decoded(util::DecodeTextFile(bytes));
     }},
    {"EncodeTextFile",
     [](const TempDir&) { return Widened(util::EncodeTextFile(MixedText(), util::FileEncoding::UserCodeset)); }},
    {"EncodeTextFileUtf16",
     [](const TempDir&) { return Widened(util::EncodeTextFile(MixedText(), util::FileEncoding::Utf16LeBom)); }},
    {"ReadSavedText",
     [](const TempDir& dir) {
         // Only the making of the bytes is unbound; the read that follows runs with whatever work
         // the test has bound, which is what the row is about.
         TempDir::Write(dir / "saved.txt", Unbound([] { return workspace::SavedTextBytes(MixedText()); }));
         const workspace::SavedTextFile file = workspace::ReadSavedText((dir / "saved.txt").string());
         EXPECT_EQ(file.status, util::FileRead::Status::Read);
         return file.text;
     }},
};

// GoogleTest makes a new fixture object for each test, so a row's two tests have separate folders,
// while the two runs inside the second test share one.
class Operation : public testing::TestWithParam<OperationCase> {
protected:
    TempDir m_dir;
};

TEST_P(Operation, StopsWhenCancelled)
{
    util::WorkProgress work;
    // Cancelled before the run starts, so the first check that the operation makes has to throw.
    // An operation that makes no check at all on its big input returns normally and fails the
    // expectation.
    work.Cancel();
    const util::ScopedProgress bound(work);
    EXPECT_THROW(GetParam().run(m_dir), util::Cancelled);
}

TEST_P(Operation, GivesTheUnboundResultWithProgressToTheEnd)
{
    const OperationCase& c = GetParam();
    // The reference result, taken while this test has no work bound to the thread. It also fills
    // the shared static inputs the row uses, so the bound run below does not have to build those.
    const std::u16string unbound = c.run(m_dir);

    // Another thread watches the fraction as a window would: it never goes back, through every
    // pass of the operation.
    util::WorkProgress work;
    // Atomic because the watcher reads it while this thread writes it. The count next to it can be
    // a plain int: only the watcher touches it until the join.
    std::atomic<bool> running{true};
    int setbacks = 0;
    std::thread watcher([&] {
        // Below any fraction, so the first sample cannot count as a step back.
        double last = -1;
        while (running.load()) {
            const double now = work.Fraction();
            // The comparison adds 1 for a sample lower than the one before it, and 0 otherwise;
            // equal samples are allowed, as the watcher may look several times between two
            // reports.
            setbacks += now < last;
            last = now;
            std::this_thread::yield();
        }
    });
    std::u16string bound;
    {
        // Binds the work to this thread for the run alone. The watcher needs no binding, since it
        // asks the work object directly.
        const util::ScopedProgress binding(work);
        bound = c.run(m_dir);
    }
    // Has to come before the join, because the watcher's loop ends only on this flag.
    running = false;
    // After the join the watcher's writes are visible here, so setbacks can be read without a
    // race, and the thread no longer refers to the locals it captured.
    watcher.join();
    EXPECT_TRUE(bound == unbound);  // not EXPECT_EQ: a megabyte-long diff helps no one
    // Exactly 1, not nearly: an operation whose passes have shares that do not add up, or whose
    // last pass does not report its end, fails here even with the right text.
    EXPECT_EQ(work.Fraction(), 1.0);
    EXPECT_EQ(setbacks, 0);
}

// The row's name completes the test's name, as in
// "Progress/Operation.StopsWhenCancelled/UpperCase", so that one operation can be picked with a
// filter.
INSTANTIATE_TEST_SUITE_P(Progress, Operation, testing::ValuesIn(kOperations),
                         [](const auto& row) { return std::string(row.param.name); });

// A loop nested in another stage checks for cancellation but leaves the fraction to the outer one.
TEST(LoopProgress, NestedLoopOnlyChecks)
{
    util::WorkProgress work;
    const util::ScopedProgress bound(work);
    util::LoopProgress outer(4 * util::kProgressStride);
    // Two of four strides, hence the 0.5 expected next; both numbers are exact in binary, so
    // EXPECT_EQ is enough.
    outer.At(2 * util::kProgressStride);
    EXPECT_EQ(work.Fraction(), 0.5);

    // This loop runs through its whole range and finishes. If it reported as the outer one does,
    // the fraction would leave 0.5 for 1.
    util::LoopProgress nested(util::kProgressStride, util::Stage::Nested);
    nested.At(util::kProgressStride);
    nested.Finish();
    EXPECT_EQ(work.Fraction(), 0.5);
    work.Cancel();
    // The position lies past the nested loop's own total of one stride. The call is made for its
    // check, which must see the cancellation although this loop reports no fraction.
    EXPECT_THROW(nested.At(2 * util::kProgressStride), util::Cancelled);

    // Finishing does not throw even though the work is cancelled by now: an exception here would
    // fail the test.
    outer.Finish();  // the work was done all the same
    EXPECT_EQ(work.Fraction(), 1.0);
}

// A cancel from another thread, once the work is under way, ends a real run on a few megabytes
// promptly. The run is repeated in case the canceller's turn comes only after the first one.
struct LiveCase {
    const char* name;
    // Makes the inputs beforehand, with no work bound and before the canceller exists, so that a
    // cancel falls into the operation and not into slow preparation.
    std::function<void(const TempDir& dir)> prepare;
    std::function<void(const TempDir& dir)> run;
};

const std::u16string& BigMixedText()
{
    // Four whole copies of MixedText, each a little over kBig units, so about 4.9 million units in
    // all.
    static const std::u16string text = Repeated(MixedText(), 4 * kBig);
    return text;
}

// Results are thrown away here, because only the ending of the run matters. Where the input is a
// shared text, the first lambda merely calls its function to have the static built; HexToChar
// builds its text within the run instead.
const LiveCase kLiveCases[] = {
    {"SwapCase", [](const TempDir&) { BigMixedText(); }, [](const TempDir&) { ops::SwapCase(BigMixedText()); }},
    {"HexToChar", [](const TempDir&) {}, [](const TempDir&) { ops::HexToChar(Repeated(HexLines(), 4 * kBig)); }},
    {"RemoveBlanksInHalves", [](const TempDir&) { BigMixedText(); },
     [](const TempDir&) {
         // A new copy for each run: the operation removes the blanks in place, and a later run of
         // the loop in EndsTheRun needs them there again.
         std::u16string text = BigMixedText();
         ops::RemoveBlanks(text);
     }},
    {"RegexReplace", [](const TempDir&) { BigMixedText(); },
     [](const TempDir&) {
         // The pattern swaps a word and the digit after the space, "fox 3" becoming "3 fox", so
         // the engine has to keep captures and not just find matches.
         std::u16string result;
         ops::RegexReplace(BigMixedText(), u"(\\w+) (\\d)", u"$2 $1", result);
     }},
    {"FileMD5", [](const TempDir& dir) { TempDir::Write(dir / "big.bin", std::string(std::size_t{16} << 20, 'x')); },
     [](const TempDir& dir) { util::FileMD5(Path(dir / "big.bin")); }},
    {"ReadSavedText", [](const TempDir& dir) { TempDir::Write(dir / "saved.txt", util::ToUtf8(BigMixedText())); },
     [](const TempDir& dir) { workspace::ReadSavedText((dir / "saved.txt").string()); }},
};

// Holds nothing of its own; the folder is a local of the test, as its lambdas capture it.
class CancelFromAnotherThread : public testing::TestWithParam<LiveCase> {};

TEST_P(CancelFromAnotherThread, EndsTheRun)
{
    const TempDir dir;
    GetParam().prepare(dir);
    util::WorkProgress work;
    std::atomic<bool> running{true};
    std::thread canceller([&] {
        // Waits until the run has reported some progress, so the cancel hits work that is under
        // way. The flag is the other way out: without it a run that reports nothing would leave
        // this thread spinning and the join below waiting.
        while (running.load() && work.Fraction() <= 0)
            std::this_thread::yield();
        work.Cancel();
    });
    // True only if util::Cancelled came out of a run; fifty complete runs give false.
    const bool cancelled = WithoutHanging(
        [&] {
            // Bound inside the callable, because a binding belongs to a thread: this way it is on
            // whichever thread the callable is run on.
            const util::ScopedProgress bound(work);
            try {
                // If the first run is over before the canceller gets its turn, the next one meets
                // the cancelled work and stops at its first check.
                for (int run = 0; run < 50; ++run)
                    GetParam().run(dir);
            } catch (const util::Cancelled&) {
                return true;
            }
            return false;
        },
        dir / "no-fifo");
    // Set before the join, to release a canceller that is still waiting for the first progress.
    running = false;
    canceller.join();
    EXPECT_TRUE(cancelled);
    // Shows that the run had begun to report before it was ended, so the case did not pass on work
    // cancelled from the start, as in StopsWhenCancelled.
    EXPECT_GT(work.Fraction(), 0.0);
}

// The same prefix as above is no clash, since the suite's name is part of the full test name.
INSTANTIATE_TEST_SUITE_P(Progress, CancelFromAnotherThread, testing::ValuesIn(kLiveCases),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
