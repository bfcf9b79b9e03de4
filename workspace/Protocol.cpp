#include "workspace/Protocol.h"

#include "ops/TextOps.h"

namespace workspace {

namespace {

// Steps 5 to 7: write the new text, record it, push the controls.
void WriteAndRecord(IMainWindow& window, std::u16string&& result)
{
    window.GetActiveText() = std::move(result);
    window.PushUndoStep();
    window.UpdateData(false);
}

}  // namespace

Outcome RunCommand(IMainWindow& window, Variant variant, const Compute& compute)
{
    window.UpdateData(true);
    std::u16string& active = window.GetActiveText();

    if (variant == Variant::DeleteSpacesFirst)
        ops::DeleteSpaces(active);
    if ((variant == Variant::EndIfEmpty || variant == Variant::DeleteSpacesFirst) && active.empty())
        return Outcome::Stopped;

    if (variant != Variant::RecordAfterCompute)
        window.PushUndoStep();
    std::optional<std::u16string> result = compute(window.GetActiveText());
    if (!result)
        return Outcome::Failed;
    if (variant == Variant::RecordAfterCompute)
        window.PushUndoStep();
    WriteAndRecord(window, std::move(*result));
    return Outcome::Done;
}

Outcome RunEditInPlace(IMainWindow& window, const std::function<void(std::u16string& activeText)>& edit)
{
    window.UpdateData(true);
    if (window.GetActiveText().empty())
        return Outcome::Stopped;
    window.PushUndoStep();
    edit(window.GetActiveText());
    window.PushUndoStep();
    window.UpdateData(false);
    return Outcome::Done;
}

void RunReport(IMainWindow& window, const std::function<void(std::u16string_view activeText)>& report)
{
    window.UpdateData(true);
    report(window.GetActiveText());
}

}  // namespace workspace
