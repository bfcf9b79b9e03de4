/*
 * Connects the window menu and the command palette to recording, saving and running recipes. Both
 * kinds of entry end in the same methods: a run passes from ChooseAndRun or RunSaved through
 * RunFile, which loads the recipe, to Run, which executes it as long work. The recorder is the
 * state they share: Note feeds it single operations, Run adds the steps of a recipe that finished,
 * and StopRecording takes the result out for saving.
 */
#include "app/RecipeActions.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>

#include "app/OrviToolsDlg.h"
#include "app/TextBinding.h"
#include "util/Utf.h"
#include "util/ReasonText.h"

namespace app {

namespace {

constexpr char16_t kRecord[] = u"录制配方(&M)";
constexpr char16_t kStop[] = u"停止录制(&M)";
constexpr char16_t kRun[] = u"运行配方(&U)...";
constexpr char16_t kPaletteGroup[] = u"配方";

QString WithoutAccelerator(const char16_t* text)
{
    // The shortcut marks belong to menus and are cut for the palette: 运行配方(&U)... becomes 运行配方...
    QString caption = ToQString(text);
    caption.remove(QStringLiteral("(&M)")).remove(QStringLiteral("(&U)"));
    return caption;
}

}  // namespace

RecipeActions::RecipeActions(COrviToolsDlg& window, KeyboardCommands& keyboard)
    : QObject(&window), m_window(window), m_keyboard(keyboard)
{
    m_keyboard.SetExtraEntries([this] { return PaletteEntries(); });
}

void RecipeActions::AddToMenu(QMenu* menu)
{
    QAction* record = menu->addAction(ToQString(Recording() ? kStop : kRecord));
    record->setObjectName(QStringLiteral("recordRecipeAction"));
    // The state is asked again at the click, since it may have changed after the caption was
    // chosen.
    connect(record, &QAction::triggered, this, [this] { Recording() ? StopRecording() : StartRecording(); });
    QAction* run = menu->addAction(ToQString(kRun), this, &RecipeActions::ChooseAndRun);
    run->setObjectName(QStringLiteral("runRecipeAction"));
    run->setEnabled(!m_window.IsBusy());
}

std::vector<PaletteEntry> RecipeActions::PaletteEntries()
{
    std::vector<PaletteEntry> entries;
    const auto add = [&entries](QString caption, const char* english, const char* pinyin, std::function<void()> run) {
        PaletteEntry entry;
        entry.page = ToQString(kPaletteGroup);
        entry.caption = std::move(caption);
        entry.english = QString::fromLatin1(english);
        entry.pinyin = QString::fromLatin1(pinyin);
        entry.run = std::move(run);
        entries.push_back(std::move(entry));
    };
    add(WithoutAccelerator(Recording() ? kStop : kRecord), "record recipe", "luzhipeifang",
        [this] { Recording() ? StopRecording() : StartRecording(); });
    add(WithoutAccelerator(kRun), "run recipe", "yunxingpeifang", [this] { ChooseAndRun(); });
    // Each name is captured by value because the list it comes from is gone by the time the entry
    // runs.
    for (const std::u16string& name : workspace::SavedRecipeNames())
        add(ToQString(name), "recipe", "peifang", [this, name] { RunSaved(name); });
    return entries;
}

void RecipeActions::StartRecording()
{
    m_recorder.Start();
}

void RecipeActions::StopRecording()
{
    workspace::IDialogServices& dialogs = m_window.Dialogs();
    // The recording ends before any question is asked, so cancelling the name below discards it.
    const workspace::Recipe recipe = m_recorder.Stop();
    if (recipe.steps.empty()) {
        dialogs.ShowMessage(u"录制已停止：没有录到任何操作");
        return;
    }
    std::u16string name = u"配方";
    // Repeats until the recipe is saved or the user cancels. A bad name, a refused overwrite and a
    // failed save each ask again, offering the name entered last.
    for (;;) {
        const std::optional<std::u16string> answer =
            dialogs.AskText(u"录制了 " + std::u16string(util::FromUtf8OrBytes(std::to_string(recipe.steps.size()))) +
                                u" 步操作。保存为配方，名称：",
                            name);
        if (!answer)
            return;  // not saved
        name = *answer;
        if (!workspace::IsRecipeName(name)) {
            dialogs.ShowMessage(u"配方名称不能为空，不能以“.”开头，也不能含有“/”");
            continue;
        }
        // With an error code exists() does not throw; a path that cannot be checked counts as
        // absent, and the save is tried without a question.
        std::error_code ignored;
        if (std::filesystem::exists(workspace::SavedRecipePath(name), ignored) &&
            !dialogs.AskYesNo(u"配方“" + name + u"”已存在，要替换它吗？"))
            continue;
        std::string error;
        if (workspace::SaveRecipe(name, recipe, &error))
            return;
        dialogs.ShowMessage(u"配方未能保存\r\n\r\n文件名：" +
                            util::FromUtf8OrBytes(workspace::SavedRecipePath(name).string()) + u"\r\n原因：" +
                            util::ReasonText(error));
    }
}

void RecipeActions::ChooseAndRun()
{
    if (m_window.IsBusy())
        return;
    std::vector<std::u16string> choices = workspace::SavedRecipeNames();
    const std::size_t saved = choices.size();
    choices.push_back(u"配方文件...");
    choices.push_back(u"取消");
    workspace::IDialogServices& dialogs = m_window.Dialogs();
    const int chosen =
        dialogs.AskChoice(saved == 0 ? u"还没有保存的配方。要运行一个配方文件吗？" : u"运行哪个配方？", choices);
    // The choices are the saved names, then the file entry at index saved, then cancel. With two
    // saved recipes, 0 and 1 run them, 2 asks for a file, and 3 or a negative result does nothing.
    if (chosen < 0 || static_cast<std::size_t>(chosen) > saved)
        return;
    if (static_cast<std::size_t>(chosen) < saved) {
        RunSaved(choices[static_cast<std::size_t>(chosen)]);
        return;
    }
    const std::u16string path = dialogs.AskOpenFile();
    if (path.empty())
        return;
    RunFile(std::filesystem::path(util::ToUtf8(path)), path);
}

void RecipeActions::RunSaved(const std::u16string& name)
{
    RunFile(workspace::SavedRecipePath(name), name);
}

void RecipeActions::RunFile(const std::filesystem::path& path, const std::u16string& shownName)
{
    std::string error;
    const std::optional<workspace::Recipe> recipe = workspace::LoadRecipe(path, &error);
    if (!recipe) {
        m_window.Dialogs().ShowMessage(u"配方“" + shownName + u"”无法运行\r\n\r\n" + util::FromUtf8OrBytes(error));
        return;
    }
    // Repeating goes back through RunFile, so the file is read again and edits made since the last
    // run take effect. A failed load returns before this, leaving the earlier repeat action in
    // place.
    Run(*recipe, [this, path, shownName] { RunFile(path, shownName); });
}

void RecipeActions::Run(const workspace::Recipe& recipe, std::function<void()> again)
{
    m_keyboard.RepeatFromNowOn(std::move(again));
    // Starting from Stopped means that work which never ran adds nothing to the recording. The
    // work borrows recipe and result by reference, so RunLongWork must not return before it has
    // ended.
    workspace::CommandResult result{workspace::Outcome::Stopped, {}};
    m_window.RunLongWork([this, &recipe, &result] { result = workspace::RunRecipeOnWindow(m_window, recipe); });
    // A recipe run while recording becomes part of the recording, step by step.
    if (Recording() && result.outcome == workspace::Outcome::Done)
        for (const workspace::RecipeStep& step : recipe.steps)
            m_recorder.Append(step);
}

void RecipeActions::Note(std::string_view button, const std::vector<std::u16string>& arguments,
                         const workspace::CommandResult& result)
{
    m_recorder.Note(button, arguments, result);
}

}  // namespace app
