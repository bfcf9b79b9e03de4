// orvitools-cli: the operations of the OrviTools window from a shell.
//   orvitools-cli OPERATION [ARGUMENTS] [--raw]
// Reads standard input whole as UTF-8 (LF becomes CR LF, as pasting into the window would),
// runs the operation as its button does, writes the resulting text as UTF-8 (CR LF back to LF).

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/Dispatcher.h"
#include "util/Utf.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

void PrintOperations(std::FILE* out)
{
    std::fprintf(out, "usage: orvitools-cli OPERATION [ARGUMENTS] [--raw]\n\n"
                      "Reads standard input as UTF-8, runs the operation on it as the OrviTools window\n"
                      "does, and writes the resulting text. --raw keeps line breaks as they are\n"
                      "(otherwise LF is read as CR LF and CR LF written as LF).\n\noperations:\n");
    for (const cli::OperationInfo& op : cli::Operations()) {
        std::string head(op.name);
        if (!op.arguments.empty())
            head += " " + std::string(op.arguments);
        std::fprintf(out, "  %-36s %.*s\n", head.c_str(), static_cast<int>(op.help.size()), op.help.data());
    }
}

int UsageError(const std::string& message)
{
    std::fprintf(stderr, "orvitools-cli: %s\n\n", message.c_str());
    PrintOperations(stderr);
    return kExitUsage;
}

std::optional<std::string> ReadStandardInput()
{
    std::string bytes;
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

// LF not preceded by CR becomes CR LF.
std::u16string ToWorkspaceLineBreaks(const std::u16string& text)
{
    std::u16string out;
    out.reserve(text.size() + text.size() / 16);
    char16_t previous = 0;
    for (char16_t c : text) {
        if (c == u'\n' && previous != u'\r')
            out += u'\r';
        out += c;
        previous = c;
    }
    return out;
}

// CR LF becomes LF.
std::u16string ToShellLineBreaks(const std::u16string& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue;
        out += text[i];
    }
    return out;
}

bool WriteAll(int fd, const std::string& bytes)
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

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> words;
    bool raw = false;
    std::optional<std::size_t> from;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--help" || word == "-h") {
            PrintOperations(stdout);
            return 0;
        }
        if (word == "--raw") {
            raw = true;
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

    std::vector<std::u16string> arguments;
    for (std::size_t i = 1; i < words.size(); ++i)
        arguments.push_back(FromArgument(words[i].c_str()));
    if (operation->name == "file-md5" || operation->name == "c-header") {
        // The file dialog gives a full path; so does the command line.
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(words[1], error);
        arguments[0] = FromArgument((error ? std::filesystem::path(words[1]) : absolute).c_str());
    }

    std::u16string text;
    if (operation->readsInput) {
        std::optional<std::string> input = ReadStandardInput();
        if (!input) {
            std::fprintf(stderr, "orvitools-cli: cannot read standard input: %s\n", std::strerror(errno));
            return kExitFailure;
        }
        std::size_t badOffset = 0;
        std::optional<std::u16string> decoded = util::FromUtf8(*input, &badOffset);
        if (!decoded) {
            std::fprintf(stderr, "orvitools-cli: standard input is not valid UTF-8 (byte offset %zu)\n", badOffset);
            return kExitFailure;
        }
        text = raw ? std::move(*decoded) : ToWorkspaceLineBreaks(*decoded);
    }

    cli::RunResult result = cli::Run(*operation, arguments, std::move(text), from.value_or(0));
    if (result.status == cli::RunResult::Status::Failed) {
        if (!result.error.empty())
            std::fprintf(stderr, "orvitools-cli: %s\n", util::ToUtf8(ToShellLineBreaks(result.error)).c_str());
        return kExitFailure;
    }
    std::string output = util::ToUtf8(raw ? result.output : ToShellLineBreaks(result.output));
    if (operation->name == "regex-find")
        output += '\n';
    if (!WriteAll(STDOUT_FILENO, output)) {
        std::fprintf(stderr, "orvitools-cli: cannot write standard output: %s\n", std::strerror(errno));
        return kExitFailure;
    }
    return 0;
}
