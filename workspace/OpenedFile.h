#pragma once
// The file the workspace text was opened from (by 打开…, a drop, a reload or 另存为…): its path,
// the encoding it was decoded by and the line breaks it had, and the bytes a text is saved as.

#include <cstddef>
#include <string>
#include <string_view>

#include "util/Encoding.h"
#include "workspace/MainWindow.h"

namespace workspace {

struct OpenedFile {
    std::u16string path;
    util::Encoding encoding = util::Encoding::CodePage936;
    LineBreakForm lineBreaks = LineBreakForm::CrLf;
    // False when the text is not the file's exactly (stray bytes shown as U+FFFD): before
    // anything writes over the file, its bytes are kept beside it (KeepOriginalBeside).
    bool exact = true;
};

// How many files the window menu lists under 最近的文件, stored in the configuration under
// "recent_file_1" (the newest) to "recent_file_8".
inline constexpr std::size_t kRecentFileCount = 8;
inline constexpr std::u16string_view kRecentFileKeyPrefix = u"recent_file_";

// The bytes of a workspace text saved as a file: CR LF as it is or as LF, in encoding. UTF-16
// starts with its byte-order mark, so that it reads back without a guess; a character the
// encoding cannot hold becomes "?" and is counted in *unmappable.
std::string SavedFileBytes(std::u16string_view text, util::Encoding encoding, LineBreakForm lineBreaks,
                           std::size_t* unmappable);

// "CR LF" or "LF".
std::u16string_view LineBreaksName(LineBreakForm lineBreaks);

}  // namespace workspace
