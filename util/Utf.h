#pragma once
// UTF-8 <-> UTF-16 for file names, the command line and the user's default locale.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace util {

// The two halves of a surrogate pair (char32_t, so that both unit types fit).
constexpr bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
constexpr bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
// The code point of a high and a low surrogate.
constexpr char32_t CombineSurrogates(char32_t high, char32_t low) { return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00); }

// True when text holds a surrogate that is not half of a pair.
bool HasLoneSurrogate(std::u16string_view text);

// UTF-16 to UTF-8. A lone surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);
// The same appended to out in one pass, for a caller that reuses out's memory piece by piece.
void AppendUtf8(std::u16string_view text, std::string& out);

// Strict UTF-8 to UTF-16 (no overlong forms, surrogates, code points above U+10FFFF or cut
// sequences): nullopt on invalid input, with the offset of the first byte of the first
// ill-formed sequence in *errorOffset when it is given.
std::optional<std::u16string> FromUtf8(std::string_view bytes, std::size_t* errorOffset = nullptr);

}  // namespace util
