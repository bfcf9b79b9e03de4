// Loading any saved-text file: the workspace text has CR LF line breaks and no CR left at a
// line's end, and saving then loading a loaded text gives it back (after one round when the
// user's encoding cannot hold every character).

#include <string>

#include "fuzz/FuzzSupport.h"
#include "util/LocaleText.h"
#include "workspace/SavedText.h"

namespace {

std::u16string Load(const std::filesystem::path& path)
{
    std::optional<std::u16string> text = workspace::LoadSavedText(fuzz::U16(path));
    FUZZ_CHECK(text.has_value());
    return std::move(*text);
}

void Save(const std::u16string& text, const std::filesystem::path& path)
{
    std::string error;
    FUZZ_CHECK(workspace::SaveSavedText(fuzz::U16(path), text, &error));
    FUZZ_CHECK(error.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz::ScratchFile scratch("OrviTools_Text.txt");
    const std::filesystem::path& file = scratch.Path();
    fuzz::WriteFile(file, fuzz::AsBytes(data, size));

    const std::u16string loaded = Load(file);
    for (std::size_t at = loaded.find(u'\n'); at != std::u16string::npos; at = loaded.find(u'\n', at + 1)) {
        FUZZ_CHECK(at >= 1 && loaded[at - 1] == u'\r');
        FUZZ_CHECK(at < 2 || loaded[at - 2] != u'\r');
    }
    FUZZ_CHECK(loaded.empty() || loaded.back() != u'\r');

    Save(loaded, file);
    const std::u16string once = Load(file);
    Save(once, file);
    FUZZ_CHECK(Load(file) == once);
    if (util::UserCodesetIsUtf8())
        FUZZ_CHECK(once == loaded);
    return 0;
}
