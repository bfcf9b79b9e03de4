#pragma once
// The Programmer page's generators: the include-guard identifier and the string literals.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ops {

// The maker's web address (a build setting).
inline constexpr std::u16string_view kMakerWebAddress = u"" ORVITOOLS_MAKER_URL;

// "_XXXXXXXX_XXXX_XXXX_XXXX_XXXXXXXXXXXX_" from the 16 bytes of a GUID in its textual order.
std::u16string FormatHeaderGuid(const std::array<std::uint8_t, 16>& guid);
// The identifier of a fresh random GUID.
std::u16string MakeHeaderGuid();

enum class LiteralKind { CharArray, TcharArray, JavaString, JavaStringBuffer, JavaSingleLine };

// The text as a string literal of the given kind, escaped.
std::u16string MakeStringLiteral(std::u16string_view text, LiteralKind kind);

}  // namespace ops
