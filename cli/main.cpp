// orvitools-cli: the operations of the OrviTools window from a shell.
//   orvitools-cli OPERATION [ARGUMENTS] [--raw]   (-- ends the options; --help, --version)
// Reads standard input whole as UTF-8 (LF becomes CR LF, as pasting into the window would),
// runs the operation as its button does, writes the resulting text as UTF-8 (CR LF back to LF).
// The operations that map each unit on its own stream instead (cli/UnitwiseStream.h), with the
// same output. Two environment variables exist for the tests that compare both paths:
// ORVITOOLS_CLI_WHOLE_TEXT=1 takes the whole-text path for every operation, and
// ORVITOOLS_CLI_BLOCK_BYTES=N sets the streaming block size.

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/Dispatcher.h"
#include "cli/RecipeCommand.h"
#include "cli/ShellText.h"
#include "cli/Transcoding.h"
#include "cli/UnitwiseStream.h"
#include "ops/HexOps.h"
#include "util/Encoding.h"
#include "util/FileDescriptor.h"
#include "util/Utf.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// One option of --help: its spelling in the first column, its text wrapped into the second.
void PrintOption(std::FILE* out, std::string_view head, std::string_view text)
{
    constexpr std::size_t kTextColumn = 39;
    constexpr std::size_t kLineWidth = 86;  // as wide as the chains' help below
    std::string line = "  " + std::string(head);
    line.resize(std::max(line.size() + 1, kTextColumn), ' ');
    std::size_t start = 0;
    bool lineHasText = false;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        const std::string_view word = text.substr(start, end - start);
        if (lineHasText && line.size() + 1 + word.size() > kLineWidth) {
            std::fprintf(out, "%s\n", line.c_str());
            line.assign(kTextColumn, ' ');
            lineHasText = false;
        }
        line.append(lineHasText ? " " : "").append(word);
        lineHasText = true;
        start = end + 1;
    }
    std::fprintf(out, "%s\n", line.c_str());
}

void PrintOperations(std::FILE* out)
{
    std::fprintf(out, "Usage: orvitools-cli OPERATION [ARGUMENTS] [--raw] [--encoding NAME] [--from NAME|auto]\n"
                      "                    [--to NAME]\n"
                      "   or: orvitools-cli detect-encoding FILE...\n"
                      "   or: orvitools-cli (-e STEP)... | --recipe FILE [-o DIR | --in-place] [-j N] [FILE]...\n\n"
                      "Reads standard input as UTF-8, runs the operation on it as the OrviTools window\n"
                      "does, and writes the resulting text. --raw keeps line breaks as they are\n"
                      "(otherwise LF is read as CR LF and CR LF written as LF).\n\n"
                      "Options:\n");
    const std::string fromText = workspace::ListOperations(workspace::IsFind) + ": search from the selection end N";
    const std::string encodingText = workspace::ListOperations(workspace::TakesEncoding) +
                                     ": the encoding of the bytes (default windows-936, code page 936)";
    const std::pair<std::string_view, std::string_view> options[] = {
        {"--raw", "keep line breaks as they are"},
        {"--from N", fromText},
        {"--from NAME|auto", "the encoding of the input (default UTF-8; auto: detected from its bytes)"},
        {"--to NAME", "the encoding of the output (default UTF-8)"},
        {"--encoding NAME", encodingText},
        {"-h, --help", "print this help and exit"},
        {"-V, --version", "print the version and exit"},
        {"--", "end of the options: every word after it is the operation or an argument"},
    };
    for (const auto& [head, text] : options)
        PrintOption(out, head, text);
    std::fprintf(out,
                 "\ndetect-encoding prints FILE: NAME for each file, NAME the encoding its bytes are in.\n"
                 "\n%s"
                 "\nOperations:\n",
                 cli::kChainHelp);
    for (const cli::OperationInfo& op : cli::Operations()) {
        std::string head(op.name);
        if (!op.arguments.empty()) {
            head += ' ';
            head += op.arguments;
        }
        // One line each, however long: scripts and the tests read the operations from --help.
        std::fprintf(out, "  %-36s %.*s\n", head.c_str(), static_cast<int>(op.help.size()), op.help.data());
    }
}

// The streaming block: big enough that the system calls cost nothing, small enough to stay in
// the processor's second-level cache between reading and writing.
constexpr std::size_t kDefaultBlockBytes = std::size_t{256} << 10;
constexpr std::size_t kMaxBlockBytes = std::size_t{64} << 20;

std::size_t StreamBlockBytes()
{
    const char* setting = std::getenv("ORVITOOLS_CLI_BLOCK_BYTES");
    std::size_t value = 0;
    if (setting == nullptr || std::from_chars(setting, setting + std::strlen(setting), value).ec != std::errc() ||
        value == 0)
        return kDefaultBlockBytes;
    return std::min(value, kMaxBlockBytes);
}

bool WholeTextForced()
{
    const char* setting = std::getenv("ORVITOOLS_CLI_WHOLE_TEXT");
    return setting != nullptr && *setting != '\0' && std::strcmp(setting, "0") != 0;
}

void PrintVersion()
{
    std::printf("orvitools-cli (OrviTools) %s\n"
                "Copyright (c) 2026 The OrviTools developers.\n"
                "License: MIT <https://opensource.org/licenses/MIT>.\n"
                "This is free software: you are free to change and redistribute it.\n"
                "There is NO WARRANTY, to the extent permitted by law.\n",
                ORVITOOLS_VERSION_STRING);
}

int ReadFailure(int error)
{
    std::fprintf(stderr, "orvitools-cli: cannot read standard input: %s\n", std::strerror(error));
    return kExitFailure;
}

int InvalidInput(std::uint64_t badOffset)
{
    std::fprintf(stderr, "orvitools-cli: standard input is not valid UTF-8 (byte offset %llu)\n",
                 static_cast<unsigned long long>(badOffset));
    return kExitFailure;
}

int WriteFailure(int error)
{
    std::fprintf(stderr, "orvitools-cli: cannot write standard output: %s\n", std::strerror(error));
    return kExitFailure;
}

// One line saying what is wrong and one pointing to the help, as the GNU tools do.
int UsageError(const std::string& message)
{
    std::fprintf(stderr, "orvitools-cli: %s\nTry 'orvitools-cli --help' for more information.\n", message.c_str());
    return kExitUsage;
}

// Standard output written whole, for the outputs that go through stdio (--help, --version): a
// full disk or a closed output is a failure, not a success.
int FinishStandardOutput()
{
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : WriteFailure(errno);
}

// A word the user meant as an option: --name, or - and a letter. Other words that begin with a
// dash (-1.5, -+, a lone -) stay arguments, as patterns and numbers may begin with one.
bool LooksLikeOption(const std::string& word)
{
    return word.starts_with("--") ||
           (word.size() > 1 && word[0] == '-' && std::isalpha(static_cast<unsigned char>(word[1])));
}

// A terminal shows a result without a final line break with the prompt glued to its end: there,
// and only there (not with --raw, not into a pipe or a file), a final line break is added.
bool AddsFinalNewline(bool raw)
{
    return !raw && ::isatty(STDOUT_FILENO) == 1;
}

bool WriteFinalNewline(std::u16string_view output, util::Encoding encoding)
{
    return output.empty() || output.back() == u'\n' || cli::WriteText(STDOUT_FILENO, u"\n", true, encoding);
}

int UnknownEncoding(const std::string& name)
{
    std::fprintf(stderr,
                 "orvitools-cli: unknown encoding '%s'\n\nsupported encodings (ICU's aliases are taken too, "
                 "in any case):\n",
                 name.c_str());
    for (const util::EncodingInfo& info : util::Encodings())
        std::fprintf(stderr, "  %s\n", info.name);
    return kExitUsage;
}

void ReportUnmappable(std::size_t count, util::Encoding encoding)
{
    if (count != 0)
        std::fprintf(stderr, "orvitools-cli: %zu character(s) cannot be held in %s and became \"?\"\n", count,
                     util::Describe(encoding).name);
}

// ascii-hex writes its digits as they are made rather than holding them whole, which for a big
// text would be six bytes of UTF-16 per byte of it; the bytes written are the whole-text path's.
int WriteAsciiHex(std::u16string_view text, util::Encoding encoding)
{
    std::size_t unmappable = 0;
    int error = 0;
    ops::StreamAsciiHex(
        text, encoding,
        [&error](std::string_view piece) {
            if (error == 0 && !util::WriteAll(STDOUT_FILENO, piece))
                error = errno;
        },
        &unmappable);
    if (error != 0)
        return WriteFailure(error);
    ReportUnmappable(unmappable, encoding);
    return 0;
}

// Memory that ran out outside the operation (reading, converting, writing): the operation's own
// shortage is reported by its command with the same first line.
int OutOfMemory()
{
    std::fputs("orvitools-cli: 内存不足，操作未能完成\n", stderr);
    return kExitFailure;
}

int RunMain(int argc, char** argv)
{
    if (cli::AsksForChain(argc, argv))
        return cli::RunChainCommand(argc, argv, {WholeTextForced(), StreamBlockBytes()});
    std::vector<std::string> words;
    bool raw = false;
    std::optional<std::size_t> from;
    bool optionsEnded = false;
    std::optional<std::string> encodingName;
    std::optional<std::string> fromName;  // --from NAME|auto: standard input's encoding
    std::optional<std::string> toName;    // --to NAME: the output's
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (optionsEnded) {
            words.push_back(word);
            continue;
        }
        if (word == "--help" || word == "-h") {
            PrintOperations(stdout);
            return FinishStandardOutput();
        }
        if (word == "--version" || word == "-V") {
            PrintVersion();
            return FinishStandardOutput();
        }
        if (word == "--") {
            optionsEnded = true;
        } else if (word == "--raw") {
            raw = true;
        } else if (word == "--encoding" || word.starts_with("--encoding=")) {
            if (word == "--encoding" && i + 1 >= argc)
                return UsageError("--encoding needs a name");
            encodingName = word == "--encoding" ? std::string(argv[++i]) : word.substr(std::strlen("--encoding="));
        } else if (word == "--from") {
            if (i + 1 >= argc)
                return UsageError("--from needs a number");
            const std::string number = argv[++i];
            if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
                fromName = number;  // not a number: an encoding
                continue;
            }
            std::size_t value = 0;
            const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
            if (error != std::errc() || end != number.data() + number.size())
                return UsageError("--from needs a number, not '" + number + "'");
            from = value;
        } else if (word == "--to" || word.starts_with("--to=") || word.starts_with("--from=")) {
            if (word == "--to" && i + 1 >= argc)
                return UsageError("--to needs an encoding name");
            std::optional<std::string>& name = word.starts_with("--from=") ? fromName : toName;
            name = word == "--to" ? std::string(argv[++i]) : word.substr(word.find('=') + 1);
        } else if (LooksLikeOption(word)) {
            return UsageError("unknown option '" + word + "'");
        } else {
            words.push_back(word);
        }
    }
    if (words.empty())
        return UsageError("no operation given");
    if (words.front() == "detect-encoding") {
        if (words.size() < 2)
            return UsageError("detect-encoding takes one or more files");
        return cli::DetectEncodingOfFiles(std::vector<std::string>(words.begin() + 1, words.end()));
    }
    std::optional<cli::InputEncoding> inputEncoding;
    if (fromName) {
        inputEncoding = cli::ParseInputEncoding(*fromName);
        if (!inputEncoding)
            return UnknownEncoding(*fromName);
    }
    util::Encoding outputEncoding = util::Encoding::Utf8;
    if (toName) {
        const std::optional<util::Encoding> found = util::FindEncoding(*toName);
        if (!found)
            return UnknownEncoding(*toName);
        outputEncoding = *found;
    }
    // Other encodings than UTF-8 in or out take the whole-text path, which converts them.
    const bool transcoding =
        (inputEncoding && (inputEncoding->detect || inputEncoding->encoding != util::Encoding::Utf8)) ||
        outputEncoding != util::Encoding::Utf8;

    const cli::OperationInfo* operation = cli::FindOperation(words.front());
    if (!operation)
        return UsageError("unknown operation '" + words.front() + "'");
    if (static_cast<int>(words.size()) - 1 != operation->argumentCount)
        return UsageError(std::string(operation->name) + " takes " + std::to_string(operation->argumentCount) +
                          " argument(s): " + std::string(operation->arguments));
    if (from && operation->kind != cli::OperationKind::Find)
        return UsageError("--from belongs to " + workspace::ListOperations(workspace::IsFind));
    util::Encoding encoding = util::Encoding::CodePage936;
    if (encodingName) {
        if (!operation->takesEncoding)
            return UsageError("--encoding belongs to " + workspace::ListOperations(workspace::TakesEncoding));
        const std::optional<util::Encoding> found = util::FindEncoding(*encodingName);
        if (!found)
            return UnknownEncoding(*encodingName);
        encoding = *found;
    }

    std::vector<std::u16string> arguments;
    for (std::size_t i = 1; i < words.size(); ++i)
        arguments.push_back(cli::FromArgument(words[i].c_str()));
    if (operation->kind == cli::OperationKind::File) {
        // The file dialog gives a full path; so does the command line.
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(words[1], error);
        // A file name is bytes: passed on unchanged, whether or not it is UTF-8.
        arguments[0] = util::FileNameText((error ? std::filesystem::path(words[1]) : absolute).native());
    }

    // On a terminal the result is made whole, so that its last character is known; other
    // encodings than UTF-8 in or out take the whole-text path too, which converts them.
    const bool finalNewline = AddsFinalNewline(raw);
    const bool wholeText = WholeTextForced() || finalNewline || transcoding;
    if (!wholeText) {
        if (const std::optional<cli::UnitImages> images = cli::DeriveUnitImages(*operation)) {
            const cli::StreamOutcome outcome =
                cli::StreamUnitwise(*images, raw, STDIN_FILENO, STDOUT_FILENO, StreamBlockBytes());
            switch (outcome.status) {
            case cli::StreamOutcome::Status::Ok: return 0;
            case cli::StreamOutcome::Status::InvalidUtf8: return InvalidInput(outcome.badOffset);
            case cli::StreamOutcome::Status::ReadFailed: return ReadFailure(outcome.error);
            case cli::StreamOutcome::Status::WriteFailed: return WriteFailure(outcome.error);
            }
        }
    }

    std::u16string text;
    if (operation->readsInput) {
        std::optional<std::string> input = util::ReadAll(STDIN_FILENO);
        if (!input)
            return ReadFailure(errno);
        if (inputEncoding) {
            std::string error;
            util::Utf8Faults replaced;
            input = cli::InputAsUtf8(*input, *inputEncoding, &error, &replaced);
            if (!input) {
                std::fprintf(stderr, "orvitools-cli: standard input %s\n", error.c_str());
                return kExitFailure;
            }
            if (replaced.count != 0)
                std::fprintf(stderr, "orvitools-cli: standard input: %s\n", cli::DescribeReplaced(replaced).c_str());
        }
        // The orders of lines run on the input's bytes as they came, writing as they go.
        if (operation->onUtf8 != nullptr && !wholeText && util::IsUtf8(*input))
            return operation->onUtf8(*input, raw,
                                     [](std::string_view bytes) { return util::WriteAll(STDOUT_FILENO, bytes); })
                       ? 0
                       : WriteFailure(errno);
        if (operation->streamsHex && encoding == util::Encoding::Utf8 && !wholeText && util::IsUtf8(*input))
            return cli::WriteUtf8InputAsHex(STDOUT_FILENO, *input, raw) ? 0 : WriteFailure(errno);
        std::size_t badOffset = 0;
        std::optional<std::u16string> decoded = cli::DecodeInput(*input, raw, badOffset);
        if (!decoded)
            return InvalidInput(badOffset);
        input.reset();  // the bytes are not needed any more
        text = std::move(*decoded);
    }

    if (operation->streamsHex && !wholeText)
        return WriteAsciiHex(text, encoding);
    cli::RunResult result = cli::Run(*operation, arguments, std::move(text), from.value_or(0), encoding);
    if (result.status == cli::RunResult::Status::Failed) {
        if (!result.error.empty())
            std::fprintf(stderr, "orvitools-cli: %s\n", util::ToUtf8(cli::ToShellLineBreaks(result.error)).c_str());
        return kExitFailure;
    }
    std::size_t unmappableOut = 0;
    if (!cli::WriteText(STDOUT_FILENO, result.output, raw, outputEncoding, &unmappableOut) ||
        (operation->kind == cli::OperationKind::Find && !cli::WriteText(STDOUT_FILENO, u"\n", true, outputEncoding)) ||
        (finalNewline && operation->kind != cli::OperationKind::Find &&
         !WriteFinalNewline(result.output, outputEncoding)))
        return WriteFailure(errno);
    ReportUnmappable(result.unmappable, encoding);
    ReportUnmappable(unmappableOut, outputEncoding);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // A file size limit (ulimit -f) makes a write fail with EFBIG, which is reported and leaves
    // no temporary file behind, instead of a SIGXFSZ that kills the program mid-write.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        return RunMain(argc, argv);
    } catch (const std::bad_alloc&) {
        return OutOfMemory();
    }
}
