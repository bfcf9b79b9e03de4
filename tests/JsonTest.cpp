/*
 * Runs ops::LayOutJson over tables of texts and checks both alternatives it can return: the
 * laid-out text, or an error with a problem code and an offset. Good texts go through LaidOut,
 * which turns an unexpected error into a test failure; the error table calls LayOutJson directly
 * and hands the offset to ops::PlaceOf, so that a row can state a line and column. Separate tests
 * cover the message texts, nesting depth, a very long string and PlaceOf by itself. The tables are
 * constant, so a row can run alone or in any order.
 */
#include "ops/Json.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "util/Utf.h"

namespace {

using ops::JsonLayout;
using ops::JsonProblem;

// An error is recorded with ADD_FAILURE because the ASSERT macros return without a value and
// cannot stand in a function that returns one. The empty string handed back may equal an expected
// empty text, but by then the test has already failed.
std::u16string LaidOut(std::u16string_view text, JsonLayout layout)
{
    std::variant<std::u16string, ops::JsonError> result = ops::LayOutJson(text, layout);
    if (const auto* error = std::get_if<ops::JsonError>(&result)) {
        ADD_FAILURE() << "error " << static_cast<int>(error->problem) << " at " << error->offset;
        return {};
    }
    return std::get<std::u16string>(result);
}

std::u16string Repeated(std::u16string_view piece, std::size_t count)
{
    std::u16string text;
    for (std::size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

// Both expected texts use CR LF whatever breaks the input has. Minified output has them too,
// between top-level values: 1 "two" on one line becomes two lines in either layout.
struct LayoutCase {
    const char* name;
    std::u16string text;
    std::u16string indented;
    std::u16string minified;
};

class Layouts : public testing::TestWithParam<LayoutCase> {};

TEST_P(Layouts, KeepEveryLiteralAsWritten)
{
    const LayoutCase& c = GetParam();
    EXPECT_EQ(LaidOut(c.text, JsonLayout::Indented), c.indented);
    EXPECT_EQ(LaidOut(c.text, JsonLayout::Minified), c.minified);
    // Each layout read back gives itself and the other.
    EXPECT_EQ(LaidOut(c.indented, JsonLayout::Indented), c.indented);
    EXPECT_EQ(LaidOut(c.indented, JsonLayout::Minified), c.minified);
}

// A sign, 1000 times ten digits, a fraction and an exponent. The value is far beyond the range of
// a double, so the row passes only if the number is copied as text. It must stay above
// kLayoutCases, whose rows read it while they are initialised.
const std::u16string kTenThousandDigits = u"-" + Repeated(u"1234567890", 1000) + u".5e-7";

const LayoutCase kLayoutCases[] = {
    {"ObjectArrayAndLiterals", u"{\"a\":1,\"b\":[true,false,null],\"c\":{\"d\":\"x\"}}",
     u"{\r\n    \"a\": 1,\r\n    \"b\": [\r\n        true,\r\n        false,\r\n        null\r\n    ],\r\n"
     u"    \"c\": {\r\n        \"d\": \"x\"\r\n    }\r\n}",
     u"{\"a\":1,\"b\":[true,false,null],\"c\":{\"d\":\"x\"}}"},
    {"WhiteSpaceOfEveryKindGoes", u" \t{ \"k\" :\r\n [ 1 ,\t2 ] } \t",
     u"{\r\n    \"k\": [\r\n        1,\r\n        2\r\n    ]\r\n}", u"{\"k\":[1,2]}"},
    {"KeyOrderAndDuplicateKeysStay", u"{\"z\":1,\"a\":2,\"z\":3}",
     u"{\r\n    \"z\": 1,\r\n    \"a\": 2,\r\n    \"z\": 3\r\n}", u"{\"z\":1,\"a\":2,\"z\":3}"},
    {"EmptyContainersStayTogether", u"{\"o\": { \r\n }, \"a\": [ ], \"n\": [[]]}",
     u"{\r\n    \"o\": {},\r\n    \"a\": [],\r\n    \"n\": [\r\n        []\r\n    ]\r\n}",
     u"{\"o\":{},\"a\":[],\"n\":[[]]}"},
    {"EveryEscapeAsWritten", u"[\"\\\" \\\\ \\/ \\b \\f \\n \\r \\t \\u00e9 \\uD83D\\uDE00 \\u0041\"]",
     u"[\r\n    \"\\\" \\\\ \\/ \\b \\f \\n \\r \\t \\u00e9 \\uD83D\\uDE00 \\u0041\"\r\n]",
     u"[\"\\\" \\\\ \\/ \\b \\f \\n \\r \\t \\u00e9 \\uD83D\\uDE00 \\u0041\"]"},
    {"CharactersInStringsAsWritten", u"{\"中文 😀\": \"é, \u3000 and spaces  \"}",
     u"{\r\n    \"中文 😀\": \"é, \u3000 and spaces  \"\r\n}", u"{\"中文 😀\":\"é, \u3000 and spaces  \"}"},
    {"NumbersAsWritten", u"[-0, 0.0, 1E+2, 1e-2, 1.50, 123456789012345678901234567890.0000000001]",
     u"[\r\n    -0,\r\n    0.0,\r\n    1E+2,\r\n    1e-2,\r\n    1.50,\r\n    "
     u"123456789012345678901234567890.0000000001\r\n]",
     u"[-0,0.0,1E+2,1e-2,1.50,123456789012345678901234567890.0000000001]"},
    {"TenThousandDigits", u"[" + kTenThousandDigits + u"]", u"[\r\n    " + kTenThousandDigits + u"\r\n]",
     u"[" + kTenThousandDigits + u"]"},
    {"ScalarAtTheTop", u" \"just a string\" ", u"\"just a string\"", u"\"just a string\""},
    // Several values: each on its own line, and a final break when the text has one.
    {"JsonLinesWithFinalBreak", u"{\"a\":1}\n{\"b\":[2]}\r\n",
     u"{\r\n    \"a\": 1\r\n}\r\n{\r\n    \"b\": [\r\n        2\r\n    ]\r\n}\r\n", u"{\"a\":1}\r\n{\"b\":[2]}\r\n"},
    {"ValuesOnOneLine", u"1 \"two\"\t[3] null", u"1\r\n\"two\"\r\n[\r\n    3\r\n]\r\nnull",
     u"1\r\n\"two\"\r\n[3]\r\nnull"},
    {"EmptyText", u"", u"", u""},
    {"OnlyWhiteSpace", u" \r\n\t", u"", u""},
    {"DeepIndent", Repeated(u"[", 3) + u"{}" + Repeated(u"]", 3),
     u"[\r\n    [\r\n        [\r\n            {}\r\n        ]\r\n    ]\r\n]", u"[[[{}]]]"},
};

// The row's name becomes part of the test's name, so it must be unique within the table and hold
// only letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Json, Layouts, testing::ValuesIn(kLayoutCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct ErrorCase {
    const char* name;
    std::u16string text;
    JsonProblem problem;
    std::size_t line, column;  // as the status line counts them
};

class Errors : public testing::TestWithParam<ErrorCase> {};

TEST_P(Errors, SayWhatAndWhere)
{
    const ErrorCase& c = GetParam();
    // The layout must not influence what is reported: each bad text has to give the same problem
    // at the same place in both.
    for (const JsonLayout layout : {JsonLayout::Indented, JsonLayout::Minified}) {
        std::variant<std::u16string, ops::JsonError> result = ops::LayOutJson(c.text, layout);
        // This has to be fatal, since std::get on the wrong alternative below would throw instead
        // of reporting a plain failure.
        ASSERT_TRUE(std::holds_alternative<ops::JsonError>(result));
        const ops::JsonError error = std::get<ops::JsonError>(result);
        EXPECT_EQ(error.problem, c.problem);
        const ops::TextPlace place = ops::PlaceOf(c.text, error.offset);
        EXPECT_EQ(place.line, c.line);
        EXPECT_EQ(place.column, c.column);
    }
}

const ErrorCase kErrorCases[] = {
    {"TrailingCommaInObject", u"{\"a\":1,}", JsonProblem::TrailingComma, 1, 7},
    {"TrailingCommaInArray", u"[1,\r\n 2,\r\n]", JsonProblem::TrailingComma, 2, 3},
    {"NoColon", u"{\"a\" 1}", JsonProblem::ExpectedColon, 1, 6},
    {"KeyWithoutQuotes", u"{a:1}", JsonProblem::ExpectedKey, 1, 2},
    {"KeyInSingleQuotes", u"{'a':1}", JsonProblem::SingleQuotes, 1, 2},
    {"StringInSingleQuotes", u"['x']", JsonProblem::SingleQuotes, 1, 2},
    {"NoCommaInArray", u"[1 2]", JsonProblem::ExpectedCommaOrBracket, 1, 4},
    {"NoCommaInObject", u"{\"a\":1 \"b\":2}", JsonProblem::ExpectedCommaOrBrace, 1, 8},
    {"WrongClosingBracket", u"[1}", JsonProblem::ExpectedCommaOrBracket, 1, 3},
    {"LineComment", u"[1, // one\r\n2]", JsonProblem::Comment, 1, 5},
    {"BlockCommentFirst", u"/* c */ 1", JsonProblem::Comment, 1, 1},
    {"CommentAfterValue", u"{\"a\":1 /* c */}", JsonProblem::Comment, 1, 8},
    {"MisspelledLiteral", u"[tru]", JsonProblem::BadLiteral, 1, 2},
    {"CapitalisedLiteral", u"[True]", JsonProblem::BadLiteral, 1, 2},
    {"NaN", u"[NaN]", JsonProblem::BadLiteral, 1, 2},
    {"LeadingZero", u"[01]", JsonProblem::BadNumber, 1, 2},
    {"PointWithoutDigits", u"[1.]", JsonProblem::BadNumber, 1, 2},
    {"PointFirst", u"[.5]", JsonProblem::BadNumber, 1, 2},
    {"PlusSign", u"[+1]", JsonProblem::BadNumber, 1, 2},
    {"MinusAlone", u"[-]", JsonProblem::BadNumber, 1, 2},
    {"ExponentWithoutDigits", u"[1e+]", JsonProblem::BadNumber, 1, 2},
    {"TwoPoints", u"[1.5.3]", JsonProblem::BadNumber, 1, 2},
    {"Hexadecimal", u"[0x10]", JsonProblem::BadNumber, 1, 2},
    {"UnterminatedStringAtItsQuote", u"[\r\n\"abc", JsonProblem::UnterminatedString, 2, 1},
    {"BackslashAtTheEnd", u"\"a\\", JsonProblem::UnterminatedString, 1, 1},
    {"RawTabInString", u"\"a\tb\"", JsonProblem::ControlCharacter, 1, 3},
    {"RawLineBreakInString", u"[\"a\r\nb\"]", JsonProblem::ControlCharacter, 1, 4},
    {"UnknownEscape", u"\"\\x\"", JsonProblem::BadEscape, 1, 2},
    {"ShortUnicodeEscape", u"\"\\u12G4\"", JsonProblem::BadUnicodeEscape, 1, 2},
    {"UnicodeEscapeCutByTheEnd", u"\"\\u12", JsonProblem::BadUnicodeEscape, 1, 2},
    {"EndInsideArray", u"[1,\r\n2,\r\n", JsonProblem::UnexpectedEnd, 3, 1},
    {"EndAfterColon", u"{\"a\":", JsonProblem::UnexpectedEnd, 1, 6},
    {"EndAfterKey", u"{\"a\"", JsonProblem::UnexpectedEnd, 1, 5},
    {"OpeningBracketAlone", u"[", JsonProblem::UnexpectedEnd, 1, 2},
    {"ValuesWithoutSpace", u"{}{}", JsonProblem::NoSpaceBetweenValues, 1, 3},
    {"CommaBetweenTopLevelValues", u"1,2", JsonProblem::ExpectedValue, 1, 2},
    {"ClosingBracketAlone", u"]", JsonProblem::ExpectedValue, 1, 1},
    {"ByteOrderMark", u"\uFEFF{}", JsonProblem::ExpectedValue, 1, 1},
    {"IdeographicSpaceIsNoJsonSpace", u"[1,\u30002]", JsonProblem::ExpectedValue, 1, 4},
    // Lines end at CR LF, a lone LF and a lone CR; columns count UTF-16 units.
    {"LinesOfEveryBreak", u"[\n1\r2\r\n,]", JsonProblem::ExpectedCommaOrBracket, 3, 1},
    {"ColumnAfterASurrogatePair", u"[\"😀\" x]", JsonProblem::ExpectedCommaOrBracket, 1, 7},
};

INSTANTIATE_TEST_SUITE_P(Json, Errors, testing::ValuesIn(kErrorCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(JsonProblems, EachHasAMessageInBothLanguages)
{
    // The loop relies on the problem codes running from 0 without gaps up to TooDeep. A new code
    // has to go before TooDeep to be checked here.
    for (int i = 0; i <= static_cast<int>(JsonProblem::TooDeep); ++i) {
        const auto problem = static_cast<JsonProblem>(i);
        EXPECT_FALSE(ops::JsonProblemText(problem).empty());
        EXPECT_FALSE(ops::JsonProblemTextEnglish(problem).empty());
    }
}

// Nesting is read with a stack of its own: a million levels minify without a stack overflow;
// indenting stops at its limit with a message rather than a result thousands of times the text.
TEST(JsonNesting, AnyDepthMinifiesAndIndentingHasALimit)
{
    const std::size_t deep = 1'000'000;
    const std::u16string deepText = Repeated(u"[", deep) + Repeated(u"]", deep);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings on failure, two
    // million characters each.
    EXPECT_TRUE(LaidOut(deepText, JsonLayout::Minified) == deepText);

    const std::size_t limit = ops::kMaxJsonIndentDepth;
    const std::u16string atLimit = Repeated(u"[", limit) + Repeated(u"]", limit);
    // Exactly the limit is still accepted. Minifying the indented text must give the brackets
    // back, which checks the result without building the large expected text by hand.
    EXPECT_EQ(LaidOut(LaidOut(atLimit, JsonLayout::Indented), JsonLayout::Minified), atLimit);

    // The object takes the first level, so the same brackets that fitted above now reach one level
    // too many.
    const std::u16string beyond = u"{\"a\": " + Repeated(u"[", limit) + Repeated(u"]", limit) + u"}";
    const auto result = ops::LayOutJson(beyond, JsonLayout::Indented);
    ASSERT_TRUE(std::holds_alternative<ops::JsonError>(result));
    EXPECT_EQ(std::get<ops::JsonError>(result).problem, JsonProblem::TooDeep);
    // The prefix {"a": is 6 units long with its space, so the brackets start at offset 6. The last
    // opening bracket, at 6 + limit - 1, is at depth limit + 1 and is the one reported.
    EXPECT_EQ(std::get<ops::JsonError>(result).offset, 6 + limit - 1);
    EXPECT_TRUE(std::holds_alternative<std::u16string>(ops::LayOutJson(beyond, JsonLayout::Minified)));
}

// A long string is read in one pass, whatever its length.
TEST(JsonStrings, LongStringAsWritten)
{
    std::u16string text = u"{\"big\": \"";
    text += std::u16string(std::size_t{8} << 20, u'x');
    text += u"\\n中\"}";
    const std::u16string minified = LaidOut(text, JsonLayout::Minified);
    // Only the space after the colon goes. The value's opening quote therefore moves from offset 8
    // to offset 7, and everything from there on must be identical, including the escaped \n, which
    // stays two characters.
    ASSERT_EQ(minified.size(), text.size() - 1);
    EXPECT_TRUE(std::u16string_view(minified).substr(7) == std::u16string_view(text).substr(8));
}

TEST(PlaceOf, CountsAsTheStatusLine)
{
    const std::u16string text = u"ab\r\ncd\ref\ngh";
    const struct {
        std::size_t offset, line, column;
    } places[] = {{0, 1, 1}, {2, 1, 3}, {3, 1, 4}, {4, 2, 1}, {6, 2, 3}, {7, 3, 1}, {10, 4, 1}, {12, 4, 3}, {99, 4, 3}};
    for (const auto& p : places) {
        SCOPED_TRACE(p.offset);
        const ops::TextPlace place = ops::PlaceOf(text, p.offset);
        EXPECT_EQ(place.line, p.line);
        EXPECT_EQ(place.column, p.column);
    }
}

}  // namespace
