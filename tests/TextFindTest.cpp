// The find bar's search: every match of plain text or a pattern, with and without case, and the
// step to the next or previous match from a selection, round the ends.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "util/Progress.h"
#include "workspace/TextFind.h"

namespace {

using ops::Selection;
using workspace::FindQuery;
using Matches = std::vector<Selection>;

// The two flags in a query are, in order, pattern instead of plain text, and case matters. Matches
// are half-open ranges counted in UTF-16 units, so "ab" without case in "Ab ab AB" gives [0,2),
// [3,5) and [6,8).
struct FindCase {
    const char* name;
    std::u16string text;
    FindQuery query;
    ops::AllMatches::Status status;
    Matches matches;
};

class FindAll : public testing::TestWithParam<FindCase> {};

TEST_P(FindAll, FindsEveryMatchInOrder)
{
    const FindCase& c = GetParam();
    const ops::AllMatches found = workspace::FindAllMatches(c.text, c.query);
    // The status is compared as well as the list, because an empty list alone is ambiguous: no
    // match and an empty query both give Found with nothing in it, while an unclosed bracket gives
    // BadPattern.
    EXPECT_EQ(found.status, c.status);
    EXPECT_EQ(found.matches, c.matches);
}

using Status = ops::AllMatches::Status;
// In the line-rule row, x1 takes units 0 to 2 and CR LF units 2 and 3, so x22 is found at [4,7): ^
// matches after a line break as well as at the start of the text.
const FindCase kFindCases[] = {
    {"PlainIgnoresCase", u"Ab ab AB", {u"ab", false, false}, Status::Found, {{0, 2}, {3, 5}, {6, 8}}},
    {"PlainMatchesCase", u"Ab ab AB", {u"ab", false, true}, Status::Found, {{3, 5}}},
    // Every syntax character of a pattern is itself in plain text.
    {"PlainTakesSyntaxLiterally", u"a.b axb (a.b)", {u"(a.b)", false, true}, Status::Found, {{8, 13}}},
    {"PlainBackslashAndDollar", u"c:\\x $1", {u"\\x $1", false, true}, Status::Found, {{2, 7}}},
    {"NonOverlapping", u"aaaa", {u"aa", false, true}, Status::Found, {{0, 2}, {2, 4}}},
    {"RegexWithLineRules", u"x1\r\nx22\r\ny3", {u"^x\\d+", true, true}, Status::Found, {{0, 2}, {4, 7}}},
    {"RegexIgnoresCase", u"Hex hEX", {u"he[x]", true, false}, Status::Found, {{0, 3}, {4, 7}}},
    // Empty matches are found once per place, as a replace sees them.
    {"EmptyMatches", u"ab", {u"x*", true, true}, Status::Found, {{0, 0}, {1, 1}, {2, 2}}},
    {"NoMatch", u"abc", {u"z", false, true}, Status::Found, {}},
    {"EmptyQueryFindsNothing", u"abc", {u"", true, true}, Status::Found, {}},
    {"BadPattern", u"abc", {u"(a", true, true}, Status::BadPattern, {}},
    {"NonBmpCountsTwoUnits", u"\U0001F600a\U0001F600a", {u"a", false, true}, Status::Found, {{2, 3}, {5, 6}}},
};

// The row's name becomes part of the test's name, so it must be unique in the table and hold no
// spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Queries, FindAll, testing::ValuesIn(kFindCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The expected step holds an index into kMatches, then whether the search went round an end of the
// text.
struct StepCase {
    const char* name;
    std::size_t selectionStart, selectionEnd;
    bool forward;
    std::optional<workspace::FindStep> step;
};

class Step : public testing::TestWithParam<StepCase> {};

// Matches at [2,4), [6,8), [10,12) and an empty one at 14.
const Matches kMatches = {{2, 4}, {6, 8}, {10, 12}, {14, 14}};

// Forward, the rows expect the first match starting at or after the selection's end; backward, the
// last one ending at or before its start. A caret on the empty match at 14 must move off it, or
// repeated steps would stay there for good.
TEST_P(Step, GoesToTheNeighbouringMatch)
{
    const StepCase& c = GetParam();
    EXPECT_EQ(workspace::StepToMatch(kMatches, c.selectionStart, c.selectionEnd, c.forward), c.step);
}

const StepCase kStepCases[] = {
    {"NextFromTheStart", 0, 0, true, workspace::FindStep{0, false}},
    {"NextFromAMatchTakesTheFollowingOne", 2, 4, true, workspace::FindStep{1, false}},
    {"NextFromInsideAMatchTakesTheFollowingOne", 3, 3, true, workspace::FindStep{1, false}},
    {"NextFromTheCaretAtAMatchTakesIt", 6, 6, true, workspace::FindStep{1, false}},
    {"NextReachesTheEmptyMatch", 12, 12, true, workspace::FindStep{3, false}},
    {"NextFromTheEmptyMatchWrapsRound", 14, 14, true, workspace::FindStep{0, true}},
    {"NextPastTheEndWrapsRound", 15, 15, true, workspace::FindStep{0, true}},
    {"PreviousFromAMatchTakesTheOneBefore", 6, 8, false, workspace::FindStep{0, false}},
    {"PreviousFromTheEnd", 20, 20, false, workspace::FindStep{3, false}},
    {"PreviousFromTheEmptyMatchTakesTheOneBefore", 14, 14, false, workspace::FindStep{2, false}},
    {"PreviousFromTheFirstWrapsRound", 2, 4, false, workspace::FindStep{3, true}},
    {"PreviousFromTheStartWrapsRound", 0, 0, false, workspace::FindStep{3, true}},
};

INSTANTIATE_TEST_SUITE_P(FromSelections, Step, testing::ValuesIn(kStepCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Without matches there is no index to wrap round to, so both directions give no step at all.
TEST(Step, NothingToStepToWithoutMatches)
{
    EXPECT_EQ(workspace::StepToMatch({}, 0, 0, true), std::nullopt);
    EXPECT_EQ(workspace::StepToMatch({}, 0, 0, false), std::nullopt);
}

TEST(FindAll, CountTexts)
{
    // The index counts from zero and the text from one, so index 2 reads as 3.
    EXPECT_EQ(workspace::MatchCountText(2, 17), u"第 3 / 17 个");
    EXPECT_EQ(workspace::MatchCountText(std::nullopt, 17), u"共 17 个");
}

// A search bound to cancelled work stops with util::Cancelled rather than a count.
TEST(FindAll, CancelledSearchThrows)
{
    const std::u16string text(std::size_t{1} << 22, u'a');
    util::WorkProgress work;
    // Cancelling before the search starts makes the outcome independent of timing and needs no
    // second thread. The text holds 4,194,304 units and no b, so no early match can end the work.
    work.Cancel();
    util::ScopedProgress bound(work);
    EXPECT_THROW(workspace::FindAllMatches(text, {u"b", false, true}), util::Cancelled);
}

}  // namespace
