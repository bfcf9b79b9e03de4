#include "ops/RegexEngine.h"
#include "util/Digits.h"
#include "util/Progress.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

// Patterns use the standard library's ECMAScript grammar; PCRE2 runs them after TranslatePattern
// has checked the syntax and rewritten every construct into PCRE2 syntax of the same meaning, in
// one pass that follows escapes, classes, groups and quantifiers:
//
//   .            ->  [^\r\n]            (PCRE2's dot would match CR)
//   \s  \S       ->  classes of ECMAScript's white space: tab, LF, VT, FF, CR, space, U+00A0,
//                    U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000, U+FEFF
//                    (PCRE2's own \s is ASCII only without UCP); also inside classes, where
//                    [..\S..] becomes an alternation of two classes
//   \v \0 \xHH \uHHHH \cX  ->  \x{..} of that one unit (PCRE2 reads \v as a class, \0 as
//                    octal, has no \u, and its \c takes more than letters); \b inside a class
//                    is backspace
//   \1 .. \31     ->  \g{n}              (PCRE2 would read some as octal)
//   \ and any other letter -> the letter itself: an identity escape, where PCRE2 gives \h \e \a \A
//                    \z \Z \G \R \N \X \K \Q \E \o \p \g and others meanings of their own
//   [^]          ->  [\s\S]             (any unit; PCRE2 would read ] as a member)
//   []           ->  (?!)               (matches nothing)
//   [.x.] [=x=]  ->  x inside a class
//   [:name:]     ->  the class of that name as the standard library's traits know it (any case;
//                    also d, w and s), ASCII only
//   ] and } alone -> escaped literals
//
// Refused, as the standard library refuses them: a { that does not open a quantifier {n} {n,}
// {n,m}; a quantifier after an assertion (^ $ \b \B, a lookahead) or after another quantifier
// (a**, a*?+: PCRE2's possessive form); (? followed by anything but : = ! and the two extensions
// below (so no inline options, comments, atomic groups, conditionals, recursion); \x without two
// hex digits and \u without four; \B and \1..\9 inside a class; a range with a class at either
// end; an unclosed or unknown [:name:], [.x.] or [=x=]; an unbalanced parenthesis.
// Extensions kept from PCRE2 and listed in docs/manual.md: lookbehind (?<=..) (?<!..) of bounded
// length, and named groups (?<name>..) with \k<name>.
//
// Compile options: code-unit mode (no UTF, never UCP), so positions, the dot and classes count
// UTF-16 units and a lone surrogate is an ordinary unit; \d, \w and \b use PCRE2's built-in
// ASCII tables (digits, ASCII letters, digits and underscore), as ECMAScript's do; MULTILINE
// with LF the only newline, so ^ matches at the start and after each LF and $ before each LF and
// at the end (a CR before the LF is an ordinary unit: x$ does not match before CR LF), ^ also
// after a final LF (ALT_CIRCUMFLEX); a back reference to a group that took no part matches the
// empty string (MATCH_UNSET_BACKREF), as in ECMAScript. Start-of-pattern settings such as (*UTF)
// cannot reach PCRE2: ( followed by * is a quantifier without an atom.

namespace ops::regex_engine {

namespace {

constexpr std::u16string_view kEcmaScriptSpaceMembers =
    u"\\t\\n\\x0b\\f\\r\\x20\\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}\\x{202f}"
    u"\\x{205f}\\x{3000}\\x{feff}";

void AppendUnit(std::u16string& out, char16_t unit)
{
    out += u"\\x{";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += util::kLowerHexDigits16[(unit >> shift) & 0xF];
    out += u'}';
}

bool IsAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

int HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// What an escape or other construct is, for the quantifier that may follow it.
enum class Item { Nothing, Atom, Assertion, Quantifier };

constexpr std::size_t kRefused = std::u16string_view::npos;

// Translates the escape at pattern[i] (the backslash) and returns the index after it, or kRefused.
// item says what it was; inClass selects the meanings inside a class.
std::size_t TranslateEscape(std::u16string_view pattern, std::size_t i, bool inClass, std::u16string& out, Item& item)
{
    if (i + 1 >= pattern.size())
        return kRefused;
    const char16_t c = pattern[i + 1];
    item = Item::Atom;
    switch (c) {
    case u'b':
        if (inClass) {
            AppendUnit(out, 0x08);
        } else {
            out += u"\\b";
            item = Item::Assertion;
        }
        return i + 2;
    case u'B':
        if (inClass)
            return kRefused;
        out += u"\\B";
        item = Item::Assertion;
        return i + 2;
    case u'0': AppendUnit(out, 0); return i + 2;
    case u'v': AppendUnit(out, 0x0B); return i + 2;
    case u'f':
    case u'n':
    case u'r':
    case u't':
    case u'd':
    case u'D':
    case u'w':
    case u'W': out += pattern.substr(i, 2); return i + 2;
    case u's':
    case u'S':
        // Handled by the callers, which know whether they are inside a class.
        return kRefused;
    case u'c':
        if (i + 2 >= pattern.size() || !IsAsciiLetter(pattern[i + 2]))
            return kRefused;
        AppendUnit(out, static_cast<char16_t>(pattern[i + 2] % 32));
        return i + 3;
    case u'x':
    case u'u': {
        const std::size_t digits = c == u'x' ? 2 : 4;
        if (i + 2 + digits > pattern.size())
            return kRefused;
        char16_t unit = 0;
        for (std::size_t k = i + 2; k < i + 2 + digits; ++k) {
            const int value = HexValue(pattern[k]);
            if (value < 0)
                return kRefused;
            unit = static_cast<char16_t>(unit * 16 + value);
        }
        AppendUnit(out, unit);
        return i + 2 + digits;
    }
    case u'k':
        // \k<name>: a reference to a named group (an extension, with named groups).
        if (!inClass && i + 2 < pattern.size() && pattern[i + 2] == u'<') {
            const std::size_t close = pattern.find(u'>', i + 3);
            if (close == std::u16string_view::npos)
                return kRefused;
            out += pattern.substr(i, close + 1 - i);
            return close + 1;
        }
        out += c;
        return i + 2;
    default: break;
    }
    if (IsDigit(c)) {
        // A back reference: every digit that follows belongs to the number. PCRE2 refuses a
        // number that is not a group.
        if (inClass)
            return kRefused;
        std::size_t end = i + 1;
        while (end < pattern.size() && IsDigit(pattern[end]))
            ++end;
        if (end - (i + 1) > 3)
            return kRefused;
        out += u"\\g{";
        out += pattern.substr(i + 1, end - (i + 1));
        out += u'}';
        return end;
    }
    if (IsAsciiLetter(c)) {
        out += c;  // an identity escape: the letter itself
        return i + 2;
    }
    // Any other unit stands for itself; PCRE2 reads a backslash before a unit that is not an
    // ASCII letter or digit the same way.
    out += pattern.substr(i, 2);
    return i + 2;
}

// A bracketed item "[:alpha:]", "[.x.]" or "[=x=]" at pattern[i] inside a class: its length, 0
// when pattern[i] is an ordinary [, or kRefused when the item is not closed.
std::size_t BracketItemLength(std::u16string_view pattern, std::size_t i)
{
    if (i + 1 >= pattern.size())
        return kRefused;
    const char16_t kind = pattern[i + 1];
    if (kind != u':' && kind != u'.' && kind != u'=')
        return 0;
    const std::size_t close = pattern.find(std::u16string{kind, u']'}, i + 2);
    if (close == std::u16string_view::npos)
        return kRefused;
    return close + 2 - i;
}

// The members for a class name of the standard library's regex traits, or nullopt for a name
// it does not know. Names are read regardless of case, as the traits read them; all classes are
// ASCII only, as the classic locale has them.
std::optional<std::u16string_view> NamedClassMembers(std::u16string_view spelled)
{
    std::u16string name(spelled);
    for (char16_t& c : name) {
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + 0x20);
    }
    static constexpr std::pair<std::u16string_view, std::u16string_view> kNames[] = {
        {u"alnum", u"[:alnum:]"}, {u"alpha", u"[:alpha:]"}, {u"blank", u"[:blank:]"}, {u"cntrl", u"[:cntrl:]"},
        {u"digit", u"[:digit:]"}, {u"graph", u"[:graph:]"}, {u"lower", u"[:lower:]"}, {u"print", u"[:print:]"},
        {u"punct", u"[:punct:]"}, {u"space", u"[:space:]"}, {u"upper", u"[:upper:]"}, {u"xdigit", u"[:xdigit:]"},
        {u"d", u"\\d"},           {u"w", u"\\w"},           {u"s", u"[:space:]"},
    };
    for (const auto& [known, members] : kNames) {
        if (name == known)
            return members;
    }
    return std::nullopt;
}

void AppendClass(std::u16string& out, std::u16string_view members, bool negated)
{
    out += negated ? u"[^" : u"[";
    // Members taken from behind a \S may begin with ^, which must not read as a negation.
    if (!negated && !members.empty() && members.front() == u'^')
        out += u'\\';
    out += members;
    out += u']';
}

// Translates the class that opens at pattern[i] and returns the index after its closing ],
// or kRefused when it is not closed or holds something the grammar refuses.
std::size_t TranslateClass(std::u16string_view pattern, std::size_t i, std::u16string& out)
{
    std::size_t k = i + 1;
    const bool negated = k < pattern.size() && pattern[k] == u'^';
    if (negated)
        ++k;
    if (k < pattern.size() && pattern[k] == u']') {
        out += negated ? u"[\\s\\S]" : u"(?!)";
        return k + 1;
    }
    std::u16string members;
    bool hasNonSpace = false;
    // A range needs one unit at each end: a class (\d, \s, [:alpha:]) next to a range's dash is
    // refused, where PCRE2 would take some such dashes as members.
    enum class Last { Start, Unit, Class, Dash, Range } last = Last::Start;
    const auto addUnit = [&last] { last = last == Last::Dash ? Last::Range : Last::Unit; };
    const auto addClass = [&last] {
        if (last == Last::Dash)
            return false;
        last = Last::Class;
        return true;
    };
    while (k < pattern.size() && pattern[k] != u']') {
        const char16_t c = pattern[k];
        if (c == u'-' && (last == Last::Unit || last == Last::Class) && k + 1 < pattern.size() &&
            pattern[k + 1] != u']') {
            if (last == Last::Class)
                return kRefused;
            last = Last::Dash;
            members += c;
            ++k;
            continue;
        }
        if (c == u'\\') {
            if (k + 1 >= pattern.size())
                return kRefused;
            const char16_t next = pattern[k + 1];
            const bool isClass =
                next == u's' || next == u'S' || next == u'd' || next == u'D' || next == u'w' || next == u'W';
            if (!isClass) {
                addUnit();
            } else if (!addClass()) {
                return kRefused;
            }
            if (next == u's') {
                members += kEcmaScriptSpaceMembers;
                k += 2;
            } else if (next == u'S') {
                hasNonSpace = true;
                k += 2;
            } else {
                Item item = Item::Nothing;
                k = TranslateEscape(pattern, k, true, members, item);
                if (k == kRefused)
                    return kRefused;
            }
        } else if (c == u'[') {
            // "[:", "[." and "[=" open a class name, a collating element and an equivalence
            // class, which must be closed; [.x.] and [=x=] of one unit are that unit. Any other
            // [ is a member.
            const std::size_t length = BracketItemLength(pattern, k);
            if (length == kRefused)
                return kRefused;
            if (length == 0 || pattern[k + 1] != u':') {
                addUnit();
            } else if (!addClass()) {
                return kRefused;
            }
            if (length == 0) {
                members += u"\\[";
                ++k;
            } else if (pattern[k + 1] == u':') {
                const std::optional<std::u16string_view> named = NamedClassMembers(pattern.substr(k + 2, length - 4));
                if (!named)
                    return kRefused;
                members += *named;
                k += length;
            } else if (length == 5) {
                AppendUnit(members, pattern[k + 2]);
                k += length;
            } else {
                return kRefused;  // a collating element by name
            }
        } else {
            addUnit();
            // PCRE2 refuses a class that looks like "[.x.]" or "[:x:]" as a whole: [..] stays
            // a class of dots only with the dots escaped.
            if (c == u'.' || c == u':' || c == u'=')
                members += u'\\';
            members += c;
            ++k;
        }
    }
    if (k >= pattern.size())
        return kRefused;

    if (!hasNonSpace) {
        AppendClass(out, members, negated);
    } else if (members.empty()) {
        AppendClass(out, kEcmaScriptSpaceMembers, !negated);
    } else if (!negated) {
        // [a\S]: a member or a non-space unit.
        out += u"(?:";
        AppendClass(out, members, false);
        out += u'|';
        AppendClass(out, kEcmaScriptSpaceMembers, true);
        out += u')';
    } else {
        // [^a\S]: a space unit that is not a member.
        out += u"(?:(?!";
        AppendClass(out, members, false);
        out += u')';
        AppendClass(out, kEcmaScriptSpaceMembers, false);
        out += u')';
    }
    return k + 1;
}

// The end of a brace quantifier {n}, {n,} or {n,m} that opens at pattern[i], or kRefused.
std::size_t BraceQuantifierEnd(std::u16string_view pattern, std::size_t i)
{
    std::size_t k = i + 1;
    const auto number = [&](std::uint64_t& value) {
        const std::size_t start = k;
        value = 0;
        while (k < pattern.size() && IsDigit(pattern[k])) {
            value = std::min<std::uint64_t>(value * 10 + (pattern[k] - u'0'), 1u << 20);
            ++k;
        }
        return k > start;
    };
    std::uint64_t low = 0;
    if (!number(low))
        return kRefused;
    std::uint64_t high = low;
    if (k < pattern.size() && pattern[k] == u',') {
        ++k;
        if (k < pattern.size() && pattern[k] != u'}' && !number(high))
            return kRefused;
        if (high < low)
            return kRefused;
    }
    if (k >= pattern.size() || pattern[k] != u'}')
        return kRefused;
    return k + 1;
}

// What a group that is open stands for once it closes.
enum class GroupKind { Capture, NonCapture, Lookaround };

// The group opening at pattern[i] ("("): the PCRE2 text for its opening, the index after it and
// its kind, or kRefused for a (? form outside the grammar and its extensions.
std::size_t TranslateGroupOpening(std::u16string_view pattern, std::size_t i, std::u16string& out, GroupKind& kind)
{
    if (i + 1 >= pattern.size() || pattern[i + 1] != u'?') {
        kind = GroupKind::Capture;
        out += u'(';
        return i + 1;
    }
    const std::u16string_view rest = pattern.substr(i + 2);
    std::size_t length = 0;
    kind = GroupKind::Lookaround;
    if (rest.starts_with(u":")) {
        kind = GroupKind::NonCapture;
        length = 1;
    } else if (rest.starts_with(u"=") || rest.starts_with(u"!")) {
        length = 1;
    } else if (rest.starts_with(u"<=") || rest.starts_with(u"<!")) {
        length = 2;
    } else if (rest.starts_with(u"<")) {
        // (?<name>: a name of ASCII letters, digits and underscores, not starting with a digit.
        std::size_t k = 1;
        while (k < rest.size() && (IsAsciiLetter(rest[k]) || IsDigit(rest[k]) || rest[k] == u'_'))
            ++k;
        if (k == 1 || IsDigit(rest[1]) || k >= rest.size() || rest[k] != u'>')
            return kRefused;
        kind = GroupKind::Capture;
        length = k + 1;
    } else {
        return kRefused;
    }
    out += pattern.substr(i, 2 + length);
    return i + 2 + length;
}

}  // namespace

std::optional<std::u16string> TranslatePattern(std::u16string_view pattern)
{
    std::u16string out;
    out.reserve(pattern.size() + pattern.size() / 2 + 16);
    std::vector<GroupKind> groups;
    Item last = Item::Nothing;  // what a quantifier here would repeat
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char16_t c = pattern[i];
        switch (c) {
        case u'\\':
            if (i + 1 < pattern.size() && (pattern[i + 1] == u's' || pattern[i + 1] == u'S')) {
                AppendClass(out, kEcmaScriptSpaceMembers, pattern[i + 1] == u'S');
                i += 2;
                last = Item::Atom;
            } else {
                i = TranslateEscape(pattern, i, false, out, last);
            }
            break;
        case u'[':
            i = TranslateClass(pattern, i, out);
            last = Item::Atom;
            break;
        case u'.':
            out += u"[^\\r\\n]";
            ++i;
            last = Item::Atom;
            break;
        case u'(': {
            GroupKind kind = GroupKind::Capture;
            i = TranslateGroupOpening(pattern, i, out, kind);
            groups.push_back(kind);
            last = Item::Nothing;
            break;
        }
        case u')':
            // The caller wraps the pattern in a group; an extra ) would close that group.
            if (groups.empty())
                return std::nullopt;
            last = groups.back() == GroupKind::Lookaround ? Item::Assertion : Item::Atom;
            groups.pop_back();
            out += c;
            ++i;
            break;
        case u'|':
            out += c;
            ++i;
            last = Item::Nothing;
            break;
        case u'^':
        case u'$':
            out += c;
            ++i;
            last = Item::Assertion;
            break;
        case u'*':
        case u'+':
        case u'?':
        case u'{': {
            // A quantifier repeats an atom: not an assertion, not another quantifier.
            if (last != Item::Atom)
                return std::nullopt;
            const std::size_t end = c == u'{' ? BraceQuantifierEnd(pattern, i) : i + 1;
            if (end == kRefused)
                return std::nullopt;
            out += pattern.substr(i, end - i);
            i = end;
            if (i < pattern.size() && pattern[i] == u'?') {
                out += u'?';  // lazy
                ++i;
            }
            last = Item::Quantifier;
            break;
        }
        case u']':
        case u'}':
            out += u'\\';
            out += c;
            ++i;
            last = Item::Atom;
            break;
        default:
            out += c;
            ++i;
            last = Item::Atom;
            break;
        }
        if (i == kRefused)
            return std::nullopt;
    }
    if (!groups.empty())
        return std::nullopt;
    return out;
}

struct Pattern::Code {
    pcre2_code* re = nullptr;
};

void Pattern::CodeDeleter::operator()(Code* code) const
{
    if (code != nullptr)
        pcre2_code_free(code->re);
    delete code;
}

namespace {

struct CompileContextDeleter {
    void operator()(pcre2_compile_context* p) const { pcre2_compile_context_free(p); }
};
struct MatchContextDeleter {
    void operator()(pcre2_match_context* p) const { pcre2_match_context_free(p); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data* p) const { pcre2_match_data_free(p); }
};
struct JitStackDeleter {
    void operator()(pcre2_jit_stack* p) const { pcre2_jit_stack_free(p); }
};

PCRE2_SPTR Units(std::u16string_view text)
{
    // An empty view may have a null data pointer; PCRE2 wants a valid one even for length 0.
    static constexpr char16_t kEmpty[1] = {0};
    return reinterpret_cast<PCRE2_SPTR>(text.empty() ? kEmpty : text.data());
}

// True when the compiled pattern must start with one known unit and also requires that same
// unit later on (PCRE2's "first code unit" and "last code unit", each of type 1: a fixed unit).
bool FirstUnitIsAlsoLastRequired(const pcre2_code* re)
{
    std::uint32_t firstType = 0;
    std::uint32_t lastType = 0;
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    return pcre2_pattern_info(re, PCRE2_INFO_FIRSTCODETYPE, &firstType) == 0 &&
           pcre2_pattern_info(re, PCRE2_INFO_LASTCODETYPE, &lastType) == 0 && firstType == 1 && lastType == 1 &&
           pcre2_pattern_info(re, PCRE2_INFO_FIRSTCODEUNIT, &first) == 0 &&
           pcre2_pattern_info(re, PCRE2_INFO_LASTCODEUNIT, &last) == 0 && first == last;
}

}  // namespace

std::optional<Pattern> Pattern::Compile(std::u16string_view ecmaScriptPattern, bool ignoreCase)
{
    std::optional<std::u16string> translated = TranslatePattern(ecmaScriptPattern);
    if (!translated)
        return std::nullopt;
    // The callout at the front runs once per start position; the Searcher uses it to stop a
    // search that has run out of time (see Searcher::State::OnStartPosition).
    std::u16string wrapped = u"(?C)(?:" + *translated + u")";

    std::unique_ptr<pcre2_compile_context, CompileContextDeleter> context(pcre2_compile_context_create(nullptr));
    if (!context)
        return std::nullopt;
    pcre2_set_newline(context.get(), PCRE2_NEWLINE_LF);

    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    // ALT_CIRCUMFLEX: ^ also matches after a line feed that ends the text, as after any other.
    const std::uint32_t options = PCRE2_MULTILINE | PCRE2_ALT_CIRCUMFLEX | PCRE2_MATCH_UNSET_BACKREF | PCRE2_NEVER_UTF |
                                  PCRE2_NEVER_UCP | (ignoreCase ? PCRE2_CASELESS : 0u);
    std::unique_ptr<Code, CodeDeleter> code(new (std::nothrow) Code);
    if (!code)
        return std::nullopt;
    code->re = pcre2_compile(Units(wrapped), wrapped.size(), options, &errorCode, &errorOffset, context.get());
    if (code->re == nullptr)
        return std::nullopt;

    // PCRE2 before 10.45 may take the first unit of a pattern from a leading lookahead, which
    // consumes nothing; when that unit is also the last required one, the start-up check wants
    // it twice and misses matches: (?=a)a?a finds nothing in "!a". Such a pattern is compiled
    // again without the start-up optimisations, which only ever skip start positions.
    constexpr bool kStartupCheckMissesMatches = PCRE2_MAJOR == 10 && PCRE2_MINOR < 45;
    if (kStartupCheckMissesMatches && translated->find(u"(?=") != std::u16string::npos &&
        FirstUnitIsAlsoLastRequired(code->re)) {
        pcre2_code_free(code->re);
        code->re = pcre2_compile(Units(wrapped), wrapped.size(), options | PCRE2_NO_START_OPTIMIZE, &errorCode,
                                 &errorOffset, context.get());
        if (code->re == nullptr)
            return std::nullopt;
    }

    std::uint32_t captureCount = 0;
    if (pcre2_pattern_info(code->re, PCRE2_INFO_CAPTURECOUNT, &captureCount) != 0 || captureCount > kMaxCaptureGroups) {
        return std::nullopt;
    }
    // Without the JIT (not built in, or no executable memory) the interpreter runs the same
    // pattern under the same limits.
    const bool jit = pcre2_jit_compile(code->re, PCRE2_JIT_COMPLETE) == 0;
    return Pattern(std::move(code), captureCount, jit);
}

struct Searcher::State {
    std::unique_ptr<pcre2_match_context, MatchContextDeleter> context;
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> data;
    std::unique_ptr<pcre2_jit_stack, JitStackDeleter> jitStack;
    std::chrono::steady_clock::time_point deadline;
    bool matched = false;
    // The work bound to the searching thread: a search of a big subject reports how far its
    // start positions have come and ends when the work is cancelled. An exception cannot pass
    // through the engine, so the callout only marks the cancel and Search throws.
    util::WorkProgress* work = nullptr;
    std::size_t subjectSize = 0;
    std::size_t nextReport = 0;
    bool cancelled = false;

    static int OnStartPosition(pcre2_callout_block* block, void* self)
    {
        auto* state = static_cast<State*>(self);
        if (state->work != nullptr) {
            if (state->work->CancelRequested()) {
                state->cancelled = true;
                return PCRE2_ERROR_CALLOUT;
            }
            if (block->start_match >= state->nextReport) {
                state->work->Report(block->start_match, state->subjectSize);
                state->nextReport = block->start_match + util::kProgressStride;
            }
        }
        // A negative result abandons the search with that code.
        return std::chrono::steady_clock::now() > state->deadline ? PCRE2_ERROR_CALLOUT : 0;
    }
};

Searcher::Searcher(const Pattern& pattern, std::u16string_view subject, const MatchLimits& limits)
    : m_pattern(pattern), m_subject(subject), m_state(new (std::nothrow) State)
{
    if (!m_state)
        return;
    State& s = *m_state;
    s.deadline = std::chrono::steady_clock::now() + limits.timeBudget +
                 limits.timePerUnit * static_cast<std::int64_t>(subject.size());
    s.work = util::CurrentProgress();
    s.subjectSize = subject.size();
    s.nextReport = util::kProgressStride;
    s.context.reset(pcre2_match_context_create(nullptr));
    s.data.reset(pcre2_match_data_create_from_pattern(pattern.m_code->re, nullptr));
    if (!s.context || !s.data) {
        m_state.reset();
        return;
    }
    pcre2_set_match_limit(s.context.get(), limits.matchLimit);
    pcre2_set_depth_limit(s.context.get(), limits.depthLimit);
    pcre2_set_heap_limit(s.context.get(), limits.heapLimitKiB);
    pcre2_set_callout(s.context.get(), &State::OnStartPosition, &s);
    if (pattern.m_jit) {
        // Without an assigned stack the JIT would use 32 KiB of the machine stack; a stack of
        // our own lets long repeated groups match, and running out of it is a clean error.
        s.jitStack.reset(pcre2_jit_stack_create(32 * 1024, limits.jitStackMaxBytes, nullptr));
        if (s.jitStack)
            pcre2_jit_stack_assign(s.context.get(), nullptr, s.jitStack.get());
    }
}

Searcher::~Searcher() = default;

SearchResult Searcher::Search(std::size_t from, bool notEmptyAtStart)
{
    if (!m_state || from > m_subject.size())
        return SearchResult::Failed;
    State& s = *m_state;
    s.matched = false;
    // The callout sees only the start positions the engine tries; a pattern that must start with
    // a unit the subject lacks is scanned without any, so the cancel is checked here as well.
    if (s.work != nullptr && s.work->CancelRequested())
        throw util::Cancelled();
    const int rc = pcre2_match(m_pattern.m_code->re, Units(m_subject), m_subject.size(), from,
                               notEmptyAtStart ? PCRE2_NOTEMPTY_ATSTART : 0, s.data.get(), s.context.get());
    if (s.cancelled)
        throw util::Cancelled();
    if (rc == PCRE2_ERROR_NOMATCH)
        return SearchResult::NoMatch;
    // The engine could not get memory from the system (its own limits give other codes): the
    // command reports that as running out of memory, not as a bad pattern.
    if (rc == PCRE2_ERROR_NOMEMORY)
        throw std::bad_alloc();
    // Any other negative code is an exhausted limit, memory or the time budget. Zero would mean
    // a too small ovector, which cannot happen with match data sized from the pattern.
    if (rc <= 0)
        return SearchResult::Failed;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(s.data.get());
    // \K inside a lookaround can put the start after the end; the replace loop needs a match
    // inside [from, size], so such a match is a failure.
    if (ovector[0] > ovector[1] || ovector[0] < from)
        return SearchResult::Failed;
    s.matched = true;
    return SearchResult::Match;
}

GroupSpan Searcher::Group(std::uint32_t n) const
{
    if (!m_state || !m_state->matched || n > m_pattern.m_captureCount)
        return {};
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(m_state->data.get());
    if (ovector[2 * n] == PCRE2_UNSET)
        return {};
    return {ovector[2 * n], ovector[2 * n + 1]};
}

}  // namespace ops::regex_engine
