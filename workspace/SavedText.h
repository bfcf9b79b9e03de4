#pragma once
// The saved-text file that carries the workspace text from one run to the next.

#include <optional>
#include <string>
#include <string_view>

namespace workspace {

// Reads the file (in the user's default locale's encoding) as workspace text: lines split at LF,
// the CRs at the end of each line dropped, joined with CR LF; a final line end is kept as a final
// CR LF. nullopt when the file cannot be opened.
std::optional<std::u16string> LoadSavedText(const std::u16string& fileName);

// The file's bytes for a workspace text: CR LF stays CR LF, in the user's default locale's
// encoding.
std::string SavedTextBytes(std::u16string_view text);

// Writes the text through a temporary file renamed into place; false with the reason in *error.
bool SaveSavedText(const std::u16string& fileName, std::u16string_view text, std::string* error);

}  // namespace workspace
