#pragma once
// The window's recipes: 录制配方 records the page operations as they run, 停止录制 offers to save
// the recording under a name, 运行配方… runs a saved recipe or a recipe file on the workspace as
// one step of the history. The entries sit in the window menu beside 编码 and in the command
// palette, which also lists every saved recipe by name; Ctrl+R repeats the recipe run last.
// Every question goes through the window's dialog services.

#include <QObject>

#include <string>
#include <vector>

#include "app/CommandPalette.h"
#include "workspace/RecipeBook.h"

class COrviToolsDlg;
class QMenu;

namespace app {

class RecipeActions : public QObject {
public:
    RecipeActions(COrviToolsDlg& window, KeyboardCommands& keyboard);

    // The entries of the window menu.
    void AddToMenu(QMenu* menu);
    // The palette's rows: the three commands, then the saved recipes.
    std::vector<PaletteEntry> PaletteEntries();

    void StartRecording();
    // Ends the recording and asks for the name to save it under.
    void StopRecording();
    // Asks which recipe to run (a saved one or a recipe file) and runs it.
    void ChooseAndRun();
    void RunSaved(const std::u16string& name);

    // A page operation ran (COrviToolsDlg::OperationRan).
    void Note(std::string_view button, const std::vector<std::u16string>& arguments,
              const workspace::CommandResult& result);
    bool Recording() const { return m_recorder.Recording(); }

private:
    // Runs the recipe on the workspace as long work; Ctrl+R then runs again.
    void Run(const workspace::Recipe& recipe, std::function<void()> again);
    void RunFile(const std::filesystem::path& path, const std::u16string& shownName);

    COrviToolsDlg& m_window;
    KeyboardCommands& m_keyboard;
    workspace::RecipeRecorder m_recorder;
};

}  // namespace app
