// The pattern translation against the standard library's own ECMAScript grammar: libstdc++'s
// std::wregex with ECMAScript | multiline runs a short fuzzed pattern over a short fuzzed text
// (two fields split at the byte FF, ASCII only), and every match of the replace loop must be the
// same in both, with the same groups, and a pattern must be refused by both or by neither.
// Sizes stay small, so that std::regex's recursion and backtracking stay bounded.
//
// The differences that docs/manual.md lists are left out of the comparison:
// - \c: libstdc++ reads \cJ as J; ECMAScript (and this program) as the control character.
// - A quantifier after a quantifier (a**, a?*): libstdc++ takes it, ECMAScript refuses it.
// - Back references: libstdc++ refuses a forward reference and one inside its own group, and
//   fails a reference to a group that took no part; ECMAScript matches the empty string.
// - Lookbehind and named groups, which the standard grammar lacks, are extensions here.
// - Collating elements and equivalence classes ([.x.], [=x=]) of more than one unit are refused.
// - libstdc++'s multiline ^ and $ also match at CR; here only at LF, so a text for a pattern
//   with ^ or $ has its CRs turned into LFs.
// - A repeat count above 65535 is refused (PCRE2's limit).
// - libstdc++ runs a lookahead as a search of its own that begins where the lookahead stands, so
//   ^, \b and \B inside it take that place for the start of the text (x(?=^) matches x).
// - libstdc++ keeps the groups that a lookahead set even when the branch around it failed and
//   was left ((?=(a))b|  on "a" gives group 1 there); with a lookahead in the pattern, only
//   the whole matches are compared.
// - A repeated group that can match the empty string: libstdc++ stops repeating it after an
//   empty iteration even where an exact count is not reached, so ((?=)|x){8} finds no x; the
//   matches of a pattern with such a group (roughly told: a quantified group and an empty
//   alternative, an empty group, a lookahead or a group that ends in an optional item) are
//   not compared.
// - The engine's match limits and time budget (a failed search here) have no counterpart.

#include <algorithm>
#include <cstdint>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "ops/RegexEngine.h"

namespace {

constexpr std::size_t kMaxPatternUnits = 16;
constexpr std::size_t kMaxTextUnits = 10;

using Groups = std::vector<std::pair<long, long>>;  // start and end of each group, -1 for none

// True when the pattern holds a construct whose difference docs/manual.md lists.
bool HasListedDifference(std::u16string_view pattern)
{
    for (const std::u16string_view construct : {u"(?<", u"[.", u"[="})
        if (pattern.find(construct) != std::u16string_view::npos)
            return true;
    // Roughly: an anchor or a word boundary after the start of a lookahead.
    const std::size_t lookahead = std::min(pattern.find(u"(?="), pattern.find(u"(?!"));
    if (lookahead != std::u16string_view::npos) {
        const std::u16string_view rest = pattern.substr(lookahead);
        if (rest.find(u'^') != std::u16string_view::npos || rest.find(u"\\b") != std::u16string_view::npos ||
            rest.find(u"\\B") != std::u16string_view::npos)
            return true;
    }
    // Repeat counts of two digits or more: PCRE2 refuses those above 65535, and libstdc++'s
    // backtracking over a repeated group of empty alternatives grows exponentially with them.
    std::size_t digits = 0;
    for (const char16_t c : pattern)
        if ((digits = c >= u'0' && c <= u'9' ? digits + 1 : 0) >= 2)
            return true;
    bool inClass = false;
    bool afterQuantifier = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char16_t c = pattern[i];
        if (c == u'\\' && i + 1 < pattern.size()) {
            const char16_t next = pattern[++i];
            if (next == u'c' || next == u'k' || (next >= u'1' && next <= u'9'))
                return true;
            afterQuantifier = false;
            continue;
        }
        if (inClass) {
            inClass = c != u']';
            continue;
        }
        std::size_t end = i;  // the last unit of a quantifier that starts here
        if (c == u'{') {
            end = pattern.find(u'}', i);
            if (end == std::u16string_view::npos)
                end = i;
        }
        if (c == u'*' || c == u'+' || c == u'?' || end != i) {
            if (afterQuantifier)
                return true;
            i = end;
            if (i + 1 < pattern.size() && pattern[i + 1] == u'?')
                ++i;  // lazy
            afterQuantifier = true;
            continue;
        }
        afterQuantifier = false;
        if (c == u'[') {
            if (i + 1 < pattern.size() && pattern[i + 1] == u'^')
                ++i;
            if (i + 1 < pattern.size() && pattern[i + 1] == u']')
                ++i;  // [] and [^] end at once
            else
                inClass = true;
        }
    }
    return false;
}

// The replace loop's matches under the program's engine; nullopt when a search failed.
std::optional<std::vector<Groups>> OurMatches(const ops::regex_engine::Pattern& pattern, std::u16string_view text)
{
    using ops::regex_engine::SearchResult;
    ops::regex_engine::Searcher searcher(pattern, text);
    std::vector<Groups> matches;
    std::size_t pos = 0;
    bool lastEmpty = false;
    for (;;) {
        const SearchResult found = searcher.Search(pos, lastEmpty);
        if (found == SearchResult::Failed)
            return std::nullopt;
        if (found == SearchResult::NoMatch)
            break;
        Groups groups;
        for (std::uint32_t g = 0; g <= pattern.CaptureCount(); ++g) {
            const ops::regex_engine::GroupSpan span = searcher.Group(g);
            groups.emplace_back(span.Participated() ? static_cast<long>(span.start) : -1,
                                span.Participated() ? static_cast<long>(span.end) : -1);
        }
        matches.push_back(groups);
        pos = searcher.Group(0).end;
        if (pos == text.size())
            break;
        lastEmpty = searcher.Group(0).start == searcher.Group(0).end;
    }
    return matches;
}

// The same loop with std::regex_search: after an empty match, a non-empty match at the same place
// first, then any match from the next unit on (what PCRE2's NOTEMPTY_ATSTART does in one search).
std::vector<Groups> StdMatches(const std::wregex& re, const std::wstring& text)
{
    namespace rc = std::regex_constants;
    std::vector<Groups> matches;
    std::size_t pos = 0;
    bool lastEmpty = false;
    for (;;) {
        std::wsmatch m;
        const auto at = [&](std::size_t from) { return text.begin() + static_cast<std::ptrdiff_t>(from); };
        const rc::match_flag_type context = pos > 0 ? rc::match_prev_avail : rc::match_default;
        bool found = false;
        if (lastEmpty) {
            found = std::regex_search(at(pos), text.end(), m, re, context | rc::match_not_null | rc::match_continuous);
            if (!found && pos < text.size())
                found = std::regex_search(at(pos + 1), text.end(), m, re, rc::match_prev_avail);
        } else {
            found = std::regex_search(at(pos), text.end(), m, re, context);
        }
        if (!found)
            break;
        Groups groups;
        for (std::size_t g = 0; g < m.size(); ++g) {
            if (m[g].matched)
                groups.emplace_back(m[g].first - text.begin(), m[g].second - text.begin());
            else
                groups.emplace_back(-1, -1);
        }
        matches.push_back(groups);
        pos = static_cast<std::size_t>(m[0].second - text.begin());
        if (pos == text.size())
            break;
        lastEmpty = m[0].length() == 0;
    }
    return matches;
}

// Roughly: a quantified group whose body may match the empty string.
bool HasRepeatedEmptyGroup(std::u16string_view pattern)
{
    bool quantifiedGroup = false;
    for (std::size_t i = 0; i + 1 < pattern.size(); ++i)
        if (pattern[i] == u')' && std::u16string_view(u"*+?{").find(pattern[i + 1]) != std::u16string_view::npos)
            quantifiedGroup = true;
    if (!quantifiedGroup)
        return false;
    for (const std::u16string_view sign : {u"(|", u"||", u"|)", u"()", u"*)", u"?)", u"(?=", u"(?!", u"{0", u"*|",
                                           u"?|", u"(^", u"$)", u"\\b", u"\\B", u"[])"})
        if (pattern.find(sign) != std::u16string_view::npos)
            return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::string_view> fields = fuzz::SplitFields(fuzz::AsBytes(data, size), 2);
    if (fields[0].size() > kMaxPatternUnits || fields[1].size() > kMaxTextUnits)
        return 0;
    for (const std::string_view field : fields)
        for (const char byte : field)
            if (static_cast<unsigned char>(byte) >= 0x80)
                return 0;
    const std::u16string pattern(fields[0].begin(), fields[0].end());
    std::u16string text(fields[1].begin(), fields[1].end());
    if (HasListedDifference(pattern))
        return 0;
    // libstdc++'s backtracking over nested repeated groups of empty alternatives grows
    // exponentially ((|(|||){7}|){7} runs for minutes): one quantified group per pattern.
    std::size_t quantifiedGroups = 0;
    for (std::size_t i = 0; i + 1 < pattern.size(); ++i)
        quantifiedGroups +=
            pattern[i] == u')' && std::u16string_view(u"*+?{").find(pattern[i + 1]) != std::u16string_view::npos;
    if (quantifiedGroups > 1)
        return 0;
    // The same backtracking grows exponentially with the alternatives inside a repeated group:
    // as (alternatives + 1) to the power n under an open count {n,} ((|||||){8,} runs for
    // seconds), and as about (alternatives + 3) to the power of the text's length under any
    // unbounded repeat that fails ((|(|||).)*y on eight units runs for a minute). Both stay below
    // some 20,000 paths.
    const auto power = [](std::size_t base, std::size_t exponent) {
        double result = 1;
        for (std::size_t i = 0; i < exponent; ++i)
            result *= static_cast<double>(base);
        return result;
    };
    constexpr double kMaxPaths = 20000;
    const auto alternatives = static_cast<std::size_t>(std::count(pattern.begin(), pattern.end(), u'|'));
    for (std::size_t i = 0; alternatives > 0 && i + 1 < pattern.size(); ++i) {
        if (pattern[i] != u')' || std::u16string_view(u"*+{").find(pattern[i + 1]) == std::u16string_view::npos)
            continue;
        if (pattern[i + 1] == u'{' && i + 4 < pattern.size() && pattern[i + 2] >= u'0' && pattern[i + 2] <= u'9' &&
            pattern[i + 3] == u',' && pattern[i + 4] == u'}' &&
            power(alternatives + 1, static_cast<std::size_t>(pattern[i + 2] - u'0')) > kMaxPaths)
            return 0;
        if (power(alternatives + 3, text.size()) > kMaxPaths)
            return 0;
    }
    if (pattern.find_first_of(u"^$") != std::u16string::npos)
        for (char16_t& c : text)
            if (c == u'\r')
                c = u'\n';

    std::optional<std::wregex> re;
    try {
        re.emplace(std::wstring(pattern.begin(), pattern.end()),
                   std::regex_constants::ECMAScript | std::regex_constants::multiline);
    } catch (const std::regex_error&) {}
    const std::optional<ops::regex_engine::Pattern> ours = ops::regex_engine::Pattern::Compile(pattern);
    if (ours.has_value() != re.has_value()) {
        std::fprintf(stderr, "pattern %s: refused by %s only\n", util::ToUtf8(pattern).c_str(),
                     ours ? "std::regex" : "the program");
        FUZZ_CHECK(ours.has_value() == re.has_value());
    }
    if (!ours)
        return 0;
    FUZZ_CHECK(ours->CaptureCount() == re->mark_count());

    std::optional<std::vector<Groups>> ourMatches = OurMatches(*ours, text);
    if (!ourMatches)
        return 0;
    std::vector<Groups> stdMatches;
    try {
        stdMatches = StdMatches(*re, std::wstring(text.begin(), text.end()));
    } catch (const std::regex_error&) {
        return 0;  // libstdc++'s own complexity or stack limit
    }
    if (pattern.find(u"(?=") != std::u16string::npos || pattern.find(u"(?!") != std::u16string::npos) {
        // libstdc++ also passes match_not_null on into a lookahead, where it refuses the
        // lookahead's own empty match; so the search after an empty match, which needs that flag,
        // is not compared either.
        for (std::vector<Groups>* matches : {&*ourMatches, &stdMatches}) {
            for (Groups& groups : *matches)
                groups.resize(1);
            const auto empty = std::find_if(matches->begin(), matches->end(),
                                            [](const Groups& groups) { return groups[0].first == groups[0].second; });
            if (empty != matches->end())
                matches->erase(empty + 1, matches->end());
        }
    }
    if (*ourMatches != stdMatches && !HasRepeatedEmptyGroup(pattern)) {
        const auto show = [](const std::vector<Groups>& matches) {
            for (const Groups& groups : matches) {
                std::fprintf(stderr, " {");
                for (const auto& [start, end] : groups)
                    std::fprintf(stderr, " %ld-%ld", start, end);
                std::fprintf(stderr, " }");
            }
            std::fprintf(stderr, "\n");
        };
        std::fprintf(stderr, "pattern %s, text %s\nprogram:   ", util::ToUtf8(pattern).c_str(),
                     util::ToUtf8(text).c_str());
        show(*ourMatches);
        std::fprintf(stderr, "std::regex:");
        show(stdMatches);
        FUZZ_CHECK(*ourMatches == stdMatches);
    }
    return 0;
}
