#pragma once
// An edit control without a widget: a selection and a focus flag. The command line's window uses
// it, and so do the tests' windows.

#include <cstddef>
#include <string>

#include "workspace/MainWindow.h"

namespace workspace {

// An edit control that is only a selection and a focus flag.
class HeadlessEdit : public IEditControl {
public:
    std::size_t SelectionStart() const override { return m_start; }
    std::size_t SelectionEnd() const override { return m_end; }
    void SetSelection(std::size_t s, std::size_t e) override
    {
        m_start = s;
        m_end = e;
    }
    void SetFocus() override { m_focused = true; }
    void SelectAll() override;  // needs the length of the control's text

    std::size_t m_start = 0;
    std::size_t m_end = 0;
    bool m_focused = false;
    const std::u16string* m_text = nullptr;
};

}  // namespace workspace
