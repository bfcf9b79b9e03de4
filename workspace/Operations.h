#pragma once
// The operations of the table (workspace/OperationTable.h) run on a text without widgets, exactly
// as their buttons run them: how orvitools-cli, the recipes (in the window and on the command
// line) and the fuzz targets run them.

#include <string>
#include <vector>

#include "util/Encoding.h"
#include "workspace/OperationTable.h"

namespace workspace {

struct RunResult {
    enum class Status { Ok, Failed };
    Status status = Status::Ok;
    // What goes to standard output: what the window shows after the operation (its text, also
    // when the operation stopped early and left it as it was), or what the operation reports
    // (the length message, the found selection). Empty when it failed.
    std::u16string output;
    // Why it failed (Failed), for standard error: the message the window shows, or the reason.
    std::u16string error;
    // How many characters the encoding could not hold and were written as "?".
    std::size_t unmappable = 0;
};

// Runs the operation on a workspace holding text. arguments holds the operation's own arguments
// (a relative file path is taken from the current folder, as the file dialog would give it in
// full); fromPosition is regex-find's starting selection end; encoding is that of the byte-level
// operations.
RunResult RunOperation(const OperationInfo& operation, const std::vector<std::u16string>& arguments,
                       std::u16string text, std::size_t fromPosition = 0,
                       util::Encoding encoding = util::Encoding::CodePage936);

}  // namespace workspace
