#include "app/OrviToolsDlg.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

#include "app/AboutDlg.h"
#include "app/AppIcon.h"
#include "app/CommandPalette.h"
#include "app/DialogGroupExcel.h"
#include "app/DialogGroupGeneral.h"
#include "app/DialogGroupProgramer.h"
#include "app/DialogGroupRegexpFindReplace.h"
#include "app/DialogUnits.h"
#include "app/FindBar.h"
#include "app/GuiThread.h"
#include "app/RecipeActions.h"
#include "app/RecoverySaver.h"
#include "app/StateFolder.h"
#include "app/StatusLine.h"
#include "app/TabControl.h"
#include "app/TextBinding.h"
#include "app/WorkProgressPanel.h"
#include "app/WindowLayout.h"
#include "app/WorkspaceEdit.h"
#include "util/Progress.h"
#include "util/Utf.h"
#include "util/Version.h"
#include "util/ReasonText.h"
#include "workspace/Protocol.h"

using app::ToQString;

const char16_t COrviToolsDlg::kCaption[] = u"Varnolite工具箱";
const char16_t COrviToolsDlg::kAboutItem[] = u"关于 OrviTools(&A)...";

namespace {

// A caption, a window menu, minimise and maximise buttons; the window can be resized.
constexpr Qt::WindowFlags kWindowFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                         Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                         Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;

// The window's default size, in dialog units; the least width, at which the pages' buttons
// flow into more rows, and the least height that the workspace keeps. At the least width the
// window fits half of a 1920 pixel screen, and a 1920x1080 screen at twice the scale.
constexpr int kDefaultWidth = 632;
constexpr int kDefaultHeight = 411;
constexpr int kLeastWidth = 340;
constexpr int kLeastEditHeight = 60;

// What the progress strip says while the text is loaded or saved.
constexpr char16_t kLoadingWork[] = u"载入";
constexpr char16_t kSavingWork[] = u"保存";

// The page of the page table's row: the four pages of a layout of their own, any other one a
// flowing page of its rows' buttons.
app::CommandPage* MakePage(const workspace::PageInfo& page, workspace::IMainWindow& window, QWidget* parent)
{
    if (page.objectName == workspace::kGeneralPage)
        return new CDialogGroupGeneral(page, window, parent);
    if (page.objectName == workspace::kProgrammerPage)
        return new CDialogGroupProgramer(page, window, parent);
    if (page.objectName == workspace::kExcelPage)
        return new CDialogGroupExcel(page, window, parent);
    if (page.objectName == workspace::kRegularExpressionPage)
        return new CDialogGroupRegexpFindReplace(page, window, parent);
    return new app::FlowingPage(page, window, parent);
}

bool IsEnter(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// Ctrl+A; the other modifier keys are not looked at.
bool IsSelectAll(const QKeyEvent* key)
{
    return key->key() == Qt::Key_A && (key->modifiers() & Qt::ControlModifier);
}

}  // namespace

COrviToolsDlg::COrviToolsDlg(workspace::IDialogServices& dialogs, QWidget* parent)
    : QDialog(parent, kWindowFlags), m_dialogs(dialogs)
{
    setWindowTitle(ToQString(kCaption));
    setWindowIcon(app::AppIcon());
    const app::DialogUnits units(font());
    resize(units.Size(kDefaultWidth, kDefaultHeight));

    // The edit controls show the text in a fixed-pitch face at the window's size (tab stops every
    // eight characters).
    QFont editFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    editFont.setPointSizeF(font().pointSizeF());
    const auto makeEdit = [&](bool wrap, const char* name) {
        auto* edit = new app::WorkspaceEdit(wrap, this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setFont(editFont);
        edit->setMinimumHeight(units.Y(kLeastEditHeight));
        edit->installEventFilter(this);
        // Big changes of its text (a paste, a big deletion, the first key on a shared text) run as
        // long work.
        edit->SetLongWorkRunner([this](const std::function<void()>& work) { RunLongWork(work); });
        return edit;
    };
    // The history controls keep the sizes that the dialog units give them, or what their
    // captions need.
    const auto makeButton = [&](const char16_t* caption, const char* name, QSize size) {
        auto* button = new QPushButton(ToQString(caption), this);
        button->setObjectName(QString::fromLatin1(name));
        button->setFixedSize(
            size.expandedTo(QSize(button->fontMetrics().horizontalAdvance(button->text()) + units.X(6), 0)));
        return button;
    };
    const auto makeCounter = [&](Qt::Alignment alignment, const char* name) {
        auto* counter = new QLineEdit(this);
        counter->setObjectName(QString::fromLatin1(name));
        counter->setReadOnly(true);
        counter->setAlignment(alignment | Qt::AlignVCenter);
        counter->setFixedWidth(units.X(24));
        counter->setContextMenuPolicy(Qt::NoContextMenu);  // the window's menu instead
        counter->installEventFilter(this);
        return counter;
    };
    const auto makeCheck = [&](const char16_t* caption, const char* name) {
        auto* check = new QCheckBox(ToQString(caption), this);
        check->setObjectName(QString::fromLatin1(name));
        return check;
    };

    // Created in the window's tab order.
    m_edit = makeEdit(false, "edit");
    m_undoButton = makeButton(u"撤销", "undo", units.Size(39, 20));
    m_redoButton = makeButton(u"恢复", "redo", units.Size(39, 20));
    m_undoCounter = makeCounter(Qt::AlignLeft, "undoCounter");
    m_redoCounter = makeCounter(Qt::AlignRight, "redoCounter");
    m_clearUndoButton = makeButton(u"X", "clearUndo", units.Size(14, 20));
    m_clearRedoButton = makeButton(u"X", "clearRedo", units.Size(14, 20));
    m_wordWrapCheck = makeCheck(u"自动换行", "wordWrap");
    m_lineNumbersCheck = makeCheck(u"行号", "lineNumbers");
    m_wrapEdit = makeEdit(true, "wrapEdit");
    m_wrapEdit->hide();
    m_tab = new app::TabControl(this);
    m_tab->setObjectName(QStringLiteral("tab"));
    ArrangeControls(units);

    // The window's default button, like a dialog's OK button without a face: without one, Qt
    // makes the first push button (undo) the default and draws it so. Enter on a control that
    // does not take it closes the window (keyPressEvent); a focused button takes Enter itself.
    auto* okButton = new QPushButton(this);
    okButton->setObjectName(QStringLiteral("ok"));
    okButton->setFocusPolicy(Qt::NoFocus);
    okButton->hide();
    okButton->setDefault(true);

    m_progress = new app::WorkProgressPanel(this);
    app::GuiThreadCalls::Instance();  // made here, on the GUI thread, before any worker asks for it
    m_workerDialogs = std::make_unique<app::GuiThreadDialogs>(this, m_dialogs, m_ending,
                                                              [this](bool asking) { m_progress->Asking(asking); });
    const auto workFocusedEdit = [this] { m_workFocusedEdit = true; };
    m_workerEdit = std::make_unique<app::GuiThreadEdit>(this, *m_edit, workFocusedEdit);
    m_workerWrapEdit = std::make_unique<app::GuiThreadEdit>(this, *m_wrapEdit, workFocusedEdit);

    // The history commands copy and show whole texts: long work on a big one.
    connect(m_undoButton, &QPushButton::clicked, this, [this] { RunLongWork([this] { OnUndo(); }, u"撤销"); });
    connect(m_redoButton, &QPushButton::clicked, this, [this] { RunLongWork([this] { OnRedo(); }, u"恢复"); });
    connect(m_clearUndoButton, &QPushButton::clicked, this, [this] { OnClearUndo(); });
    connect(m_clearRedoButton, &QPushButton::clicked, this, [this] { OnClearRedo(); });
    connect(m_wordWrapCheck, &QCheckBox::clicked, this, &COrviToolsDlg::OnWordWrap);
    connect(m_lineNumbersCheck, &QCheckBox::clicked, this, &COrviToolsDlg::OnLineNumbers);
    for (app::WorkspaceEdit* edit : {m_edit, m_wrapEdit})
        edit->SetChangeListeners(
            [this] {
                // Nothing else may hold the text while the control changes it in place, or the
                // change copies the whole text first.
                if (m_recovery)
                    m_recovery->BeforeEdit();
                if (m_statusLine)
                    m_statusLine->BeforeEdit();
            },
            [this] {
                if (m_recovery)
                    m_recovery->Changed();
            });
    PresentHistoryControls();
    PresentWorkspace();
    CreateFindAndStatus();
}

COrviToolsDlg::~COrviToolsDlg()
{
    // The find bar asks the window for its edit control when it hides, and the dialog's own
    // destructor hides its children: the bar goes first, while the window is still whole.
    delete m_findBar;
    m_findBar = nullptr;
}

void COrviToolsDlg::OnInitDialog(bool loadText)
{
    UpdateData(false);

    const std::u16string version = util::GetFileVersionString(util::GetModulePath());
    LoadConfiguration(version);
    m_selectionOnlyCheck->setChecked(SelectionOnly());
    m_statusLine->SetEncoding(ByteEncoding());

    CreatePages();
    UpdateMinimumSize();
    OpenAtStoredSize();
    AcceptFileDrops();
    InstallKeyboardCommands();
    ShowLineNumbers(StoredLineNumbers());
    const int index = StoredPageIndex();
    m_tab->TabBar()->setCurrentIndex(index);
    ShowPage(index);
    // Connected only now: selecting the stored page is not a change of page.
    connect(m_tab->TabBar(), &QTabBar::currentChanged, this, [this](int selected) { OnTabSelChange(selected); });

    SetWordWrap(m_workspace.m_wordWrap);
    m_version = version;
    ShowTitle();
    m_edit->setFocus();
    if (!loadText)
        return;
    LoadWorkspaceText();
    m_textLoaded = true;
    // What start-up found wrong is said once the window is on screen.
    QTimer::singleShot(0, this, [this] { ShowStartupNotices(); });
}

void COrviToolsDlg::Start()
{
    // The window appears at once; a big saved text arrives when it is loaded, with progress on
    // the way. What start-up found wrong is said after that.
    OnInitDialog(false);
    show();
    if (m_recoveryFolder.empty()) {
        std::error_code error;
        const std::filesystem::path stateFolder = app::StateFolder();
        if (!stateFolder.empty())
            m_recoveryFolder = workspace::RecoveryFolder(stateFolder, std::filesystem::current_path(error));
    }
    QTimer::singleShot(0, this, [this] {
        RunLongWork(
            [this] {
                LoadWorkspaceText();
                if (!m_recoveryFolder.empty())
                    FindLeftCopies(m_recoveryFolder);
            },
            kLoadingWork);
        StartRecoveryCopies();
        // Queued behind a close asked for during the load: a window closed meanwhile asks and
        // says nothing more.
        QTimer::singleShot(0, this, [this] {
            m_textLoaded = true;
            if (!isVisible())
                return;
            ShowStartupNotices();
            OfferLeftCopies();
        });
    });
}

void COrviToolsDlg::StartRecoveryCopies()
{
    if (m_recoveryFolder.empty()) {
        m_dialogs.ShowMessage(
            u"找不到用户的状态文件夹（HOME 与 XDG_STATE_HOME 都不是绝对路径），本次运行不保存恢复副本。"
            u"\r\n如果程序意外退出，没有保存的文本将无法恢复。");
        return;
    }
    app::RecoverySaver::Sources sources;
    // The inactive control's text is always empty.
    sources.text = [this] {
        const util::SharedText& wrapped = m_wrapEdit->Buffer().Shared();
        return wrapped.empty() ? m_edit->Buffer().Shared() : wrapped;
    };
    sources.info = [this] { return OwnRecoveryInfo(); };
    sources.busy = [this] { return IsBusy(); };
    sources.written = [this] { ForgetRecoveredCopies(); };
    // Said in the window, not only on standard error: once when copies stop working, once when
    // they work again. The box waits for the event loop, so that it never opens inside the copy's
    // hand-over.
    sources.failing = [this](const std::string& reason) {
        const std::u16string why = util::ReasonText(reason);
        const std::u16string message = u"无法保存恢复副本（" + util::FromUtf8OrBytes(m_recovery->CopyPath()) + u"：" +
                                       why +
                                       u"）。\r\n在它重新保存成功之前，如果程序意外退出，最近的改动将无法恢复。"
                                       u"程序每隔 30 秒再试一次，成功时会告诉您。";
        m_statusLine->ShowOutcome(ToQString(u"恢复副本无法保存：" + why));
        QTimer::singleShot(0, this, [this, message] {
            if (!m_ending)
                m_dialogs.ShowMessage(message);
        });
    };
    sources.worksAgain = [this] {
        m_statusLine->ShowOutcome(ToQString(u"恢复副本又能保存了"));
        QTimer::singleShot(0, this, [this] {
            if (!m_ending)
                m_dialogs.ShowMessage(u"恢复副本又能保存了：如果程序意外退出，文本可以恢复。");
        });
    };
    m_recovery = std::make_unique<app::RecoverySaver>(m_recoveryFolder, std::move(sources));
    if (!m_recovery->Error().empty())
        m_dialogs.ShowMessage(u"无法保存恢复副本（" + util::FromUtf8OrBytes(m_recoveryFolder.string()) + u"：" +
                              util::ReasonText(m_recovery->Error()) +
                              u"）。\r\n本次运行中如果程序意外退出，没有保存的文本将无法恢复。");
}

void COrviToolsDlg::EndRecoveryCopies()
{
    if (m_ending ? m_savedAtEnd : !ClosedWithoutText()) {
        FinishRecoveryCopies();
        return;
    }
    std::string error;
    if (m_recovery && !m_recovery->WriteNow(&error) && !m_ending)
        std::fprintf(stderr, "orvitools: cannot write the recovery copy %s: %s\n", m_recovery->CopyPath().c_str(),
                     error.c_str());
}

void COrviToolsDlg::FinishRecoveryCopies()
{
    if (m_recovery)
        m_recovery->Finish();
    ForgetRecoveredCopies();
}

int COrviToolsDlg::DoModal()
{
    Start();
    return exec();
}

void COrviToolsDlg::CreatePages()
{
    QWidget* area = m_tab->PageArea();
    for (const workspace::PageInfo& page : workspace::PageTable())
        m_pages.emplace(static_cast<int>(m_pages.size()),
                        PageEntry{app::ToU16String(app::Caption(page)), MakePage(page, *this, area)});
    for (const auto& [index, entry] : m_pages)
        m_tab->TabBar()->insertTab(index, ToQString(entry.tabLabel));
    for (const auto& [index, entry] : m_pages)
        entry.pageWindow->hide();
    m_tab->Arrange();
    m_tab->updateGeometry();
}

void COrviToolsDlg::UpdateData(bool pull)
{
    // The same on the GUI thread and from long work's worker: the edit controls' texts are read
    // and prepared on the calling thread (the controls are locked while work runs), the small
    // controls are read and set on the GUI thread.
    if (pull) {
        m_edit->Pull(m_workspace.m_text);
        m_wrapEdit->Pull(m_workspace.m_wrapText);
        app::RunOnGuiThread(this, [this] {
            m_workspace.m_undoCount = m_undoCounter->text().toInt();
            m_workspace.m_redoCount = m_redoCounter->text().toInt();
            m_workspace.m_wordWrap = m_wordWrapCheck->isChecked();
        });
        return;
    }
    // The small fields first and the active text before the inactive one: when memory runs out,
    // the big preparation is the one that fails, and the control the text is leaving (a wrap
    // switch) still holds it.
    const bool wrap = m_workspace.m_wordWrap;
    app::RunOnGuiThread(this, [this, wrap] {
        m_undoCounter->setText(QString::number(m_workspace.m_undoCount));
        m_redoCounter->setText(QString::number(m_workspace.m_redoCount));
        m_wordWrapCheck->setChecked(wrap);
    });
    const auto push = [this](app::WorkspaceEdit* edit, const util::SharedText& text) {
        const std::size_t cells = app::RunOnGuiThread(this, [edit] { return edit->WrapCells(); });
        app::WorkspaceEdit::PreparedText prepared = edit->Prepare(text, cells);
        app::RunOnGuiThread(this, [edit, &prepared] { edit->Adopt(prepared); });
        // prepared now holds what the control showed before: freed here, not on the GUI thread.
    };
    push(wrap ? m_wrapEdit : m_edit, wrap ? m_workspace.m_wrapText : m_workspace.m_text);
    push(wrap ? m_edit : m_wrapEdit, wrap ? m_workspace.m_text : m_workspace.m_wrapText);
}

void COrviToolsDlg::ShowCounters()
{
    app::RunOnGuiThread(this, [this] {
        m_undoCounter->setText(QString::number(m_workspace.m_undoCount));
        m_redoCounter->setText(QString::number(m_workspace.m_redoCount));
    });
}

void COrviToolsDlg::RestoreControls()
{
    app::RunOnGuiThread(this, [this] {
        ShowCounters();
        m_wordWrapCheck->setChecked(m_workspace.m_wordWrap);
        // An edit control that already shows its field is left alone: pushing it again would
        // reset its caret and its own undo of typing. Shared texts compare without reading them.
        if (m_edit->Buffer().Shared() != m_workspace.m_text)
            m_edit->Push(m_workspace.m_text);
        if (m_wrapEdit->Buffer().Shared() != m_workspace.m_wrapText)
            m_wrapEdit->Push(m_workspace.m_wrapText);
    });
}

workspace::IEditControl& COrviToolsDlg::GetActiveEdit()
{
    if (!app::OnGuiThread(this))
        return m_workspace.m_wordWrap ? *m_workerWrapEdit : *m_workerEdit;
    if (m_workspace.m_wordWrap)
        return *m_wrapEdit;
    return *m_edit;
}

workspace::IDialogServices& COrviToolsDlg::Dialogs()
{
    if (!app::OnGuiThread(this))
        return *m_workerDialogs;
    return m_dialogs;
}

void COrviToolsDlg::RunLongWork(const std::function<void()>& work, std::u16string_view what)
{
    if (!app::OnGuiThread(this)) {
        work();
        return;
    }
    if (m_work) {
        m_dialogs.Beep();  // one piece of work at a time; the controls that start work are disabled
        return;
    }
    util::WorkProgress progress;
    std::exception_ptr failure;
    bool cancelled = false;
    const auto runBound = [&] {
        util::ScopedProgress bound(progress);
        try {
            work();
        } catch (const util::Cancelled&) {
            // The command unwound and put back what it had changed.
            cancelled = true;
        } catch (...) {
            failure = std::current_exception();
        }
    };
    // The focus goes back where it was once the work has ended (disabling the button that
    // started it moved it away): a button keeps it, so that Enter presses it again. Work that
    // gave the workspace the focus (a find shows its match there) leaves it there.
    const QPointer<QWidget> focused = QApplication::focusWidget();
    m_workFocusedEdit = false;
    {
        // The window points at progress, which lives on this stack, only within this scope,
        // however it is left.
        struct Busy {
            COrviToolsDlg& window;
            Busy(COrviToolsDlg& w, util::WorkProgress& p, const QString& label) : window(w)
            {
                window.m_work = &p;
                window.SetBusyControls(true);
                window.PlaceProgressPanel();
                window.m_progress->Start(p, label);
            }
            ~Busy()
            {
                window.m_progress->Stop();
                window.m_work = nullptr;
                window.SetBusyControls(false);
            }
            Busy(const Busy&) = delete;
            Busy& operator=(const Busy&) = delete;
        } busy(*this, progress,
               ToQString(what.empty() ? std::u16string_view(u"正在处理") : what) + QStringLiteral("\u2026"));

        std::atomic<bool> finished{false};
        QEventLoop loop;
        std::thread worker;
        try {
            worker = std::thread([&] {
                runBound();
                finished = true;
                // Not waited for: the window's thread may already be joining this one.
                app::GuiThreadCalls::Instance().Post(&loop, [&loop] { loop.quit(); });
            });
        } catch (const std::system_error&) {
            // No thread to be had: the work runs here, and the window waits for it unpainted.
            runBound();
            finished = true;
        }
        // Another exit of every event loop (a signal ending the run) may end this loop early:
        // the work is waited for all the same, and the window keeps painting meanwhile.
        while (!finished) {
            loop.exec();
            // After QCoreApplication::exit no event loop starts any more: events are processed
            // by hand until the work has ended.
            if (!finished)
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        if (worker.joinable())
            worker.join();
    }
    if (!m_workFocusedEdit && focused && focused->isVisible() && focused->isEnabled() && focused->window() == this)
        focused->setFocus(Qt::OtherFocusReason);
    if (cancelled)
        ShowOutcome(u"已取消");
    if (m_endAfterWork) {
        m_endAfterWork = false;
        SaveAndEndRun();
    } else if (m_saveAfterWork) {
        m_saveAfterWork = false;
        SaveForSessionEnd();
    }
    if (m_closeAfterWork) {
        m_closeAfterWork = false;
        QTimer::singleShot(0, this, [this] { close(); });
    }
    if (failure)
        std::rethrow_exception(failure);
}

void COrviToolsDlg::CancelWork()
{
    if (m_work)
        m_progress->CancelButton()->click();
}

void COrviToolsDlg::SetBusyControls(bool busy)
{
    for (const auto& [index, entry] : m_pages)
        entry.pageWindow->setEnabled(!busy);
    for (QWidget* control : {static_cast<QWidget*>(m_undoButton), static_cast<QWidget*>(m_redoButton),
                             static_cast<QWidget*>(m_clearUndoButton), static_cast<QWidget*>(m_clearRedoButton),
                             static_cast<QWidget*>(m_wordWrapCheck), static_cast<QWidget*>(m_lineNumbersCheck),
                             static_cast<QWidget*>(m_selectionOnlyCheck)})
        control->setEnabled(!busy);
    m_edit->SetLocked(busy);
    m_wrapEdit->SetLocked(busy);
}

void COrviToolsDlg::PlaceProgressPanel()
{
    const QRect edit = (m_wrapEdit->isVisible() ? m_wrapEdit : m_edit)->geometry();
    const int height = m_progress->sizeHint().height();
    m_progress->setGeometry(edit.left(), edit.bottom() + 1 - height, edit.width(), height);
}

bool COrviToolsDlg::ClosingWhileBusy()
{
    if (!m_work)
        return false;
    // Closing again while the closing save runs changes nothing: the window closes after it.
    // The start-up load has nothing to put back: the file stays as it is, and the empty window
    // writes nothing.
    const std::u16string question = m_textLoaded
                                        ? std::u16string(u"正在处理中。要取消处理并关闭窗口吗？\r\n\r\n"
                                                         u"取消后文本和缓冲区保持处理前的样子，然后照常保存并关闭。")
                                        : u"正在载入文件 \"" + std::u16string(workspace::kTextFileName) +
                                              u"\"。要取消载入并关闭窗口吗？\r\n\r\n取消后窗口关闭，该文件保持不变。";
    if (!m_savingToClose && !m_closeAfterWork && m_dialogs.AskYesNo(question)) {
        if (m_work) {
            m_closeAfterWork = true;
            CancelWork();
        } else {
            // The work ended while the question was open: the window closes now.
            QTimer::singleShot(0, this, [this] { close(); });
        }
    }
    return true;
}

void COrviToolsDlg::ShowPage(int index)
{
    app::RunOnGuiThread(this, [this, index] {
        for (const auto& [pageIndex, entry] : m_pages)
            entry.pageWindow->setVisible(pageIndex == index);
    });
}

void COrviToolsDlg::ShowEditControl(bool wrap)
{
    app::RunOnGuiThread(this, [this, wrap] {
        m_edit->setVisible(!wrap);
        m_wrapEdit->setVisible(wrap);
        m_statusLine->Follow(wrap ? m_wrapEdit : m_edit);
    });
}

void COrviToolsDlg::OnWordWrap()
{
    // Laying a big text out again takes long: it runs as long work.
    RunLongWork(
        [this] {
            if (!workspace::PullControls(*this)) {
                // The click did not happen.
                app::RunOnGuiThread(this, [this] { m_wordWrapCheck->setChecked(!m_wordWrapCheck->isChecked()); });
                return;
            }
            const bool wrap = m_workspace.m_wordWrap;
            try {
                SetWordWrap(wrap);
            } catch (const std::bad_alloc&) {
                // The text goes back to the buffer it came from (a move, no new memory) and its
                // control, which still shows it, is shown again.
                m_workspace.MoveTextForWrap(!wrap);
                m_workspace.m_wordWrap = !wrap;
                ShowEditControl(!wrap);
                workspace::ReportOutOfMemory(*this, true);
            }
        },
        u"自动换行");
}

void COrviToolsDlg::OnOK()
{
    if (ClosingWhileBusy() || (!m_ending && !SaveBeforeClosing()))
        return;
    EndRecoveryCopies();
    RememberSizeForNextRun();
    UpdateData(true);
    QDialog::accept();
}

void COrviToolsDlg::OnCancel()
{
    if (ClosingWhileBusy() || (!m_ending && !SaveBeforeClosing()))
        return;
    EndRecoveryCopies();
    RememberSizeForNextRun();
    QDialog::reject();
}

bool COrviToolsDlg::SaveBeforeClosing()
{
    // Encoding and writing a big text takes long: the window keeps painting meanwhile. A save
    // that is cancelled has written nothing, and the window stays open.
    bool mayClose = false;
    m_savingToClose = true;
    RunLongWork([this, &mayClose] { mayClose = SaveForClosing(workspace::CloseMode::AskUser); }, kSavingWork);
    m_savingToClose = false;
    return mayClose;
}

void COrviToolsDlg::EndRunWithoutQuestions()
{
    if (m_ending)
        return;
    m_ending = true;
    if (m_work) {
        // The work is cancelled and unwinds first (a box it opened closes with every event
        // loop); the text is saved once it has put everything back.
        m_endAfterWork = true;
        CancelWork();
        QCoreApplication::exit(0);
        return;
    }
    SaveAndEndRun();
}

void COrviToolsDlg::SaveAndEndRun()
{
    // A text that could be written nowhere still has its recovery copy.
    m_savedAtEnd = SaveWithoutQuestions();
    EndRecoveryCopies();
    RememberSizeForNextRun();
    // Ends every event loop, a message box's included, so the run ends wherever it stood.
    QCoreApplication::exit(m_exitStatus);
}

bool COrviToolsDlg::SaveWithoutQuestions()
{
    // No one is there to ask: a text that could be written nowhere is said where a terminal or
    // the session's log sees it, and the run ends with a failure.
    std::string failure;
    if (SaveForClosing(workspace::CloseMode::NoQuestions, &failure))
        return true;
    // The recovery copy then holds the text, written now if it does not yet; it stays for the
    // next start in this folder, which offers it.
    std::string copyError;
    if (m_recovery && m_recovery->WriteNow(&copyError))
        failure += "文本保留在恢复副本 " + m_recovery->CopyPath() + " 中，下次在这个文件夹中启动时会提供恢复。";
    else
        failure += "恢复副本也无法写入（" +
                   (m_recovery ? util::ToUtf8(util::ReasonText(copyError)) : std::string("没有恢复副本")) +
                   "），本次运行的文本已丢失。";
    std::fprintf(stderr, "orvitools: %s\n", failure.c_str());
    std::fflush(stderr);
    m_exitStatus = 1;
    return false;
}

void COrviToolsDlg::SaveForSessionEnd()
{
    if (m_work) {
        m_saveAfterWork = true;
        CancelWork();
        return;
    }
    if (!m_ending) {
        SaveWithoutQuestions();
        RememberSizeForNextRun();
    }
}

void COrviToolsDlg::OnAbout()
{
    CAboutDlg about(this);
    about.exec();
}

QMenu* COrviToolsDlg::CreateWindowMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("windowMenu"));
    menu->addAction(ToQString(u"最小化(&N)"), this, &QWidget::showMinimized);
    menu->addAction(ToQString(u"关闭(&C)\tAlt+F4"), this, &QWidget::close);
    menu->addSeparator();
    QMenu* encodings = menu->addMenu(ToQString(u"编码(&E)"));
    encodings->setObjectName(QStringLiteral("encodingMenu"));
    encodings->setEnabled(!m_work);  // running work reads the encoding
    auto* group = new QActionGroup(encodings);
    for (const util::EncodingInfo& info : util::Encodings()) {
        QAction* action = encodings->addAction(ToQString(info.label));
        action->setCheckable(true);
        action->setChecked(info.encoding == ByteEncoding());
        action->setActionGroup(group);
        const util::Encoding encoding = info.encoding;
        connect(action, &QAction::triggered, this, [this, encoding] { OnChooseEncoding(encoding); });
    }
    if (m_recipes)
        m_recipes->AddToMenu(menu);
    menu->addSeparator();
    menu->addAction(m_openAction);
    QMenu* recent = menu->addMenu(ToQString(u"最近的文件(&R)"));
    recent->setObjectName(QStringLiteral("recentMenu"));
    for (const std::u16string& path : RecentFiles()) {
        QAction* action = recent->addAction(ToQString(path));
        connect(action, &QAction::triggered, this, [this, path] { OnOpenRecent(path); });
    }
    recent->setEnabled(!m_work && !recent->isEmpty());
    QMenu* reload = menu->addMenu(ToQString(u"以其他编码重新载入(&L)"));
    reload->setObjectName(QStringLiteral("reloadMenu"));
    for (QAction* action : m_reloadActions)
        reload->addAction(action);
    reload->setEnabled(!m_work && CurrentFile().has_value());
    menu->addAction(m_saveAsAction);
    m_openAction->setEnabled(!m_work);
    m_saveAsAction->setEnabled(!m_work);
    menu->addSeparator();
    menu->addAction(ToQString(kAboutItem), this, &COrviToolsDlg::OnAbout);
    return menu;
}

void COrviToolsDlg::OperationRan(std::string_view button, const std::vector<std::u16string>& arguments,
                                 const workspace::CommandResult& result)
{
    if (m_recipes)
        m_recipes->Note(button, arguments, result);
}

void COrviToolsDlg::OnChooseEncoding(util::Encoding encoding)
{
    ChooseByteEncoding(encoding);
    m_statusLine->SetEncoding(ByteEncoding());
    ShowTitle();
}

void COrviToolsDlg::OnOpen()
{
    if (IsBusy())
        return;
    OnOpenFile();
    ShowTitle();
}

void COrviToolsDlg::OnSaveAs()
{
    if (IsBusy())
        return;
    workspace::MainWindowCore::OnSaveAs();
    ShowTitle();
}

void COrviToolsDlg::OnOpenRecent(const std::u16string& path)
{
    if (IsBusy())
        return;
    OpenFile(path);
    ShowTitle();
}

void COrviToolsDlg::OnReload(util::Encoding encoding)
{
    if (IsBusy())
        return;
    ReloadWithEncoding(encoding);
    ShowTitle();
}

void COrviToolsDlg::ShowTitle()
{
    std::u16string title = std::u16string(kCaption) + u" [v" + m_version + u"]";
    if (ByteEncoding() != util::Encoding::CodePage936) {
        const std::string_view name = util::Describe(ByteEncoding()).name;
        title += u" [" + std::u16string(name.begin(), name.end()) + u"]";
    }
    if (const std::optional<workspace::OpenedFile>& file = CurrentFile()) {
        const std::string_view name = util::Describe(file->encoding).name;
        title += u" - " + app::ToU16String(QFileInfo(ToQString(file->path)).fileName()) + u" (" +
                 std::u16string(name.begin(), name.end()) + u", " +
                 std::u16string(workspace::LineBreaksName(file->lineBreaks)) + u")";
    }
    setWindowTitle(ToQString(title));
}

void COrviToolsDlg::AcceptFileDrops()
{
    const auto busy = [this] { return IsBusy(); };
    // The open-file dialog offers files, not folders.
    const auto isFile = [](const QString& path) { return !QFileInfo(path).isDir(); };
    for (const char* name : {"ShowFileMD5", "BinToCHeader"}) {
        auto* button = m_tab->PageArea()->findChild<QPushButton*>(QString::fromLatin1(name));
        new app::FileDropTarget(button, {busy, isFile,
                                         [this, button](const QString& path) { OnFileDroppedOnButton(button, path); },
                                         [button](bool hovering) { button->setDown(hovering); }});
    }
    // A folder, like any file that is not text, is refused with a message that says why.
    const auto anyFile = [](const QString&) { return true; };
    for (app::WorkspaceEdit* edit : {m_edit, m_wrapEdit})
        new app::FileDropTarget(edit->viewport(),
                                {busy, anyFile, [this](const QString& path) { OnFileDroppedOnEdit(path); }, {}});
}

void COrviToolsDlg::OnFileDroppedOnButton(QPushButton* button, const QString& path)
{
    if (IsBusy() || !button->isEnabled())
        return;
    // The button's own click asks for the file and finds the dropped one; the answer never
    // outlives the click.
    struct Forget {
        app::DroppedFileDialogs& dialogs;
        ~Forget() { dialogs.ForgetDroppedFile(); }
    } forget{m_dialogs};
    m_dialogs.AnswerNextOpenFile(app::ToU16String(path));
    button->click();
}

void COrviToolsDlg::OnFileDroppedOnEdit(const QString& path)
{
    if (IsBusy())
        return;
    OpenFile(app::ToU16String(path));
    ShowTitle();
}

void COrviToolsDlg::ShowWindowMenu(const QPoint& globalPos)
{
    std::unique_ptr<QMenu> menu(CreateWindowMenu());
    menu->exec(globalPos);
}

void COrviToolsDlg::SelectAllWorkspace()
{
    // The control on screen, not the workspace's wrap field: long work may be changing that
    // field on its thread while the user presses Ctrl+A.
    (m_wrapEdit->isVisibleTo(this) ? m_wrapEdit : m_edit)->SelectAll();
}

void COrviToolsDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        CancelWork();
        event->accept();  // otherwise swallowed: Escape never closes the window
        return;
    }
    if (IsSelectAll(event)) {
        SelectAllWorkspace();
        event->accept();
        return;
    }
    if (IsEnter(event)) {
        // Enter on a control that does not take it (a check box, a counter) does nothing: it
        // must not close the window, which would lose the undo and redo history.
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        // The keyboard's way to the window menu (the Menu key arrives as a context-menu event).
        QWidget* focus = focusWidget() ? focusWidget() : this;
        ShowWindowMenu(focus->mapToGlobal(focus->rect().center()));
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void COrviToolsDlg::contextMenuEvent(QContextMenuEvent* event)
{
    ShowWindowMenu(event->globalPos());
}

bool COrviToolsDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The edit controls and the counters would select their own text on Ctrl+A; the window
        // selects the workspace instead.
        if (IsSelectAll(key)) {
            SelectAllWorkspace();
            return true;
        }
    }
    // The layout places only the edit control shown; the hidden one follows it, so that a text
    // pushed into it is laid out at the width it will be shown at.
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) &&
        (watched == m_edit || watched == m_wrapEdit)) {
        app::WorkspaceEdit* shown = watched == m_edit ? m_edit : m_wrapEdit;
        app::WorkspaceEdit* hidden = shown == m_edit ? m_wrapEdit : m_edit;
        if (!shown->isHidden() && hidden->isHidden())
            hidden->setGeometry(shown->geometry());
    }
    return QDialog::eventFilter(watched, event);
}

void COrviToolsDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The layout places the controls once the resize has been handled; the strip follows.
    QTimer::singleShot(0, this, [this] { PlaceProgressPanel(); });
}

void COrviToolsDlg::ArrangeControls(const app::DialogUnits& units)
{
    // The history controls as the corner of the dialog has them: the clear-undo button and the
    // undo counter over the undo button, the redo counter and the clear-redo button over the
    // redo button; the check boxes below them at the right.
    auto* history = new QGridLayout;
    history->setHorizontalSpacing(units.X(2));
    history->setVerticalSpacing(units.Y(2));
    history->addWidget(m_clearUndoButton, 0, 0);
    history->addWidget(m_undoCounter, 0, 1);
    history->addWidget(m_redoCounter, 0, 2);
    history->addWidget(m_clearRedoButton, 0, 3);
    history->addWidget(m_undoButton, 1, 0, 1, 2, Qt::AlignCenter);
    history->addWidget(m_redoButton, 1, 2, 1, 2, Qt::AlignCenter);
    m_optionsColumn = new QVBoxLayout;
    m_optionsColumn->setSpacing(units.Y(2));
    m_optionsColumn->addLayout(history);
    m_optionsColumn->addStretch(1);
    for (QCheckBox* check : {m_wordWrapCheck, m_lineNumbersCheck})
        m_optionsColumn->addWidget(check, 0, Qt::AlignRight);

    // The tab strip takes the width that the corner leaves, as high as its pages need there.
    m_topRow = new QHBoxLayout;
    m_topRow->setSpacing(units.X(7));
    m_topRow->addWidget(m_tab, 1, Qt::AlignTop);
    m_topRow->addLayout(m_optionsColumn);

    // The workspace below takes every pixel left; the bottom of the window stays free for bars
    // added below it (mainLayout()->addWidget).
    m_mainLayout = new QVBoxLayout(this);
    m_mainLayout->setSizeConstraint(QLayout::SetNoConstraint);  // UpdateMinimumSize sets it
    m_mainLayout->setContentsMargins(units.X(7), units.Y(6), units.X(7), units.Y(7));
    m_mainLayout->setSpacing(units.Y(4));
    m_mainLayout->addLayout(m_topRow);
    m_mainLayout->addWidget(m_edit, 1);
    m_mainLayout->addWidget(m_wrapEdit, 1);
}

void COrviToolsDlg::UpdateMinimumSize()
{
    // At the least width the pages' buttons take more rows; the least height leaves the
    // workspace its least height under them, whichever page is shown.
    const app::DialogUnits units(font());
    const int width = units.X(kLeastWidth);
    const QMargins margins = m_mainLayout->contentsMargins();
    const int inner = width - margins.left() - margins.right();
    int height = margins.top() + margins.bottom() + m_topRow->heightForWidth(inner) + units.Y(kLeastEditHeight);
    for (int index = 1; index < m_mainLayout->count(); ++index) {
        QLayoutItem* item = m_mainLayout->itemAt(index);
        if (item->widget() == m_edit || item->widget() == m_wrapEdit || item->isEmpty())
            continue;
        height += m_mainLayout->spacing() + item->sizeHint().height();
    }
    setMinimumSize(width, height + m_mainLayout->spacing());
}

void COrviToolsDlg::OpenAtStoredSize()
{
    const std::optional<workspace::WindowSize> stored = StoredWindowSize();
    const QScreen* shownOn = screen();
    const QRect available = shownOn ? shownOn->availableGeometry() : QRect();
    const app::DialogUnits units(font());
    resize(app::OpeningSize(units.Size(kDefaultWidth, kDefaultHeight), minimumSize(), stored, available));
    // Placed here rather than by the dialog's own centring, which on X11 does not count the
    // title bar and can put it above the screen. Where it stood last time, if that is still on
    // a screen.
    const std::optional<QPoint> remembered =
        stored && stored->position ? std::optional(QPoint(stored->position->first, stored->position->second))
                                   : std::nullopt;
    if (remembered && app::PositionOnScreens(*remembered, size(), ScreenAreas()))
        move(*remembered);
    else if (available.isValid())
        move(app::OpeningPosition(size(), available));
    if (stored && stored->maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

std::vector<QRect> COrviToolsDlg::ScreenAreas() const
{
    std::vector<QRect> areas;
    for (const QScreen* each : QGuiApplication::screens())
        areas.push_back(each->availableGeometry());
    return areas;
}

void COrviToolsDlg::RememberSizeForNextRun()
{
    // Maximised, the size and place to remember are the ones the window goes back to.
    const bool normalState = !isMaximized() && !isFullScreen();
    const QSize normal = normalState ? size() : normalGeometry().size();
    if (normal.isEmpty())
        return;
    const QPoint place = normalState ? pos() : normalGeometry().topLeft() - (geometry().topLeft() - pos());
    RememberWindowSize(
        workspace::WindowSize{normal.width(), normal.height(), isMaximized(), std::pair(place.x(), place.y())});
}

void COrviToolsDlg::InstallKeyboardCommands()
{
    std::vector<app::KeyboardCommands::Page> pages;
    for (const auto& [index, entry] : m_pages)
        pages.push_back(app::KeyboardCommands::Page{ToQString(entry.tabLabel), entry.pageWindow});
    // The file commands, with the keys every editor gives them.
    const auto fileAction = [this](const char16_t* text, const char* name, QKeySequence key) {
        auto* action = new QAction(ToQString(text), this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        return action;
    };
    m_openAction = fileAction(u"打开(&O)…", "openAction", QKeySequence(Qt::CTRL | Qt::Key_O));
    m_saveAsAction = fileAction(u"另存为(&A)…", "saveAsAction", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    connect(m_openAction, &QAction::triggered, this, &COrviToolsDlg::OnOpen);
    connect(m_saveAsAction, &QAction::triggered, this, &COrviToolsDlg::OnSaveAs);
    std::vector<QAction*> paletteActions = {m_openAction, m_saveAsAction};
    for (const util::EncodingInfo& info : util::Encodings()) {
        auto* action = new QAction(ToQString(info.label), this);
        action->setObjectName(QStringLiteral("reload-") + QString::fromLatin1(info.name));
        const util::Encoding encoding = info.encoding;
        connect(action, &QAction::triggered, this, [this, encoding] { OnReload(encoding); });
        m_reloadActions.push_back(action);
    }
    m_keyboard = new app::KeyboardCommands(
        this, pages, [this] { Dialogs().Beep(); }, paletteActions, m_reloadActions);
    m_recipes = new app::RecipeActions(*this, *m_keyboard);
    InstallWindowKeys();

    m_aboutAction = new QAction(ToQString(kAboutItem), this);
    m_aboutAction->setObjectName(QStringLiteral("aboutAction"));
    m_aboutAction->setShortcut(QKeySequence(Qt::Key_F1));
    m_aboutAction->setShortcutContext(Qt::WindowShortcut);
    addAction(m_aboutAction);
    connect(m_aboutAction, &QAction::triggered, this, &COrviToolsDlg::OnAbout);

    for (app::WorkspaceEdit* edit : {m_edit, m_wrapEdit})
        edit->AddMenuActions({m_keyboard->PaletteAction(), m_keyboard->RepeatAction(), m_aboutAction});
}

void COrviToolsDlg::OnLineNumbers()
{
    const bool shown = m_lineNumbersCheck->isChecked();
    ShowLineNumbers(shown);
    RememberLineNumbers(shown);
}

void COrviToolsDlg::ShowLineNumbers(bool shown)
{
    m_lineNumbersCheck->setChecked(shown);
    m_edit->SetLineNumbers(shown);
    m_wrapEdit->SetLineNumbers(shown);
}

void COrviToolsDlg::ShowNextPage(int step)
{
    QTabBar* bar = m_tab->TabBar();
    const int count = bar->count();
    if (count == 0)
        return;
    bar->setCurrentIndex(((bar->currentIndex() + step) % count + count) % count);
}

void COrviToolsDlg::InstallWindowKeys()
{
    const auto addKey = [this](const char16_t* text, const char* name, const QList<QKeySequence>& keys,
                               const std::function<void()>& run) {
        auto* action = new QAction(ToQString(text), this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        connect(action, &QAction::triggered, this, run);
    };
    // The pages, as in tabbed windows everywhere; Ctrl+Shift+Tab arrives as Ctrl+Shift+Backtab.
    addKey(u"下一页", "nextPageAction",
           {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)},
           [this] { ShowNextPage(1); });
    addKey(u"上一页", "previousPageAction",
           {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
            QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
           [this] { ShowNextPage(-1); });
    // The history, from anywhere in the window; Ctrl+Z and Ctrl+Y stay the edit control's own
    // undo and redo of typing.
    const QKeySequence undoKey(Qt::CTRL | Qt::ALT | Qt::Key_Z);
    const QKeySequence redoKey(Qt::CTRL | Qt::ALT | Qt::Key_Y);
    addKey(u"撤销", "undoAction", {undoKey}, [this] { m_undoButton->click(); });
    addKey(u"恢复", "redoAction", {redoKey}, [this] { m_redoButton->click(); });
    m_undoButton->setToolTip(ToQString(u"撤销到上一步 (") + undoKey.toString(QKeySequence::NativeText) + u')');
    m_redoButton->setToolTip(ToQString(u"恢复撤销的一步 (") + redoKey.toString(QKeySequence::NativeText) + u')');
    // F6 moves between the workspace and the tab strip, as between the panes of a window.
    addKey(u"在工作区和标签页之间切换", "switchPaneAction", {QKeySequence(Qt::Key_F6)}, [this] {
        QWidget* edit = m_wrapEdit->isVisible() ? m_wrapEdit : m_edit;
        if (edit->hasFocus())
            m_tab->TabBar()->setFocus(Qt::ShortcutFocusReason);
        else
            edit->setFocus(Qt::ShortcutFocusReason);
    });
}

void COrviToolsDlg::PresentWorkspace()
{
    const auto describe = [](QWidget* control, const char16_t* description) {
        control->setAccessibleName(ToQString(u"工作区"));
        control->setAccessibleDescription(ToQString(description));
    };
    describe(m_edit, u"要处理的全部文本，不自动换行。各页的按钮处理这里的文本，结果写回这里；"
                     u"Tab 输入制表符，Shift+Tab 或 F6 离开工作区");
    describe(m_wrapEdit, u"要处理的全部文本，自动换行。各页的按钮处理这里的文本，结果写回这里；"
                         u"Tab 输入制表符，Shift+Tab 或 F6 离开工作区");
    m_lineNumbersCheck->setToolTip(ToQString(u"在工作区左边显示行号"));
}

void COrviToolsDlg::PresentHistoryControls()
{
    for (QLineEdit* counter : {m_undoCounter, m_redoCounter}) {
        // The window's colour behind the digits, as a read-only field has it.
        QPalette colours = counter->palette();
        colours.setColor(QPalette::Base, colours.color(QPalette::Window));
        counter->setPalette(colours);
    }
    const auto describe = [](QWidget* control, const char16_t* name, const char16_t* description) {
        control->setAccessibleName(ToQString(name));
        control->setAccessibleDescription(ToQString(description));
    };
    describe(m_undoCounter, u"撤销次数", u"撤销缓冲区中可以撤销的步数");
    describe(m_redoCounter, u"恢复次数", u"恢复缓冲区中可以恢复的步数");
    describe(m_clearUndoButton, u"清空撤销缓冲区", u"清空撤销缓冲区中的所有步骤，清空前会询问");
    describe(m_clearRedoButton, u"清空恢复缓冲区", u"清空恢复缓冲区中的所有步骤，清空前会询问");
    m_clearUndoButton->setToolTip(ToQString(u"清空撤销缓冲区"));
    m_clearRedoButton->setToolTip(ToQString(u"清空恢复缓冲区"));
}
