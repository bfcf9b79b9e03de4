#pragma once
// UTF-8 <-> UTF-16 for file names, the command line and the user's default locale.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "util/LoopProgress.h"

namespace util {

// The two halves of a surrogate pair (char32_t, so that both unit types fit).
constexpr bool IsHighSurrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
constexpr bool IsLowSurrogate(char32_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}
constexpr bool IsSurrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}
// The code point of a high and a low surrogate.
constexpr char32_t CombineSurrogates(char32_t high, char32_t low)
{
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// Writes the UTF-8 bytes of the code point c at out (1 to 4 bytes, c as given: a surrogate gets
// its three-byte form) and returns the end of what it wrote.
constexpr char* EncodeCodePoint(char32_t c, char* out)
{
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (c >> 18));
        *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// The conversions below check for cancellation of the work bound to the thread on a big text
// (util/Progress.h); given Stage::Own, they also report their progress as a stage of that work.

// True when text holds a surrogate that is not half of a pair.
bool HasLoneSurrogate(std::u16string_view text, Stage stage = Stage::Nested);

// UTF-16 to UTF-8, the one encoder of the program. A lone surrogate is no character: it becomes
// "?", as a character that any other encoding cannot hold does, and *unmappable, when given, is
// increased by their number.
std::string ToUtf8(std::u16string_view text, Stage stage = Stage::Nested, std::size_t* unmappable = nullptr);
// The same appended to out in one pass, for a caller that reuses out's memory piece by piece.
void AppendUtf8(std::u16string_view text, std::string& out, std::size_t* unmappable = nullptr);

// The one check of UTF-8 input: strict (no overlong forms, surrogates, code points above
// U+10FFFF or cut sequences), fast on any mix of ASCII and other text.
bool IsUtf8(std::string_view bytes);
// nullopt for strict UTF-8, else the offset of the first byte of the first ill-formed sequence.
std::optional<std::size_t> FindUtf8Error(std::string_view bytes);

// Strict UTF-8 to UTF-16, checked by FindUtf8Error: nullopt on invalid input, with the offset of
// the first byte of the first ill-formed sequence in *errorOffset when it is given.
std::optional<std::u16string> FromUtf8(std::string_view bytes, std::size_t* errorOffset = nullptr,
                                       Stage stage = Stage::Nested);
// The ill-formed sequences of bytes that are meant as UTF-8 (a stray byte in a UTF-8 file).
struct Utf8Faults {
    std::size_t count = 0;        // ill-formed sequences, each decoded as one U+FFFD
    std::size_t multiByte = 0;    // well-formed sequences of two to four bytes
    std::size_t firstOffset = 0;  // the first ill-formed sequence (count > 0): its byte offset,
    std::size_t firstLine = 0;    // its line, from 1 (lines end at LF),
    std::size_t firstColumn = 0;  // and its column, from 1, in UTF-16 units of the decoded text
};

// UTF-8 to UTF-16 that never fails: each ill-formed sequence becomes one U+FFFD, as Unicode's
// recommended practice (and ICU) replaces them: a byte that can start no sequence on its own, and
// a sequence cut short by a byte that cannot continue it (which then starts the next one) as a
// whole. *faults, when given, says where and how many; count 0 means the text is exact.
std::u16string FromUtf8Replacing(std::string_view bytes, Utf8Faults* faults = nullptr, Stage stage = Stage::Nested);
// The same counts without decoding.
Utf8Faults CountUtf8Faults(std::string_view bytes);

// The one rule for bytes that are UTF-8 but for a few stray bytes: at least kMultiBytePerFault
// well-formed multi-byte sequences for each ill-formed one. Text in a legacy encoding read as
// UTF-8 has fewer well-formed multi-byte sequences than ill-formed ones (its two-byte characters
// rarely pair a UTF-8 lead byte with continuation bytes), and bytes without any sequence beyond
// ASCII say nothing about UTF-8; a UTF-8 file with a few damaged bytes has thousands for each.
inline constexpr std::size_t kMultiBytePerFault = 4;
inline bool IsMostlyUtf8(const Utf8Faults& faults)
{
    return faults.count > 0 && faults.multiByte >= kMultiBytePerFault * faults.count;
}

// File names are bytes, and a name need not be UTF-8. As text, each byte that is no part of a
// UTF-8 sequence is carried as the lone surrogate U+DC80..U+DCFF (as Python's "surrogateescape"
// does; no UTF-8 gives a lone surrogate), so that FileNameBytes gives back the very bytes and a
// name is never taken for another one.
std::u16string FileNameText(std::string_view bytes);
std::string FileNameBytes(std::u16string_view name);
// A name for messages: the bytes that are not UTF-8 (and control characters) as \xHH.
std::string EscapedFileName(std::string_view bytes);
std::u16string ShownFileName(std::u16string_view name);

// Text from the system (its reasons, file names): UTF-8 when it is, else its bytes one by one.
std::u16string FromUtf8OrBytes(std::string_view bytes);

}  // namespace util
