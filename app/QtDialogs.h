#pragma once
// The dialog services with Qt: message boxes captioned with the program's name (their text can
// be selected and copied), the open-file dialog offering every file (it opens in the folder of
// the file chosen last in this run), and the system beep.

#include <QPointer>
#include <QString>
#include <QTranslator>
#include <QWidget>

#include "workspace/MainWindow.h"

namespace app {

// The name of the running program: its file name without the extension.
QString ProgramName();

// The filter of the open-file dialog: its description "所有文件(*.*)", the pattern "*" so that
// names without a dot are offered too.
QString AllFilesFilter();

// Loads Qt's own Chinese translation into translator and installs it in the application, so
// that Qt's dialogs (the file dialog, its buttons) speak the window's language in every locale.
// False when Qt's translations are not installed: Qt's dialogs then stay in English.
bool InstallQtChineseTranslation(QTranslator& translator);

class QtDialogs : public workspace::IDialogServices {
public:
    // The window that the boxes are centred on and modal to.
    void SetParentWindow(QWidget* parent) { m_parent = parent; }

    void ShowMessage(const std::u16string& text) override;
    bool AskYesNo(const std::u16string& text) override;
    int AskChoice(const std::u16string& text, const std::vector<std::u16string>& choices) override;
    std::u16string AskOpenFile() override;
    std::optional<workspace::SaveAsChoice> AskSaveAs(const workspace::SaveAsChoice& proposed) override;
    void Beep() override;

    // The folder the open-file dialog opens in: that of the file chosen last, else the working
    // directory.
    QString OpenFileFolder() const;

private:
    QPointer<QWidget> m_parent;
    QString m_lastFolder;  // of the file chosen last; empty before the first choice
};

}  // namespace app
