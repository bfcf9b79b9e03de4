#pragma once
// The command protocol that every page operation follows, written once:
//   1 pull the controls, 2 record the starting text, 3 read, 4 compute (may stop),
//   5 write the active text, 6 record the result, 7 push the controls.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "workspace/MainWindow.h"

namespace workspace {

enum class Variant {
    Full,                // 1 to 7; an empty text is processed like any other
    EndIfEmpty,          // 1; ends when the active text is empty; 2 to 7
    DeleteSpacesFirst,   // 1; deletes every space from the active buffer; ends if then empty; 2 to 7
    RecordAfterCompute,  // 1, 3, 4 (which may stop with nothing recorded), 2, 5, 6, 7
};

// How a command ended.
enum class Outcome {
    Done,     // it wrote its result (steps 5 to 7 ran), or a report was made
    Stopped,  // it ended early by its own rule (an empty text, a cancelled dialog): nothing written,
              // the controls were not pushed, so they show what they showed before
    Failed,   // the computing step produced no result (a bad pattern, an abandoned search, a file
              // that cannot be read): nothing written
};

// What a command reports to its caller: how it ended and, when it did not end with its result,
// why, in words for the user.
struct CommandResult {
    Outcome outcome = Outcome::Done;
    std::u16string reason;
    // What the window's status line says of it when the command has more to say than that it
    // ended (for example "替换了 12 处"); empty otherwise.
    std::u16string summary = {};
};

// What the status line says after the button with that caption ran: the result's summary, or the
// caption with how the command ended.
std::u16string OutcomeText(std::u16string_view caption, const CommandResult& result);

// Which text a command computes from.
enum class Scope {
    // The selected part when the window takes only the selection and there is one: the result
    // replaces that part alone, is recorded as one step of the whole text and stays selected.
    SelectionOrWhole,
    // Always the whole text: the operations whose text comes from a file.
    Whole,
};

// Computes the new text from the active text; nullopt stops the command at step 4 (Failed).
using Compute = std::function<std::optional<std::u16string>(std::u16string_view activeText)>;

// Every function here either completes or, when memory runs out anywhere from the pull to the
// push, leaves the text, both lists and the counters as they were before the click, shows them in
// the controls and says so with kOutOfMemoryMessage; std::bad_alloc never leaves them.
// util::Cancelled (the window's Cancel, through the work bound to the thread) rolls back the same
// way but is neither reported nor caught: it goes on to the caller, which started the work.

// The message of a click that ran out of memory.
inline constexpr std::u16string_view kOutOfMemoryMessage =
    u"内存不足，操作未能完成\r\n\r\n文本和 [撤销缓冲区]、[恢复缓冲区] 均保持不变";

// Shows kOutOfMemoryMessage, after showing the fields in the controls again when restoreControls
// (a failure after the pull: the fields are back as they were pulled). If even the message box
// cannot get its memory, beeps instead.
void ReportOutOfMemory(IMainWindow& window, bool restoreControls) noexcept;

// Step 1 with the report: false when memory ran out (the controls keep what they show).
bool PullControls(IMainWindow& window);

// Runs one command. Running out of memory is Failed, after the report.
Outcome RunCommand(IMainWindow& window, Variant variant, const Compute& compute, Scope scope = Scope::SelectionOrWhole);

// Steps 1, the empty check and 2, then edit changes the active buffer itself, then 6 and 7: the
// removals that work in place. Stopped on an empty text.
Outcome RunEditInPlace(IMainWindow& window, const std::function<void(std::u16string& activeText)>& edit);

// Steps 1 and 3 only: pulls the controls and lets report read the active text.
void RunReport(IMainWindow& window, const std::function<void(std::u16string_view activeText)>& report);

}  // namespace workspace
