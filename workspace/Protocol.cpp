#include "workspace/Protocol.h"

#include <new>

#include "ops/TextOps.h"
#include "util/Progress.h"
#include "util/TextCopy.h"

namespace workspace {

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

// Steps 2 to 7 inside one change of the workspace: a std::bad_alloc on the way rolls the change
// back as it leaves.
Outcome RunChange(IMainWindow& window, Variant variant, const Compute& compute)
{
    Workspace& workspace = window.GetWorkspace();
    Workspace::Change change(workspace);

    if (variant == Variant::DeleteSpacesFirst) {
        // Into a new text: the one with spaces stays until the change ends.
        const std::u16string& active = window.GetActiveText();
        if (active.find(u' ') != std::u16string::npos) {
            std::u16string spaceFree = util::CopyOfText(active);
            ops::DeleteSpaces(spaceFree);
            workspace.ReplaceActiveText(util::SharedText(std::move(spaceFree)));
        }
    }
    if ((variant == Variant::EndIfEmpty || variant == Variant::DeleteSpacesFirst) && window.GetActiveText().empty()) {
        change.Commit();
        return Outcome::Stopped;
    }

    if (variant != Variant::RecordAfterCompute)
        window.PushUndoStep();
    std::optional<std::u16string> result = compute(window.GetActiveText());
    if (!result) {
        change.Commit();
        return Outcome::Failed;
    }
    if (variant == Variant::RecordAfterCompute)
        window.PushUndoStep();

    // Steps 5 to 7: write the new text, record it, push the controls; the counters show the
    // lists as the commit leaves them. A cancel stops the command only before it writes.
    util::SharedText written(std::move(*result));
    util::PassPointOfNoReturn();
    workspace.ReplaceActiveText(std::move(written));
    window.PushUndoStep();
    workspace.SettleCounters();
    window.UpdateData(false);
    change.Commit();
    return Outcome::Done;
}

}  // namespace

Outcome RunCommand(IMainWindow& window, Variant variant, const Compute& compute)
{
    if (!PullControls(window))
        return Outcome::Failed;
    try {
        return RunChange(window, variant, compute);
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
