/*
 * Keeps recipes as files in the user's data folder, records steps while operations run, and
 * applies a recipe to the window's text. Saving goes through FormatRecipe and loading through
 * ParseRecipe, so the files hold the plain recipe text. RecipeRecorder gathers steps between Start
 * and Stop and drops a report once another step follows it, which keeps the recording a chain that
 * the parser accepts. RunRecipeOnWindow splits a recipe in two: the text steps run inside one
 * RunCommand, and a closing report runs afterwards through its own command.
 */
#include "workspace/RecipeBook.h"

#include <algorithm>
#include <cstdlib>

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "util/AtomicFile.h"
#include "util/Digits.h"
#include "util/FileState.h"
#include "util/ReasonText.h"
#include "util/Utf.h"

namespace workspace {

std::filesystem::path RecipeFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    std::filesystem::path base;
    if (data != nullptr && data[0] == '/') {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home != nullptr ? home : "") / ".local" / "share";
    }
    return base / "orvitools" / "recipes";
}

bool IsRecipeName(std::u16string_view name)
{
    // The length 2 is given by hand because a view made from the bare literal would end at the NUL
    // and search for "/" alone.
    return !name.empty() && name.front() != u'.' && name.find_first_of(std::u16string_view(u"/\0", 2)) == name.npos;
}

// The name is expected to satisfy IsRecipeName; a "/" in it would lead to another folder.
std::filesystem::path SavedRecipePath(std::u16string_view name)
{
    return RecipeFolder() / (util::ToUtf8(name) + kRecipeExtension);
}

std::vector<std::u16string> SavedRecipeNames()
{
    std::vector<std::u16string> names;
    std::error_code error;
    // A folder that cannot be opened sets error at once and gives no names. increment sets error
    // anew, so a failed is_regular_file skips just its own entry.
    for (std::filesystem::directory_iterator it(RecipeFolder(), error), end; !error && it != end; it.increment(error)) {
        const std::filesystem::path& path = it->path();
        if (path.extension() == kRecipeExtension && it->is_regular_file(error))
            names.push_back(util::FromUtf8OrBytes(path.stem().string()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool SaveRecipe(std::u16string_view name, const Recipe& recipe, std::string* error)
{
    std::error_code made;
    std::filesystem::create_directories(RecipeFolder(), made);
    // create_directories also returns false when the folder is already there, so the error code
    // decides, not the result.
    if (made) {
        *error = made.message();
        return false;
    }
    return util::WriteFileAtomically(SavedRecipePath(name).string(), FormatRecipe(recipe), error);
}

std::optional<Recipe> LoadRecipe(const std::filesystem::path& path, std::string* error)
{
    // A recipe is a regular file of bounded size, read without ever waiting: a FIFO would hold
    // the window until a writer came, /dev/zero would fill its memory.
    const std::string name = path.string();
    // Fills *error and yields nullopt, so that each refusal below is a single return.
    const auto refused = [&](const std::u16string& why) {
        *error = util::ToUtf8(util::ShownFileName(util::FileNameText(name)) + u"：" + why);
        return std::nullopt;
    };
    struct stat info {};
    // The size is asked first so that a file over 16,777,216 bytes is turned away before it is
    // read. A failing stat or another kind of file passes through here and is reported by the
    // status of ReadRegularFile.
    if (::stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::uintmax_t>(info.st_size) > kLargestRecipeBytes)
        return refused(u"文件太大（" + util::DecimalText(static_cast<std::int64_t>(info.st_size)) +
                       u" 字节），配方最多 " + util::DecimalText(static_cast<std::int64_t>(kLargestRecipeBytes)) +
                       u" 字节");
    const util::FileRead file = util::ReadRegularFile(name);
    switch (file.status) {
    case util::FileRead::Status::Missing: return refused(util::ReasonText(std::generic_category().message(ENOENT)));
    case util::FileRead::Status::NotRegular: return refused(u"不是普通文件（" + util::ReasonText(file.reason) + u"）");
    case util::FileRead::Status::Unreadable: return refused(u"无法读取（" + util::ReasonText(file.reason) + u"）");
    case util::FileRead::Status::Read: break;
    }
    if (file.bytes.size() > kLargestRecipeBytes)  // grown since it was looked at
        return refused(u"文件太大");
    return ParseRecipe(file.bytes, name, error);
}

Recipe RecipeRecorder::Stop()
{
    m_recording = false;
    return std::move(m_recipe);
}

void RecipeRecorder::Note(std::string_view button, const std::vector<std::u16string>& arguments,
                          const CommandResult& result)
{
    const OperationInfo* operation = FindOperationOfButton(button);
    if (!m_recording || operation == nullptr || result.outcome != Outcome::Done)
        return;
    RecipeStep step;
    step.operation = operation;
    if (operation->kind == OperationKind::File) {
        step.arguments = {result.chosenFile};
    } else if (operation->kind == OperationKind::Find) {
        step.arguments = {arguments.at(0)};
        // The start arrives as decimal digits: "120" builds up as 1, 12, 120. The loop does not
        // test them, so the button must pass digits only; without a second argument the start
        // stays 0.
        for (const char16_t digit : arguments.size() > 1 ? arguments[1] : std::u16string())
            step.from = step.from * 10 + static_cast<std::size_t>(digit - u'0');
    } else {
        step.arguments = arguments;
    }
    Append(std::move(step));
}

void RecipeRecorder::Append(RecipeStep step)
{
    if (!m_recording)
        return;
    // Dropping the earlier report here covers both recorded buttons and steps added directly:
    // remove-blanks, length, ascii-hex ends up as remove-blanks, ascii-hex. The line number is
    // taken after the drop, so ascii-hex becomes 2 and the numbers have no gap.
    if (!m_recipe.steps.empty() && OnlyReports(*m_recipe.steps.back().operation))
        m_recipe.steps.pop_back();
    step.line = m_recipe.steps.size() + 1;
    m_recipe.steps.push_back(std::move(step));
}

std::u16string RecipeFailureMessage(const Recipe& recipe, std::size_t step, std::u16string_view reason)
{
    std::u16string message = u"配方第 " + util::DecimalText(static_cast<std::int64_t>(step + 1)) + u" 步（" +
                             util::FromUtf8OrBytes(recipe.steps.at(step).operation->name) + u"）失败，文本保持不变";
    if (!reason.empty())
        message += u"\r\n\r\n" + std::u16string(reason);
    return message;
}

CommandResult RunRecipeOnWindow(IMainWindow& window, const Recipe& recipe)
{
    Recipe textSteps = recipe;
    std::optional<RecipeStep> report;
    // Only the last step is taken off, so the indexes in textSteps still match those in recipe,
    // and failedStep can be looked up in the whole recipe for the message.
    if (EndsInReport(textSteps)) {
        report = textSteps.steps.back();
        textSteps.steps.pop_back();
    }
    if (!textSteps.steps.empty()) {
        // The callback can tell RunCommand no more than nullopt, so the failing step's result is
        // carried out through this variable. Its status stays Ok when the command failed without a
        // step failing, which is how the two are told apart below.
        RecipeResult failure;
        const Outcome outcome = RunCommand(
            window, Variant::RecordAfterCompute, [&](std::u16string_view text) -> std::optional<std::u16string> {
                RecipeResult result = RunRecipe(textSteps, std::u16string(text), window.ByteEncoding());
                // Noted before the status is looked at, so the characters counted up to a failing
                // step are passed on too.
                window.NoteUnmappable(result.unmappable);
                if (result.status == RunResult::Status::Failed) {
                    failure = std::move(result);
                    return std::nullopt;
                }
                return std::move(result.output);
            });
        if (outcome == Outcome::Failed) {
            if (failure.status != RunResult::Status::Failed)
                return {Outcome::Failed, {}};  // out of memory, already reported
            const std::u16string message = RecipeFailureMessage(recipe, failure.failedStep, failure.error);
            window.Dialogs().ShowMessage(message);
            return {Outcome::Failed, message};
        }
    }
    if (!report)
        return {};
    // The report runs as its button does; a find searches from the step's selection end.
    if (report->operation->kind == OperationKind::Find)
        window.GetActiveEdit().SetSelection(report->from, report->from);
    return report->operation->command(window, report->arguments);
}

}  // namespace workspace
