// orvitools-cli: the operations of the OrviTools window from a shell.
//   orvitools-cli OPERATION [ARGUMENTS] [--raw]
// Reads standard input whole as UTF-8 (LF becomes CR LF, as pasting into the window would),
// runs the operation as its button does, writes the resulting text as UTF-8 (CR LF back to LF).
// The operations that map each unit on its own stream instead (cli/UnitwiseStream.h), with the
// same output. Two environment variables exist for the tests that compare both paths:
// ORVITOOLS_CLI_WHOLE_TEXT=1 takes the whole-text path for every operation, and
// ORVITOOLS_CLI_BLOCK_BYTES=N sets the streaming block size.

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "cli/Dispatcher.h"
#include "cli/UnitwiseStream.h"
#include "ops/HexOps.h"
#include "util/Encoding.h"
#include "util/Utf.h"

// Big texts live in a few big buffers (the input, the workspace text, the operation's result),
// each written once from end to end. With 4 KiB pages every one of them costs a page fault per
// 4 KiB, which took about half the run time of a 50 MB text; so every big allocation of this
// program asks the kernel for transparent huge pages (2 MiB), where it grants them on request.
// The program's output does not depend on it. Sanitizer builds keep their own operator new.
#if defined(__SANITIZE_ADDRESS__)
#define ORVITOOLS_CLI_OWN_NEW 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVITOOLS_CLI_OWN_NEW 0
#endif
#endif
#ifndef ORVITOOLS_CLI_OWN_NEW
#define ORVITOOLS_CLI_OWN_NEW 1
#endif

#if ORVITOOLS_CLI_OWN_NEW
namespace {

constexpr std::size_t kHugePageSize = std::size_t{2} << 20;

void AdviseHugePages(void* block, std::size_t size)
{
    const auto begin = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (begin + kHugePageSize - 1) & ~(kHugePageSize - 1);
    const std::uintptr_t last = (begin + size) & ~(kHugePageSize - 1);
    if (first < last)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);  // a refusal costs nothing
}

}  // namespace

void* operator new(std::size_t size)
{
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr)
        throw std::bad_alloc();
    if (size >= 2 * kHugePageSize)
        AdviseHugePages(block, size);
    return block;
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}
#endif

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

void PrintOperations(std::FILE* out)
{
    std::fprintf(out, "usage: orvitools-cli OPERATION [ARGUMENTS] [--raw] [--encoding NAME]\n\n"
                      "Reads standard input as UTF-8, runs the operation on it as the OrviTools window\n"
                      "does, and writes the resulting text. --raw keeps line breaks as they are\n"
                      "(otherwise LF is read as CR LF and CR LF written as LF). --encoding chooses the\n"
                      "bytes of ascii-hex, hex-to-char and length (default windows-936, code page 936).\n\n"
                      "operations:\n");
    for (const cli::OperationInfo& op : cli::Operations()) {
        std::string head(op.name);
        if (!op.arguments.empty()) {
            head += ' ';
            head += op.arguments;
        }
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
    if (setting == nullptr ||
        std::from_chars(setting, setting + std::strlen(setting), value).ec != std::errc() || value == 0)
        return kDefaultBlockBytes;
    return std::min(value, kMaxBlockBytes);
}

bool WholeTextForced()
{
    const char* setting = std::getenv("ORVITOOLS_CLI_WHOLE_TEXT");
    return setting != nullptr && *setting != '\0' && std::strcmp(setting, "0") != 0;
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

int UsageError(const std::string& message)
{
    std::fprintf(stderr, "orvitools-cli: %s\n\n", message.c_str());
    PrintOperations(stderr);
    return kExitUsage;
}

int UnknownEncoding(const std::string& name)
{
    std::fprintf(stderr, "orvitools-cli: unknown encoding '%s'\n\nsupported encodings (ICU's aliases are taken too, "
                         "in any case):\n", name.c_str());
    for (const util::EncodingInfo& info : util::Encodings())
        std::fprintf(stderr, "  %s\n", info.name);
    return kExitUsage;
}

std::optional<std::string> ReadStandardInput()
{
    std::string bytes;
    struct stat info {};
    if (::fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(info.st_size));  // a file: one allocation, no regrowth
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got == 0)
            return bytes;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

// The text is converted a piece at a time: big texts then exist once as UTF-8 and once as UTF-16,
// never as intermediate whole copies, which would cost memory and, above all, page faults.
constexpr std::size_t kPieceSize = 1 << 15;

// The position of the first c in text[from, end), or end. Blocks of 16 units without one are
// passed over with a fixed-length test that the compiler turns into vector instructions.
std::size_t FindUnit(std::u16string_view text, std::size_t from, std::size_t end, char16_t c)
{
    constexpr std::size_t kBlock = 16;
    for (; from + kBlock <= end; from += kBlock) {
        unsigned found = 0;
        for (std::size_t k = 0; k < kBlock; ++k)
            found |= static_cast<unsigned>(text[from + k] == c);
        if (found != 0)
            break;
    }
    while (from < end && text[from] != c)
        ++from;
    return from;
}

std::size_t CountLineFeeds(std::string_view bytes)
{
    std::size_t count = 0;
    for (const char byte : bytes)
        count += static_cast<std::size_t>(byte == '\n');
    return count;
}

// Appends piece to text; with workspaceBreaks, LF not preceded by CR becomes CR LF, as pasting
// into the window does. previous: the unit before the piece (0 at the start), updated.
void AppendText(std::u16string& text, std::u16string_view piece, bool workspaceBreaks, char16_t& previous)
{
    if (piece.empty())
        return;
    if (workspaceBreaks) {
        for (std::size_t lf = FindUnit(piece, 0, piece.size(), u'\n'); lf != piece.size();
             lf = FindUnit(piece, 0, piece.size(), u'\n')) {
            text.append(piece.substr(0, lf));
            if ((lf == 0 ? previous : piece[lf - 1]) != u'\r')
                text += u'\r';
            text += u'\n';
            previous = u'\n';
            piece.remove_prefix(lf + 1);
        }
    }
    if (!piece.empty()) {
        text.append(piece);
        previous = piece.back();
    }
}

// Decodes the strict UTF-8 bytes into the workspace text (LF as CR LF unless raw). nullopt with
// the offset of the first ill-formed sequence in badOffset when the bytes are not UTF-8.
std::optional<std::u16string> DecodeInput(std::string_view bytes, bool raw, std::size_t& badOffset)
{
    std::u16string text;
    // A byte gives at most one UTF-16 unit, and each LF at most one CR more.
    text.reserve(bytes.size() + (raw ? 0 : CountLineFeeds(bytes)));
    char16_t previous = 0;
    for (std::size_t start = 0; start < bytes.size();) {
        const std::size_t pieceEnd = std::min(bytes.size(), start + kPieceSize);
        const std::size_t end =
            pieceEnd == bytes.size() ? pieceEnd : start + cli::Utf8BlockEnd(bytes.substr(start, pieceEnd - start));
        std::size_t offset = 0;
        const std::optional<std::u16string> piece = util::FromUtf8(bytes.substr(start, end - start), &offset);
        if (!piece) {
            badOffset = start + offset;
            return std::nullopt;
        }
        AppendText(text, *piece, !raw, previous);
        start = end;
    }
    return text;
}

bool WriteAll(int fd, std::string_view bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

// CR LF becomes LF: appends text[start, end) to out without each CR that LF follows in text.
void AppendShellLineBreaks(std::u16string_view text, std::size_t start, std::size_t end, std::u16string& out)
{
    while (start < end) {
        const std::size_t cr = FindUnit(text, start, end, u'\r');
        out.append(text.substr(start, cr - start));
        if (cr == end)
            break;
        if (cr + 1 >= text.size() || text[cr + 1] != u'\n')
            out += u'\r';
        start = cr + 1;
    }
}

// The text as UTF-8 on fd (CR LF as LF unless raw), a piece at a time. A piece never ends
// between the two units of a surrogate pair, so each encodes as in the whole text.
bool WriteText(int fd, std::u16string_view text, bool raw)
{
    std::u16string piece;
    std::string bytes;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = std::min(text.size(), start + kPieceSize);
        if (end < text.size() && IsHighSurrogate(text[end - 1]))
            ++end;
        piece.clear();
        if (raw)
            piece.append(text.substr(start, end - start));
        else
            AppendShellLineBreaks(text, start, end, piece);
        bytes.clear();
        util::AppendUtf8(piece, bytes);
        if (!WriteAll(fd, bytes))
            return false;
        start = end;
    }
    return true;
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
            if (error == 0 && !WriteAll(STDOUT_FILENO, piece))
                error = errno;
        },
        &unmappable);
    if (error != 0)
        return WriteFailure(error);
    ReportUnmappable(unmappable, encoding);
    return 0;
}

// ascii-hex in UTF-8 of input that is UTF-8: the text's bytes are the input's own (LF as CR LF
// unless raw, up to the first NUL), so they are written without being decoded and encoded again.
int WriteUtf8InputAsHex(std::string_view input, bool raw)
{
    input = input.substr(0, input.find('\0'));
    std::string bytes;
    std::string digits;
    for (std::size_t start = 0; start < input.size(); start += kPieceSize) {
        const std::string_view piece = input.substr(start, kPieceSize);
        bytes.clear();
        for (std::size_t i = 0; i < piece.size();) {
            const std::size_t lf = std::min(piece.find('\n', i), piece.size());
            bytes.append(piece.substr(i, lf - i));
            if (lf == piece.size())
                break;
            if (!raw && (start + lf == 0 || input[start + lf - 1] != '\r'))
                bytes += '\r';
            bytes += '\n';
            i = lf + 1;
        }
        digits.clear();
        ops::AppendHexDigits(bytes, start == 0, digits);
        if (!WriteAll(STDOUT_FILENO, digits))
            return WriteFailure(errno);
    }
    return 0;
}

// For the short error messages: CR LF becomes LF.
std::u16string ToShellLineBreaks(std::u16string_view text)
{
    std::u16string out;
    AppendShellLineBreaks(text, 0, text.size(), out);
    return out;
}

std::u16string FromArgument(const char* argument)
{
    // Arguments that are not UTF-8 are taken byte by byte as Latin-1 rather than refused.
    if (std::optional<std::u16string> text = util::FromUtf8(argument))
        return *text;
    std::u16string text;
    for (const char* p = argument; *p; ++p)
        text += static_cast<char16_t>(static_cast<unsigned char>(*p));
    return text;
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
    std::vector<std::string> words;
    bool raw = false;
    std::optional<std::size_t> from;
    std::optional<std::string> encodingName;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--help" || word == "-h") {
            PrintOperations(stdout);
            return 0;
        }
        if (word == "--raw") {
            raw = true;
        } else if (word == "--encoding" || word.starts_with("--encoding=")) {
            if (word == "--encoding" && i + 1 >= argc)
                return UsageError("--encoding needs a name");
            encodingName = word == "--encoding" ? std::string(argv[++i]) : word.substr(std::strlen("--encoding="));
        } else if (word == "--from") {
            if (i + 1 >= argc)
                return UsageError("--from needs a number");
            const std::string number = argv[++i];
            std::size_t value = 0;
            const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
            if (error != std::errc() || end != number.data() + number.size())
                return UsageError("--from needs a number, not '" + number + "'");
            from = value;
        } else {
            words.push_back(word);
        }
    }
    if (words.empty())
        return UsageError("no operation given");

    const cli::OperationInfo* operation = cli::FindOperation(words.front());
    if (!operation)
        return UsageError("unknown operation '" + words.front() + "'");
    if (static_cast<int>(words.size()) - 1 != operation->argumentCount)
        return UsageError(std::string(operation->name) + " takes " + std::to_string(operation->argumentCount) +
                          " argument(s): " + std::string(operation->arguments));
    if (from && operation->name != "regex-find")
        return UsageError("--from belongs to regex-find");
    util::Encoding encoding = util::Encoding::CodePage936;
    if (encodingName) {
        if (!cli::TakesEncoding(*operation))
            return UsageError("--encoding belongs to ascii-hex, hex-to-char and length");
        const std::optional<util::Encoding> found = util::FindEncoding(*encodingName);
        if (!found)
            return UnknownEncoding(*encodingName);
        encoding = *found;
    }

    std::vector<std::u16string> arguments;
    for (std::size_t i = 1; i < words.size(); ++i)
        arguments.push_back(FromArgument(words[i].c_str()));
    if (operation->name == "file-md5" || operation->name == "c-header") {
        // The file dialog gives a full path; so does the command line.
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(words[1], error);
        arguments[0] = FromArgument((error ? std::filesystem::path(words[1]) : absolute).c_str());
    }

    if (!WholeTextForced()) {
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
        std::optional<std::string> input = ReadStandardInput();
        if (!input)
            return ReadFailure(errno);
        if (operation->name == "ascii-hex" && encoding == util::Encoding::Utf8 && !WholeTextForced() &&
            cli::IsUtf8(*input))
            return WriteUtf8InputAsHex(*input, raw);
        std::size_t badOffset = 0;
        std::optional<std::u16string> decoded = DecodeInput(*input, raw, badOffset);
        if (!decoded)
            return InvalidInput(badOffset);
        input.reset();  // the bytes are not needed any more
        text = std::move(*decoded);
    }

    if (operation->name == "ascii-hex" && !WholeTextForced())
        return WriteAsciiHex(text, encoding);
    cli::RunResult result = cli::Run(*operation, arguments, std::move(text), from.value_or(0), encoding);
    if (result.status == cli::RunResult::Status::Failed) {
        if (!result.error.empty())
            std::fprintf(stderr, "orvitools-cli: %s\n", util::ToUtf8(ToShellLineBreaks(result.error)).c_str());
        return kExitFailure;
    }
    if (!WriteText(STDOUT_FILENO, result.output, raw) ||
        (operation->name == "regex-find" && !WriteAll(STDOUT_FILENO, "\n")))
        return WriteFailure(errno);
    ReportUnmappable(result.unmappable, encoding);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return RunMain(argc, argv);
    } catch (const std::bad_alloc&) {
        return OutOfMemory();
    }
}
