/*
 * Carries values between the workspace and plain fields that stand in for widgets. UpdateData
 * copies in either direction, so whichever side was changed last must be copied before the other
 * overwrites it.
 */
#include "tests/support/HeadlessWindow.h"

#include "util/Digits.h"

namespace workspace {

HeadlessWindow::HeadlessWindow()
{
    // The edits point at strings inside this object; a copied window would still point into the
    // original.
    m_edit.m_text = &m_controls.edit;
    m_wrapEdit.m_text = &m_controls.wrapEdit;
}

namespace {

// Reads leading digits only: "12a3" gives 12, and an empty string gives 0.
std::int32_t CounterValue(const std::u16string& shown)
{
    std::int32_t value = 0;
    for (char16_t c : shown) {
        if (c < u'0' || c > u'9')
            break;
        value = value * 10 + (c - u'0');
    }
    return value;
}

}  // namespace

void HeadlessWindow::UpdateData(bool pull)
{
    Workspace& w = m_workspace;
    if (pull) {
        w.m_text = m_controls.edit;
        w.m_wrapText = m_controls.wrapEdit;
        w.m_undoCount = CounterValue(m_controls.undoCounter);
        w.m_redoCount = CounterValue(m_controls.redoCounter);
        w.m_wordWrap = m_controls.wordWrapChecked;
    } else {
        m_controls.edit = w.m_text;
        m_controls.wrapEdit = w.m_wrapText;
        m_controls.undoCounter = util::DecimalText(w.m_undoCount);
        m_controls.redoCounter = util::DecimalText(w.m_redoCount);
        m_controls.wordWrapChecked = w.m_wordWrap;
    }
}

// Leaves the edit texts alone, so typing not yet pulled survives.
void HeadlessWindow::ShowCounters()
{
    m_controls.undoCounter = util::DecimalText(m_workspace.m_undoCount);
    m_controls.redoCounter = util::DecimalText(m_workspace.m_redoCount);
}

IEditControl& HeadlessWindow::GetActiveEdit()
{
    // Goes by the workspace's flag: ticking wordWrapChecked counts only after a pull.
    if (m_workspace.m_wordWrap)
        return m_wrapEdit;
    return m_edit;
}

std::u16string& HeadlessWindow::VisibleEditText()
{
    return m_controls.wrapEditVisible ? m_controls.wrapEdit : m_controls.edit;
}

}  // namespace workspace
