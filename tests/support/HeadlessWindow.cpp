#include "tests/support/HeadlessWindow.h"

#include "util/Digits.h"

namespace workspace {

HeadlessWindow::HeadlessWindow()
{
    edit.text = &controls.edit;
    wrapEdit.text = &controls.wrapEdit;
}

namespace {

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
        w.m_text = controls.edit;
        w.m_wrapText = controls.wrapEdit;
        w.m_undoCount = CounterValue(controls.undoCounter);
        w.m_redoCount = CounterValue(controls.redoCounter);
        w.m_wordWrap = controls.wordWrapChecked;
    } else {
        controls.edit = w.m_text;
        controls.wrapEdit = w.m_wrapText;
        controls.undoCounter = util::DecimalText(w.m_undoCount);
        controls.redoCounter = util::DecimalText(w.m_redoCount);
        controls.wordWrapChecked = w.m_wordWrap;
    }
}

void HeadlessWindow::ShowCounters()
{
    controls.undoCounter = util::DecimalText(m_workspace.m_undoCount);
    controls.redoCounter = util::DecimalText(m_workspace.m_redoCount);
}

IEditControl& HeadlessWindow::GetActiveEdit()
{
    if (m_workspace.m_wordWrap)
        return wrapEdit;
    return edit;
}

std::u16string& HeadlessWindow::VisibleEditText()
{
    return controls.wrapEditVisible ? controls.wrapEdit : controls.edit;
}

}  // namespace workspace
