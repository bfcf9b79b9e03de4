#pragma once
// What the main window offers to the operations of its pages: its own operations, the pull and
// push of its controls, the edit control in use and the dialog services. The Qt window
// implements it; the command line's window and the tests' HeadlessWindow implement it without
// widgets.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/Encoding.h"
#include "workspace/Workspace.h"

namespace workspace {

struct CommandResult;  // workspace/Protocol.h

// The line breaks of a file: CR LF, as the workspace holds them, or LF alone.
enum class LineBreakForm { CrLf, Lf };

// What 另存为 writes: the file, its encoding and its line breaks.
struct SaveAsChoice {
    std::u16string path;
    util::Encoding encoding = util::Encoding::CodePage936;
    LineBreakForm lineBreaks = LineBreakForm::CrLf;
};

// Message boxes, the open-file dialog and the beep, behind one interface so that tests and the
// command line can answer them.
class IDialogServices {
public:
    virtual ~IDialogServices() = default;
    // A box with one OK button, the warning icon and the program's name as caption.
    virtual void ShowMessage(const std::u16string& text) = 0;
    // A box with Yes and No, No preselected, the question icon; true when the answer is Yes.
    virtual bool AskYesNo(const std::u16string& text) = 0;
    // A box with one button per choice, the warning icon; the index of the chosen button. The
    // last choice is the cautious one, which Escape takes; -1 when the box ends without a choice.
    virtual int AskChoice(const std::u16string& text, const std::vector<std::u16string>& choices) = 0;
    // The open-file dialog with the one filter "所有文件(*.*)"; the full path, or the empty string
    // when the user cancels.
    virtual std::u16string AskOpenFile() = 0;
    // The 另存为 box, filled with proposed; the user's choice (a full path), or nullopt when the
    // user cancels.
    virtual std::optional<SaveAsChoice> AskSaveAs(const SaveAsChoice& proposed) = 0;
    virtual void Beep() = 0;
    // A box asking for one line of text, proposing initial; the text, or nullopt when the user
    // cancels. Services that cannot ask answer nullopt.
    virtual std::optional<std::u16string> AskText(const std::u16string& /*text*/, const std::u16string& /*initial*/)
    {
        return std::nullopt;
    }
};

// The edit control in use. Positions count UTF-16 units of the workspace text, where a line
// break CR LF counts two.
class IEditControl {
public:
    virtual ~IEditControl() = default;
    virtual std::size_t SelectionStart() const = 0;
    virtual std::size_t SelectionEnd() const = 0;
    virtual void SetSelection(std::size_t start, std::size_t end) = 0;
    virtual void SetFocus() = 0;
    // Selects the whole text and scrolls the caret into view; the focus does not move.
    virtual void SelectAll() = 0;
};

class IMainWindow {
public:
    virtual ~IMainWindow() = default;

    // pull == true: every bound control into its field (the edit texts, the counters, the
    // check box); pull == false: every field into its control.
    virtual void UpdateData(bool pull) = 0;

    // The window's own operations.
    virtual IEditControl& GetActiveEdit() = 0;
    // The active text, read without a copy; commands change it through the workspace.
    virtual const std::u16string& GetActiveText() = 0;
    virtual void PushUndoStep() = 0;
    virtual void ShowPage(int index) = 0;
    // The text is read in place: a copy of a big workspace would cost as much as the replace.
    // False for every failure but running out of memory, which throws std::bad_alloc for the
    // command to report.
    // *replacements, when given, receives the number of matches replaced.
    virtual bool RegexReplace(std::u16string_view text, std::u16string_view pattern, std::u16string_view format,
                              std::u16string& result, std::size_t* replacements = nullptr) = 0;
    // Pulls the controls and writes the active text to the saved-text file. False, with the
    // reason in *error when given, when the file could not be written.
    virtual bool SaveWorkspaceText(std::string* error = nullptr) = 0;
    virtual void SetWordWrap(bool wrap) = 0;

    virtual IDialogServices& Dialogs() = 0;

    // The encoding of the byte-level operations: ASCII(Hex), HexToChar and the byte count of the
    // length statistics.
    virtual util::Encoding ByteEncoding() const { return util::Encoding::CodePage936; }
    // Told by a byte-level operation how many characters its encoding could not hold (they were
    // written as "?"), for a window that reports them.
    virtual void NoteUnmappable(std::size_t) {}

    // The workspace behind the fields, for the changes that must be undone when memory runs out.
    virtual Workspace& GetWorkspace() = 0;
    // Shows only the two counters, as a push does: for the clears, which touch no text.
    virtual void ShowCounters() = 0;
    // Runs work that may take long (a page operation, the history commands, loading). The Qt
    // window runs it on a worker thread while it keeps painting, shows progress with Cancel after
    // a moment and keeps the pages and the history buttons disabled until it ends; it returns
    // when the work has ended. Other windows run it at once. what names the work for the user
    // (a button's caption); empty for work that only processes.
    virtual void RunLongWork(const std::function<void()>& work, std::u16string_view what = {})
    {
        static_cast<void>(what);
        work();
    }
    // Whether long work is running now.
    virtual bool IsBusy() const { return false; }

    // Whether a page operation takes only the selected part of the text when there is one
    // (仅处理选中内容); the operations that read a file or only report always take the whole.
    virtual bool SelectionOnly() const { return false; }
    // How the last operation ended, in words for the user, for a window that shows it.
    virtual void ShowOutcome(std::u16string_view) {}
    // A page operation ran (after its work ended): the object name of its button, the arguments
    // the page gave it (regex-replace: pattern and format; regex-find: pattern and the selection
    // end it searched from) and how it ended. The window records it while a recipe is recorded.
    virtual void OperationRan(std::string_view /*button*/, const std::vector<std::u16string>& /*arguments*/,
                              const CommandResult& /*result*/)
    {}

    // After a click that ran out of memory: shows the fields (as they were before the click) in
    // the controls. A window whose controls may already show them leaves those untouched.
    virtual void RestoreControls() { UpdateData(false); }
};

}  // namespace workspace
