#pragma once
// Regular expressions for every use in the program: the standard library's ECMAScript grammar
// over UTF-16 code units on PCRE2's 16-bit library, ^ and $ at line feeds only, a dot that stops
// at CR and LF, ASCII word characters, at most 31 groups, bounded matching.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ops {

// Replaces every match of pattern in text by the expansion of format. False, with result left
// as it was, when the pattern is invalid or matching fails (including the match limits).
// Running out of memory throws std::bad_alloc, with result left as it was. On success
// *replacements, when given, is the number of matches replaced.
bool RegexReplace(std::u16string_view text, std::u16string_view pattern, std::u16string_view format,
                  std::u16string& result, std::size_t* replacements = nullptr);

struct Selection {
    std::size_t start = 0;
    std::size_t end = 0;
    friend bool operator==(const Selection&, const Selection&) = default;
};

// True when pattern compiles under the program's rules: what tells a bad pattern from a search
// that was abandoned when a replace or find fails.
bool IsValidPattern(std::u16string_view pattern);

struct FindResult {
    enum class Status { Found, NoMatch, BadPattern, Abandoned };
    Status status = Status::NoMatch;
    Selection selection;  // Found: the match in the active text
};

// Find's computing step: searches activeText from selectionEnd (or from 0 when selectionEnd is
// at or past its end) as a whole text and returns the match's selection in activeText, or why
// there is none (the window beeps in each of those cases). Abandoned: a limit of the engine or
// memory ran out.
FindResult RegexFindInText(std::u16string_view activeText, std::size_t selectionEnd, std::u16string_view pattern);

// Every match of pattern in text, found as a replace finds them (after an empty match the next
// one may not be empty at the same place), in order and without overlaps. ignoreCase: the
// grammar's i flag. The work bound to the thread hears the progress and may cancel
// (util::Cancelled).
struct AllMatches {
    enum class Status { Found, BadPattern, Abandoned };  // Found also when there is none
    Status status = Status::Found;
    std::vector<Selection> matches;
};
AllMatches FindAllMatches(std::u16string_view text, std::u16string_view pattern, bool ignoreCase);

// The pattern that matches exactly text: the grammar's syntax characters escaped.
std::u16string EscapeForPattern(std::u16string_view text);

// The same, nullopt for every case without a match.
std::optional<Selection> RegexFind(std::u16string_view activeText, std::size_t selectionEnd,
                                   std::u16string_view pattern);

inline constexpr std::u16string_view kExcelSplitPattern = u"([0-9\\.]+)([^0-9.]+)";
inline constexpr std::u16string_view kExcelSplitFormat = u"$1|$2";

// The number | text splitter: the result of RegexReplace with kExcelSplitPattern and
// kExcelSplitFormat, in one pass over the text.
std::u16string ExcelSplit(std::u16string_view text);

}  // namespace ops
