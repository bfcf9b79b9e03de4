/*
 * Checks the replace, find and Excel split functions of ops on UTF-16 text. Tables of replace rows
 * go through ExpectReplaceTable, which compares the whole result, while tests of refusals and
 * limits check that a failed replace leaves its output alone. Patterns follow the standard
 * library's ECMAScript grammar although PCRE2 does the matching, so many rows sit exactly where
 * the two differ. Two tests go below these functions, compile a Pattern and step a Searcher over
 * the text themselves, to set limits and start positions. The one-pass Excel splitter is checked
 * against a regex replace that serves as its reference.
 */
#include "ops/Regex.h"
#include "ops/RegexEngine.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// The name says which rule the row pins down and appears in the failure output; expected is the
// whole text after the replace, not just the replaced part.
struct ReplaceCase {
    const char* name;
    std::u16string text;
    std::u16string pattern;
    std::u16string format;
    std::u16string expected;
};

// A refused pattern ends the table at that row, since ASSERT returns from this helper, whereas a
// wrong result is reported and the remaining rows still run.
void ExpectReplaceTable(const std::vector<ReplaceCase>& cases)
{
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled beforehand so that a replace which reports success without writing its output is
        // caught, even where the expected text is empty.
        std::u16string result = u"untouched";
        ASSERT_TRUE(ops::RegexReplace(c.text, c.pattern, c.format, result));
        EXPECT_EQ(result, c.expected);
    }
}

// Anchors and the dot disagree on purpose: ^ and $ know only LF as a line break, while the dot
// stops at CR as well. In ax CR LF bx, the first x is followed by CR, so x$ takes only the last
// one; a pattern for CR LF text has to name the \r itself.
TEST(RegexReplace, LineRules)
{
    ExpectReplaceTable({
        {"x$ does not match before CR LF, only at the end", u"ax\r\nbx", u"x$", u"X", u"ax\r\nbX"},
        {"x\\r$ matches before each line feed", u"ax\r\nbx\r\n", u"x\\r$", u"[$&]", u"a[x\r]\nb[x\r]\n"},
        {"$ before each LF and at the end", u"a\nb", u"$", u"<", u"a<\nb<"},
        {"$ between CR and LF", u"a\r\nb", u"\\r$", u"R", u"aR\nb"},
        {"^ at the start and after each LF", u"a\r\nb\nc", u"^", u"> ", u"> a\r\n> b\n> c"},
        {"^ not after a lone CR", u"a\rb", u"^", u">", u">a\rb"},
        {"dot stops at CR and LF", u"a\rb\nc", u".", u"-", u"-\r-\n-"},
        {"dot-plus stays on its line", u"ab\r\ncd", u".+", u"[$&]", u"[ab]\r\n[cd]"},
        {"dot matches other controls", u"\t\v\f\x85\u2028", u".", u"-", u"-----"},
    });
}

// Word units and digits are ASCII, but \s takes in Unicode spaces. For \B on "ab é", é counts as a
// non-word unit: the places between a and b, between the space and é, and after é qualify, giving
// "a|b |é|". In [^\S\n] the negations cancel out to spaces other than LF.
TEST(RegexReplace, CharacterSetsAreEcmaScripts)
{
    ExpectReplaceTable({
        {"\\w is ASCII only", u"naïve café", u"\\w+", u"[$&]", u"[na]ï[ve] [caf]é"},
        {"\\b counts ASCII word units only", u"aé_1", u"\\b", u"|", u"|a|é|_1|"},
        {"\\B between word units and between non-word units", u"ab é", u"\\B", u"|", u"a|b |é|"},
        {"\\d is ASCII only", u"１２3٤", u"\\d", u"[$&]", u"１２[3]٤"},
        {"\\s includes ECMAScript's Unicode spaces", u"a\u3000b\u00A0c\td\ufeffe\u2028f", u"\\s", u"_", u"a_b_c_d_e_f"},
        {"\\s covers VT, FF and CR LF", u"a\v\f\r\nb", u"\\s+", u"_", u"a_b"},
        {"\\S excludes those spaces", u"a\u3000b c", u"\\S+", u"[$&]", u"[a]\u3000[b] [c]"},
        {"\\s inside a class", u"a\u3000b-c", u"[\\s-]", u"_", u"a_b_c"},
        {"\\S inside a class with members", u"a\u3000 \n", u"[\\S\\n]", u"_", u"_\u3000 _"},
        {"\\S alone in a class", u"a\u3000b", u"[\\S]", u"_", u"_\u3000_"},
        {"negated class with \\S keeps the spaces that are not members", u"a \u3000\n", u"[^\\S\\n]", u"_", u"a__\n"},
        {"[^\\s] is \\S", u"a\u00A0b", u"[^\\s]", u"_", u"_\u00A0_"},
        {"^ after \\S in a class is a member", u"^a b", u"[\\S^]", u"_", u"__ _"},
        {"[]* matches empty", u"ab", u"a[]*b", u"X", u"X"},
        {"[^]* spans lines", u"a\r\nb", u"a[^]*", u"X", u"X"},
        {"[^] matches any unit, line breaks too", u"a\r\nb", u"[^]", u"x", u"xxxx"},
        {"[] matches nothing", u"ab", u"a[]", u"x", u"ab"},
        {"[]] is an empty class then ]", u"a]", u"[]]", u"x", u"a]"},
        {"a dot inside a class is a dot", u"a.b", u"[.]", u"x", u"axb"},
        {"[ inside a class is a member", u"a[b", u"[[b]", u"x", u"axx"},
        {"POSIX class inside a class", u"a1_", u"[[:alpha:]]", u"x", u"x1_"},
        {"class names regardless of case, and the traits' d, w, s", u"aB1_ -", u"[[:ALPHA:]][[:d:]][[:w:]][[:s:]]",
         u"x", u"ax-"},
        {"a dash after a class is a member", u"a-!", u"[\\w-]", u"x", u"xx!"},
        {"a class of dots only", u"a.", u"[..]", u"x", u"ax"},
        {"\\uXXXX", u"中文", u"\\u4E2D", u"[$&]", u"[中]文"},
        {"\\uXXXX inside a class", u"中文z", u"[\\u4E2D-\\u6587]", u"x", u"xxz"},
        {"\\xHH", u"a b", u"\\x20", u"_", u"a_b"},
        {"\\cJ is a line feed", u"a\nb", u"\\cJ", u"_", u"a_b"},
        {"\\0 is NUL", std::u16string(u"a\0b", 3), u"\\0", u"_", u"a_b"},
        {"escaped dot is a dot", u"a.b", u"\\.", u"_", u"a_b"},
        {"matching is case-sensitive", u"aA", u"a", u"x", u"xA"},
    });
}

// Every escape has its meaning in the standard library's ECMAScript grammar: the control
// escapes, \0, \xHH, \uHHHH, \cX, the classes and boundaries, and for every other letter the
// letter itself, where PCRE2 would read a class (\h \v \R \N \X), an anchor (\A \z \Z \G),
// a control (\e \a), \K, \Q..\E, \o{..}, \p{..} or a group reference (\g).
TEST(RegexReplace, EscapesMeanWhatEcmaScriptSays)
{
    // One run of control units between two letters. VT stands at index 6, so joining substr(0, 6)
    // and substr(7) gives the text without it, which is what the last row expects.
    const std::u16string controls = u"q\x01\x07\b\t\n\v\f\r\x1b\x85\u2028z";
    // Some literals are split in two because C++ escapes take as many digits as they can: "\0"
    // followed by 1 would be read as the single escape \01, and "\x1b" followed by a would take
    // the a as a hex digit.
    ExpectReplaceTable({
        {"\\v is VT only", u"a\nb\vc", u"\\v", u"X", u"a\nbXc"},
        {"\\v in a class is VT only", u"a\nb\vc", u"[\\v]", u"X", u"a\nbXc"},
        {"\\t \\n \\f \\r", u"\t\n\f\r", u"\\t\\n\\f\\r", u"X", u"X"},
        {"\\0 is NUL and the digit after it a digit",
         std::u16string(u"\0"
                        u"1\x01",
                        3),
         u"\\01", u"X", u"X\x01"},
        {"\\xHH takes two digits", u"A1", u"\\x411", u"X", u"X"},
        {"\\uHHHH takes four digits", u"A1", u"\\u00411", u"X", u"X"},
        {"\\cJ and \\cj are LF", u"a\nb", u"\\cJ|\\cj", u"X", u"aXb"},
        {"\\b in a class is backspace", u"a\bb", u"[\\b]", u"X", u"aXb"},
        {"\\b outside a class is a boundary", u"ab", u"\\b", u"|", u"|ab|"},
        {"\\h is h", u"h \t", u"\\h", u"X", u"X \t"},
        {"\\R is R", u"R\r\n", u"\\R", u"X", u"X\r\n"},
        {"\\N is N", u"Nx", u"\\N", u"X", u"Xx"},
        {"\\X is X", u"Xx", u"\\X", u"-", u"-x"},
        {"\\A and \\z are letters", u"Az", u"\\A\\z", u"X", u"X"},
        {"\\Z and \\G are letters", u"ZG", u"\\Z\\G", u"X", u"X"},
        {"\\K is K", u"aK", u"a\\K", u"X", u"X"},
        {"\\e and \\a are letters",
         u"e\x1b"
         u"a\x07",
         u"\\e|\\a", u"X",
         u"X\x1b"
         u"X\x07"},
        {"\\Q and \\E are letters", u"Q.E", u"\\Q.\\E", u"X", u"X"},
        {"\\o{1} is o once", u"oo", u"\\o{1}", u"X", u"XX"},
        {"\\p{1} is p once", u"pa", u"\\p{1}", u"X", u"Xa"},
        {"\\g is g", u"g1", u"\\g1", u"X", u"X"},
        {"\\k without a name is k", u"k", u"\\k", u"X", u"X"},
        {"identity escapes of punctuation", u"a/-_", u"\\/\\-\\_", u"X", u"aX"},
        {"letters inside a class", u"hvR", u"[\\h\\R]", u"X", u"XvX"},
        {"[.x.] and [=x=] are x", u"a.b", u"[[.a.][=b=]]", u"X", u"X.X"},
        {"] and } alone are literal", u"]}", u"]}", u"X", u"X"},
        {"PCRE2's space and control escapes leave every control but VT", controls, u"\\h|\\v|\\R|\\e|\\a", u"",
         controls.substr(0, 6) + controls.substr(7)},
    });
    // Every ASCII letter that is not an escape of the grammar is itself, outside and inside a
    // class.
    for (const char16_t letter : std::u16string_view(u"aeghijklmopqyzACEFGHIJKLMNOPQRTUVXYZ")) {
        // The same letter is tried alone and as the only member of a class, since the two places
        // are parsed by different rules.
        const std::u16string name(1, letter);
        SCOPED_TRACE(std::string(1, static_cast<char>(letter)));
        // The letter stands among VT, ESC, BEL and CR LF, units that PCRE2's own readings of such
        // escapes would match. The result must put brackets around the letter and nothing else.
        const std::u16string text = u"\v\x1b\x07" + name + u"\r\n";
        for (const std::u16string& pattern : {u"\\" + name, u"[\\" + name + u"]"}) {
            std::u16string result;
            ASSERT_TRUE(ops::RegexReplace(text, pattern, u"<$&>", result));
            EXPECT_EQ(result, u"\v\x1b\x07<" + name + u">\r\n");
        }
    }
}

// In "a!a(" the lookahead consumes nothing; a? first takes the a, has to give it back when the
// next unit is not an a, and the match is that single a. A back reference to a group that took no
// part matches empty in ECMAScript, where PCRE2 by default fails. The quantifier {2,3} takes 3 and
// then 2 of five a's, its lazy form 2 and 2 with one left over.
TEST(RegexReplace, EcmaScriptConstructs)
{
    ExpectReplaceTable({
        {"class range", u"abcd", u"[a-c]+", u"X", u"Xd"},
        {"negated class", u"abcd", u"[^a-c]", u"X", u"abcX"},
        {"alternation", u"cat dog cow", u"cat|dog", u"pet", u"pet pet cow"},
        {"lazy quantifier", u"aaa", u"a+?", u"X", u"XXX"},
        {"bounded quantifier", u"aaaaa", u"a{2,3}", u"X", u"XX"},
        {"lazy bounded quantifier", u"aaaaa", u"a{2,3}?", u"X", u"XXa"},
        {"exact count", u"aaaaa", u"a{2}", u"X", u"XXa"},
        {"lookahead", u"abac", u"a(?=b)", u"X", u"Xbac"},
        {"negative lookahead", u"abac", u"a(?!b)", u"X", u"abXc"},
        {"leading lookahead on the unit that the match also ends with", u"a!a(", u"(?=(a))a?a", u"X", u"X!X("},
        {"leading lookahead, then an anchor", u"b\nb", u"(?=b)^b", u"X", u"X\nX"},
        {"^ inside a lookahead looks at the unit before it", u"xa\na", u"(?=^)a", u"X", u"xa\nX"},
        {"non-capturing group", u"abab", u"(?:ab)+", u"X", u"X"},
        {"back reference", u"aab abb", u"(\\w)\\1", u"X", u"Xb aX"},
        {"back reference to a group that took no part matches empty", u"yz", u"(?:(x)|y)\\1z", u"X", u"X"},
        {"forward reference matches empty", u"ab", u"\\1(a)", u"X", u"Xb"},
        {"named group", u"aab", u"(?<c>a)\\k<c>", u"[$1]", u"[a]b"},
        {"optional group", u"ac abc", u"ab?c", u"X", u"X X"},
    });
}

// No pattern sees a surrogate pair as one character. That keeps positions and lengths equal to
// code units and makes a lone surrogate valid input for both text and pattern.
TEST(RegexReplace, UnitsAreUtf16CodeUnits)
{
    // Being two units, it is replaced twice by a dot; ^. takes only the first half, because the
    // second does not stand at a line start.
    const std::u16string face = u"\U0001F600";  // two units: D83D DE00
    ExpectReplaceTable({
        {"a dot matches each half of a surrogate pair", face, u".", u"-", u"--"},
        {"^. takes the high half only", face, u"^.", u"-", u"-\xDE00"},
        {"a pair in a class is two members", face + u"x", u"[" + face + u"]", u"-", u"--x"},
        {"\\u escapes for each half", face, u"\\uD83D\\uDE00", u"ok", u"ok"},
        {"a lone surrogate is an ordinary unit", u"a\xD800z", u"\\uD800", u"_", u"a_z"},
        {"lone surrogate in the subject and a dot", u"\xDC00", u".", u"-", u"-"},
    });
}

// After a non-empty match, an empty one is still allowed at its end: a* on "baaac" gives one at 0,
// the run of a's, an empty one right after it and one at the end, so "-b--c-". The exception is a
// non-empty match that reaches the end of the text: b| on "ab" stops there and gives "-a-",
// without a third dash.
TEST(RegexReplace, EmptyMatches)
{
    ExpectReplaceTable({
        {"x* inserts at the start, between units and at the end", u"ab", u"x*", u"-", u"-a-b-"},
        {"x* on an empty text", u"", u"x*", u"-", u"-"},
        {"a| takes a, then the empty matches", u"ab", u"a|", u"-", u"--b-"},
        {"a* after a non-empty match may match empty at the same place", u"baaac", u"a*", u"-", u"-b--c-"},
        {"^ at every line start", u"a\nb\n", u"^", u">", u">a\n>b\n>"},
        {"$ at every line end", u"a\nb", u"$", u"<", u"a<\nb<"},
        {"\\b around words", u"ab cd", u"\\b", u"|", u"|ab| |cd|"},
        {"empty lookahead at each position", u"aa", u"(?=a)", u"-", u"-a-a"},
        {"empty match after the last non-empty one at the end is not taken", u"ab", u"b|", u"-", u"-a-"},
        {"pattern that matches the whole text", u"abc", u"[^]*", u"X", u"X"},
    });
}

TEST(RegexReplace, FormatTokens)
{
    // Pattern (a)(b) over xaby: one match at 1..3, two groups.
    const std::u16string text = u"xaby";
    const std::u16string pattern = u"(a)(b)";
    // Each expected text is x, the expanded format, then y. Two digits after $ are read as one
    // group number: $01 is group 1 and $00 the whole match, while $10 asks for a group that does
    // not exist and gives nothing. The text before the match is x, so $` gives "xxy".
    const std::vector<std::pair<std::u16string, std::u16string>> cases = {
        {u"$$", u"x$y"},     {u"$&", u"xaby"},       {u"$`", u"xxy"},  {u"$'", u"xyy"},
        {u"$1", u"xay"},     {u"$2$1", u"xbay"},     {u"$0", u"xaby"}, {u"$01", u"xay"},
        {u"$00", u"xaby"},   {u"$10", u"xy"},  // group 10, which the pattern lacks: not $1 then 0
        {u"$12", u"xy"},     {u"$9", u"xy"},         {u"$3", u"xy"},   {u"[$", u"x[y"},  // a final $ is dropped
        {u"$", u"xy"},       {u"$x", u"x$xy"},  // $ before any other unit: both kept
        {u"$-$1", u"x$-ay"}, {u"$$1", u"x$1y"},      {u"$$$", u"x$y"}, {u"$\u4E2D", u"x$\u4E2Dy"},
        {u"", u"xy"},        {u"plain", u"xplainy"},
    };
    for (const auto& [format, expected] : cases) {
        // Narrowing each unit to a char garbles anything beyond ASCII, but this is only the label
        // in the failure output.
        SCOPED_TRACE(std::string(format.begin(), format.end()));
        std::u16string result;
        ASSERT_TRUE(ops::RegexReplace(text, pattern, format, result));
        EXPECT_EQ(result, expected);
    }
}

// The text before a match counts from the end of the previous match, not from the start of the
// text: in "1a2b" it is empty for 1 and "a" for 2. The text after a match runs to the very end. In
// the last row, groups 31, 30 and 10 hold 4, 3 and j.
TEST(RegexReplace, FormatGroupsAcrossMatches)
{
    ExpectReplaceTable({
        {"a group that took no part gives nothing", u"ab", u"(a)|(b)", u"[$1$2]", u"[a][b]"},
        {"$` is the text since the end of the previous match", u"1a2b", u"\\d", u"<$`>", u"<>a<a>b"},
        {"$' is the rest of the whole text", u"1a2b", u"\\d", u"<$'>", u"<a2b>a<b>b"},
        {"$`$& $' around an empty match", u"ab", u"(?=b)", u"[$`|$&|$']", u"a[a||b]b"},
        {"31st group", u"abcdefghijklmnopqrstuvwxyz01234",
         u"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)(m)(n)(o)(p)(q)(r)(s)(t)(u)(v)(w)(x)(y)(z)(0)(1)(2)"
         u"(3)(4)",
         u"$31$30$10", u"43j"},
    });
}

// Finding no match counts as success and returns the text as it was; a false result is kept for
// patterns that are refused and searches that hit a limit.
TEST(RegexReplace, DocumentedExamples)
{
    ExpectReplaceTable({
        {"swap groups", u"ab12", u"([a-z]+)([0-9]+)", u"$2-$1", u"12-ab"},
        {"empty replacement deletes every match", u"a1b22c", u"\\d", u"", u"abc"},
        {"no match gives the same text", u"abc", u"\\d", u"X", u"abc"},
        {"empty text, no match", u"", u"a", u"X", u""},
        {"x$ leaves the x before CR LF", u"x\r\nx", u"x$", u"Y", u"x\r\nY"},
        {"x\\r$ takes the x before each line break", u"x\r\nx", u"x\\r$", u"Y", u"Y\nx"},
    });
}

TEST(RegexReplace, RefusesInvalidPatternsAndLeavesResult)
{
    // Exactly as many capturing groups as are allowed; the rows below add one more, plain or
    // named, to go over.
    std::u16string groups31;
    for (int i = 0; i < 31; ++i)
        groups31 += u"(a)";
    // Each pattern must be refused as a whole, not run with a different meaning. That matters most
    // for those PCRE2 would accept, such as a** or (?i)a, where the user would otherwise get a
    // result that the documented grammar does not allow.
    const std::vector<std::pair<const char*, std::u16string>> invalid = {
        {"unbalanced (", u"(a"},
        {"unbalanced )", u"a)"},
        {"unbalanced ) then (", u"a)(b"},
        {"trailing backslash", u"a\\"},
        {"trailing backslash in a class", u"[a\\"},
        {"unclosed class", u"[ab"},
        {"nothing to repeat", u"*a"},
        {"nothing to repeat after |", u"a|+"},
        {"numbers out of order", u"a{2,1}"},
        {"reference to a missing group", u"(a)\\2"},
        {"range with a class at one end", u"[\\w-.]"},
        {"unbounded lookbehind", u"(?<=a+)b"},
        {"32 groups", groups31 + u"(a)"},
        {"32 groups, one of them named", groups31 + u"(?<n>a)"},
        {"start-of-pattern setting", u"(*UTF)a"},
        // What the standard library's ECMAScript grammar refuses and PCRE2 would take.
        {"brace that opens no quantifier", u"a{"},
        {"brace without a lower bound", u"a{,3}"},
        {"brace with a letter", u"a{1a}"},
        {"quantifier after a quantifier", u"a**"},
        {"possessive quantifier", u"a*+"},
        {"possessive after lazy", u"a*?+"},
        {"possessive brace", u"a{2}+"},
        {"quantified ^", u"^*"},
        {"quantified $", u"$+"},
        {"quantified word boundary", u"\\b+"},
        {"quantified lookahead", u"(?=a)*"},
        {"quantified negative lookahead", u"(?!a){2}"},
        {"inline option", u"(?i)a"},
        {"atomic group", u"(?>a)"},
        {"comment group", u"(?#c)a"},
        {"branch reset", u"(?|a)"},
        {"conditional", u"(?(1)a|b)"},
        {"recursion", u"(a)(?1)"},
        {"\\x with one hex digit", u"\\x4"},
        {"\\x{...}", u"\\x{41}"},
        {"\\u with three hex digits", u"\\u004"},
        {"\\c before a digit", u"\\c1"},
        {"\\c at the end", u"\\c"},
        {"\\B in a class", u"[\\B]"},
        {"back reference in a class", u"[\\1]"},
        {"collating element by name", u"[[.space.]]"},
        {"unclosed collating element", u"[[.a]"},
        {"class name the traits do not know", u"[[:word:]]"},
        {"range from a class", u"[\\d-z]"},
        {"range to a class", u"[a-\\d]"},
        {"range to a class name", u"[a-[:digit:]]"},
    };
    for (const auto& [name, pattern] : invalid) {
        SCOPED_TRACE(name);
        std::u16string result = u"untouched";
        // Both calls are checked because they report differently: replace says false, whereas find
        // returns the same empty value as for a text without a match.
        EXPECT_FALSE(ops::RegexReplace(u"aaa", pattern, u"x", result));
        EXPECT_EQ(result, u"untouched");
        EXPECT_EQ(ops::RegexFind(u"aaa", 0, pattern), std::nullopt);
    }

    std::u16string result;
    // The 31 groups take one a each, so the whole text is one match and $31 is its last a. The
    // alternative (?:b) adds a group that does not count towards the limit.
    ASSERT_TRUE(ops::RegexReplace(std::u16string(31, u'a'), groups31 + u"|(?:b)", u"$31", result))
        << "31 groups and non-capturing groups are allowed";
    EXPECT_EQ(result, u"a");
}

// Catastrophic backtracking ends with a failure. The assertions are about the result only;
// the match limits are what makes these finish in a fraction of a second.
TEST(RegexReplace, CatastrophicBacktrackingFails)
{
    // Long enough that trying every way to divide the run would never finish. The b and y in the
    // first two texts do occur, but behind a "!", so a check for a required unit passes and the
    // engine really has to backtrack.
    const std::u16string as(100000, u'a');
    const std::vector<std::pair<const char*, std::pair<std::u16string, std::u16string>>> cases = {
        {"(a+)+b with a b that cannot be reached", {u"(a+)+b", as + u"!b"}},
        {"(x+x+)+y", {u"(x+x+)+y", std::u16string(100000, u'x') + u"!y"}},
        {"(a|aa)+$ before a non-a", {u"(a|aa)+$", as + u"!"}},
    };
    for (const auto& [name, c] : cases) {
        SCOPED_TRACE(name);
        std::u16string result = u"untouched";
        // A search that hits a limit must not pass for "no match", which would return true with
        // the text unchanged.
        EXPECT_FALSE(ops::RegexReplace(c.second, c.first, u"X", result));
        EXPECT_EQ(result, u"untouched");
        EXPECT_EQ(ops::RegexFind(c.second, 0, c.first), std::nullopt);
    }
}

TEST(RegexReplace, RequiredUnitMissingIsAnsweredWithoutBacktracking)
{
    // PCRE2 sees that no b exists and reports no match at once: the honest answer, so the
    // replace succeeds with the text unchanged.
    const std::u16string as(100000, u'a');
    // The first pattern of the test above, on a text without any b: here the answer is success,
    // there it was failure.
    std::u16string result;
    ASSERT_TRUE(ops::RegexReplace(as, u"(a+)+b", u"X", result));
    EXPECT_EQ(result, as);
}

// Large but harmless inputs must still succeed, so the match limits cannot simply be lowered to
// end runaway patterns sooner.
TEST(RegexReplace, LongRunsStayWithinTheLimits)
{
    const std::u16string digits(1000000, u'7');
    std::u16string result;
    // A million units in one match: a repeated single class must not use up the limits in
    // proportion to its length.
    ASSERT_TRUE(ops::RegexReplace(digits + u"x", u"\\d+", u"<$&>", result));
    EXPECT_EQ(result, u"<" + digits + u">x");

    // A repeated group keeps one backtracking point per iteration.
    ASSERT_TRUE(ops::RegexReplace(digits.substr(0, 500000) + u"x", u"(?:\\d|a)+", u"N", result));
    EXPECT_EQ(result, u"Nx");

    // Far beyond the stack the engine may use: a clean failure, not a crash.
    std::u16string untouched = u"untouched";
    EXPECT_FALSE(ops::RegexReplace(std::u16string(8000000, u'7'), u"(?:\\d|a)+", u"N", untouched));
    EXPECT_EQ(untouched, u"untouched");
}

// The nested parentheses also capture, so this pattern is beyond the limit of 31 groups as well as
// deeply nested; either ground is enough to refuse it.
TEST(RegexReplace, DeepNestingIsRefused)
{
    const std::u16string deep = std::u16string(5000, u'(') + u"a" + std::u16string(5000, u')');
    std::u16string result;
    EXPECT_FALSE(ops::RegexReplace(u"a", deep, u"x", result));
}

TEST(RegexEngine, TimeBudgetCoversAllStartPositions)
{
    // Each start position costs less than the match limit, but all of them together take many
    // seconds; the budget shared by the searches ends them.
    std::u16string text;
    // Makes 30,000 runs of 19 units, 570,000 in all. Eighteen a's can be divided among the repeats
    // of (a+)+ in 2^17 = 131,072 ways, and each run ends in a c, so none of them can match.
    for (int i = 0; i < 30000; ++i)
        text += std::u16string(18, u'a') + u'c';
    // Without a b somewhere, the engine could report at once that nothing matches; the c before
    // this one still keeps the pattern from matching.
    text += u'b';
    const auto pattern = ops::regex_engine::Pattern::Compile(u"(a+)+b");
    ASSERT_TRUE(pattern);
    ops::regex_engine::MatchLimits limits;
    limits.timeBudget = std::chrono::milliseconds(200);
    // At zero, the length of the text adds nothing, and the 200 ms are the whole budget.
    limits.timePerUnit = std::chrono::nanoseconds(0);
    ops::regex_engine::Searcher searcher(*pattern, text, limits);
    // Running out of time has its own result, distinct from having searched everything without a
    // match.
    EXPECT_EQ(searcher.Search(0, false), ops::regex_engine::SearchResult::Failed);
}

// Each alternative depends on the unit before it: ^ on the LF at 1, \b on the space at 3, the
// lookbehind on the x at 6. All three must match although the first search begins at 2. RegexFind
// behaves differently, as its table shows: there the search start counts as the start of the text.
TEST(RegexEngine, SearcherSeesUnitsBeforeTheStart)
{
    const auto pattern = ops::regex_engine::Pattern::Compile(u"^b|\\bc|(?<=x)d");
    ASSERT_TRUE(pattern);
    const std::u16string text = u"a\nb c xd";
    ops::regex_engine::Searcher searcher(*pattern, text);
    std::vector<std::size_t> starts;
    // Each search starts where the last match ended. This moves forward only because none of the
    // three alternatives can match empty; a pattern that could would keep the loop at one place.
    for (std::size_t from = 2; searcher.Search(from, false) == ops::regex_engine::SearchResult::Match;) {
        starts.push_back(searcher.Group(0).start);
        from = searcher.Group(0).end;
    }
    EXPECT_EQ(starts, (std::vector<std::size_t>{2, 4, 7}));
}

// Only the end of the current selection matters, as the place where the search starts. No value in
// expected means that nothing is selected.
struct FindCase {
    const char* name;
    std::u16string text;
    std::size_t selectionEnd;
    std::u16string pattern;
    std::optional<ops::Selection> expected;
};

TEST(RegexFind, Selections)
{
    using ops::Selection;
    // A selection that ends at or past the end of the text starts over from 0, but a search from
    // the middle does not wrap: "ab c" from 2 finds nothing. Results are positions in the whole
    // text even though anchors treat the search start as the start of the text, so ^ab on "xxab"
    // from 2 gives 2 to 4.
    const std::vector<FindCase> cases = {
        {"selection at the end searches from the start", u"ab ab", 5, u"ab", Selection{0, 2}},
        {"selection past the end searches from the start", u"ab ab", 99, u"ab", Selection{0, 2}},
        {"from the middle", u"ab ab", 1, u"ab", Selection{3, 5}},
        {"from the end of the previous match", u"ab ab", 2, u"ab", Selection{3, 5}},
        {"nothing after the last match", u"ab c", 2, u"ab", std::nullopt},
        {"^ matches at the search start mid-line", u"xxab", 2, u"^ab", Selection{2, 4}},
        {"\\b matches at the search start mid-word", u"abcd", 2, u"\\bcd", Selection{2, 4}},
        {"lookbehind cannot see before the search start", u"xd", 1, u"(?<=x)d", std::nullopt},
        {"empty match keeps the caret", u"abc", 1, u"x*", Selection{1, 1}},
        {"empty match at the start of an empty text", u"", 0, u"x*", Selection{0, 0}},
        {"no match", u"abc", 0, u"z", std::nullopt},
        {"invalid pattern", u"abc", 0, u"(", std::nullopt},
        {"positions in UTF-16 units", u"\U0001F600a", 0, u"a", Selection{2, 3}},
        {"$ before LF only", u"ax\r\nbx", 0, u"x$", Selection{5, 6}},
        {"whole match across lines", u"a\r\nb", 0, u"a\\r\\nb", Selection{0, 4}},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ops::RegexFind(c.text, c.selectionEnd, c.pattern), c.expected);
    }
}

// A bar goes after each run of digits and dots that has other text behind it: "1.2.3abc" is cut
// once, after the whole run, and "5元5角" twice. A run that ends the text gets none, as in "123" or
// the 2 of "a1b2". Splitting again adds another bar, so "3| m" becomes "3|| m".
TEST(ExcelSplit, Examples)
{
    const std::vector<std::pair<std::u16string, std::u16string>> cases = {
        {u"3.14 m", u"3.14| m"},
        {u"12 kg\r\n3 g", u"12| kg\r\n3| g"},
        {u"a1b2", u"a1|b2"},
        {u"1.2.3abc", u"1.2.3|abc"},
        {u".x", u".|x"},
        {u"5元5角", u"5|元5|角"},
        {u"abc", u"abc"},
        {u"123", u"123"},
        {u"", u""},
        {u"3 m", u"3| m"},
        {u"3| m", u"3|| m"},
        {u"x 12", u"x 12"},
    };
    for (const auto& [text, expected] : cases) {
        // The label only; units beyond ASCII lose their upper bits here, while the comparison
        // below uses the full text.
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        EXPECT_EQ(ops::ExcelSplit(text), expected);
    }
}

TEST(ExcelSplit, SameAsTheFixedPatternOnRandomTexts)
{
    // The one-pass splitter and the replace with kExcelSplitPattern must agree.
    std::mt19937 random(4);
    // Only units that matter to the splitter, in a small set, so that numbers, dots and line
    // breaks meet often. The dot is listed twice to come up more often than any single digit.
    const std::u16string alphabet = u"0123456789..ab \r\n元";
    for (int round = 0; round < 2000; ++round) {
        // Lengths run from 0 to 23, so the empty text is covered too.
        std::u16string text(random() % 24, u' ');
        for (char16_t& c : text)
            c = alphabet[random() % alphabet.size()];
        const std::u16string split = ops::ExcelSplit(text);
        std::u16string reference;
        ASSERT_TRUE(ops::RegexReplace(text, ops::kExcelSplitPattern, ops::kExcelSplitFormat, reference));
        // Stops at the first difference; the round number together with the fixed seed identifies
        // the text.
        ASSERT_EQ(split, reference) << "round " << round;
    }
}

}  // namespace
