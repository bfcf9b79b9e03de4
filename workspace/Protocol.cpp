#include "workspace/Protocol.h"

#include <algorithm>
#include <new>

#include "ops/TextOps.h"
#include "util/Progress.h"
#include "util/TextCopy.h"

namespace workspace {

std::u16string OutcomeText(std::u16string_view caption, const CommandResult& result)
{
    if (!result.summary.empty())
        return result.summary;
    std::u16string text(caption);
    switch (result.outcome) {
    case Outcome::Done: return text + u"：完成";
    case Outcome::Stopped: return text + u"：未处理";
    case Outcome::Failed: return text + u"：失败";
    }
    return text;
}

void ReportOutOfMemory(IMainWindow& window, bool restoreControls) noexcept
{
    try {
        if (restoreControls)
            window.RestoreControls();
    } catch (...) {
        // The controls keep what they show; the fields are already back.
    }
    try {
        window.Dialogs().ShowMessage(std::u16string(kOutOfMemoryMessage));
    } catch (...) {
        try {
            window.Dialogs().Beep();
        } catch (...) {}
    }
}

bool PullControls(IMainWindow& window)
{
    try {
        window.UpdateData(true);
        return true;
    } catch (const std::bad_alloc&) {
        ReportOutOfMemory(window, false);
        return false;
    }
}

namespace {

// The part of the active text a command works on: [start, end), the whole text unless the
// window takes only a selection that is not empty.
struct Part {
    std::size_t start = 0;
    std::size_t end = 0;
    bool whole = true;
};

Part PartToWorkOn(IMainWindow& window, Scope scope)
{
    const std::size_t size = window.GetActiveText().size();
    if (scope == Scope::SelectionOrWhole && window.SelectionOnly()) {
        const IEditControl& edit = window.GetActiveEdit();
        const std::size_t first = std::min(edit.SelectionStart(), size);
        const std::size_t last = std::min(edit.SelectionEnd(), size);
        if (first != last)
            return {std::min(first, last), std::max(first, last), false};
    }
    return {0, size, true};
}

// The active text with [part.start, part.end) replaced by replacement.
std::u16string Spliced(std::u16string_view active, const Part& part, std::u16string_view replacement)
{
    std::u16string text;
    text.reserve(active.size() - (part.end - part.start) + replacement.size());
    text.append(active.substr(0, part.start)).append(replacement).append(active.substr(part.end));
    return text;
}

// Steps 2 to 7 inside one change of the workspace: a std::bad_alloc on the way rolls the change
// back as it leaves.
Outcome RunChange(IMainWindow& window, Variant variant, const Compute& compute, Scope scope)
{
    Workspace& workspace = window.GetWorkspace();
    Workspace::Change change(workspace);
    Part part = PartToWorkOn(window, scope);
    const auto partText = [&window, &part] {
        return std::u16string_view(window.GetActiveText()).substr(part.start, part.end - part.start);
    };

    if (variant == Variant::DeleteSpacesFirst) {
        // Into a new text: the one with spaces stays until the change ends.
        if (partText().find(u' ') != std::u16string_view::npos) {
            std::u16string spaceFree = util::CopyOfText(partText());
            ops::DeleteSpaces(spaceFree);
            if (!part.whole)
                spaceFree = Spliced(window.GetActiveText(), part, spaceFree);
            const std::size_t removed = window.GetActiveText().size() - spaceFree.size();
            workspace.ReplaceActiveText(util::SharedText(std::move(spaceFree)));
            part.end -= removed;
        }
    }
    if ((variant == Variant::EndIfEmpty || variant == Variant::DeleteSpacesFirst) && part.start == part.end) {
        change.Commit();
        return Outcome::Stopped;
    }

    if (variant != Variant::RecordAfterCompute)
        window.PushUndoStep();
    std::optional<std::u16string> result = compute(partText());
    if (!result) {
        change.Commit();
        return Outcome::Failed;
    }
    if (variant == Variant::RecordAfterCompute)
        window.PushUndoStep();
    const std::size_t resultSize = result->size();
    if (!part.whole)
        result = Spliced(window.GetActiveText(), part, *result);

    // Steps 5 to 7: write the new text, record it, push the controls; the counters show the
    // lists as the commit leaves them. A cancel stops the command only before it writes.
    util::SharedText written(std::move(*result));
    util::PassPointOfNoReturn();
    workspace.ReplaceActiveText(std::move(written));
    window.PushUndoStep();
    workspace.SettleCounters();
    window.UpdateData(false);
    if (!part.whole)
        window.GetActiveEdit().SetSelection(part.start, part.start + resultSize);
    change.Commit();
    return Outcome::Done;
}

}  // namespace

Outcome RunCommand(IMainWindow& window, Variant variant, const Compute& compute, Scope scope)
{
    if (!PullControls(window))
        return Outcome::Failed;
    try {
        return RunChange(window, variant, compute, scope);
    } catch (const std::bad_alloc&) {
        ReportOutOfMemory(window, true);
        return Outcome::Failed;
    }
}

Outcome RunEditInPlace(IMainWindow& window, const std::function<void(std::u16string& activeText)>& edit)
{
    // The edit works on a copy, so that the text it started from is still there if memory runs
    // out before the end.
    return RunCommand(window, Variant::EndIfEmpty, [&edit](std::u16string_view text) -> std::optional<std::u16string> {
        std::u16string edited = util::CopyOfText(text);
        edit(edited);
        return edited;
    });
}

void RunReport(IMainWindow& window, const std::function<void(std::u16string_view activeText)>& report)
{
    if (!PullControls(window))
        return;
    try {
        report(window.GetActiveText());
    } catch (const std::bad_alloc&) {
        ReportOutOfMemory(window, false);
    }
}

}  // namespace workspace
