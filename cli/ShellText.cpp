#include "cli/ShellText.h"

#include <algorithm>

#include "cli/UnitwiseStream.h"
#include "ops/HexOps.h"
#include "util/FileDescriptor.h"
#include "util/Utf.h"

namespace cli {

namespace {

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

}  // namespace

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

// The text in encoding on fd (CR LF as LF unless raw), a piece at a time. A piece never ends
// between the two units of a surrogate pair, so each encodes as in the whole text.
bool WriteText(int fd, std::u16string_view text, bool raw, util::Encoding encoding, std::size_t* unmappable)
{
    std::u16string piece;
    std::string bytes;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = std::min(text.size(), start + kPieceSize);
        if (end < text.size() && util::IsHighSurrogate(text[end - 1]))
            ++end;
        piece.clear();
        if (raw)
            piece.append(text.substr(start, end - start));
        else
            AppendShellLineBreaks(text, start, end, piece);
        bytes.clear();
        util::AppendEncodedText(piece, encoding, bytes, unmappable);
        if (!util::WriteAll(fd, bytes))
            return false;
        start = end;
    }
    return true;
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

bool WriteUtf8InputAsHex(int fd, std::string_view input, bool raw)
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
        if (!util::WriteAll(fd, digits))
            return false;
    }
    return true;
}

}  // namespace cli
