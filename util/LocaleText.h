#pragma once
// Text files in the encoding of the user's default locale (the codeset that
// setlocale(LC_ALL, "") would select, normally UTF-8), found without changing the
// process-wide locale.

#include <optional>
#include <string>
#include <string_view>

namespace util {

// The name of the user's default locale's codeset, e.g. "UTF-8".
std::string UserCodeset();

// Encodes text in the user's codeset; a character it cannot represent becomes "?".
std::string EncodeForUser(std::u16string_view text);

// Decodes bytes from the user's codeset; bytes it cannot decode become U+FFFD.
std::u16string DecodeFromUser(std::string_view bytes);

// Reads a whole file; nullopt when it cannot be opened or read.
std::optional<std::string> ReadWholeFile(const std::string& path);

}  // namespace util
