#include "ops/Regex.h"

#include "ops/RegexEngine.h"
#include "util/LoopProgress.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ops {

namespace {

using regex_engine::GroupSpan;
using regex_engine::Pattern;
using regex_engine::Searcher;
using regex_engine::SearchResult;

// One piece of a parsed replacement format.
struct FormatToken {
    enum class Kind { Literal, Group, Before, After };
    Kind kind = Kind::Literal;
    std::u16string_view literal;  // Literal: a view into the format
    std::uint32_t group = 0;      // Group: the number, which the pattern may lack
};

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

void AppendLiteral(std::vector<FormatToken>& tokens, std::u16string_view piece)
{
    // Neighbouring pieces of the format become one token.
    if (!tokens.empty() && tokens.back().kind == FormatToken::Kind::Literal &&
        tokens.back().literal.data() + tokens.back().literal.size() == piece.data()) {
        tokens.back().literal = {tokens.back().literal.data(), tokens.back().literal.size() + piece.size()};
        return;
    }
    tokens.push_back({FormatToken::Kind::Literal, piece, 0});
}

// Parses the format once per replace:
//   $$ -> $     $& -> the match     $` -> text from pos to the match     $' -> text after it
//   $n, $nn -> group n (a second digit always belongs to the number)
//   $ before any other unit -> both units     a final $ -> nothing
std::vector<FormatToken> ParseFormat(std::u16string_view format)
{
    std::vector<FormatToken> tokens;
    std::size_t i = 0;
    while (i < format.size()) {
        if (format[i] != u'$') {
            std::size_t end = i;
            while (end < format.size() && format[end] != u'$')
                ++end;
            AppendLiteral(tokens, format.substr(i, end - i));
            i = end;
            continue;
        }
        if (i + 1 == format.size())
            break;
        const char16_t next = format[i + 1];
        if (next == u'$') {
            AppendLiteral(tokens, format.substr(i + 1, 1));
            i += 2;
        } else if (next == u'&') {
            tokens.push_back({FormatToken::Kind::Group, {}, 0});
            i += 2;
        } else if (next == u'`') {
            tokens.push_back({FormatToken::Kind::Before, {}, 0});
            i += 2;
        } else if (next == u'\'') {
            tokens.push_back({FormatToken::Kind::After, {}, 0});
            i += 2;
        } else if (IsDigit(next)) {
            std::uint32_t number = next - u'0';
            i += 2;
            if (i < format.size() && IsDigit(format[i])) {
                number = number * 10 + (format[i] - u'0');
                ++i;
            }
            tokens.push_back({FormatToken::Kind::Group, {}, number});
        } else {
            AppendLiteral(tokens, format.substr(i, 2));
            i += 2;
        }
    }
    return tokens;
}

void AppendExpansion(const std::vector<FormatToken>& tokens, std::u16string_view text, std::size_t pos,
                     const Searcher& searcher, std::u16string& out)
{
    const GroupSpan match = searcher.Group(0);
    for (const FormatToken& token : tokens) {
        switch (token.kind) {
        case FormatToken::Kind::Literal: out += token.literal; break;
        case FormatToken::Kind::Group:
            if (const GroupSpan span = searcher.Group(token.group); span.Participated()) {
                out += text.substr(span.start, span.end - span.start);
            }
            break;
        case FormatToken::Kind::Before: out += text.substr(pos, match.start - pos); break;
        case FormatToken::Kind::After: out += text.substr(match.end); break;
        }
    }
}

// Calls onMatch with the searcher on every match, in order, as a replace takes them; false when
// a search failed.
template <class OnMatch> bool ForEachMatch(Searcher& searcher, std::size_t size, OnMatch&& onMatch)
{
    // Between matches; the searcher itself reports and checks at the start positions it tries.
    util::LoopProgress progress(size);
    std::size_t pos = 0;
    bool lastMatchEmpty = false;
    for (;;) {
        progress.At(pos);
        const SearchResult found = searcher.Search(pos, lastMatchEmpty);
        if (found == SearchResult::Failed)
            return false;
        if (found == SearchResult::NoMatch)
            break;
        const GroupSpan match = searcher.Group(0);
        onMatch(pos, match);
        pos = match.end;
        if (pos == size)
            break;
        // After an empty match the next search refuses an empty match at the same place, so
        // the loop moves on; it may still find a non-empty match starting there.
        lastMatchEmpty = match.start == match.end;
    }
    progress.Finish();
    return true;
}

bool ReplaceAll(std::u16string_view text, const Pattern& pattern, const std::vector<FormatToken>& format,
                std::u16string& out, std::size_t& replacements)
{
    Searcher searcher(pattern, text);
    out.reserve(text.size());
    std::size_t end = 0;  // of the last match
    const bool completed = ForEachMatch(searcher, text.size(), [&](std::size_t pos, const GroupSpan& match) {
        out += text.substr(pos, match.start - pos);
        AppendExpansion(format, text, pos, searcher, out);
        end = match.end;
        ++replacements;
    });
    if (!completed)
        return false;
    out += text.substr(end);
    return true;
}

}  // namespace

bool RegexReplace(std::u16string_view text, std::u16string_view pattern, std::u16string_view format,
                  std::u16string& result, std::size_t* replacements)
{
    try {
        const std::optional<Pattern> compiled = Pattern::Compile(pattern);
        if (!compiled)
            return false;
        std::u16string out;
        std::size_t count = 0;
        if (!ReplaceAll(text, *compiled, ParseFormat(format), out, count))
            return false;
        result = std::move(out);
        if (replacements)
            *replacements = count;
        return true;
    } catch (const std::bad_alloc&) {
        throw;  // the command reports running out of memory as such, with nothing changed
    } catch (const std::exception&) {
        return false;
    }
}

bool IsValidPattern(std::u16string_view pattern)
{
    try {
        return Pattern::Compile(pattern).has_value();
    } catch (const std::exception&) {
        return false;
    }
}

FindResult RegexFindInText(std::u16string_view activeText, std::size_t selectionEnd, std::u16string_view pattern)
{
    using Status = FindResult::Status;
    try {
        const std::size_t start = selectionEnd >= activeText.size() ? 0 : selectionEnd;
        const std::optional<Pattern> compiled = Pattern::Compile(pattern);
        if (!compiled)
            return {Status::BadPattern, {}};
        // The rest of the text is searched as a text of its own: ^ and \b may match at its
        // first unit even in the middle of a line.
        Searcher searcher(*compiled, activeText.substr(start));
        const SearchResult searched = searcher.Search(0, false);
        util::LoopProgress(activeText.size() - start).Finish();
        switch (searched) {
        case SearchResult::NoMatch: return {Status::NoMatch, {}};
        case SearchResult::Failed: return {Status::Abandoned, {}};
        case SearchResult::Match: break;
        }
        const GroupSpan match = searcher.Group(0);
        return {Status::Found, Selection{start + match.start, start + match.end}};
    } catch (const std::bad_alloc&) {
        throw;  // not "no match": the command reports running out of memory
    } catch (const std::exception&) {
        return {Status::Abandoned, {}};
    }
}

AllMatches FindAllMatches(std::u16string_view text, std::u16string_view pattern, bool ignoreCase)
{
    using Status = AllMatches::Status;
    try {
        const std::optional<Pattern> compiled = Pattern::Compile(pattern, ignoreCase);
        if (!compiled)
            return {Status::BadPattern, {}};
        Searcher searcher(*compiled, text);
        AllMatches all;
        if (!ForEachMatch(searcher, text.size(), [&all](std::size_t, const GroupSpan& match) {
                all.matches.push_back(Selection{match.start, match.end});
            }))
            return {Status::Abandoned, {}};
        return all;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const util::Cancelled&) {
        throw;
    } catch (const std::exception&) {
        return {Status::Abandoned, {}};
    }
}

std::u16string EscapeForPattern(std::u16string_view text)
{
    static constexpr std::u16string_view kSyntax = u"^$\\.*+?()[]{}|/";
    std::u16string pattern;
    pattern.reserve(text.size() * 2);
    for (const char16_t unit : text) {
        if (kSyntax.find(unit) != std::u16string_view::npos)
            pattern += u'\\';
        pattern += unit;
    }
    return pattern;
}

std::optional<Selection> RegexFind(std::u16string_view activeText, std::size_t selectionEnd,
                                   std::u16string_view pattern)
{
    const FindResult found = RegexFindInText(activeText, selectionEnd, pattern);
    if (found.status != FindResult::Status::Found)
        return std::nullopt;
    return found.selection;
}

std::u16string ExcelSplit(std::u16string_view text)
{
    // Replacing kExcelSplitPattern by kExcelSplitFormat puts a bar after every maximal run of
    // digits and dots that some other unit follows, and changes nothing else: a match starts at
    // the first digit or dot at or after the search position, takes the whole run, then the whole
    // run of other units, so the next search starts at a digit, a dot or the end. A run at the
    // very end has no match. That is written here as one pass; the regular expression would try
    // every start position inside a trailing run again and take quadratic time there.
    const auto inNumber = [](char16_t c) { return (c >= u'0' && c <= u'9') || c == u'.'; };
    std::u16string out;
    out.reserve(text.size() + text.size() / 8);
    util::LoopProgress progress(text.size());
    // A run is copied a stride at most at a time, so that a run of many megabytes is checked too.
    std::size_t pos = 0;
    while (pos < text.size()) {
        progress.At(pos);
        const bool number = inNumber(text[pos]);
        const std::size_t limit = std::min(text.size(), pos + util::kProgressStride);
        std::size_t end = pos;
        while (end < limit && inNumber(text[end]) == number)
            ++end;
        out += text.substr(pos, end - pos);
        if (number && end < text.size() && !inNumber(text[end]))
            out += u'|';
        pos = end;
    }
    progress.Finish();
    return out;
}

}  // namespace ops
