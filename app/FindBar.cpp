/*
 * Searches the active edit control for the query in the bar, highlights the matches and steps
 * through them. A change of the query reaches OnQueryChanged, which searches a small text at once
 * and leaves a big one to Step. Search stores its matches together with the query, edit control
 * and revision they belong to. Current compares these with the present state, so that Open and
 * Step search again only when something has changed.
 */
#include "app/FindBar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <utility>

#include "app/TextBinding.h"
#include "app/WorkspaceEdit.h"

namespace app {

namespace {

// Texts up to this many units are searched again at every change of the query; a longer one is
// searched when the user steps. Plain text is found in a few milliseconds there and is searched
// on the GUI thread; a pattern may be slow on any text and is always searched as long work.
constexpr std::size_t kSearchAsTypedUnits = std::size_t{1} << 20;
// A selection up to this long, within one line, is what Open looks for.
constexpr std::size_t kLongestTakenSelection = 200;

}  // namespace

FindBar::FindBar(workspace::IMainWindow& window, std::function<WorkspaceEdit*()> activeEdit, QWidget* parent)
    : QWidget(parent), m_window(window), m_activeEdit(std::move(activeEdit))
{
    setObjectName(QStringLiteral("findBar"));
    setAccessibleName(ToQString(u"查找栏"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    auto* label = new QLabel(ToQString(u"查找(&F)："), this);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("findText"));
    m_field->setAccessibleName(ToQString(u"查找内容"));
    m_field->setClearButtonEnabled(true);
    label->setBuddy(m_field);
    m_regex = new QCheckBox(ToQString(u"正则(&G)"), this);
    m_regex->setObjectName(QStringLiteral("findRegex"));
    m_regex->setToolTip(ToQString(u"按正则表达式查找（与正则表达式页相同的语法）"));
    m_matchCase = new QCheckBox(ToQString(u"区分大小写(&C)"), this);
    m_matchCase->setObjectName(QStringLiteral("findMatchCase"));
    m_previous = new QPushButton(ToQString(u"上一个"), this);
    m_previous->setObjectName(QStringLiteral("findPrevious"));
    m_previous->setToolTip(ToQString(u"上一个 (Shift+F3)"));
    m_next = new QPushButton(ToQString(u"下一个"), this);
    m_next->setObjectName(QStringLiteral("findNext"));
    m_next->setToolTip(ToQString(u"下一个 (F3)"));
    for (QPushButton* button : {m_previous, m_next}) {
        // Without this, Enter in a dialog could press one of these buttons. Tab-only focus keeps
        // the cursor in the field when a button is clicked with the mouse.
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::TabFocus);
    }
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("findCount"));
    // Room for five-digit counts is reserved, so the row does not shift while stepping.
    m_count->setMinimumWidth(fontMetrics().horizontalAdvance(ToQString(u"第 10000 / 10000 个")));
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("findNote"));
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("findClose"));
    close->setText(QStringLiteral("×"));
    close->setAutoRaise(true);
    close->setToolTip(ToQString(u"关闭查找栏 (Esc)"));
    close->setAccessibleName(ToQString(u"关闭查找栏"));

    layout->addWidget(label);
    layout->addWidget(m_field, 2);
    layout->addWidget(m_regex);
    layout->addWidget(m_matchCase);
    layout->addWidget(m_previous);
    layout->addWidget(m_next);
    layout->addWidget(m_count);
    layout->addWidget(m_note, 1);
    layout->addWidget(close);

    connect(m_field, &QLineEdit::textChanged, this, &FindBar::OnQueryChanged);
    connect(m_regex, &QCheckBox::toggled, this, &FindBar::OnQueryChanged);
    connect(m_matchCase, &QCheckBox::toggled, this, &FindBar::OnQueryChanged);
    connect(m_previous, &QPushButton::clicked, this, &FindBar::FindPrevious);
    connect(m_next, &QPushButton::clicked, this, &FindBar::FindNext);
    connect(close, &QToolButton::clicked, this, &FindBar::Close);
    hide();
}

void FindBar::Open()
{
    WorkspaceEdit* edit = m_activeEdit();
    const std::u16string_view selected = edit->SelectedText();
    // Otherwise the field keeps its earlier text: 200 units are still taken, 201 are not. If the
    // bar is already visible, a changed text starts a search from here through textChanged; if it
    // is hidden, OnQueryChanged returns at once and the search follows after show().
    if (!selected.empty() && selected.size() <= kLongestTakenSelection &&
        selected.find_first_of(u"\r\n") == std::u16string_view::npos)
        m_field->setText(ToQString(selected));
    show();
    m_field->setFocus();
    m_field->selectAll();
    // Hiding the bar removed the highlights but kept m_matches, so matches that still hold are
    // only shown again, without a search.
    if (!Current())
        OnQueryChanged();
    else
        Highlight();
}

void FindBar::Close()
{
    hide();
    m_activeEdit()->setFocus();
}

void FindBar::hideEvent(QHideEvent* event)
{
    // Clearing here rather than in Close covers every way the bar gets hidden, for example
    // together with its parent.
    QWidget::hideEvent(event);
    m_activeEdit()->SetHighlights(nullptr);
}

void FindBar::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        Close();
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter steps forward, Shift+Enter back; it never reaches the window (which would close).
        Step(!(event->modifiers() & Qt::ShiftModifier));
        event->accept();
        return;
    default: QWidget::keyPressEvent(event);
    }
}

workspace::FindQuery FindBar::Query() const
{
    return {ToU16String(m_field->text()), m_regex->isChecked(), m_matchCase->isChecked()};
}

bool FindBar::Current() const
{
    const WorkspaceEdit* edit = m_activeEdit();
    // All four must hold: a search has succeeded, and the query, the edit control and its revision
    // are unchanged since. m_searchedEdit is only compared, never dereferenced.
    return m_searchedQuery && *m_searchedQuery == Query() && m_searchedEdit == edit &&
           m_searchedRevision == edit->Revision();
}

bool FindBar::Search()
{
    WorkspaceEdit* edit = m_activeEdit();
    const workspace::FindQuery query = Query();
    const util::SharedText text = edit->Buffer().Shared();
    // Stays empty unless the search runs to its end, which is how a cancelled run is told apart
    // from one that found no matches.
    std::optional<ops::AllMatches> found;
    const auto search = [&found, &text, &query] { found = workspace::FindAllMatches(text.Get(), query); };
    // Both conditions are needed: a pattern goes through RunLongWork even on a short text.
    if (!query.regex && text.size() <= kSearchAsTypedUnits)
        search();
    else
        m_window.RunLongWork(search);  // ends without a result when cancelled
    // If "a" was being searched when the user typed "ab", the result for "a" is dropped before
    // anything is stored. The timer starts the new search only after this call has returned, since
    // OnQueryChanged does nothing while the window is busy.
    if (Query() != query) {
        // The user changed the query while it ran: that one is searched next.
        QTimer::singleShot(0, this, &FindBar::OnQueryChanged);
        return false;
    }
    // From here the old result is void. A new empty vector replaces it, so m_matches is never
    // null, and the cleared m_searchedQuery keeps Current false if one of the returns below is
    // taken.
    m_matches = std::make_shared<std::vector<ops::Selection>>();
    m_searchedQuery.reset();
    edit->SetHighlights(nullptr);
    if (!found) {
        m_count->clear();
        m_note->setText(ToQString(u"已取消"));
        return false;
    }
    switch (found->status) {
    case ops::AllMatches::Status::Found: break;
    case ops::AllMatches::Status::BadPattern:
        m_count->clear();
        m_note->setText(ToQString(u"表达式有误"));
        return false;
    case ops::AllMatches::Status::Abandoned:
        m_count->clear();
        m_note->setText(ToQString(u"查找中止：超出匹配的限度"));
        return false;
    }
    m_matches = std::make_shared<std::vector<ops::Selection>>(std::move(found->matches));
    // Set only after a search that succeeded, so a cancelled or failed one is tried again at the
    // next step.
    m_searchedQuery = query;
    m_searchedEdit = edit;
    m_searchedRevision = edit->Revision();
    // An empty query leaves the note blank instead of reporting that nothing was found.
    m_note->setText(m_matches->empty() && !query.text.empty() ? ToQString(u"未找到") : QString());
    Highlight();
    return true;
}

void FindBar::OnQueryChanged()
{
    // While work runs (this bar's own search among it), the search waits for it to end.
    if (!isVisible() || m_window.IsBusy())
        return;
    // A text of exactly 1048576 units is still searched at once; one unit more and the old matches
    // are dropped, as they belong to another query, until the user steps.
    if (m_activeEdit()->Buffer().Size() > kSearchAsTypedUnits) {
        m_matches = std::make_shared<std::vector<ops::Selection>>();
        m_searchedQuery.reset();
        m_activeEdit()->SetHighlights(nullptr);
        m_count->clear();
        m_note->setText(ToQString(u"按 Enter 查找"));
        return;
    }
    if (Search())
        ShowCount(std::nullopt);
}

void FindBar::Step(bool forward)
{
    // A step while the bar is hidden only opens it; no match is selected yet.
    if (!isVisible()) {
        Open();
        return;
    }
    if (m_field->text().isEmpty())
        return;
    // Search runs only if the stored matches no longer hold. When it fails, it has already set the
    // note, which stays.
    if (!Current() && !Search())
        return;
    WorkspaceEdit* edit = m_activeEdit();
    // The step starts from the present selection, not from a remembered index, so moving the
    // cursor changes which match comes next.
    const std::optional<workspace::FindStep> step =
        workspace::StepToMatch(*m_matches, edit->SelectionStart(), edit->SelectionEnd(), forward);
    if (!step) {
        ShowCount(std::nullopt);
        m_note->setText(ToQString(u"未找到"));
        return;
    }
    const ops::Selection& match = (*m_matches)[step->index];
    edit->SetSelection(match.start, match.end);
    ShowCount(step->index);
    // The note is also cleared on an ordinary step, or an earlier message about going round would
    // remain.
    m_note->setText(step->wrapped ? ToQString(workspace::WrapNote(forward)) : QString());
}

void FindBar::ShowCount(std::optional<std::size_t> index)
{
    // The count is blank without a valid search or with an empty query; index is empty when no
    // match has been stepped to.
    m_count->setText(m_searchedQuery && !m_searchedQuery->text.empty()
                         ? ToQString(workspace::MatchCountText(index, m_matches->size()))
                         : QString());
}

void FindBar::Highlight()
{
    // The edit control receives the shared pointer itself, which is why Search replaces the vector
    // instead of changing it.
    m_activeEdit()->SetHighlights(m_matches);
}

}  // namespace app
