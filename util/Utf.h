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
// Text from the system (its reasons, file names): UTF-8 when it is, else its bytes one by one.
std::u16string FromUtf8OrBytes(std::string_view bytes);

}  // namespace util
