#pragma once
// Files dropped on the window: a single local file dragged onto a widget that takes it (the
// 文件MD5 and C header buttons, the workspace edit controls), and the dialog services that answer
// the next open-file question with the dropped file, so that a button's own click runs on it
// exactly as if it had been chosen in the dialog.

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>

#include "workspace/MainWindow.h"

class QMimeData;
class QWidget;

namespace app {

// What a drag carries, as a drop target for files sees it.
enum class DraggedFiles {
    None,     // no local file: text, a web address, nothing
    One,      // exactly one local file (or folder)
    Several,  // more than one address, at least one of them a local file
};
DraggedFiles ClassifyDrag(const QMimeData* mime, QString* path);

// The window's dialog services with one change: AskOpenFile answers with a dropped file once,
// without showing the dialog, while one is pending.
class DroppedFileDialogs : public workspace::IDialogServices {
public:
    explicit DroppedFileDialogs(workspace::IDialogServices& dialogs) : m_dialogs(dialogs) {}

    // The next AskOpenFile answers path; ForgetDroppedFile drops the answer if nothing asked.
    void AnswerNextOpenFile(std::u16string path) { m_droppedFile = std::move(path); }
    void ForgetDroppedFile() { m_droppedFile.reset(); }

    void ShowMessage(const std::u16string& text) override { m_dialogs.ShowMessage(text); }
    bool AskYesNo(const std::u16string& text) override { return m_dialogs.AskYesNo(text); }
    int AskChoice(const std::u16string& text, const std::vector<std::u16string>& choices) override
    {
        return m_dialogs.AskChoice(text, choices);
    }
    std::u16string AskOpenFile() override;
    std::optional<workspace::SaveAsChoice> AskSaveAs(const workspace::SaveAsChoice& proposed) override
    {
        return m_dialogs.AskSaveAs(proposed);
    }
    void Beep() override { m_dialogs.Beep(); }

private:
    workspace::IDialogServices& m_dialogs;
    std::optional<std::u16string> m_droppedFile;
};

// Makes target take a single local file dropped on it. While such a file hovers and accepts(path)
// is true, the cursor shows a copy and hover(true) lets the target show that it takes it; on the
// drop, dropped(path) runs once the drop has ended (so that the program the file came from is not
// kept waiting by a message box). Several files, and a file that accepts refuses, are not taken.
// While refuseAll() is true (long work runs), no drag at all is taken, text neither.
// Other drags go on to the target's own handling.
class FileDropTarget : public QObject {
public:
    struct Handlers {
        std::function<bool()> refuseAll;
        std::function<bool(const QString& path)> accepts;
        std::function<void(const QString& path)> dropped;
        std::function<void(bool hovering)> hover;  // may be empty
    };
    // The filter lives as long as target.
    FileDropTarget(QWidget* target, Handlers handlers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Hover(bool hovering);

    Handlers m_handlers;
    bool m_hovering = false;
};

}  // namespace app
