// The main window's find bar, status line and 仅处理选中内容: what they need from the window.

#include <QAction>
#include <QCheckBox>
#include <QVBoxLayout>

#include <algorithm>

#include "app/DialogUnits.h"
#include "app/FindBar.h"
#include "app/GuiThread.h"
#include "app/OrviToolsDlg.h"
#include "app/StatusLine.h"
#include "app/TextBinding.h"
#include "app/WorkspaceEdit.h"

void COrviToolsDlg::CreateFindAndStatus()
{
    m_selectionOnlyCheck = new QCheckBox(app::ToQString(u"仅处理选中内容"), this);
    m_selectionOnlyCheck->setObjectName(QStringLiteral("selectionOnly"));
    m_selectionOnlyCheck->setToolTip(
        app::ToQString(u"选中文本时，页面上的操作只处理选中的部分，其余文本不变；撤销一次即恢复整个文本"));
    // Above 自动换行, at the same right edge.
    m_optionsColumn->insertWidget(m_optionsColumn->indexOf(m_wordWrapCheck), m_selectionOnlyCheck, 0, Qt::AlignRight);
    connect(m_selectionOnlyCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (on != SelectionOnly())
            ChooseSelectionOnly(on);
    });

    m_statusLine = new app::StatusLine(this);
    m_statusLine->Follow(m_edit);
    m_findBar = new app::FindBar(
        *this, [this] { return ActiveEditControl(); }, this);
    for (app::WorkspaceEdit* edit : {m_edit, m_wrapEdit})
        edit->SetChangeHandler([this] { m_statusLine->Refresh(); });

    // Window-wide keys: they work wherever the focus is in the window.
    const auto addKey = [this](const char* name, const char16_t* text, const QKeySequence& key, auto slot) {
        auto* action = new QAction(app::ToQString(text), this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    // Under the workspace: the bar takes its room from the workspace when it shows and gives it
    // back when it hides; the status line at the bottom.
    MainLayout()->addWidget(m_findBar);
    MainLayout()->addWidget(m_statusLine);
    QAction* find = addKey("findAction", u"查找(&F)...", QKeySequence::Find, [this] { m_findBar->Open(); });
    QAction* next =
        addKey("findNextAction", u"查找下一个", QKeySequence(Qt::Key_F3), [this] { m_findBar->FindNext(); });
    addKey("findPreviousAction", u"查找上一个", QKeySequence(Qt::SHIFT | Qt::Key_F3),
           [this] { m_findBar->FindPrevious(); });
    for (app::WorkspaceEdit* edit : {m_edit, m_wrapEdit})
        edit->AddMenuActions({find, next});
}

void COrviToolsDlg::ShowOutcome(std::u16string_view text)
{
    const QString shown = app::ToQString(text);
    app::RunOnGuiThread(this, [this, &shown] { m_statusLine->ShowOutcome(shown); });
}
