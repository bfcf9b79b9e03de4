#pragma once
// One of the two workspace edit controls (1000 without wrap, 1020 with wrap): a QPlainTextEdit
// that the window pushes its text into and pulls it back from, and that offers its selection in
// workspace positions (CR LF counting two).

#include <QPlainTextEdit>

#include <cstddef>
#include <string>

#include "workspace/MainWindow.h"

namespace app {

class WorkspaceEdit : public QPlainTextEdit, public workspace::IEditControl {
public:
    WorkspaceEdit(bool wrap, QWidget* parent);

    // Shows text. A text equal to the one shown, with no typing since, is not set again: that
    // keeps the caret and the scroll position and spares re-laying out a large text.
    void Push(const std::u16string& text);
    // The text shown, as workspace text. While the user has not typed since the last push this
    // is exactly the pushed text, so characters that the control turns into line breaks (a lone
    // CR or LF, U+2029) survive; after typing it is the control's text with CR LF line breaks.
    void Pull(std::u16string& field) const;

    // IEditControl, in workspace positions. A selection set here reads back exactly as it was
    // given while the user leaves the control alone, even when an end lies between the CR and
    // the LF of a line break (the control shows the whole line break selected, or the caret
    // before it); Find goes on from exactly the end of its match.
    std::size_t SelectionStart() const override;
    std::size_t SelectionEnd() const override;
    void SetSelection(std::size_t start, std::size_t end) override;
    void SetFocus() override;
    void SelectAll() override;

private:
    // The workspace form of what the control shows, read from the control after typing.
    const std::u16string& ShownText() const;
    std::size_t ToWorkspace(int controlPos) const;

    // The selection last set, in both kinds of positions, with the document's revision then.
    struct SetSelectionRecord {
        int revision = -1;
        int anchor = 0;
        int position = 0;
        std::size_t start = 0;
        std::size_t end = 0;
    };
    const SetSelectionRecord* UnchangedSelection() const;

    mutable std::u16string m_shown;
    SetSelectionRecord m_setSelection;
};

}  // namespace app
