#pragma once
// Digits: the hexadecimal digit tables and numbers as text, for every room that writes them.

#include <cstdint>
#include <string>

namespace util {

// The digits by value, as bytes and as UTF-16 units.
inline constexpr char kUpperHexDigits[] = "0123456789ABCDEF";
inline constexpr char kLowerHexDigits[] = "0123456789abcdef";
inline constexpr char16_t kUpperHexDigits16[] = u"0123456789ABCDEF";
inline constexpr char16_t kLowerHexDigits16[] = u"0123456789abcdef";

// Appends value in base 8, 10 or 16 (lower-case digits), as printf's %o, %u and %x write it.
inline void AppendUnsigned(std::u16string& out, std::uint64_t value, unsigned base = 10)
{
    char16_t digits[24];
    std::size_t count = 0;
    do {
        digits[count++] = kLowerHexDigits16[value % base];
        value /= base;
    } while (value != 0);
    while (count > 0)
        out.push_back(digits[--count]);
}

// The decimal digits of value, with "-" before a negative one.
inline std::u16string DecimalText(std::int64_t value)
{
    std::u16string text;
    if (value < 0)
        text.push_back(u'-');
    // The magnitude in unsigned arithmetic, so that the most negative value needs no special case.
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    AppendUnsigned(text, magnitude);
    return text;
}

}  // namespace util
