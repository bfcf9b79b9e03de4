#pragma once
// The main window: the workspace edit controls, the history buttons and counters, the word-wrap
// check box and the tab strip with the pages. The workspace and the window's operations
// live in MainWindowCore; this class binds them to the widgets.

#include <QDialog>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/FileDrop.h"
#include "workspace/MainWindowCore.h"

class QAction;
class QCheckBox;
class QHBoxLayout;
class QLineEdit;
class QMenu;
class QPushButton;
class QVBoxLayout;

namespace app {
class DialogUnits;
class FindBar;
class StatusLine;
class GuiThreadDialogs;
class RecoverySaver;
class GuiThreadEdit;
class KeyboardCommands;
class RecipeActions;
class TabControl;
class WorkProgressPanel;
class WorkspaceEdit;
}  // namespace app

namespace util {
class WorkProgress;
}

class COrviToolsDlg : public QDialog, public workspace::MainWindowCore {
public:
    // The window's caption before start-up appends the version.
    static const char16_t kCaption[];
    // The About item of the window menu.
    static const char16_t kAboutItem[];

    // One tab page: its label and its widget (owned by the tab strip).
    struct PageEntry {
        std::u16string tabLabel;
        QWidget* pageWindow;
    };

    explicit COrviToolsDlg(workspace::IDialogServices& dialogs, QWidget* parent = nullptr);
    ~COrviToolsDlg() override;

    // Start-up before the window is first shown: configuration and version, pages, stored page,
    // title and, when loadText, the saved text (DoModal loads it once the window is on screen).
    void OnInitDialog(bool loadText = true);
    // Start-up as the program runs it: the window is shown, then the saved text loads as long
    // work, then start-up's notices are shown, then the recovery copies left by windows that
    // never closed are offered, and this window's own copies begin.
    void Start();
    // Where the recovery copies live; by default the folder for the working folder under the
    // user's state folder (tests choose their own). Set before Start.
    void SetRecoveryFolder(const std::filesystem::path& folder) { m_recoveryFolder = folder; }
    // The writer of this window's recovery copy, once start-up has made it (null before, or
    // when there is no state folder).
    app::RecoverySaver* Recovery() const { return m_recovery.get(); }
    // Start, then the window until it closes.
    int DoModal();

    // IMainWindow
    void UpdateData(bool pull) override;
    workspace::IEditControl& GetActiveEdit() override;
    void ShowPage(int index) override;
    workspace::IDialogServices& Dialogs() override;
    void RestoreControls() override;
    void ShowCounters() override;
    // Long work runs on a worker thread while this thread goes on painting in a nested event
    // loop; the pages, the history buttons and the word-wrap box are disabled and the edit
    // controls locked until it ends. A cancelled work (util::Cancelled) ends here: the command
    // it ran has put everything back. Called from the worker, the work runs at once.
    void RunLongWork(const std::function<void()>& work, std::u16string_view what = {}) override;
    bool IsBusy() const override { return m_work != nullptr; }
    // Whether start-up has loaded the saved text (DoModal loads it once the window is shown).
    bool TextLoaded() const { return m_textLoaded; }
    // Asks the running work to stop (Cancel, Escape); nothing when none runs.
    void CancelWork();

    // The two ways of closing; both save the text first. A text that cannot be saved is
    // reported, and the user may keep the window open.
    void OnOK();
    void OnCancel();
    // A signal asked the program to end: saves the text without questions (beside the file where
    // a question would be needed) and ends the run.
    void EndRunWithoutQuestions();
    // The desktop session ends: saves the text the same way; the session manager ends the run.
    void SaveForSessionEnd();
    // The process's exit status: 1 once a save without questions could write the text nowhere
    // (said on standard error), else 0.
    int ExitStatus() const { return m_exitStatus; }
    void OnWordWrap();
    void OnAbout();
    // The line-number check box: both edit controls show line numbers or not, and the choice
    // is remembered in the configuration.
    void OnLineNumbers();
    // The page keys: the next or previous page, round the end, as a click on its tab.
    void ShowNextPage(int step);
    // The status line says how the last operation ended.
    void ShowOutcome(std::u16string_view text) override;

    // The window menu (the system menu's items: minimise, close, the encoding of the byte-level
    // operations, About).
    QMenu* CreateWindowMenu();
    // The encoding chosen in the window menu: used from now on, remembered in the configuration
    // and shown in the title when it is not code page 936.
    void OnChooseEncoding(util::Encoding encoding);
    // Files in and out: 打开… (Ctrl+O), 另存为… (Ctrl+Shift+S), a recent file, 以其他编码重新载入;
    // each shows the file and its encoding in the title afterwards.
    void OnOpen();
    void OnSaveAs();
    void OnOpenRecent(const std::u16string& path);
    void OnReload(util::Encoding encoding);

    // The controls, for the tests and the layout.
    app::WorkspaceEdit* Edit() const { return m_edit; }
    app::WorkspaceEdit* WrapEdit() const { return m_wrapEdit; }
    QPushButton* UndoButton() const { return m_undoButton; }
    QPushButton* RedoButton() const { return m_redoButton; }
    QPushButton* ClearUndoButton() const { return m_clearUndoButton; }
    QPushButton* ClearRedoButton() const { return m_clearRedoButton; }
    QLineEdit* UndoCounter() const { return m_undoCounter; }
    QLineEdit* RedoCounter() const { return m_redoCounter; }
    QCheckBox* WordWrapCheck() const { return m_wordWrapCheck; }
    QCheckBox* LineNumbersCheck() const { return m_lineNumbersCheck; }
    QCheckBox* SelectionOnlyCheck() const { return m_selectionOnlyCheck; }
    app::FindBar* Find() const { return m_findBar; }
    app::StatusLine* Status() const { return m_statusLine; }
    // The workspace edit control in use.
    app::WorkspaceEdit* ActiveEditControl() const { return m_workspace.m_wordWrap ? m_wrapEdit : m_edit; }
    app::TabControl* Tab() const { return m_tab; }
    app::WorkProgressPanel* ProgressPanel() const { return m_progress; }
    const std::map<int, PageEntry>& Pages() const { return m_pages; }
    // The command palette and Ctrl+R (made at start-up), and About with its key F1.
    app::KeyboardCommands* Keyboard() const { return m_keyboard; }
    // Recording and running recipes (made at start-up).
    app::RecipeActions* Recipes() const { return m_recipes; }
    void OperationRan(std::string_view button, const std::vector<std::u16string>& arguments,
                      const workspace::CommandResult& result) override;
    QAction* AboutAction() const { return m_aboutAction; }
    // The window's layout, top to bottom: the tab strip with the history corner, the workspace,
    // and whatever bars are added below it.
    QVBoxLayout* MainLayout() const { return m_mainLayout; }
    QAction* OpenAction() const { return m_openAction; }
    QAction* SaveAsAction() const { return m_saveAsAction; }

    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

protected:
    void ShowEditControl(bool wrap) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreatePages();
    // The end of a run on a signal: saves without questions, remembers the size, ends every
    // event loop.
    void SaveAndEndRun();
    // The save of SaveAndEndRun and SaveForSessionEnd; a failure goes to standard error and the
    // exit status (false).
    bool SaveWithoutQuestions();
    // Start-up: the writer of this window's recovery copies, told of every change of the text.
    void StartRecoveryCopies();
    // The run ends through its save: the recovery copies are no longer needed.
    void FinishRecoveryCopies();
    // The window closes: with its text saved (or nothing to keep) the recovery copy goes; closed
    // without it (a failed save the user closed anyway, a signal's save that wrote nowhere) the
    // copy is brought up to date and stays for the next start.
    void EndRecoveryCopies();
    bool m_savedAtEnd = false;  // a signal's or the session's end saved the text
    // Disables what must wait while work runs, and enables it again.
    void SetBusyControls(bool busy);
    void PlaceProgressPanel();
    // Closing while work runs: asks whether to cancel it and close once it has ended.
    bool ClosingWhileBusy();
    // Closing's save with questions, as long work; true when the window may close.
    bool SaveBeforeClosing();
    void SelectAllWorkspace();
    void ShowWindowMenu(const QPoint& globalPos);
    // The caption with the version, the encoding of the byte-level operations unless it is code
    // page 936, and the current file with its encoding and line breaks.
    void ShowTitle();
    // A file dropped on 文件MD5 or on the C header button runs that button on it; one dropped on
    // the workspace edit controls replaces the text with its own. No drop is taken while long
    // work runs.
    void AcceptFileDrops();
    void OnFileDroppedOnButton(QPushButton* button, const QString& path);
    void OnFileDroppedOnEdit(const QString& path);
    // The layout: the tab strip takes the width beside the history corner and the height its
    // pages need at that width (their buttons flow into more rows when narrow); the workspace
    // takes every pixel left.
    void ArrangeControls(const app::DialogUnits& units);
    // The least size: the least width, and the height that the top needs there with the
    // workspace's least height below.
    void UpdateMinimumSize();
    // Start-up: the size and place the window had when it was last closed, within the screens.
    void OpenAtStoredSize();
    std::vector<QRect> ScreenAreas() const;
    // Closing: the window's size and place are kept in the configuration for the next run.
    void RememberSizeForNextRun();
    void ShowLineNumbers(bool shown);
    // The palette, Ctrl+R and F1, also offered in the workspace's context menu.
    void InstallKeyboardCommands();
    // The counters look read-only; the counters and the clear buttons say what they are to
    // assistive technologies.
    void PresentHistoryControls();
    // The workspace edit controls' names and descriptions for assistive technologies.
    void PresentWorkspace();
    // The keys of the window: the pages, the history, the way between the workspace and the
    // tab strip.
    void InstallWindowKeys();
    // The find bar, the status line and 仅处理选中内容 (WindowFind.cpp): made, connected, and
    // placed under the workspace.
    void CreateFindAndStatus();

    // The dialog services given, which answer the open-file question with a dropped file.
    app::DroppedFileDialogs m_dialogs;
    app::WorkspaceEdit* m_edit;
    QPushButton* m_undoButton;
    QPushButton* m_redoButton;
    QLineEdit* m_undoCounter;
    QLineEdit* m_redoCounter;
    QPushButton* m_clearUndoButton;
    QPushButton* m_clearRedoButton;
    QCheckBox* m_wordWrapCheck;
    QCheckBox* m_lineNumbersCheck;
    QCheckBox* m_selectionOnlyCheck = nullptr;
    app::FindBar* m_findBar = nullptr;
    app::StatusLine* m_statusLine = nullptr;
    app::WorkspaceEdit* m_wrapEdit;
    app::TabControl* m_tab;
    std::map<int, PageEntry> m_pages;
    std::u16string m_version;  // shown in the title
    bool m_ending = false;     // the run is ending on a signal: nothing more is asked or saved
    int m_exitStatus = 0;
    app::WorkProgressPanel* m_progress;
    std::unique_ptr<app::GuiThreadDialogs> m_workerDialogs;
    std::unique_ptr<app::GuiThreadEdit> m_workerEdit;
    std::unique_ptr<app::GuiThreadEdit> m_workerWrapEdit;
    util::WorkProgress* m_work = nullptr;  // the long work running now
    // What waits for the running work to end: closing the window, ending the run on a signal,
    // the save at the end of the session.
    bool m_closeAfterWork = false;
    bool m_endAfterWork = false;
    bool m_saveAfterWork = false;
    bool m_textLoaded = false;
    bool m_savingToClose = false;
    bool m_workFocusedEdit = false;  // the running work gave the workspace the focus
    QVBoxLayout* m_mainLayout = nullptr;
    QHBoxLayout* m_topRow = nullptr;
    QVBoxLayout* m_optionsColumn = nullptr;
    app::KeyboardCommands* m_keyboard = nullptr;
    app::RecipeActions* m_recipes = nullptr;
    std::filesystem::path m_recoveryFolder;
    std::unique_ptr<app::RecoverySaver> m_recovery;
    QAction* m_aboutAction = nullptr;
    QAction* m_openAction = nullptr;
    QAction* m_saveAsAction = nullptr;
    // 以 NAME 重新载入, one for each encoding, for the window menu and the palette.
    std::vector<QAction*> m_reloadActions;
};
