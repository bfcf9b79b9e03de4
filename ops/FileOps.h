#pragma once
// Operations on a file the user picked: its MD5 text and the C header holding its bytes.

#include <cstdint>
#include <string>

namespace ops {

// "MD5：<digest>\r\n\r\n文件名：<path>"; the digest is empty when the file cannot be read, and
// then error, when given, says why.
std::u16string FileMD5Text(const std::u16string& path, std::string* error = nullptr);

struct HeaderResult {
    bool ok = false;
    std::u16string headerPath;  // the input path with ".h" appended
    std::u16string failedPath;  // the file the failure is about: the input or the header (ok == false)
    std::string error;          // why it failed, as the system says it or in a short reason of ours
};

// Writes the header for the file at path to path + ".h": streamed, through a temporary file
// beside the target that replaces it only when complete. now: seconds since 1970 for the
// include-guard macro. Only a regular file (or none) at path + ".h" is replaced, and never the
// input itself (a hard link to it included): a symbolic link, FIFO, socket, device or folder
// there is refused and left as it is. Cancelled (util::Cancelled, from the work bound to the
// thread), it removes its temporary file as on a failure and throws on.
HeaderResult WriteCHeader(const std::u16string& path, std::int64_t now);
// The same with the current time.
HeaderResult WriteCHeader(const std::u16string& path);

// "生成C语言数组头文件 - 成功\r\n\r\n文件名：<path>.h"
std::u16string CHeaderSuccessText(const std::u16string& path);

}  // namespace ops
