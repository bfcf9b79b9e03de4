#pragma once
// UTF-8 <-> UTF-16 for file names, the command line and the user's default locale.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace util {

// UTF-16 to UTF-8. A lone surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);
// The same appended to out in one pass, for a caller that reuses out's memory piece by piece.
void AppendUtf8(std::u16string_view text, std::string& out);

// Strict UTF-8 to UTF-16 (no overlong forms, surrogates, code points above U+10FFFF or cut
// sequences): nullopt on invalid input, with the offset of the first byte of the first
// ill-formed sequence in *errorOffset when it is given.
std::optional<std::u16string> FromUtf8(std::string_view bytes, std::size_t* errorOffset = nullptr);

}  // namespace util
