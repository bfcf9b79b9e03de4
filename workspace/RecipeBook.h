#pragma once
// The window's recipes: recording the page operations as they run, the saved recipes in the
// user's data folder, and running a recipe on the workspace as one page operation.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/MainWindow.h"
#include "workspace/Protocol.h"
#include "workspace/Recipe.h"

namespace workspace {

// Where the saved recipes live: $XDG_DATA_HOME/orvitools/recipes, or
// ~/.local/share/orvitools/recipes when XDG_DATA_HOME is not set (or not absolute).
std::filesystem::path RecipeFolder();
inline constexpr char kRecipeExtension[] = ".recipe";

// Whether name can name a saved recipe: a file name of its own (not empty, no "/", no NUL, not
// beginning with ".").
bool IsRecipeName(std::u16string_view name);
std::filesystem::path SavedRecipePath(std::u16string_view name);
// The names of the saved recipes, sorted; none when the folder does not exist.
std::vector<std::u16string> SavedRecipeNames();
// Writes the recipe under name (atomically, making the folder). False with the reason in *error.
bool SaveRecipe(std::u16string_view name, const Recipe& recipe, std::string* error);
// Reads and parses a recipe file: a regular file of at most kLargestRecipeBytes, read without
// waiting (a FIFO, a device or a folder is refused at once, never opened). nullopt with the reason
// in *error (the parser's message names the file and the line).
inline constexpr std::uintmax_t kLargestRecipeBytes = std::uintmax_t{16} << 20;
std::optional<Recipe> LoadRecipe(const std::filesystem::path& path, std::string* error);

// Records the page operations that ran to their result, with their arguments, while recording.
class RecipeRecorder {
public:
    void Start() { m_recipe.steps.clear(), m_recording = true; }
    // Ends the recording; the steps recorded.
    Recipe Stop();
    bool Recording() const { return m_recording; }
    const Recipe& Steps() const { return m_recipe; }

    // A page operation ran (IMainWindow::OperationRan). Only what wrote its result, or reported,
    // is kept; a report that another step follows changed no text and is dropped.
    void Note(std::string_view button, const std::vector<std::u16string>& arguments, const CommandResult& result);
    // Adds a step as it stands (the steps of a recipe run while recording).
    void Append(RecipeStep step);

private:
    Recipe m_recipe;
    bool m_recording = false;
};

// Runs the recipe on the workspace as one page operation: its text steps together compute the
// new text, recorded as one step of the history (the text before, then the result), so that one
// undo takes all of it back. A failing step stops the recipe: the text stays as it was and a
// message names the step. A final report (length, regex-find) then runs on the window as its
// button does. Cancelling (util::Cancelled) leaves everything as it was.
CommandResult RunRecipeOnWindow(IMainWindow& window, const Recipe& recipe);

// The message of a failing step.
std::u16string RecipeFailureMessage(const Recipe& recipe, std::size_t step, std::u16string_view reason);

}  // namespace workspace
