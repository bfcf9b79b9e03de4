/*
 * Checks how a name is split into words and how those words are joined again in five naming
 * styles. The first table fixes where words begin and which characters separate them; the second
 * runs whole texts through each style, line by line, with Unicode case mapping. The last test uses
 * a name of several mebibytes to cover text that is mapped in pieces.
 */
#include "ops/IdentifierCase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/Utf.h"

namespace {

using ops::IdentifierCase;

struct WordsCase {
    const char* name;
    std::u16string identifier;
    std::vector<std::u16string> words;
};

class Words : public testing::TestWithParam<WordsCase> {};

TEST_P(Words, SplitAsTheRuleSays)
{
    const WordsCase& c = GetParam();
    // The words are views into the identifier, which is safe to use here because the test
    // parameter outlives them.
    const std::vector<std::u16string_view> words = ops::IdentifierWords(c.identifier);
    // Copied into owning strings so that the result has the same type as the expected list.
    EXPECT_EQ(std::vector<std::u16string>(words.begin(), words.end()), c.words);
}

// A capital starts a word after a small letter or digit, and the last capital of a run does so
// when a small letter follows: "URLs" gives "UR" and "Ls". A small letter after a digit starts
// nothing, so "2fast4you" stays whole. Characters beyond U+FFFF are judged by kind: an ideograph
// belongs to its word, an emoji separates.
const WordsCase kWordsCases[] = {
    {"CamelHump", u"userName", {u"user", u"Name"}},
    {"DigitStaysWithTheWordBefore", u"utf8String", {u"utf8", u"String"}},
    {"LastCapitalOfARunStartsTheNextWord", u"XMLHttpRequest", {u"XML", u"Http", u"Request"}},
    {"CapitalsAfterDigits", u"HTML5Parser", {u"HTML5", u"Parser"}},
    {"RunOfCapitalsAtTheEnd", u"parseHTML", {u"parse", u"HTML"}},
    {"PluralOfCapitalsSplitsBeforeItsLastCapital", u"URLs", {u"UR", u"Ls"}},
    {"EverySeparator", u"  a-b_c.d e/f\\g:h\t", {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h"}},
    {"RunsOfSeparatorsAreOneBreak", u"__a__--__b__", {u"a", u"b"}},
    {"OnlySeparators", u"-_ .", {}},
    {"Empty", u"", {}},
    {"SingleLetter", u"x", {u"x"}},
    {"SingleCapital", u"X", {u"X"}},
    {"DigitsFirst", u"2fast4you", {u"2fast4you"}},
    {"DigitsFirstThenCapital", u"3DModel", {u"3", u"D", u"Model"}},
    {"OnlyDigits", u"123 456", {u"123", u"456"}},
    {"ChineseStaysInsideItsWord", u"用户Name 数据_表", {u"用户Name", u"数据", u"表"}},
    {"AccentedCapitals", u"étéÉlève", {u"été", u"Élève"}},
    {"GreekAndCyrillic", u"αβΓδ ПриветМир", {u"αβ", u"Γδ", u"Привет", u"Мир"}},
    {"CombiningMarkStaysWithItsLetter", u"cafe\u0301Bar", {u"cafe\u0301", u"Bar"}},
    {"TitleCaseLetterIsACapital", u"a\u01C5b", {u"a", u"\u01C5b"}},
    {"CharacterBeyondTheBmp", u"x\U00020000y 😀z", {u"x\U00020000y", u"z"}},
};

// The row names become test names, so they may hold only ASCII letters, digits and underscores and
// may not repeat.
INSTANTIATE_TEST_SUITE_P(IdentifierWords, Words, testing::ValuesIn(kWordsCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct StyleCase {
    const char* name;
    std::u16string text;
    // camel, pascal, snake, constant, kebab
    std::u16string camel, pascal, snake, constant, kebab;
};

class Styles : public testing::TestWithParam<StyleCase> {};

// Every style is made from the same text, so a wrong split shows in all five results, while a
// wrong join or case mapping shows only in the styles that use it.
TEST_P(Styles, RenameEachLine)
{
    const StyleCase& c = GetParam();
    EXPECT_EQ(ops::ToIdentifierCase(c.text, IdentifierCase::Camel), c.camel);
    EXPECT_EQ(ops::ToIdentifierCase(c.text, IdentifierCase::Pascal), c.pascal);
    EXPECT_EQ(ops::ToIdentifierCase(c.text, IdentifierCase::Snake), c.snake);
    EXPECT_EQ(ops::ToIdentifierCase(c.text, IdentifierCase::Constant), c.constant);
    EXPECT_EQ(ops::ToIdentifierCase(c.text, IdentifierCase::Kebab), c.kebab);
}

// The length can change in mapping, as when ß becomes SS in the constant style. A word that begins
// with a digit keeps its next letter small, so "3d model" is "3dModel" in both camel and Pascal
// style.
const StyleCase kStyleCases[] = {
    {"XmlHttpRequest", u"XMLHttpRequest", u"xmlHttpRequest", u"XmlHttpRequest", u"xml_http_request",
     u"XML_HTTP_REQUEST", u"xml-http-request"},
    {"WordsWithSpaceAndDash", u"user-name id", u"userNameId", u"UserNameId", u"user_name_id", u"USER_NAME_ID",
     u"user-name-id"},
    // Each line is a name; breaks and empty lines stay as they are, and a line of separators
    // becomes empty.
    {"EachLineOnItsOwn", u"get_value\r\n\r\nSetValue\n -- \r\nMAX_SIZE", u"getValue\r\n\r\nsetValue\n\r\nmaxSize",
     u"GetValue\r\n\r\nSetValue\n\r\nMaxSize", u"get_value\r\n\r\nset_value\n\r\nmax_size",
     u"GET_VALUE\r\n\r\nSET_VALUE\n\r\nMAX_SIZE", u"get-value\r\n\r\nset-value\n\r\nmax-size"},
    {"DigitsKeepTheirPlace", u"utf8String v2", u"utf8StringV2", u"Utf8StringV2", u"utf8_string_v2", u"UTF8_STRING_V2",
     u"utf8-string-v2"},
    {"DigitFirstIsNotCapitalised", u"3d model", u"3dModel", u"3dModel", u"3d_model", u"3D_MODEL", u"3d-model"},
    // Unicode's mappings, not ASCII's: é and É, ß and SS, Greek final sigma.
    {"UnicodeCaseMapping", u"élan vital straße", u"élanVitalStraße", u"ÉlanVitalStraße", u"élan_vital_straße",
     u"ÉLAN_VITAL_STRASSE", u"élan-vital-straße"},
    {"GreekFinalSigma", u"ΟΔΟΣ ΣΟΦΙΑΣ", u"οδοςΣοφιας", u"ΟδοςΣοφιας", u"οδος_σοφιας", u"ΟΔΟΣ_ΣΟΦΙΑΣ", u"οδος-σοφιας"},
    {"ChineseWithoutCase", u"用户 名称", u"用户名称", u"用户名称", u"用户_名称", u"用户_名称", u"用户-名称"},
    {"SingleLetter", u"a", u"a", u"A", u"a", u"A", u"a"},
    {"EmptyText", u"", u"", u"", u"", u"", u""},
};

INSTANTIATE_TEST_SUITE_P(IdentifierCase, Styles, testing::ValuesIn(kStyleCases),
                         [](const auto& row) { return std::string(row.param.name); });

// A name of several mebibytes is mapped a piece at a time; the pieces end between characters, so
// a character beyond U+FFFF at the seam is mapped whole.
TEST(IdentifierCase, LongWordAcrossPieces)
{
    // A single capital, then units in groups of three: "b" and a surrogate pair. The pairs sit at
    // units 2 and 3, 5 and 6 and so on, so a cut at any multiple of three would split one.
    std::u16string word = u"A";
    while (word.size() < (std::size_t{3} << 20))
        word += u"b\U00020000";
    // No capital follows the first letter, so the whole text is one word, no underscore is added
    // and only the first unit changes.
    const std::u16string snake = ops::ToIdentifierCase(word, IdentifierCase::Snake);
    ASSERT_EQ(snake.size(), word.size());
    EXPECT_EQ(snake[0], u'a');
    // A plain truth check keeps a mismatch from printing megabytes of text.
    EXPECT_TRUE(std::u16string_view(snake).substr(1) == std::u16string_view(word).substr(1));
    EXPECT_FALSE(util::HasLoneSurrogate(snake));
}

}  // namespace
