#pragma once
// The operations of the window's pages by name, run on a text without widgets exactly as their
// buttons run them: the one table that orvitools-cli, the recipes (in the window and on the
// command line) and the fuzz targets share.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/Encoding.h"

namespace workspace {

// What an operation takes and prints, beyond the text on standard input.
enum class OperationKind {
    Text,    // prints the workspace text after the operation
    File,    // the same; its one argument is a file path, made absolute as a file dialog gives it
    Report,  // prints what the operation reports in its message (the length statistics)
    Find,    // prints the found selection; takes --from, the selection end to search from
};

struct OperationInfo {
    std::string_view name;
    OperationKind kind;
    std::string_view arguments;  // e.g. "FILE", "PATTERN FORMAT"
    int argumentCount;
    bool readsInput;  // false: standard input is ignored
    std::string_view help;
    // True when the result is each UTF-16 unit's own image, one unit or none, whatever the units
    // around it: such an operation can run on the text a piece at a time.
    bool unitwise = false;
    // True when --encoding chooses the operation's bytes (ascii-hex, hex-to-char, length).
    bool takesEncoding = false;
    // True when the command line may write the result's hex digits as they are made (ascii-hex):
    // the same bytes as the whole result, without holding it.
    bool streamsHex = false;
};

// Every operation, in the order --help lists them.
std::span<const OperationInfo> Operations();
const OperationInfo* FindOperation(std::string_view name);
// The object name of the window's page button that runs the operation's command.
std::string_view ButtonOf(const OperationInfo& operation);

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
