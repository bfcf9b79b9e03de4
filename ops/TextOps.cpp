#include "ops/TextOps.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <unicode/uchar.h>

#include "util/ByteString.h"
#include "util/CodePage.h"
#include "util/Digits.h"
#include "util/Encoding.h"
#include "util/LoopProgress.h"
#include "util/TextCopy.h"
#include "util/TwoHalves.h"

namespace ops {

namespace {

constexpr std::u16string_view kLineBreak = u"\r\n";

// One count in decimal, hexadecimal and octal, as the three lines of the message.
void AppendCountLines(std::u16string& out, std::uint32_t count)
{
    out += u"\t\u3000十进制：";
    util::AppendUnsigned(out, count, 10);
    out += u"\t\n\t十六进制：0x";
    util::AppendUnsigned(out, count, 16);
    out += u"\t\n\t\u3000八进制：0";
    util::AppendUnsigned(out, count, 8);
    out += u"\t\n";
}

constexpr bool IsLatin1Capital(unsigned c)
{
    return (c >= 0x41 && c <= 0x5A) || (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xDE);
}

// SwapCase's mapping of the units below U+0100.
constexpr std::array<char16_t, 256> MakeSwapTable()
{
    std::array<char16_t, 256> swap{};
    for (unsigned c = 0; c < 256; ++c) {
        const bool asciiSmall = c >= 0x61 && c <= 0x7A;
        swap[c] = static_cast<char16_t>(IsLatin1Capital(c) ? c + 0x20 : asciiSmall ? c - 0x20 : c);
    }
    return swap;
}

constexpr std::array<char16_t, 256> kSwapCase = MakeSwapTable();

// Calls map(units, count) for the text's units a stride at a time, checking progress between
// strides: the loop inside map stays free of the check, so the compiler can vectorise it.
template <class Map> void MapInStrides(char16_t* units, std::size_t size, Map map)
{
    util::LoopProgress progress(size);
    for (std::size_t done = 0; done < size;) {
        progress.At(done);
        const std::size_t count = std::min<std::size_t>(size - done, util::kProgressStride);
        map(units + done, count);
        done += count;
    }
    progress.Finish();
}

// Moves every unit from first to last by delta (the ASCII case mappings): a branch-free loop the
// compiler vectorises.
std::u16string ShiftRange(std::u16string_view text, char16_t first, char16_t last, int delta)
{
    std::u16string out = util::CopyOfText(text);
    MapInStrides(out.data(), out.size(), [first, last, delta](char16_t* units, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const char16_t c = units[i];
            const bool inRange = static_cast<char16_t>(c - first) <= static_cast<char16_t>(last - first);
            units[i] = static_cast<char16_t>(c + (inRange ? delta : 0));
        }
    });
    return out;
}

// Deletes the units for which drop is true, in place. Every unit is copied and the write
// position advances only past the kept ones: no branch on the unit, which a text mixing blanks
// and words would mispredict once a word. A big text's second half is done on another thread
// meanwhile, then moved up to follow the first; progress and cancel go with the first half,
// which takes as long. Cancelled part way, the text is left partly edited.
template <class Drop> void EraseUnits(std::u16string& text, Drop drop)
{
    // Moves the kept units of [begin, end) to out on; returns where they end.
    const auto keep = [drop](const char16_t* begin, const char16_t* end, char16_t* out) {
        for (; begin != end; ++begin) {
            const char16_t c = *begin;
            *out = c;
            out += !drop(c);
        }
        return out;
    };
    char16_t* const units = text.data();
    const std::size_t size = text.size();
    const std::size_t middle = size < util::kHalvesUnits ? size : size / 2;
    char16_t* firstEnd = units;
    const auto firstHalf = [&] {
        MapInStrides(units, middle, [&firstEnd, &keep](const char16_t* from, std::size_t count) {
            firstEnd = keep(from, from + count, firstEnd);
        });
    };
    if (middle == size) {
        firstHalf();
        text.resize(static_cast<std::size_t>(firstEnd - units));
        return;
    }
    char16_t* secondEnd = units + middle;
    util::RunHalvesAtOnce(firstHalf, [&] { secondEnd = keep(units + middle, units + size, units + middle); });
    const auto secondKept = static_cast<std::size_t>(secondEnd - (units + middle));
    std::memmove(firstEnd, units + middle, secondKept * sizeof(char16_t));
    text.resize(static_cast<std::size_t>(firstEnd - units) + secondKept);
}

// The line without the six blank characters at either end (empty when it holds nothing else):
// what util::TrimWide leaves of a copy, as a view into the text.
std::u16string_view TrimBlanks(std::u16string_view line)
{
    const std::size_t first = line.find_first_not_of(util::kBlankChars);
    if (first == std::u16string_view::npos)
        return {};
    return line.substr(first, line.find_last_not_of(util::kBlankChars) - first + 1);
}

}  // namespace

void ForEachTrimmedLine(std::u16string_view text, const TrimmedLineVisitor& f)
{
    util::LoopProgress progress(text.size());
    std::size_t start = 0;
    while (start < text.size()) {
        progress.At(start);
        std::size_t end = text.find(u'\n', start);
        if (end == std::u16string_view::npos) {
            end = text.size();
        }
        f(TrimBlanks(text.substr(start, end - start)));
        start = end + 1;
    }
    progress.Finish();
}

std::u16string RewriteLines(std::u16string_view text, const LineFunction& f, EmptyLines rule)
{
    std::u16string out;
    out.reserve(text.size() + text.size() / 8);
    bool first = true;
    ForEachTrimmedLine(text, [&](std::u16string_view line) {
        if (line.empty() && rule == EmptyLines::Skip) {
            return;
        }
        if (!first) {
            out += kLineBreak;
        }
        first = false;
        if (!line.empty()) {
            f(line, out);
        }
    });
    return out;
}

std::u16string LengthStatistics(std::u16string_view text)
{
    return LengthStatistics(text, util::Encoding::CodePage936);
}

std::u16string LengthStatistics(std::u16string_view text, util::Encoding encoding, std::size_t* unmappable)
{
    const auto characters = static_cast<std::uint32_t>(text.size());
    std::size_t unheld = 0;
    const auto bytes = static_cast<std::uint32_t>(util::EncodedSize(text, encoding, &unheld));
    if (unmappable)
        *unmappable = unheld;
    std::u16string out = u"\n字符数（换行符为 \\r\\n 2字符）：\n";
    AppendCountLines(out, characters);
    if (encoding == util::Encoding::CodePage936) {
        out += u"\n字节长度（换行符为 \\r\\n 2字节）：\n";
    } else {
        // The encoding is named, and a line break is four bytes in UTF-16.
        const std::string_view name = util::Describe(encoding).name;
        const bool utf16 = encoding == util::Encoding::Utf16LE || encoding == util::Encoding::Utf16BE;
        out += u"\n字节长度（";
        out.append(name.begin(), name.end());
        out += utf16 ? u"，换行符为 \\r\\n 4字节）：\n" : u"，换行符为 \\r\\n 2字节）：\n";
    }
    AppendCountLines(out, bytes);
    if (encoding != util::Encoding::CodePage936 && unheld != 0) {
        out += u"\n无法表示、已记为 \"?\" 的字符：";
        util::AppendUnsigned(out, unheld);
        out += u"\n";
    }
    return out;
}

std::u16string ReverseLines(std::u16string_view text)
{
    return RewriteLines(
        text,
        [text](std::u16string_view line, std::u16string& out) {
            // A stride at a time from the line's end, so that a line of many megabytes is
            // cancelled promptly too; the position counts what is done of the text.
            const auto lineStart = static_cast<std::size_t>(line.data() - text.data());
            util::LoopProgress progress(text.size(), util::Stage::Own, lineStart);
            for (std::size_t done = 0; done < line.size();) {
                progress.At(lineStart + done);
                const std::size_t count = std::min<std::size_t>(line.size() - done, util::kProgressStride);
                const std::u16string_view piece = line.substr(line.size() - done - count, count);
                out.append(piece.rbegin(), piece.rend());
                done += count;
            }
        },
        EmptyLines::Skip);
}

void RemoveBlanks(std::u16string& text)
{
    EraseUnits(text, [](char16_t c) { return c == u' ' || c == u'\t'; });
}

void RemoveLineBreaks(std::u16string& text)
{
    EraseUnits(text, [](char16_t c) { return c == u'\r' || c == u'\n'; });
}

void DeleteSpaces(std::u16string& text)
{
    EraseUnits(text, [](char16_t c) { return c == u' '; });
}

std::u16string SplitIntoGroups(std::u16string_view text, std::uint32_t n)
{
    // A group size of 0 would never advance; the whole line is then one group.
    return RewriteLines(
        text,
        [n, text](std::u16string_view line, std::u16string& out) {
            const std::size_t size = n == 0 ? line.size() : n;
            const auto lineStart = static_cast<std::size_t>(line.data() - text.data());
            util::LoopProgress progress(text.size(), util::Stage::Own, lineStart);
            // Groups joined by one space. The trimmed line starts and ends with a non-blank, so
            // this equals appending a space after every group and trimming the result's ends.
            util::ForEachStride(progress, lineStart, line.size(), [&](std::size_t pos, std::size_t stop) {
                for (; pos < stop; pos += size) {
                    if (pos != 0) {
                        out += u' ';
                    }
                    out += line.substr(pos, size);
                }
                return pos;
            });
        },
        EmptyLines::Keep);
}

std::u16string UpperCase(std::u16string_view text)
{
    return ShiftRange(text, u'a', u'z', -0x20);
}

std::u16string LowerCase(std::u16string_view text)
{
    return ShiftRange(text, u'A', u'Z', 0x20);
}

std::u16string SwapCase(std::u16string_view text)
{
    std::u16string out = util::CopyOfText(text);
    MapInStrides(out.data(), out.size(), [](char16_t* units, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            char16_t& c = units[i];
            if (c < 0x100) {
                c = kSwapCase[c];
            } else if ((c < 0xD800 || c > 0xDFFF) && u_charType(c) == U_UPPERCASE_LETTER) {
                // Every upper-case letter moves 0x20 up, the partner only for the common alphabets.
                c = static_cast<char16_t>(c + 0x20);
            }
        }
    });
    return out;
}

}  // namespace ops
