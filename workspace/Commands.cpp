/*
 * Carries out the window's text commands: each takes the window, pairs an operation from ops/ with
 * a way of running it, and returns a CommandResult. Most hand a computing step to
 * workspace::RunCommand, which calls it with the text to work on; nullopt from the step ends in
 * Outcome::Failed. Reported then turns the outcome into a result with the fitting reason. Commands
 * that need a file ask for it first, so a cancelled dialog ends before the workspace is involved.
 * RegexFind changes no text and goes without the protocol, so it must pull the controls and handle
 * lack of memory on its own.
 */
#include "workspace/Commands.h"

#include <functional>
#include <new>
#include <optional>
#include <string>
#include <variant>

#include "ops/CodeGen.h"
#include "ops/FileOps.h"
#include "ops/HexOps.h"
#include "ops/IdentifierCase.h"
#include "ops/Json.h"
#include "ops/LineOps.h"
#include "ops/Regex.h"
#include "ops/TextOps.h"
#include "util/Digits.h"
#include "util/LocaleText.h"
#include "util/Utf.h"

namespace commands {

using workspace::Outcome;
using workspace::RunCommand;
using workspace::Variant;

namespace {

// The usual reason for a stop: Reported falls back on it when the caller names none.
const std::u16string kEmptyText = u"the text is empty";
// For commands run with Variant::DeleteSpacesFirst, where text made only of spaces leaves nothing
// to compute from.
const std::u16string kNoHex = u"the text is empty once its spaces are deleted";
// Returned directly by the commands that ask for a file, without passing through Reported.
const std::u16string kCancelled = u"no file chosen";
const std::u16string kAbandonedSearch =
    u"the search was abandoned: it reached the matching engine's limit of time, steps or memory";

// The result of a command that ran through the protocol: a stop by its own rule is told by
// stopReason, a failure by failureReason.
CommandResult Reported(Outcome outcome, const std::u16string& stopReason = kEmptyText,
                       const std::u16string& failureReason = {})
{
    // There is no default label, so a compiler can warn here when Outcome gains a value. The
    // caller's reasons are used only for their own outcome: a stopReason given with a Done outcome
    // is dropped.
    switch (outcome) {
    case Outcome::Done: return {Outcome::Done, {}};
    case Outcome::Stopped: return {Outcome::Stopped, stopReason};
    case Outcome::Failed: return {Outcome::Failed, failureReason};
    }
    // Reached only by a value outside the three cases; it is passed on without a reason.
    return {outcome, {}};
}

// A computing step that cannot fail, from a pure operation of ops/.
template <class Operation> workspace::Compute Always(Operation operation)
{
    // The operation is captured by copy, so the step does not depend on the argument's lifetime,
    // but whatever the operation itself holds by reference must still outlive the run. A returned
    // string always fills the optional, so an empty result counts as a result and not as a
    // failure.
    return [operation](std::u16string_view text) -> std::optional<std::u16string> { return operation(text); };
}

// Shared by the five literal commands, which differ only in kind; a stop is reported with the
// default kEmptyText.
CommandResult RunLiteral(IMainWindow& window, ops::LiteralKind kind)
{
    return Reported(
        RunCommand(window, Variant::Full, [kind](std::u16string_view text) -> std::optional<std::u16string> {
            return ops::MakeStringLiteral(text, kind);
        }));
}

// Steps 1 to 7 for an operation that cannot fail.
template <class Operation> CommandResult RunAlways(IMainWindow& window, Variant variant, Operation operation)
{
    // The stop reason follows from the variant, so callers need not pass one: DeleteSpacesFirst
    // gives kNoHex, every other variant kEmptyText.
    return Reported(RunCommand(window, variant, Always(operation)),
                    variant == Variant::DeleteSpacesFirst ? kNoHex : kEmptyText);
}

// Shared by the commands that reorder or drop whole lines. Only Natural needs a locale; the other
// orders pass an empty string.
CommandResult RunLineOrder(IMainWindow& window, ops::LineOrder order)
{
    // Natural order reads the user's locale once per click, as the environment has it then.
    const std::string locale = order == ops::LineOrder::Natural ? util::UserCollationLocale() : std::string();
    // The lambda refers to the local locale string, which is sound only while the operation is
    // called before RunAlways returns. A run that was put off until later would need its own copy.
    return RunAlways(window, Variant::Full,
                     [order, &locale](std::u16string_view text) { return ops::ReorderLines(text, order, locale); });
}

CommandResult RunIdentifierCase(IMainWindow& window, ops::IdentifierCase style)
{
    return RunAlways(window, Variant::Full,
                     [style](std::u16string_view text) { return ops::ToIdentifierCase(text, style); });
}

// DecimalText is given a signed 64-bit value, hence the cast; line, column and offset counts stay
// far below its limit.
std::u16string Decimal(std::size_t value)
{
    return util::DecimalText(static_cast<std::int64_t>(value));
}

// The offset in the active text of a part of it that a command computes from (the selection, or
// the whole text), so that a place is told as the status line counts it.
std::size_t OffsetInActiveText(IMainWindow& window, std::u16string_view part)
{
    // The part is located by address, not by content, so a repeated piece of text cannot be
    // mistaken for an earlier copy. With the selection starting at unit 10 of the active text, the
    // result is 10.
    const std::u16string_view whole = window.GetActiveText();
    // Comparing pointers into different arrays with the built-in <= has no specified result;
    // std::less_equal gives a total order, so the test also holds for a part that lies in other
    // memory.
    const std::less_equal<const char16_t*> notAfter;
    if (notAfter(whole.data(), part.data()) && notAfter(part.data() + part.size(), whole.data() + whole.size()))
        return static_cast<std::size_t>(part.data() - whole.data());
    // A part outside the active text, such as a separate copy, counts as starting at 0, so places
    // are then told relative to the part itself.
    return 0;
}

// The step leaves the error and its place in locals, because the protocol hands back only an
// Outcome. The dialog is shown from inside the step; the result for the caller is put together
// after the run.
CommandResult RunJson(IMainWindow& window, ops::JsonLayout layout)
{
    // Stays empty unless the layout itself finds a fault, which is how the code after the run
    // tells a JSON error from a failure of another kind.
    std::optional<ops::JsonError> error;
    ops::TextPlace place{};
    const Outcome outcome =
        RunCommand(window, Variant::RecordAfterCompute, [&](std::u16string_view text) -> std::optional<std::u16string> {
            std::variant<std::u16string, ops::JsonError> laidOut = ops::LayOutJson(text, layout);
            if (std::u16string* result = std::get_if<std::u16string>(&laidOut))
                return std::move(*result);
            error = std::get<ops::JsonError>(laidOut);
            // The error's offset counts from the start of the computed part, while PlaceOf is
            // given the whole active text. For a selection starting at 10 and an error at offset 3
            // within it, the place is that of unit 13.
            const std::size_t partStart = OffsetInActiveText(window, text);
            place = ops::PlaceOf(window.GetActiveText(), partStart + error->offset);
            window.Dialogs().ShowMessage(u"第 " + Decimal(place.line) + u" 行第 " + Decimal(place.column) + u" 列：" +
                                         std::u16string(ops::JsonProblemText(error->problem)));
            return std::nullopt;
        });
    // A failure without a recorded error did not come from the JSON, so no line or column is made
    // up for it and the reason stays empty.
    if (outcome != Outcome::Failed || !error)
        return Reported(outcome);
    // The reason is in English and the summary in Chinese. Copying the chars one by one into
    // UTF-16 units is exact for ASCII text.
    const std::string_view problem = ops::JsonProblemTextEnglish(error->problem);
    return {Outcome::Failed,
            u"line " + Decimal(place.line) + u", column " + Decimal(place.column) + u": " +
                std::u16string(problem.begin(), problem.end()),
            u"JSON 有误（第 " + Decimal(place.line) + u" 行第 " + Decimal(place.column) + u" 列）"};
}

}  // namespace

// Goes through RunReport, which gets a callback without a result, so there is no new text to
// store. The returned CommandResult is the default one, whatever the report did.
CommandResult ShowLengthStatistics(IMainWindow& window)
{
    workspace::RunReport(window, [&window](std::u16string_view text) {
        std::size_t unmappable = 0;
        std::u16string message = ops::LengthStatistics(text, window.ByteEncoding(), &unmappable);
        // Noted before the dialog opens, so the window already has the count of characters its
        // byte encoding cannot hold while the message is showing.
        window.NoteUnmappable(unmappable);
        window.Dialogs().ShowMessage(message);
    });
    return {};
}

CommandResult ReverseLines(IMainWindow& window)
{
    return RunAlways(window, Variant::Full, ops::ReverseLines);
}

// Uses RunEditInPlace instead of RunCommand, as RemoveLineBreaks does: the operation is handed
// over directly, with no computing step around it.
CommandResult RemoveBlanks(IMainWindow& window)
{
    return Reported(workspace::RunEditInPlace(window, ops::RemoveBlanks));
}

CommandResult RemoveLineBreaks(IMainWindow& window)
{
    return Reported(workspace::RunEditInPlace(window, ops::RemoveLineBreaks));
}

// The group size is captured by value and passed on unchanged; no range is checked here.
CommandResult SplitIntoGroups(IMainWindow& window, std::uint32_t groupSize)
{
    return Reported(
        RunCommand(window, Variant::EndIfEmpty, [groupSize](std::u16string_view text) -> std::optional<std::u16string> {
            return ops::SplitIntoGroups(text, groupSize);
        }));
}

// As with the other DeleteSpacesFirst commands, a stop is reported as kNoHex, since the text may
// look non-empty to the user.
CommandResult HexLineXor(IMainWindow& window)
{
    return RunAlways(window, Variant::DeleteSpacesFirst, ops::HexLineXor);
}

CommandResult HexLinesToColumns(IMainWindow& window)
{
    return RunAlways(window, Variant::DeleteSpacesFirst, ops::HexLinesToColumns);
}

// The path is asked for before RunCommand starts, and every result after the choice carries it in
// chosenFile or beside the failure reason. The step ignores the text it is given, because its
// input is the file.
CommandResult ShowFileMD5(IMainWindow& window)
{
    const std::u16string path = window.Dialogs().AskOpenFile();
    if (path.empty())
        return {Outcome::Stopped, kCancelled};
    std::string error;
    const Outcome outcome = RunCommand(
        window, Variant::Full,
        [&path, &error](std::u16string_view) -> std::optional<std::u16string> {
            return ops::FileMD5Text(path, &error);
        },
        workspace::Scope::Whole);
    // FileMD5Text can yield a text and still set error, so the protocol ends in Done although
    // hashing failed. This check turns that case into Failed for the caller.
    if (outcome == Outcome::Done && !error.empty())
        return {Outcome::Failed,
                u"cannot hash " + util::ShownFileName(path) + u": " + std::u16string(error.begin(), error.end()),
                {},
                path};
    CommandResult result = Reported(outcome);
    result.chosenFile = path;
    return result;
}

CommandResult FloatBytes(IMainWindow& window)
{
    return RunAlways(window, Variant::Full, ops::FloatBytes);
}

CommandResult BinToHex(IMainWindow& window)
{
    return RunAlways(window, Variant::EndIfEmpty, ops::BinToHex);
}

// Written out instead of using RunAlways, because the step also has to report the unmappable count
// to the window. The encoding is read when the step runs.
CommandResult AsciiToHex(IMainWindow& window)
{
    return Reported(
        RunCommand(window, Variant::EndIfEmpty, [&window](std::u16string_view text) -> std::optional<std::u16string> {
            std::size_t unmappable = 0;
            std::u16string hex = ops::AsciiToHex(text, window.ByteEncoding(), &unmappable);
            window.NoteUnmappable(unmappable);
            return hex;
        }));
}

// Does not go through RunAlways, so it must name kNoHex itself; otherwise a stop would be told as
// kEmptyText.
CommandResult HexToChar(IMainWindow& window)
{
    return Reported(RunCommand(window, Variant::DeleteSpacesFirst,
                               [&window](std::u16string_view text) -> std::optional<std::u16string> {
                                   return ops::HexToChar(text, window.ByteEncoding());
                               }),
                    kNoHex);
}

CommandResult UpperCase(IMainWindow& window)
{
    return RunAlways(window, Variant::Full, ops::UpperCase);
}

CommandResult LowerCase(IMainWindow& window)
{
    return RunAlways(window, Variant::Full, ops::LowerCase);
}

CommandResult SwapCase(IMainWindow& window)
{
    return RunAlways(window, Variant::Full, ops::SwapCase);
}

// The text passed to the step is ignored: the result is made from nothing the user typed.
CommandResult MakeHeaderGuid(IMainWindow& window)
{
    return Reported(RunCommand(window, Variant::Full, [](std::u16string_view) -> std::optional<std::u16string> {
        return ops::MakeHeaderGuid();
    }));
}

// Works in two phases: WriteCHeader produces the file, and only after it succeeds does RunCommand
// put the success text into the workspace. Swapping them could announce a header that was never
// written.
CommandResult BinToCHeader(IMainWindow& window)
{
    const std::u16string path = window.Dialogs().AskOpenFile();
    if (path.empty())
        return {Outcome::Stopped, kCancelled};
    // The header is written before the workspace is touched; a failure is reported and leaves
    // the workspace and its history as they were (a header left unfinished is removed).
    ops::HeaderResult header;
    // This call runs outside RunCommand, so lack of memory has to be caught and reported here.
    try {
        header = ops::WriteCHeader(path);
    } catch (const std::bad_alloc&) {
        workspace::ReportOutOfMemory(window, false);
        return {Outcome::Failed, std::u16string(workspace::kOutOfMemoryMessage)};
    }
    if (!header.ok) {
        // Names header.failedPath, not path, because the file that failed need not be the one the
        // user chose.
        std::u16string message =
            u"生成C语言数组头文件 - 失败\r\n\r\n文件名：" + util::ShownFileName(header.failedPath) + u"\r\n原因：";
        message.append(header.error.begin(), header.error.end());
        window.Dialogs().ShowMessage(message);
        return {Outcome::Failed, message};
    }
    CommandResult result = Reported(RunCommand(
        window, Variant::Full,
        [&path](std::u16string_view) -> std::optional<std::u16string> { return ops::CHeaderSuccessText(path); },
        workspace::Scope::Whole));
    result.chosenFile = path;
    return result;
}

CommandResult ToCharArray(IMainWindow& window)
{
    return RunLiteral(window, ops::LiteralKind::CharArray);
}
CommandResult ToTcharArray(IMainWindow& window)
{
    return RunLiteral(window, ops::LiteralKind::TcharArray);
}
CommandResult ToJavaString(IMainWindow& window)
{
    return RunLiteral(window, ops::LiteralKind::JavaString);
}
CommandResult ToJavaStringBuffer(IMainWindow& window)
{
    return RunLiteral(window, ops::LiteralKind::JavaStringBuffer);
}
CommandResult ToJavaSingleLine(IMainWindow& window)
{
    return RunLiteral(window, ops::LiteralKind::JavaSingleLine);
}

CommandResult ExcelSplit(IMainWindow& window)
{
    // ops::ExcelSplit gives what RegexReplace gives with the page's fixed pattern and format, in
    // one pass; only memory can fail, and the protocol reports that.
    return Reported(
        RunCommand(window, Variant::RecordAfterCompute,
                   [](std::u16string_view text) -> std::optional<std::u16string> { return ops::ExcelSplit(text); }));
}

CommandResult SortLines(IMainWindow& window)
{
    return RunLineOrder(window, ops::LineOrder::CodePoint);
}
CommandResult SortLinesNatural(IMainWindow& window)
{
    return RunLineOrder(window, ops::LineOrder::Natural);
}
CommandResult SortLinesNumeric(IMainWindow& window)
{
    return RunLineOrder(window, ops::LineOrder::Numeric);
}
// Runs ops::ReorderLines with Reversed, whereas the command ReverseLines runs the separate
// operation ops::ReverseLines; the similar names do not make them interchangeable.
CommandResult ReverseLineOrder(IMainWindow& window)
{
    return RunLineOrder(window, ops::LineOrder::Reversed);
}
CommandResult UniqueLines(IMainWindow& window)
{
    return RunLineOrder(window, ops::LineOrder::Unique);
}

// This and the next four commands differ only in the style they pass to RunIdentifierCase.
CommandResult CamelCase(IMainWindow& window)
{
    return RunIdentifierCase(window, ops::IdentifierCase::Camel);
}
CommandResult PascalCase(IMainWindow& window)
{
    return RunIdentifierCase(window, ops::IdentifierCase::Pascal);
}
CommandResult SnakeCase(IMainWindow& window)
{
    return RunIdentifierCase(window, ops::IdentifierCase::Snake);
}
CommandResult ConstantCase(IMainWindow& window)
{
    return RunIdentifierCase(window, ops::IdentifierCase::Constant);
}
CommandResult KebabCase(IMainWindow& window)
{
    return RunIdentifierCase(window, ops::IdentifierCase::Kebab);
}

CommandResult JsonFormat(IMainWindow& window)
{
    return RunJson(window, ops::JsonLayout::Indented);
}
CommandResult JsonMinify(IMainWindow& window)
{
    return RunJson(window, ops::JsonLayout::Minified);
}

// Repeated calls step through the matches by way of the selection: a match at 5 to 8 becomes the
// selection, so the next call hands 8 to the search. A failed search sets the selection to 0, 0,
// so the following call starts from 0.
CommandResult RegexFind(IMainWindow& window, const std::u16string& pattern)
{
    // The controls are pulled before GetActiveText and SelectionEnd are read, so that both are
    // taken after the update.
    if (!workspace::PullControls(window))
        return {Outcome::Failed, std::u16string(workspace::kOutOfMemoryMessage)};
    workspace::IEditControl& edit = window.GetActiveEdit();
    ops::FindResult found;
    try {
        found = ops::RegexFindInText(window.GetActiveText(), edit.SelectionEnd(), pattern);
    } catch (const std::bad_alloc&) {
        workspace::ReportOutOfMemory(window, false);
        return {Outcome::Failed, std::u16string(workspace::kOutOfMemoryMessage)};
    }
    const bool matched = found.status == ops::FindResult::Status::Found;
    if (!matched)
        window.Dialogs().Beep();
    edit.SetFocus();
    if (matched)
        edit.SetSelection(found.selection.start, found.selection.end);
    else
        edit.SetSelection(0, 0);
    // The beep is not heard everywhere: the status line says it too.
    switch (found.status) {
    // Only Found is Done; the other three are failures with their own summaries, so a bad pattern
    // and an abandoned search are not mistaken for a missing match.
    case ops::FindResult::Status::Found: return {Outcome::Done, {}, u"找到了"};
    case ops::FindResult::Status::NoMatch: return {Outcome::Failed, u"no match", u"未找到"};
    case ops::FindResult::Status::BadPattern:
        return {Outcome::Failed, std::u16string(kBadPatternMessage), u"表达式有误"};
    case ops::FindResult::Status::Abandoned: return {Outcome::Failed, kAbandonedSearch, u"查找中止：超出匹配的限度"};
    }
    return {};
}

// RegexReplace answers false both for a pattern that does not compile and for a search that hit a
// limit; IsValidPattern tells the two apart. The replacement count comes back through a local,
// since the step can return only the text.
CommandResult RegexReplaceAll(IMainWindow& window, const std::u16string& pattern, const std::u16string& format)
{
    std::size_t replacements = 0;
    const Outcome outcome =
        RunCommand(window, Variant::RecordAfterCompute, [&](std::u16string_view text) -> std::optional<std::u16string> {
            std::u16string result;
            if (!window.RegexReplace(text, pattern, format, result, &replacements)) {
                // A pattern that compiles failed by the engine's limits, not by its own fault.
                window.Dialogs().ShowMessage(
                    std::u16string(ops::IsValidPattern(pattern) ? kAbandonedReplaceMessage : kBadPatternMessage));
                return std::nullopt;
            }
            return result;
        });
    // Repeats the test made in the step, so the returned reason agrees with the message the step
    // showed.
    if (outcome == Outcome::Failed && ops::IsValidPattern(pattern))
        return {Outcome::Failed, std::u16string(kAbandonedReplaceMessage) + u"\r\n\r\n(" + kAbandonedSearch + u")",
                u"替换中止：超出匹配的限度"};
    CommandResult result = Reported(outcome, kEmptyText, std::u16string(kBadPatternMessage));
    // The count is told only after Done, including a count of 0; a stop gets an empty summary and
    // leaves the explanation to its reason.
    result.summary = outcome == Outcome::Done
                         ? u"替换了 " + util::DecimalText(static_cast<std::int64_t>(replacements)) + u" 处"
                     : outcome == Outcome::Failed ? u"表达式有误"
                                                  : u"";
    return result;
}

}  // namespace commands
