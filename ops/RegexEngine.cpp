#include "ops/RegexEngine.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <new>
#include <utility>

// Patterns use ECMAScript's syntax; PCRE2 runs them after TranslatePattern has rewritten the
// constructs whose meaning differs, in one pass that follows escapes and character classes:
//
//   .            ->  [^\r\n]            (PCRE2's dot would match CR)
//   \uXXXX       ->  \x{XXXX}           (PCRE2 has no \u)
//   \s  \S       ->  classes of ECMAScript's white space: tab, LF, VT, FF, CR, space, U+00A0,
//                    U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000, U+FEFF
//                    (PCRE2's own \s is ASCII only without UCP); also inside classes, where
//                    [..\S..] becomes an alternation of two classes
//   [^]          ->  [\s\S]             (any unit; PCRE2 would read ] as a member)
//   []           ->  (?!)               (matches nothing)
//
// Compile options: code-unit mode (no UTF, never UCP), so positions, the dot and classes count
// UTF-16 units and a lone surrogate is an ordinary unit; \d, \w and \b use PCRE2's built-in
// ASCII tables (digits, ASCII letters, digits and underscore), as ECMAScript's do; MULTILINE
// with LF the only newline, so ^ matches at the start and after each LF and $ before each LF and
// at the end (a CR before the LF is an ordinary unit: x$ does not match before CR LF), ^ also
// after a final LF (ALT_CIRCUMFLEX); a back reference to a group that took no part matches the
// empty string (MATCH_UNSET_BACKREF).
//
// Left as PCRE2 reads them, and why that is acceptable:
// - Syntax that ECMAScript rejects is accepted with PCRE2's meaning: possessive quantifiers
//   (a*+), atomic groups (?>..), inline options (?i), comments (?#..), \A \z \G \K \h \R and other
//   letter escapes, conditionals, recursion, (*VERB)s. A valid ECMAScript pattern never
//   contains them, so every pattern written for the documented grammar keeps its meaning; these
//   are extras, not changes. The rewrite does not know them, so a dot or a class inside \Q..\E
//   or (?#..) is still rewritten. Start-of-pattern settings such as (*UTF) or (*CRLF) are
//   refused: the pattern is compiled inside a group.
// - Lookbehind must have a bounded length in this PCRE2 (10.42): (?<=a+) is refused. The
//   standard library's ECMAScript grammar has no lookbehind at all, so nothing valid is lost.
// - A group inside a repeated group keeps its value from an earlier iteration where ECMAScript
//   resets it at each iteration: (?:(a)|b)+ on "ab" leaves group 1 = "a", ECMAScript leaves it
//   unset. Only $n of such nested, repeated groups can differ; the match itself is the same.
// - \N with N greater than the number of groups: PCRE2 refuses \1..\9 and reads \10 and up as
//   octal; ECMAScript refuses both. [\w-x] (a range with a class at one end) is refused by
//   both. POSIX classes such as [[:alpha:]] inside a class are read as in the standard library's
//   ECMAScript grammar; its collating items [.x.] and [=x=] are not: there [ is a member.
// - Quantifier braces that do not form a quantifier ({, a{,3}) are literal text in both.

namespace ops::regex_engine {

namespace {

constexpr std::u16string_view kEcmaScriptSpaceMembers =
    u"\\t\\n\\x0b\\f\\r\\x20\\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}\\x{202f}"
    u"\\x{205f}\\x{3000}\\x{feff}";

bool IsHexDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// \uXXXX at pattern[i] (pattern[i] is the backslash): writes \x{XXXX} and returns true.
bool TranslateUnicodeEscape(std::u16string_view pattern, std::size_t i, std::u16string& out) {
    if (i + 5 >= pattern.size() || pattern[i + 1] != u'u') return false;
    for (std::size_t k = i + 2; k < i + 6; ++k) {
        if (!IsHexDigit(pattern[k])) return false;
    }
    out += u"\\x{";
    out += pattern.substr(i + 2, 4);
    out += u'}';
    return true;
}

// Length of the escape at pattern[i] that is copied unchanged: the backslash and the next unit,
// and for \cX the control letter too, since PCRE2 reads \c[ or \c) as one escape.
std::size_t EscapeLength(std::u16string_view pattern, std::size_t i) {
    if (pattern[i + 1] == u'c' && i + 2 < pattern.size()) return 3;
    return 2;
}

// A POSIX class name "[:alpha:]" at pattern[i] inside a class: its length, or 0.
std::size_t PosixClassLength(std::u16string_view pattern, std::size_t i) {
    if (i + 1 >= pattern.size() || pattern[i + 1] != u':') return 0;
    std::size_t k = i + 2;
    while (k < pattern.size() && pattern[k] >= u'a' && pattern[k] <= u'z') ++k;
    if (k == i + 2 || k + 1 >= pattern.size() || pattern[k] != u':' || pattern[k + 1] != u']') {
        return 0;
    }
    return k + 2 - i;
}

void AppendClass(std::u16string& out, std::u16string_view members, bool negated) {
    out += negated ? u"[^" : u"[";
    // Members taken from behind a \S may begin with ^, which must not read as a negation.
    if (!negated && !members.empty() && members.front() == u'^') out += u'\\';
    out += members;
    out += u']';
}

// Translates the class that opens at pattern[i] and returns the index after its closing ],
// or npos when it is not closed or ends in a backslash.
std::size_t TranslateClass(std::u16string_view pattern, std::size_t i, std::u16string& out) {
    std::size_t k = i + 1;
    const bool negated = k < pattern.size() && pattern[k] == u'^';
    if (negated) ++k;
    if (k < pattern.size() && pattern[k] == u']') {
        out += negated ? u"[\\s\\S]" : u"(?!)";
        return k + 1;
    }
    std::u16string members;
    bool hasNonSpace = false;
    while (k < pattern.size() && pattern[k] != u']') {
        const char16_t c = pattern[k];
        if (c == u'\\') {
            if (k + 1 >= pattern.size()) return std::u16string_view::npos;
            const char16_t next = pattern[k + 1];
            if (TranslateUnicodeEscape(pattern, k, members)) {
                k += 6;
            } else if (next == u's') {
                members += kEcmaScriptSpaceMembers;
                k += 2;
            } else if (next == u'S') {
                hasNonSpace = true;
                k += 2;
            } else {
                const std::size_t length = EscapeLength(pattern, k);
                members += pattern.substr(k, length);
                k += length;
            }
        } else if (c == u'[') {
            // PCRE2 would read "[:", "[." and "[=" as the start of a POSIX item; only a
            // complete [:name:] is one, any other [ is a member.
            if (const std::size_t length = PosixClassLength(pattern, k)) {
                members += pattern.substr(k, length);
                k += length;
            } else {
                members += u"\\[";
                ++k;
            }
        } else {
            members += c;
            ++k;
        }
    }
    if (k >= pattern.size()) return std::u16string_view::npos;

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

}  // namespace

std::optional<std::u16string> TranslatePattern(std::u16string_view pattern) {
    std::u16string out;
    out.reserve(pattern.size() + pattern.size() / 2 + 16);
    std::size_t depth = 0;
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char16_t c = pattern[i];
        switch (c) {
        case u'\\': {
            if (i + 1 >= pattern.size()) return std::nullopt;
            const char16_t next = pattern[i + 1];
            if (TranslateUnicodeEscape(pattern, i, out)) {
                i += 6;
            } else if (next == u's' || next == u'S') {
                AppendClass(out, kEcmaScriptSpaceMembers, next == u'S');
                i += 2;
            } else {
                const std::size_t length = EscapeLength(pattern, i);
                out += pattern.substr(i, length);
                i += length;
            }
            break;
        }
        case u'[': {
            const std::size_t after = TranslateClass(pattern, i, out);
            if (after == std::u16string_view::npos) return std::nullopt;
            i = after;
            break;
        }
        case u'.':
            out += u"[^\\r\\n]";
            ++i;
            break;
        case u'(':
            ++depth;
            out += c;
            ++i;
            break;
        case u')':
            // The caller wraps the pattern in a group; an extra ) would close that group.
            if (depth == 0) return std::nullopt;
            --depth;
            out += c;
            ++i;
            break;
        default:
            out += c;
            ++i;
            break;
        }
    }
    return out;
}

struct Pattern::Code {
    pcre2_code* re = nullptr;
};

void Pattern::CodeDeleter::operator()(Code* code) const {
    if (code != nullptr) pcre2_code_free(code->re);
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

PCRE2_SPTR Units(std::u16string_view text) {
    // An empty view may have a null data pointer; PCRE2 wants a valid one even for length 0.
    static constexpr char16_t kEmpty[1] = {0};
    return reinterpret_cast<PCRE2_SPTR>(text.empty() ? kEmpty : text.data());
}

}  // namespace

std::optional<Pattern> Pattern::Compile(std::u16string_view ecmaScriptPattern) {
    std::optional<std::u16string> translated = TranslatePattern(ecmaScriptPattern);
    if (!translated) return std::nullopt;
    // The callout at the front runs once per start position; the Searcher uses it to stop a
    // search that has run out of time (see Searcher::State::OnStartPosition).
    std::u16string wrapped = u"(?C)(?:" + *translated + u")";

    std::unique_ptr<pcre2_compile_context, CompileContextDeleter> context(
        pcre2_compile_context_create(nullptr));
    if (!context) return std::nullopt;
    pcre2_set_newline(context.get(), PCRE2_NEWLINE_LF);

    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    // ALT_CIRCUMFLEX: ^ also matches after a line feed that ends the text, as after any other.
    const std::uint32_t options = PCRE2_MULTILINE | PCRE2_ALT_CIRCUMFLEX |
                                  PCRE2_MATCH_UNSET_BACKREF | PCRE2_NEVER_UTF | PCRE2_NEVER_UCP;
    std::unique_ptr<Code, CodeDeleter> code(new (std::nothrow) Code);
    if (!code) return std::nullopt;
    code->re = pcre2_compile(Units(wrapped), wrapped.size(), options, &errorCode, &errorOffset,
                             context.get());
    if (code->re == nullptr) return std::nullopt;

    std::uint32_t captureCount = 0;
    if (pcre2_pattern_info(code->re, PCRE2_INFO_CAPTURECOUNT, &captureCount) != 0 ||
        captureCount > kMaxCaptureGroups) {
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

    static int OnStartPosition(pcre2_callout_block*, void* self) {
        const auto* state = static_cast<const State*>(self);
        // A negative result abandons the search with that code.
        return std::chrono::steady_clock::now() > state->deadline ? PCRE2_ERROR_CALLOUT : 0;
    }
};

Searcher::Searcher(const Pattern& pattern, std::u16string_view subject, const MatchLimits& limits)
    : pattern_(pattern), subject_(subject), state_(new (std::nothrow) State) {
    if (!state_) return;
    State& s = *state_;
    s.deadline = std::chrono::steady_clock::now() + limits.timeBudget +
                 limits.timePerUnit * static_cast<std::int64_t>(subject.size());
    s.context.reset(pcre2_match_context_create(nullptr));
    s.data.reset(pcre2_match_data_create_from_pattern(pattern.code_->re, nullptr));
    if (!s.context || !s.data) {
        state_.reset();
        return;
    }
    pcre2_set_match_limit(s.context.get(), limits.matchLimit);
    pcre2_set_depth_limit(s.context.get(), limits.depthLimit);
    pcre2_set_heap_limit(s.context.get(), limits.heapLimitKiB);
    pcre2_set_callout(s.context.get(), &State::OnStartPosition, &s);
    if (pattern.jit_) {
        // Without an assigned stack the JIT would use 32 KiB of the machine stack; a stack of
        // our own lets long repeated groups match, and running out of it is a clean error.
        s.jitStack.reset(pcre2_jit_stack_create(32 * 1024, limits.jitStackMaxBytes, nullptr));
        if (s.jitStack) pcre2_jit_stack_assign(s.context.get(), nullptr, s.jitStack.get());
    }
}

Searcher::~Searcher() = default;

SearchResult Searcher::Search(std::size_t from, bool notEmptyAtStart) {
    if (!state_ || from > subject_.size()) return SearchResult::Failed;
    State& s = *state_;
    s.matched = false;
    const int rc = pcre2_match(pattern_.code_->re, Units(subject_), subject_.size(), from,
                               notEmptyAtStart ? PCRE2_NOTEMPTY_ATSTART : 0, s.data.get(),
                               s.context.get());
    if (rc == PCRE2_ERROR_NOMATCH) return SearchResult::NoMatch;
    // The engine could not get memory from the system (its own limits give other codes): the
    // command reports that as running out of memory, not as a bad pattern.
    if (rc == PCRE2_ERROR_NOMEMORY) throw std::bad_alloc();
    // Any other negative code is an exhausted limit, memory or the time budget. Zero would mean
    // a too small ovector, which cannot happen with match data sized from the pattern.
    if (rc <= 0) return SearchResult::Failed;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(s.data.get());
    // \K inside a lookaround can put the start after the end; the replace loop needs a match
    // inside [from, size], so such a match is a failure.
    if (ovector[0] > ovector[1] || ovector[0] < from) return SearchResult::Failed;
    s.matched = true;
    return SearchResult::Match;
}

GroupSpan Searcher::Group(std::uint32_t n) const {
    if (!state_ || !state_->matched || n > pattern_.captureCount_) return {};
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(state_->data.get());
    if (ovector[2 * n] == PCRE2_UNSET) return {};
    return {ovector[2 * n], ovector[2 * n + 1]};
}

}  // namespace ops::regex_engine
