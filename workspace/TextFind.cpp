#include "workspace/TextFind.h"

#include <algorithm>
#include <cstdint>

#include "util/Digits.h"

namespace workspace {

ops::AllMatches FindAllMatches(std::u16string_view text, const FindQuery& query)
{
    if (query.text.empty())
        return {};
    // Plain text runs through the same engine as a pattern that matches only itself, so that
    // both kinds find, count and fold case alike.
    const std::u16string pattern = query.regex ? query.text : ops::EscapeForPattern(query.text);
    return ops::FindAllMatches(text, pattern, !query.matchCase);
}

std::optional<FindStep> StepToMatch(const std::vector<ops::Selection>& matches, std::size_t selectionStart,
                                    std::size_t selectionEnd, bool forward)
{
    if (matches.empty())
        return std::nullopt;
    const ops::Selection current{selectionStart, selectionEnd};
    if (forward) {
        auto next = std::partition_point(matches.begin(), matches.end(),
                                         [&](const ops::Selection& match) { return match.start < selectionEnd; });
        // An empty match at the caret is the selection itself: the step goes past it.
        if (next != matches.end() && *next == current)
            ++next;
        if (next == matches.end())
            return FindStep{0, true};
        return FindStep{static_cast<std::size_t>(next - matches.begin()), false};
    }
    auto after = std::partition_point(matches.begin(), matches.end(),
                                      [&](const ops::Selection& match) { return match.end <= selectionStart; });
    if (after != matches.begin() && *(after - 1) == current)
        --after;
    if (after == matches.begin())
        return FindStep{matches.size() - 1, true};
    return FindStep{static_cast<std::size_t>(after - matches.begin()) - 1, false};
}

std::u16string MatchCountText(std::optional<std::size_t> index, std::size_t total)
{
    const auto decimal = [](std::size_t value) { return util::DecimalText(static_cast<std::int64_t>(value)); };
    if (index)
        return u"第 " + decimal(*index + 1) + u" / " + decimal(total) + u" 个";
    return u"共 " + decimal(total) + u" 个";
}

std::u16string_view WrapNote(bool forward)
{
    return forward ? u"已到末尾，从开头继续" : u"已到开头，从末尾继续";
}

}  // namespace workspace
