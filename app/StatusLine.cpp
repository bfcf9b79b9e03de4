/*
 * Shows caret, selection and text figures for one edit control, and counts them again when they no
 * longer match it. Refresh starts a short timer that leads to UpdateNow, which writes the caret
 * place and then runs ShowSelection and ShowTotals. Both keep their last result together with the
 * control and revision it was made for, and count again when that key differs. Small pieces are
 * counted on the spot, while big ones go to the one shared job, whose end calls UpdateNow again.
 * The selection goes first, so the totals wait while it is being counted.
 */
#include "app/StatusLine.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimerEvent>

#include <algorithm>
#include <memory>

#include "app/TextBinding.h"
#include "app/WorkspaceEdit.h"

namespace app {

namespace {

// Up to this many units a text or a selection is counted at once on the GUI thread (well under a
// millisecond); beyond it on the job's thread.
constexpr std::size_t kCountAtOnceUnits = std::size_t{1} << 18;
// Changes that come close together are counted once.
constexpr int kRefreshDelayMs = 30;
// Stands in for a figure whose count has not arrived yet.
const QString kPending = QStringLiteral("…");

}  // namespace

StatusLine::StatusLine(QWidget* parent) : QWidget(parent), m_job(this)
{
    setObjectName(QStringLiteral("statusLine"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 1, 4, 1);
    layout->setSpacing(16);
    const auto addLabel = [&](const char* name, const char16_t* accessibleName, int stretch) {
        auto* label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(name));
        label->setAccessibleName(ToQString(accessibleName));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(label, stretch);
        return label;
    };
    m_caret = addLabel("caretPlace", u"光标位置", 0);
    m_selection = addLabel("selectionLength", u"选中长度", 0);
    m_total = addLabel("totalLength", u"文本长度", 0);
    m_encodingLabel = addLabel("encoding", u"编码", 0);
    m_lineBreaks = addLabel("lineBreaks", u"换行方式", 0);
    m_outcome = addLabel("outcome", u"上次操作", 1);
    m_outcome->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // One height whatever it shows (a Chinese text may be taller than a Latin one), so that the
    // workspace above it keeps its size.
    m_caret->setText(ToQString(workspace::CaretPlaceText(1, 1)));
    setFixedHeight(sizeHint().height());
    // No control is followed yet, so the refresh this starts ends early in UpdateNow unless Follow
    // is called before the timer fires.
    SetEncoding(m_encoding);
}

void StatusLine::Follow(WorkspaceEdit* edit)
{
    m_edit = edit;
    Refresh();
}

void StatusLine::SetEncoding(util::Encoding encoding)
{
    m_encoding = encoding;
    m_encodingLabel->setText(QString::fromLatin1(util::Describe(encoding).name));
    Refresh();
}

void StatusLine::ShowOutcome(const QString& text)
{
    m_outcome->setText(text);
}

void StatusLine::Refresh()
{
    // A timer already running is left alone, not restarted: under steady typing the line still
    // updates about every 30 ms instead of waiting for a pause.
    if (!m_timer.isActive())
        m_timer.start(kRefreshDelayMs, this);
}

void StatusLine::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    // A basic timer repeats until it is stopped, and one refresh should give one update.
    m_timer.stop();
    UpdateNow();
}

void StatusLine::UpdateNow()
{
    // A direct call also serves a refresh that is still pending, so its timer is dropped.
    m_timer.stop();
    if (!m_edit)
        return;
    const editor::EditBuffer& buffer = m_edit->Buffer();
    // The caret is held within the buffer, since LineOf and LineStart are asked about this
    // position.
    const std::size_t caret = std::min(m_edit->Caret(), buffer.Size());
    const std::size_t line = buffer.LineOf(caret);
    m_caret->setText(ToQString(workspace::CaretPlaceText(line + 1, caret - buffer.LineStart(line) + 1)));
    ShowSelection();
    ShowTotals();
}

void StatusLine::ShowSelection()
{
    const std::size_t start = m_edit->SelectionStart();
    const std::size_t end = m_edit->SelectionEnd();
    // Without a selection its place is given to the others.
    m_selection->setVisible(start != end);
    if (start == end) {
        m_selection->clear();
        return;
    }
    // The key of the count, with the counts themselves left empty. The encoding belongs to it
    // because CountPiece depends on it, so a new encoding makes the old figures unusable.
    const SelectionCounts wanted{m_edit, m_edit->Revision(), start, end, m_encoding, {}};
    const auto same = [&wanted](const SelectionCounts& counted) {
        return counted.edit == wanted.edit && counted.revision == wanted.revision && counted.start == wanted.start &&
               counted.end == wanted.end && counted.encoding == wanted.encoding;
    };
    if (m_selectionCounts && same(*m_selectionCounts)) {
        m_selection->setText(ToQString(workspace::SelectionText(m_selectionCounts->counts)));
        return;
    }
    const std::u16string_view piece = std::u16string_view(m_edit->Buffer().Text()).substr(start, end - start);
    // The limit itself still counts at once: 262,144 units are done here, 262,145 go to the job.
    if (piece.size() <= kCountAtOnceUnits) {
        m_selectionCounts = wanted;
        m_selectionCounts->counts = workspace::CountPiece(piece, m_encoding);
        m_selection->setText(ToQString(workspace::SelectionText(m_selectionCounts->counts)));
        return;
    }
    // The text is shared with the thread, which keeps it alive; the control copies it before it
    // changes it.
    m_selection->setText(kPending);
    // Both functions hold this result, so it outlives the call; the work fills it in and the
    // second function copies it into the member.
    auto result = std::make_shared<SelectionCounts>(wanted);
    m_job.Start(
        [result, text = m_edit->Buffer().Shared()] {
            result->counts = workspace::CountPiece(
                std::u16string_view(text.Get()).substr(result->start, result->end - result->start), result->encoding);
        },
        [this, result] {
            // The result keeps the key from when the count began. UpdateNow compares that key with
            // the present state, so figures for an older selection or revision are not shown but
            // lead to a new count.
            m_selectionCounts = *result;
            UpdateNow();
        });
}

void StatusLine::ShowTotals()
{
    const editor::EditBuffer& buffer = m_edit->Buffer();
    // The line count comes from the buffer at each call and is not part of the stored totals.
    const auto show = [this, lines = buffer.LineCount()](const Totals& totals) {
        m_total->setText(ToQString(workspace::TotalText(totals.characters, lines)));
        m_lineBreaks->setText(ToQString(workspace::LineBreaksText(totals.breaks)));
    };
    // The encoding is left out of this key: neither the characters nor the line break style is
    // computed from it.
    if (m_totals && m_totals->edit == m_edit && m_totals->revision == m_edit->Revision()) {
        show(*m_totals);
        return;
    }
    const Totals wanted{m_edit, m_edit->Revision(), 0, workspace::LineBreaks::None};
    if (buffer.Size() <= kCountAtOnceUnits) {
        m_totals = wanted;
        m_totals->characters = workspace::CountCharacters(buffer.Text());
        m_totals->breaks = workspace::LineBreakStyle(buffer.Text());
        show(*m_totals);
        return;
    }
    m_total->setText(kPending);
    m_lineBreaks->setText(kPending);
    // While a selection is counted the totals wait: its end updates again, which counts them.
    if (m_job.Running())
        return;
    auto result = std::make_shared<Totals>(wanted);
    m_job.Start(
        [result, text = buffer.Shared()] {
            result->characters = workspace::CountCharacters(text.Get());
            result->breaks = workspace::LineBreakStyle(text.Get());
        },
        [this, result] {
            // As with the selection, the totals are shown through UpdateNow, which accepts them if
            // the control's revision is still the one counted.
            m_totals = *result;
            UpdateNow();
        });
}

QString StatusLine::CaretText() const
{
    return m_caret->text();
}
QString StatusLine::SelectionText() const
{
    return m_selection->text();
}
QString StatusLine::TotalText() const
{
    return m_total->text();
}
QString StatusLine::EncodingText() const
{
    return m_encodingLabel->text();
}
QString StatusLine::LineBreaksText() const
{
    return m_lineBreaks->text();
}
QString StatusLine::OutcomeText() const
{
    return m_outcome->text();
}

}  // namespace app
