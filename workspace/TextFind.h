#pragma once
// The find bar's search without widgets: every match of a plain text or a regular expression in
// the workspace text, the step to the next or previous match from a selection (round the ends
// when needed) and the words the bar shows.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ops/Regex.h"

namespace workspace {

struct FindQuery {
    std::u16string text;     // what the user typed
    bool regex = false;      // text is a regular expression of the program's grammar
    bool matchCase = false;  // letters match only in their own case
    friend bool operator==(const FindQuery&, const FindQuery&) = default;
};

// Every match in order. An empty query finds nothing. Runs under the work bound to the thread:
// a search of a big text reports progress and may be cancelled (util::Cancelled).
ops::AllMatches FindAllMatches(std::u16string_view text, const FindQuery& query);

// Where Next or Previous goes from the selection [selectionStart, selectionEnd): the match's
// index in matches, and whether the search went round an end of the text to get there. Next
// takes the first match at or after the selection's end that is not the selection itself;
// Previous the last one that ends at or before its start. nullopt when there are no matches.
struct FindStep {
    std::size_t index = 0;
    bool wrapped = false;
    friend bool operator==(const FindStep&, const FindStep&) = default;
};
std::optional<FindStep> StepToMatch(const std::vector<ops::Selection>& matches, std::size_t selectionStart,
                                    std::size_t selectionEnd, bool forward);

// The bar's count: "第 3 / 17 个" for the third of 17 (index 2), "共 17 个" before a step.
std::u16string MatchCountText(std::optional<std::size_t> index, std::size_t total);

// The note after a step that went round an end of the text.
std::u16string_view WrapNote(bool forward);

}  // namespace workspace
