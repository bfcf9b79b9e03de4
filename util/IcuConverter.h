#pragma once
// Conversion between UTF-16 text and a legacy 8-bit encoding through an ICU converter named by
// its encoding ("windows-936", "ISO-8859-1", ...). Each thread keeps its converters open, and
// every call converts the whole text in one pass.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "util/LoopProgress.h"

namespace util {

// Encodes text; a character the encoding cannot represent (or a lone surrogate) becomes "?", and
// *unmappable, when given, is increased by their number. nullopt when no converter of that name
// exists. Both conversions check for cancellation of the work bound to the thread on a big text,
// and with Stage::Own report their progress as a stage of it.
std::optional<std::string> IcuEncode(const char* encoding, std::u16string_view text, std::size_t* unmappable = nullptr,
                                     Stage stage = Stage::Nested);

enum class InvalidBytes { Fail, Replace };

// Decodes bytes. A sequence that is invalid or has no Unicode mapping makes the call return
// nullopt (Fail) or becomes U+FFFD (Replace). nullopt too when no converter of that name exists.
std::optional<std::u16string> IcuDecode(const char* encoding, std::string_view bytes, InvalidBytes onInvalid,
                                        Stage stage = Stage::Nested);

}  // namespace util
