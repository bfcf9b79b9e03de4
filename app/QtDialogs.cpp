/*
 * Opens modal boxes and file dialogs and turns the user's answer into plain values: a bool, an
 * index or a path. Message texts pass through BoxText and ShowPlainText before their box opens.
 * The open and save dialogs share m_lastFolder, so a file chosen in one decides where the other
 * starts. Leaving either dialog without a choice keeps that folder as it was.
 */
#include "app/QtDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

#include "app/SaveAsDialog.h"
#include "app/TextBinding.h"

namespace app {
namespace {

// Message texts use CR LF like the workspace; a label wants LF alone.
QString BoxText(const std::u16string& text)
{
    QString shown = ToQString(text);
    // Only the pair is replaced, so a lone CR stays in the text.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

// The box's text as plain text that the user can select and copy (a digest, a path).
void ShowPlainText(QMessageBox& box)
{
    // Without this Qt would guess the format, and a text with tag-like characters could be
    // rendered as markup instead of shown as it is.
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

}  // namespace

QString ProgramName()
{
    // Only the last suffix is cut: tool.v2.exe gives tool.v2.
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

bool InstallQtChineseTranslation(QTranslator& translator)
{
    if (!translator.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    // The application keeps a pointer to translator without owning it, so the caller must keep the
    // object alive as long as the translation is wanted.
    return QCoreApplication::installTranslator(&translator);
}

QString AllFilesFilter()
{
    return QString::fromUtf8("所有文件(*.*) (*)");
}

void QtDialogs::ShowMessage(const std::u16string& text)
{
    QMessageBox box(QMessageBox::Warning, ProgramName(), BoxText(text), QMessageBox::Ok, m_parent);
    ShowPlainText(box);
    // The buttons speak the program's language, whatever translations Qt has installed.
    box.button(QMessageBox::Ok)->setText(ToQString(u"确定"));
    box.exec();
}

bool QtDialogs::AskYesNo(const std::u16string& text)
{
    QMessageBox box(QMessageBox::Question, ProgramName(), BoxText(text), QMessageBox::Yes | QMessageBox::No, m_parent);
    ShowPlainText(box);
    box.button(QMessageBox::Yes)->setText(ToQString(u"是(&Y)"));
    box.button(QMessageBox::No)->setText(ToQString(u"否(&N)"));
    // Enter and Escape both answer No, so true needs a deliberate Yes.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

int QtDialogs::AskChoice(const std::u16string& text, const std::vector<std::u16string>& choices)
{
    QMessageBox box(QMessageBox::Warning, ProgramName(), BoxText(text), QMessageBox::NoButton, m_parent);
    ShowPlainText(box);
    std::vector<QPushButton*> buttons;
    for (const std::u16string& choice : choices)
        buttons.push_back(box.addButton(ToQString(choice), QMessageBox::AcceptRole));
    // The last choice is the cautious one: the default, and what Escape chooses.
    if (!buttons.empty()) {
        box.setDefaultButton(buttons.back());
        box.setEscapeButton(buttons.back());
    }
    box.exec();
    // For custom buttons exec() gives no usable index, so the clicked button is looked up by its
    // pointer. With three choices Escape gives 2; with none, Qt supplies its own button, nothing
    // matches and the result is -1.
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i])
            return static_cast<int>(i);
    return -1;
}

QString QtDialogs::OpenFileFolder() const
{
    return m_lastFolder.isEmpty() ? QDir::currentPath() : m_lastFolder;
}

std::u16string QtDialogs::AskOpenFile()
{
    // The description alone is shown ("所有文件(*.*)"); the pattern "*" matches every name.
    const QString path = QFileDialog::getOpenFileName(m_parent, QString::fromUtf8("打开"), OpenFileFolder(),
                                                      AllFilesFilter(), nullptr, QFileDialog::HideNameFilterDetails);
    if (!path.isEmpty())
        m_lastFolder = QFileInfo(path).absolutePath();
    return ToU16String(path);
}

std::optional<workspace::SaveAsChoice> QtDialogs::AskSaveAs(const workspace::SaveAsChoice& proposed)
{
    SaveAsDialog box(proposed, OpenFileFolder(), m_parent);
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    workspace::SaveAsChoice choice = box.Choice();
    // An accepted choice without a path keeps the earlier folder.
    if (!choice.path.empty())
        m_lastFolder = QFileInfo(ToQString(choice.path)).absolutePath();
    return choice;
}

void QtDialogs::Beep()
{
    QApplication::beep();
}

}  // namespace app
