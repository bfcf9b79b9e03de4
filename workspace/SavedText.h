#pragma once
// The saved-text file that carries the workspace text from one run to the next.

#include <optional>
#include <string>
#include <string_view>

#include "util/Encoding.h"
#include "util/FileState.h"
#include "util/LocaleText.h"

namespace workspace {

// The saved text as start-up finds it.
struct SavedTextFile {
    util::FileRead::Status status = util::FileRead::Status::Missing;
    // Read: the workspace text; when not faithful, what could not be decoded is U+FFFD.
    std::u16string text;
    util::FileEncoding encoding = util::FileEncoding::UserCodeset;
    // Bytes that are not the user's codeset but that detection names with confidence: the
    // encoding they were decoded in (encoding is then UserCodeset, and faithful true).
    std::optional<util::Encoding> detected;
    bool faithful = true;
    // Not faithful: what is wrong with the bytes; NotRegular, Unreadable: what it is or why.
    std::string problem;
    util::FileSnapshot snapshot;
};

// Reads the file as workspace text: decoded by its byte-order mark or strictly in the user's
// default locale's encoding, or else in the encoding detection is confident of (UTF-8 with a few
// stray bytes, util::IsMostlyUtf8, as UTF-8 with U+FFFD for them, not faithful); lines split at
// LF, the CRs at the end of each line dropped, joined with CR LF; a final line end is kept as a
// final CR LF. A FIFO or device is never opened, a symbolic link never followed (both
// NotRegular). Each
// pass (reading, decoding, splitting into lines) reports its progress to the work bound to the
// thread as a stage of it, and its cancel throws util::Cancelled (util/Progress.h).
SavedTextFile ReadSavedText(const std::string& path);

// Decoded text as workspace text: lines end at LF, the CRs before it dropped (LF, CR LF and the
// older CR CR LF load alike), joined with CR LF; a final line end is kept as a final CR LF.
std::u16string WorkspaceLines(const std::u16string& decoded);

// The text of the file, nullopt when it cannot be read (bytes that do not decode are U+FFFD).
std::optional<std::u16string> LoadSavedText(const std::u16string& fileName);

// The file's bytes for a workspace text: CR LF stays CR LF, in encoding (see
// util::EncodeTextFile for the cases where the user's encoding cannot hold the text), or in the
// detected encoding the text was read in, when it holds the text exactly (else as UTF-8 with a
// byte-order mark).
std::string SavedTextBytes(std::u16string_view text, util::FileEncoding encoding = util::FileEncoding::UserCodeset,
                           std::optional<util::Encoding> detected = std::nullopt);

// Writes the text through a temporary file renamed into place; false with the reason in *error.
// A symbolic link, a file that is not regular, or one with other names (hard links) is refused.
bool SaveSavedText(const std::u16string& fileName, std::u16string_view text, std::string* error);

}  // namespace workspace
