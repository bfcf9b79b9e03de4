/*
 * Tests the byte buffer and its helpers from the outside: Bytes builds a buffer from a list, a
 * call changes or converts it, and Contents turns the outcome back into a vector that can be
 * compared. Tables of rows drive the hex decoding, the hex output and the two trims. Single cases
 * cover copying, null input and indexes past the end.
 */
#include "util/ByteString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using util::qfByteString;

qfByteString Bytes(const std::vector<std::uint8_t>& bytes)
{
    qfByteString buffer;
    buffer.Assign(static_cast<std::uint32_t>(bytes.size()), bytes.data());
    return buffer;
}

// Data() is null in an empty buffer, so Empty() is asked first and the pointer arithmetic runs
// only on real storage.
std::vector<std::uint8_t> Contents(const qfByteString& buffer)
{
    return buffer.Empty() ? std::vector<std::uint8_t>()
                          : std::vector<std::uint8_t>(buffer.Data(), buffer.Data() + buffer.Size());
}

TEST(ByteStringTest, OneByteConstructionKeepsTheLowEightBits)
{
    // 0x1AB is 427; keeping the low eight bits drops 0x100 and leaves 0xAB. -1 has all bits set,
    // so 0xFF remains.
    EXPECT_EQ(Contents(qfByteString(0x1AB)), std::vector<std::uint8_t>{0xAB});
    EXPECT_EQ(Contents(qfByteString(-1)), std::vector<std::uint8_t>{0xFF});
}

TEST(ByteStringTest, CopiesAreDeepAndSelfAssignmentKeepsTheBytes)
{
    qfByteString original = Bytes({1, 2, 3});
    qfByteString copy(original);
    qfByteString assigned;
    assigned = original;
    EXPECT_NE(copy.Data(), original.Data());
    EXPECT_NE(assigned.Data(), original.Data());

    // Emptying the source after copying shows that neither copy reads from its storage.
    original.Assign(0, nullptr);
    EXPECT_EQ(Contents(copy), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(Contents(assigned), (std::vector<std::uint8_t>{1, 2, 3}));

    qfByteString& alias = copy;
    copy = alias;
    EXPECT_EQ(Contents(copy), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(ByteStringTest, AssignFromNullLeavesTheBufferEmpty)
{
    qfByteString buffer = Bytes({1, 2});
    buffer.Assign(5, nullptr);
    EXPECT_TRUE(buffer.Empty());
    EXPECT_EQ(buffer.Size(), 0u);
    EXPECT_EQ(buffer.Data(), nullptr);
}

struct HexCase {
    const char* name;
    std::string text;
    std::vector<std::uint8_t> bytes;
};

void PrintTo(const HexCase& c, std::ostream* os)
{
    *os << c.name;
}

class HexToBytesTest : public testing::TestWithParam<HexCase> {};

TEST_P(HexToBytesTest, Decodes)
{
    // The target holds bytes beforehand: every result, empty ones too, must replace them.
    qfByteString target = Bytes({0x99, 0x98, 0x97});
    util::HexToBytes(target, std::string_view(GetParam().text));
    EXPECT_EQ(Contents(target), GetParam().bytes);

    qfByteString fromCString = Bytes({0x99});
    util::HexToBytes(fromCString, GetParam().text.c_str());
    EXPECT_EQ(Contents(fromCString), GetParam().bytes);
}

// A byte is high digit * 16 + low digit, modulo 256. G0 gives -16, which is 0xF0; 0G gives -1,
// 0xFF; 1G gives 16 - 1 = 15, 0x0F; ZZ gives -17, 0xEF. An odd number of digits gives no bytes at
// all, not even those of the complete pairs.
const HexCase kHexCases[] = {
    {"MixedCase", "0a1B", {0x0A, 0x1B}},
    {"AllDigits", "0123456789abcdefABCDEF", {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0xAB, 0xCD, 0xEF}},
    // A character that is no hex digit counts as -1 and the byte wraps modulo 256.
    {"InvalidHighDigit", "G0", {0xF0}},
    {"InvalidLowDigit", "0G", {0xFF}},
    {"InvalidLowAfterOne", "1G", {0x0F}},
    {"BothInvalid", "ZZ", {0xEF}},
    {"InvalidDoesNotStop", "G012", {0xF0, 0x12}},
    {"OddLength", "0A1", {}},
    {"Empty", "", {}},
    {"SingleDigit", "A", {}},
};
INSTANTIATE_TEST_SUITE_P(ByteString, HexToBytesTest, testing::ValuesIn(kHexCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ByteStringTest, HexToBytesStopsAtTheFirstNulAndAcceptsNull)
{
    qfByteString target = Bytes({1});
    // The literal is split because \01 would otherwise be read as one octal escape. The length 5
    // carries the text past its NUL.
    util::HexToBytes(target, std::string_view("0A\0"
                                              "1B",
                                              5));
    EXPECT_EQ(Contents(target), std::vector<std::uint8_t>{0x0A});
    // Skipping the NUL would leave the four digits 0A1B and two bytes; stopping there leaves
    // three, an odd number, so the target is emptied.
    util::HexToBytes(target, std::string_view("0A1\0"
                                              "B",
                                              5));  // three digits before the NUL
    EXPECT_TRUE(target.Empty());

    target = Bytes({1});
    util::HexToBytes(target, static_cast<const char*>(nullptr));
    EXPECT_TRUE(target.Empty());
}

TEST(ByteStringTest, BytesToHexCharsWritesAtMostLimitDigitsAndNoNul)
{
    const qfByteString source = Bytes({0xAB, 0xCD});
    struct Row {
        std::size_t limit;
        std::string written;
    };
    // The limit counts digits, not bytes: 3 ends in the middle of 0xCD, and 10 is more than the
    // four digits there are.
    for (const Row& row : {Row{0, ""}, Row{1, "A"}, Row{3, "ABC"}, Row{4, "ABCD"}, Row{10, "ABCD"}}) {
        SCOPED_TRACE(row.limit);
        std::string out(12, '*');
        EXPECT_EQ(util::BytesToHexChars(source, out.data(), row.limit), out.data());
        // The asterisks behind the digits must survive, which rules out a NUL: limit 3 gives ABC
        // and nine asterisks.
        EXPECT_EQ(out, row.written + std::string(12 - row.written.size(), '*'));
    }
    EXPECT_EQ(util::BytesToHexChars(source, nullptr, 4), nullptr);

    std::string out(4, '*');
    util::BytesToHexChars(qfByteString(), out.data(), out.size());
    EXPECT_EQ(out, "****");
}

TEST(ByteStringTest, HexAndRawStrings)
{
    EXPECT_EQ(util::ToHexString(Bytes({0x00, 0xFF, 0xA0})), "00FFA0");
    EXPECT_EQ(util::ToHexString(qfByteString()), "");
    // The explicit length keeps the NUL and the B; a plain literal would end at A.
    EXPECT_EQ(util::ToRawString(Bytes({0x41, 0x00, 0x42})), std::string("A\0B", 3));
    EXPECT_EQ(util::ToRawString(qfByteString()), "");
}

TEST(ByteStringTest, SubBytesTakesOneByteOrNothing)
{
    const qfByteString source = Bytes({0x10, 0x20});
    EXPECT_EQ(Contents(util::SubBytes(source, 0)), std::vector<std::uint8_t>{0x10});
    EXPECT_EQ(Contents(util::SubBytes(source, 1)), std::vector<std::uint8_t>{0x20});
    EXPECT_TRUE(util::SubBytes(source, 2).Empty());
    EXPECT_TRUE(util::SubBytes(qfByteString(), 0).Empty());
}

TEST(ByteStringTest, TrimStripsBothEnds)
{
    struct Row {
        std::string text, chars, trimmed;
    };
    for (const Row& row : {Row{"  ab  ", " ", "ab"}, Row{"    ", " ", ""}, Row{"", " ", ""}, Row{" a b ", " ", "a b"},
                           Row{" ab ", "", " ab "}, Row{"\r\nab\t", " \t\r\n", "ab"}, Row{"x", "x", ""}}) {
        SCOPED_TRACE(row.text);
        std::string text = row.text;
        // Comparing addresses shows that the caller's own string is trimmed and returned.
        EXPECT_EQ(&util::Trim(text, row.chars), &text);
        EXPECT_EQ(text, row.trimmed);
    }
}

TEST(ByteStringTest, TrimWideTrimsTheLeftOnlyOnRequest)
{
    struct Row {
        std::u16string text, chars;
        bool trimLeft;
        std::u16string trimmed;
    };
    // With trimLeft false the leading line break stays, but a text of trim characters alone still
    // becomes empty, since trimming from the right consumes it whole.
    for (const Row& row :
         {Row{u"\r\nab\r\n", u"\r\n", false, u"\r\nab"}, Row{u"\r\nab\r\n", u"\r\n", true, u"ab"},
          Row{u"\r\n\r\n", u"\r\n", false, u""}, Row{u"\r\n\r\n", u"\r\n", true, u""}, Row{u"", u"\r\n", true, u""},
          Row{u"  中 文\t", util::kBlankChars, true, u"中 文"}, Row{u"ab", u"", true, u"ab"}}) {
        SCOPED_TRACE(testing::Message() << row.text.size() << " units, trimLeft " << row.trimLeft);
        std::u16string text = row.text;
        EXPECT_EQ(&util::TrimWide(text, row.chars, row.trimLeft), &text);
        EXPECT_EQ(text, row.trimmed);
    }
}

}  // namespace
