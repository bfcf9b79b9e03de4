#pragma once
// The matching layer under ops/Regex.h: translation of the ECMAScript pattern syntax to PCRE2,
// compilation under the program's rules, and searches bounded in steps, memory and time.
// PCRE2 itself stays inside RegexEngine.cpp.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ops::regex_engine {

// How far one operation (a whole replace or one find) may go before it fails.
struct MatchLimits {
    // Backtracking steps of one match attempt at one start position. PCRE2 restarts this count
    // at every start position, so it bounds one attempt, not the search.
    std::uint32_t matchLimit = 10'000'000;
    // Nested backtracking points of one attempt (interpreter only; the JIT has its own stack).
    // A group repeated n times nests about 3n deep; the heap limit below binds first.
    std::uint32_t depthLimit = 10'000'000;
    // Heap for the interpreter's backtracking frames, in KiB: some 750,000 iterations of a
    // repeated group, and filling it takes about a second.
    std::uint32_t heapLimitKiB = 256 * 1024;
    // Largest stack the JIT code may grow to, in bytes: about 2 million iterations of a
    // repeated group. Only the part in use is touched.
    std::size_t jitStackMaxBytes = std::size_t{64} << 20;
    // Wall-clock time for all the searches of one operation together; this is what ends a
    // pattern that is slow at every start position without reaching matchLimit at any.
    std::chrono::milliseconds timeBudget{5000};
    // More time for each code unit of the subject, so that an honest job over a very long text
    // (the splitter over 200 MB takes some 15 s) is not cut off: 0.25 s per million units.
    std::chrono::nanoseconds timePerUnit{250};
};

inline constexpr std::uint32_t kMaxCaptureGroups = 31;

// Rewrites a pattern of the standard library's ECMAScript grammar into PCRE2 syntax with the same
// meaning under the compile options of Pattern::Compile. nullopt when the grammar refuses the
// pattern in a way the rewrite checks (an unclosed class, a bad escape, a misplaced quantifier,
// an unbalanced parenthesis, a (? form outside the grammar and its two extensions); PCRE2 checks
// the rest when it compiles.
std::optional<std::u16string> TranslatePattern(std::u16string_view ecmaScriptPattern);

// A compiled pattern; immutable once built, so one may be searched by several Searchers.
class Pattern {
public:
    // nullopt when the pattern does not compile or has more than kMaxCaptureGroups groups.
    // ignoreCase: letters match either case (the grammar's i flag; case folding of the code units
    // below 256, as the engine works on code units).
    static std::optional<Pattern> Compile(std::u16string_view ecmaScriptPattern, bool ignoreCase = false);

    std::uint32_t CaptureCount() const { return m_captureCount; }
    bool UsesJit() const { return m_jit; }

    struct Code;
    struct CodeDeleter {
        void operator()(Code* code) const;
    };

private:
    friend class Searcher;
    Pattern(std::unique_ptr<Code, CodeDeleter> code, std::uint32_t captureCount, bool jit)
        : m_code(std::move(code)), m_captureCount(captureCount), m_jit(jit)
    {}

    std::unique_ptr<Code, CodeDeleter> m_code;
    std::uint32_t m_captureCount = 0;
    bool m_jit = false;
};

enum class SearchResult { Match, NoMatch, Failed };

// A group's place in the subject; start == npos when the group took no part in the match.
struct GroupSpan {
    static constexpr std::size_t npos = std::u16string_view::npos;
    std::size_t start = npos;
    std::size_t end = npos;
    bool Participated() const { return start != npos; }
};

// Searches one subject with one pattern. The time budget starts when the Searcher is made and
// covers every Search call on it.
class Searcher {
public:
    Searcher(const Pattern& pattern, std::u16string_view subject, const MatchLimits& limits = {});
    ~Searcher();
    Searcher(const Searcher&) = delete;
    Searcher& operator=(const Searcher&) = delete;

    // Finds the first match that starts at or after from; the whole subject stays visible, so
    // ^, \b and lookbehind see the units before from. With notEmptyAtStart an empty match at
    // from itself is refused. Failed when a limit or memory ran out. The work bound to the thread
    // that made the Searcher (util/Progress.h) hears how far the start positions have come, and
    // its cancel throws util::Cancelled.
    SearchResult Search(std::size_t from, bool notEmptyAtStart);

    // Group n of the last match (0 is the whole match); empty span for a group the pattern
    // lacks or that did not take part.
    GroupSpan Group(std::uint32_t n) const;

private:
    struct State;
    const Pattern& m_pattern;
    std::u16string_view m_subject;
    std::unique_ptr<State> m_state;
};

}  // namespace ops::regex_engine
