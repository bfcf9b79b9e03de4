#pragma once
// Conversion between UTF-16 text and a legacy 8-bit encoding through an ICU converter named by
// its encoding ("windows-936", "ISO-8859-1", ...). Each thread keeps its converters open, and
// every call converts the whole text in one pass.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace util {

// Encodes text; a character the encoding cannot represent (or a lone surrogate) becomes "?", and
// *unmappable, when given, is increased by their number. nullopt when no converter of that name
// exists.
std::optional<std::string> IcuEncode(const char* encoding, std::u16string_view text, std::size_t* unmappable = nullptr);

enum class InvalidBytes { Fail, Replace };

// Decodes bytes. A sequence that is invalid or has no Unicode mapping makes the call return
// nullopt (Fail) or becomes U+FFFD (Replace). nullopt too when no converter of that name exists.
std::optional<std::u16string> IcuDecode(const char* encoding, std::string_view bytes, InvalidBytes onInvalid);

}  // namespace util
