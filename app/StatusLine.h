#pragma once
// The line at the bottom of the main window: where the caret is, how long the selection is (in
// characters and in the bytes of the chosen encoding), how long the text is, the encoding, the
// style of the line breaks and how the last operation ended. It follows the workspace edit
// control in use. A big text or selection is counted on a thread of its own, so that moving the
// caret never waits for it; what has not been counted yet shows as "…".

#include <QBasicTimer>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "app/BackgroundJob.h"
#include "util/Encoding.h"
#include "workspace/StatusCounts.h"

class QLabel;

namespace app {

class WorkspaceEdit;

class StatusLine : public QWidget {
public:
    explicit StatusLine(QWidget* parent);

    // The edit control whose caret, selection and text are shown.
    void Follow(WorkspaceEdit* edit);
    void SetEncoding(util::Encoding encoding);
    // How the last operation ended.
    void ShowOutcome(const QString& text);
    // Counts again soon (the edit control changed).
    void Refresh();
    // Counts now, for a window that must show the counts at once (and the tests).
    void UpdateNow();

    // The texts shown, for the tests and assistive technologies.
    QString CaretText() const;
    QString SelectionText() const;
    QString TotalText() const;
    QString EncodingText() const;
    QString LineBreaksText() const;
    QString OutcomeText() const;
    // The edit control is about to change its text: a count under way lets go of the text (it
    // would otherwise hold a reference that makes the change copy the whole text) and is made
    // again after the change.
    void BeforeEdit() { m_job.Cancel(); }
    // Whether counts of a big text or selection are still being made.
    bool Counting() const { return m_job.Running(); }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void ShowTotals();
    void ShowSelection();

    WorkspaceEdit* m_edit = nullptr;
    util::Encoding m_encoding = util::Encoding::CodePage936;
    QLabel* m_caret;
    QLabel* m_selection;
    QLabel* m_total;
    QLabel* m_encodingLabel;
    QLabel* m_lineBreaks;
    QLabel* m_outcome;
    QBasicTimer m_timer;
    BackgroundJob m_job;

    // What was counted, and for which text and selection: counted once per change.
    struct Totals {
        const WorkspaceEdit* edit = nullptr;
        std::uint64_t revision = 0;
        std::size_t characters = 0;
        workspace::LineBreaks breaks = workspace::LineBreaks::None;
    };
    struct SelectionCounts {
        const WorkspaceEdit* edit = nullptr;
        std::uint64_t revision = 0;
        std::size_t start = 0;
        std::size_t end = 0;
        util::Encoding encoding = util::Encoding::CodePage936;
        workspace::PieceCounts counts;
    };
    std::optional<Totals> m_totals;
    std::optional<SelectionCounts> m_selectionCounts;
};

}  // namespace app
