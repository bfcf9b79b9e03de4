#pragma once
// The find bar under the workspace (Ctrl+F opens it, F3 and Shift+F3 go to the next and the
// previous match, Escape closes it): plain text or a regular expression of the program's grammar,
// with or without regard to case. Every match is highlighted in the edit control and counted
// ("第 3 / 17 个"); a step past the last match goes round to the first with a note. A small text
// is searched again as the user types; a big one when the user steps, as long work of the window
// (progress with Cancel, the window keeps painting).

#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ops/Regex.h"
#include "workspace/MainWindow.h"
#include "workspace/TextFind.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace app {

class WorkspaceEdit;

class FindBar : public QWidget {
public:
    // activeEdit: the workspace edit control in use now.
    FindBar(workspace::IMainWindow& window, std::function<WorkspaceEdit*()> activeEdit, QWidget* parent);

    // Shows the bar with the focus in its field; a short selection of one line becomes what is
    // looked for.
    void Open();
    // Hides the bar, removes the highlights and gives the focus back to the workspace.
    void Close();
    void FindNext() { Step(true); }
    void FindPrevious() { Step(false); }

    QLineEdit* Field() const { return m_field; }
    QCheckBox* RegexCheck() const { return m_regex; }
    QCheckBox* CaseCheck() const { return m_matchCase; }
    QLabel* CountLabel() const { return m_count; }
    QLabel* NoteLabel() const { return m_note; }
    // The matches of the last search, while they hold for the text shown.
    const std::vector<ops::Selection>& Matches() const { return *m_matches; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    workspace::FindQuery Query() const;
    // Whether m_matches hold for the query and the text shown now.
    bool Current() const;
    // Searches the text shown for the query; false when there is nothing to step to (a bad
    // pattern, a search that was abandoned or cancelled). As long work for a big text.
    bool Search();
    // The query changed: a small text is searched at once, a big one at the next step.
    void OnQueryChanged();
    void Step(bool forward);
    void ShowCount(std::optional<std::size_t> index);
    void Highlight();

    workspace::IMainWindow& m_window;
    std::function<WorkspaceEdit*()> m_activeEdit;
    QLineEdit* m_field;
    QCheckBox* m_regex;
    QCheckBox* m_matchCase;
    QPushButton* m_previous;
    QPushButton* m_next;
    QLabel* m_count;
    QLabel* m_note;

    // What the matches were found for.
    std::shared_ptr<const std::vector<ops::Selection>> m_matches = std::make_shared<std::vector<ops::Selection>>();
    std::optional<workspace::FindQuery> m_searchedQuery;
    const WorkspaceEdit* m_searchedEdit = nullptr;
    std::uint64_t m_searchedRevision = 0;
};

}  // namespace app
