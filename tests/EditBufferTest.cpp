// The edit control's text with its line index: the index after any edit equals the index of
// the edited text built afresh, and the caret steps over CR LF and surrogate pairs whole.

#include "editor/EditBuffer.h"
#include "util/TwoHalves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<std::size_t> LineStarts(const editor::EditBuffer& buffer)
{
    std::vector<std::size_t> starts;
    for (std::size_t line = 0; line < buffer.LineCount(); ++line)
        starts.push_back(buffer.LineStart(line));
    return starts;
}

// A number in [0, bound].
std::size_t Upto(std::mt19937& random, std::size_t bound)
{
    return std::uniform_int_distribution<std::size_t>(0, bound)(random);
}

// A text made mostly of line-break characters, so that edits split and join CR LF pairs.
std::u16string RandomText(std::mt19937& random, std::size_t maxLength)
{
    static constexpr char16_t kUnits[] = {u'\r', u'\n', u'\r', u'\n', u'a', u'b', u'\xD83D', u'\xDE00'};
    std::u16string text(Upto(random, maxLength), u' ');
    for (char16_t& unit : text)
        unit = kUnits[Upto(random, std::size(kUnits) - 1)];
    return text;
}

TEST(EditBufferTest, LinesEndAtEveryKindOfBreak)
{
    struct Row {
        const char* what;
        std::u16string text;
        std::vector<std::size_t> starts;
        std::vector<std::size_t> ends;
    };
    const Row rows[] = {
        {"empty", u"", {0}, {0}},
        {"CR LF", u"ab\r\ncd", {0, 4}, {2, 6}},
        {"final CR LF", u"ab\r\n", {0, 4}, {2, 4}},
        {"lone CR and LF", u"a\rb\nc", {0, 2, 4}, {1, 3, 5}},
        {"CR CR LF", u"\r\r\n", {0, 1, 3}, {0, 1, 3}},
        {"LF CR is two breaks", u"\n\r", {0, 1, 2}, {0, 1, 2}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        editor::EditBuffer buffer;
        buffer.SetText(row.text);
        ASSERT_EQ(buffer.LineCount(), row.starts.size());
        for (std::size_t line = 0; line < row.starts.size(); ++line) {
            EXPECT_EQ(buffer.LineStart(line), row.starts[line]);
            EXPECT_EQ(buffer.LineEnd(line), row.ends[line]);
            EXPECT_EQ(buffer.LineOf(row.starts[line]), line);
        }
    }
}

// A big text's index is built in two halves at once: a break at the split, or a CR LF pair
// across it, gives the index that one scan from the start gives.
TEST(EditBufferTest, BigTextIndexIsWholeAcrossTheSplit)
{
    const std::size_t size = util::kHalvesUnits;
    const std::size_t middle = size / 2;
    struct Row {
        const char* what;
        std::size_t at;
        std::u16string breaks;
    };
    const Row rows[] = {
        {"CR LF across the split", middle - 1, u"\r\n"},
        {"lone CR before the split", middle - 1, u"\r"},
        {"LF at the split", middle, u"\n"},
        {"CR LF after the split", middle, u"\r\n"},
        {"CR CR LF around the split", middle - 1, u"\r\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::u16string text(size, u'x');
        text.replace(row.at, row.breaks.size(), row.breaks);
        text.replace(10, 2, u"\r\n");
        text.replace(size - 3, 1, u"\n");
        std::vector<std::size_t> expected{0};
        for (std::size_t pos = 0; pos < text.size(); ++pos) {
            if (text[pos] == u'\r' && pos + 1 < text.size() && text[pos + 1] == u'\n')
                ++pos;
            if (text[pos] == u'\r' || text[pos] == u'\n')
                expected.push_back(pos + 1);
        }
        editor::EditBuffer buffer;
        buffer.SetText(text);
        EXPECT_EQ(LineStarts(buffer), expected);
    }
}

// An edit rescans the text after it in chunks of 4096 units: a CR LF pair across a chunk's end
// is one break, and the scan stops at the text's end.
TEST(EditBufferTest, EditRescansAcrossAPairAtTheChunkEnd)
{
    editor::EditBuffer buffer;
    buffer.SetText(std::u16string(4095, u'x') + u"\r\nz");
    buffer.Replace(0, 0, u"b");  // the CR moves to 4096, the last unit of the first chunk
    editor::EditBuffer fresh;
    fresh.SetText(u"b" + std::u16string(4095, u'x') + u"\r\nz");
    EXPECT_EQ(LineStarts(buffer), LineStarts(fresh));
}

// Thousands of random edits of texts full of CR, LF and surrogate halves: after each one the
// kept index equals a fresh one, and the reported change covers every line that differs. Texts
// longer than the 4096 units that an edit rescans at a time put pairs across a rescan's end.
TEST(EditBufferTest, IndexFollowsEveryEdit)
{
    struct Row {
        const char* what;
        int rounds;
        std::size_t maxTextLength;
        std::size_t maxReplaced;
    };
    const Row rows[] = {
        {"short texts, any range replaced", 300, 40, 40},
        {"texts longer than a rescan, short ranges replaced", 20, 12000, 8},
    };
    std::mt19937 random(20261215);
    for (const Row& row : rows) {
        for (int round = 0; round < row.rounds; ++round) {
            editor::EditBuffer buffer;
            buffer.SetText(RandomText(random, row.maxTextLength));
            for (int edit = 0; edit < 20; ++edit) {
                SCOPED_TRACE(testing::Message() << row.what << ", round " << round << " edit " << edit);
                const std::vector<std::size_t> before = LineStarts(buffer);
                const std::size_t from = Upto(random, buffer.Size());
                const std::size_t to = from + Upto(random, std::min(buffer.Size() - from, row.maxReplaced));
                const std::u16string with = RandomText(random, 4);
                const std::u16string expected = std::u16string(buffer.Text()).replace(from, to - from, with);
                const editor::EditBuffer::LineChange change = buffer.Replace(from, to, with);

                editor::EditBuffer fresh;
                fresh.SetText(expected);
                const std::vector<std::size_t> after = LineStarts(buffer);
                ASSERT_TRUE(buffer.Text() == expected);
                ASSERT_EQ(after, LineStarts(fresh));
                // Lines before the change and after it are the old ones, moved.
                ASSERT_EQ(after.size() - change.inserted, before.size() - change.removed);
                for (std::size_t i = 0; i < change.first; ++i)
                    ASSERT_EQ(after[i], before[i]);
                const auto delta = static_cast<std::ptrdiff_t>(with.size()) - static_cast<std::ptrdiff_t>(to - from);
                for (std::size_t i = change.first + change.removed; i < before.size(); ++i)
                    ASSERT_EQ(after[i - change.removed + change.inserted],
                              static_cast<std::size_t>(static_cast<std::ptrdiff_t>(before[i]) + delta));
            }
        }
    }
}

TEST(EditBufferTest, CaretStepsOverPairsWhole)
{
    struct Row {
        const char* what;
        std::u16string text;
        std::size_t pos;
        std::size_t caret;
        std::size_t next;
        std::size_t previous;
    };
    const Row rows[] = {
        {"inside CR LF", u"a\r\nb", 2, 1, 3, 0},
        {"before CR LF", u"a\r\nb", 1, 1, 3, 0},
        {"after CR LF", u"a\r\nb", 3, 3, 4, 1},
        {"inside a surrogate pair", u"a\U0001F600b", 2, 1, 3, 0},
        {"a lone high surrogate is one step",
         u"\xD83D"
         u"ab",
         1, 1, 2, 0},
        {"beyond the end", u"ab", 9, 2, 2, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        editor::EditBuffer buffer;
        buffer.SetText(row.text);
        EXPECT_EQ(buffer.CaretPos(row.pos), row.caret);
        EXPECT_EQ(buffer.NextPos(row.pos), row.next);
        EXPECT_EQ(buffer.PrevPos(row.pos), row.previous);
    }
}

TEST(EditBufferTest, BreakConversions)
{
    EXPECT_TRUE(editor::WithCrLfBreaks(u"a\nb\rc\r\nd\n\r") == u"a\r\nb\r\nc\r\nd\r\n\r\n");
    EXPECT_TRUE(editor::WithLfBreaks(u"a\r\nb\rc\n") == u"a\nb\rc\n");
}

}  // namespace
