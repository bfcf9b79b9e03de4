#pragma once
// The part of the main window that needs no widgets: the workspace model, the configuration
// store, the window's own operations, the history commands, start-up's loading and the tab
// change's saving. The Qt window, the command line's window and the tests' HeadlessWindow derive
// from it and add the controls.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/KeyValue.h"
#include "util/FileState.h"
#include "util/FolderClaim.h"
#include "util/LocaleText.h"
#include "workspace/DroppedFile.h"
#include "workspace/MainWindow.h"
#include "workspace/OpenedFile.h"
#include "workspace/Protocol.h"
#include "workspace/Recovery.h"
#include "workspace/Workspace.h"

namespace workspace {

inline constexpr char16_t kConfigFileName[] = u"__OrviTools_config__.cfg";
inline constexpr char16_t kTextFileName[] = u"OrviTools_Text.txt";

// The window's size when it was last closed: its normal (not maximised) size in pixels, and
// whether it was maximised; where its frame stood, when that is known.
struct WindowSize {
    int width = 0;
    int height = 0;
    bool maximized = false;
    std::optional<std::pair<int, int>> position;
};

// How closing may treat the user: ask questions, or (on a signal, at the end of the session)
// decide alone, putting the text beside the file wherever a question would be needed.
enum class CloseMode { AskUser, NoQuestions };

class MainWindowCore : public IMainWindow {
public:
    MainWindowCore();

    // IMainWindow operations that need no widgets.
    const std::u16string& GetActiveText() override { return m_workspace.ActiveText(); }
    Workspace& GetWorkspace() override { return m_workspace; }
    void PushUndoStep() override;
    bool RegexReplace(std::u16string_view text, std::u16string_view pattern, std::u16string_view format,
                      std::u16string& result, std::size_t* replacements = nullptr) override;
    bool SaveWorkspaceText(std::string* error = nullptr) override;
    // Moves the text between the buffers, shows the matching edit control and pushes.
    void SetWordWrap(bool wrap) override;

    // The history buttons: pull, change the lists, push. The two clears ask first, and then
    // only clear the list and show the counters.
    void OnUndo();
    void OnRedo();
    void OnClearUndo();
    void OnClearRedo();

    // Start-up, in the window's order: loads the configuration and records the version in it
    // (saved at once); the page index to select (a stored index that names no page selects 0);
    // loads the saved text into the active buffer, records it and pushes the controls.
    // A file that cannot be read, is not a regular file, or does not decode exactly is never
    // taken as if it had loaded: bytes that do not decode are renamed aside first, and a file
    // that cannot be read is not written without the user's yes. What start-up found wrong,
    // and a second window in the same folder, are collected for ShowStartupNotices.
    void LoadConfiguration(const std::u16string& version);
    int StoredPageIndex() const;
    void LoadWorkspaceText();
    // One message box with everything start-up found wrong, if anything.
    void ShowStartupNotices();

    // The tab change: shows the page, stores its index and saves the configuration.
    void OnTabSelChange(int index);

    // A file dropped on the workspace edit control (DroppedFile.cpp): its text replaces the
    // workspace as one page operation does (the text before, then the new text, the counters),
    // or, when it cannot be taken faithfully or is larger than sizeLimit, a message names it and
    // says why and nothing changes.
    // The file is decoded by detection, or in encoding when one is given; *opened, when given,
    // is set to the file as it was taken.
    CommandResult LoadDroppedFile(const std::u16string& path, std::size_t sizeLimit = DroppedFileSizeLimit(),
                                  std::optional<util::Encoding> encoding = std::nullopt,
                                  std::optional<OpenedFile>* opened = nullptr);

    // Files in and out (OpenedFile.cpp). OpenFile loads the file as a drop does, as long work,
    // and then makes it the current file, first of the recent files (saved in the
    // configuration). 打开… asks for the file first; 以其他编码重新载入 loads the current file
    // again in encoding, one more recorded step. 另存为… asks for the file, encoding and line
    // breaks, asks before it replaces a file and before "?" stands for characters the encoding
    // cannot hold, and writes atomically; the file saved becomes the current file.
    CommandResult OpenFile(const std::u16string& path, std::optional<util::Encoding> encoding = std::nullopt,
                           std::size_t sizeLimit = DroppedFileSizeLimit());
    CommandResult OnOpenFile();
    CommandResult ReloadWithEncoding(util::Encoding encoding);
    bool OnSaveAs();
    // The recent files, newest first.
    std::vector<std::u16string> RecentFiles() const;
    // The file the workspace text was opened from or saved as last: its encoding and line breaks,
    // for the title and a status line. None before the first.
    const std::optional<OpenedFile>& CurrentFile() const { return m_openedFile; }

    util::Encoding ByteEncoding() const override { return m_byteEncoding; }
    // The encoding stored in the configuration (code page 936 when there is none, or none that
    // is supported); loading the configuration takes it.
    util::Encoding StoredByteEncoding() const;
    // The user chose an encoding: it is used from now on, stored and saved at once.
    void ChooseByteEncoding(util::Encoding encoding);

    // 仅处理选中内容: taken from the configuration when it loads (off when it holds nothing);
    // the user's choice is stored and saved at once.
    bool SelectionOnly() const override { return m_selectionOnly; }
    void ChooseSelectionOnly(bool selectionOnly);

    // The window's size stored in the configuration; none when there is none, or one that is not
    // a size (the window then opens at its default size).
    std::optional<WindowSize> StoredWindowSize() const;
    // Stores the window's size and saves the configuration when it changed.
    void RememberWindowSize(const WindowSize& size);
    // Whether the edit controls show line numbers: off unless the user turned them on; turning
    // them on or off is stored and saved at once.
    bool StoredLineNumbers() const;
    void RememberLineNumbers(bool shown);

    // Closing's save: pulls the controls and writes the saved text, unless the file on disk is no
    // longer what this window loaded or last saved, could not be read at start-up, or may not be
    // rewritten (a link, not a regular file, other names, read-only). Then the user chooses:
    // overwrite it (where it may be), keep it and put this text beside it, or go back to the
    // window (without questions the text goes beside it). Nothing is written when there is
    // nothing to keep: the start-up load did not happen and the window is empty, or a file that
    // may not be rewritten still holds the window's text. A save that fails is reported: asked
    // about, or without questions said in *failure. True when the window may close; without
    // questions, false when the text could be written nowhere.
    bool SaveForClosing(CloseMode mode, std::string* failure = nullptr);
    // Whether the last closing save let the window close without its text in a file (the save
    // failed and the user chose to close anyway): its recovery copy then stays.
    bool ClosedWithoutText() const { return m_closedWithoutText; }

    // Recovery copies (RecoveryOffer.cpp). Start-up, once the saved text is loaded: reads the
    // copies that windows which never closed left in folder (RecoveryFolder), taking each one's
    // lock so that no other window offers it meanwhile. Then OfferLeftCopies asks about each one
    // that differs from the loaded text: 恢复 (its text replaces the workspace as one recorded
    // step), 丢弃 (deleted) or 另存 (written beside the saved text under a new name, then
    // deleted). A copy that equals the loaded text is deleted without a word; one that cannot be
    // read is said and renamed aside, never deleted. A question that ends without an answer, or
    // an action that fails or is cancelled, keeps the copy for the next start. The questions are
    // asked on the calling thread; recovering and saving beside run as long work.
    void FindLeftCopies(const std::filesystem::path& folder);
    void OfferLeftCopies();
    // What this window's own copies record besides the text.
    RecoveryInfo OwnRecoveryInfo() const;
    // This window's text is safe elsewhere now (its own copy was written, or the saved text at
    // closing): the copies it recovered are deleted.
    void ForgetRecoveredCopies();

    Workspace m_workspace;
    Entity::ConfigStore m_config;
    util::Encoding m_byteEncoding = util::Encoding::CodePage936;
    bool m_selectionOnly = false;

protected:
    // Shows the edit control for that wrap state and hides the other one.
    virtual void ShowEditControl(bool wrap) = 0;

private:
    // Pulls the controls, changes the history, pushes the controls.
    void ChangeHistory(void (Workspace::*change)());
    // Asks before clearing a list that is not empty.
    void ClearAfterAsking(const std::vector<util::SharedText>& list, const char16_t* question,
                          void (Workspace::*clear)());

    // Merges what the configuration file holds now under this window's entries and saves it.
    bool SaveConfiguration();
    // Moves the bytes of a file that did not decode to a new name before anything writes over
    // them; the notice says where they went, and then shown. False when they could not be moved.
    bool SetAside(const std::u16string& fileName, const std::string& problem, const char16_t* shown);
    // Writes the active text to the saved-text file in the encoding it was read in.
    bool WriteTextFile(std::string* error);
    // Writes the active text to a new file beside the saved-text file; besideName is updated to
    // the name actually used.
    bool WriteTextBeside(std::string& besideName, std::string* error);
    // Closing's save without the guard against running out of memory.
    bool DecideAndSave(CloseMode mode, std::string* failure);
    // Whether closing can leave the file as it is without losing anything the window holds.
    bool NothingToSave(bool canOverwrite) const;
    // The window holds what it loaded or last saved, and the file on disk still holds that.
    bool FileHoldsWindowText() const;
    // Start-up's load ran out of memory: an empty workspace, and the file is kept.
    void LoadFailedForMemory();
    // Start-up says once when nothing can be written in the working folder.
    void NoticeUnwritableFolder();
    // Asks whether to close without the text after a save failed.
    bool AskCloseAfterFailure(const std::string& fileName, const std::string& error);

    // Makes file the current file and the first of the recent files.
    void RememberOpenedFile(const OpenedFile& file);

    std::optional<OpenedFile> m_openedFile;
    // Acts on one answer about a copy; true when the copy is dealt with (deleted or set aside).
    bool AnswerLeftCopy(LeftCopy& copy);

    std::vector<std::u16string> m_startupNotices;
    std::vector<LeftCopy> m_leftCopies;       // found at start-up, not yet answered
    std::vector<LeftCopy> m_recoveredCopies;  // taken into the workspace, kept until it is safe
    std::unique_ptr<util::FolderClaim> m_folderClaim;
    util::FileSnapshot m_textOnDisk;  // what the saved-text file held when loaded or last saved
    util::SharedText m_textAsLoaded;  // the text as loaded or last saved (shared, not a copy)
    util::FileEncoding m_textEncoding = util::FileEncoding::UserCodeset;
    std::optional<util::Encoding> m_textDetected;  // the encoding detection read the saved text in
    std::string m_textUnreadable;                  // why the saved text could not be read at start-up
    bool m_configWritable = true;                  // false: the file could not be read, and is left alone
    bool m_closedWithoutText = false;              // see ClosedWithoutText
};

}  // namespace workspace
