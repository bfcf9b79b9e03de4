#pragma once
// A file dropped on the workspace edit control (or opened): its text replaces the workspace,
// decoded in the encoding detection finds (or the one the user chose), exactly. A file that cannot be taken faithfully is refused with
// a message that names it and says why, and nothing changes.

#include <cstddef>
#include <optional>
#include <string>

#include "util/Encoding.h"
#include "workspace/MainWindow.h"

namespace workspace {

// Loading holds, at the most, the file's bytes and their decoded text and its lines (two bytes a
// unit, a line feed growing into CR LF) beside the workspace text it replaces: a margin of this
// many bytes of memory for each byte of the file.
inline constexpr std::size_t kMemoryPerDroppedByte = 8;

// The memory a new allocation can take now: what the kernel reports as available (MemAvailable),
// and within an address-space limit what is left of it.
std::size_t AvailableMemory();

// The largest file a drop loads: the available memory over kMemoryPerDroppedByte.
std::size_t DroppedFileSizeLimit();

struct DroppedFile {
    std::optional<std::u16string> text;  // the workspace text (CR LF line breaks), when it loads
    std::u16string refusal;              // otherwise the message for the user
    // Loaded in UTF-8 with stray bytes, each shown as U+FFFD: what the user is told (their number
    // and the line and column of the first); empty when the text is the file's exactly.
    std::u16string note;
    util::Encoding encoding = util::Encoding::CodePage936;  // loaded: the encoding decoded by
    LineBreakForm lineBreaks = LineBreakForm::CrLf;         // loaded: the file's own line breaks
};

// Reads path as workspace text, decoded in encoding or, without one, by util::DetectEncoding (a
// byte-order mark is not part of the text). UTF-8 (chosen, marked, or detected by the rule for a
// few stray bytes, util::IsMostlyUtf8) loads with U+FFFD for each ill-formed sequence, said in
// note. Refused: a file larger than sizeLimit bytes, one that is missing, not a regular file or
// cannot be read, one with NUL bytes that is not UTF-16 (not text), one whose encoding detection
// cannot tell, one whose bytes do not decode exactly in another encoding than UTF-8, and one that
// memory cannot hold (std::bad_alloc while it is read and decoded).
DroppedFile ReadDroppedFile(const std::u16string& path, std::size_t sizeLimit,
                            std::optional<util::Encoding> encoding = std::nullopt);

}  // namespace workspace
