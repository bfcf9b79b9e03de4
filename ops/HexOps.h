#pragma once
// Conversions between text, hexadecimal bytes and binary digits, the XOR of hex lines, hex lines
// to columns and the bytes of a float. Bytes are code page 936, except that ASCII(Hex) and
// HexToChar may be given another encoding. Pure functions.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "util/Encoding.h"

namespace ops {

// The bytes of the whole text in the encoding as "41 42 0D 0A" (no trailing blank). Characters
// the encoding cannot hold are written as "?"; *unmappable, when given, receives their number.
// Without an encoding: code page 936.
std::u16string AsciiToHex(std::u16string_view text);
std::u16string AsciiToHex(std::u16string_view text, util::Encoding encoding, std::size_t* unmappable = nullptr);
// The same text as ASCII bytes, handed to write a piece at a time: for a caller that writes it
// out without holding it whole.
void StreamAsciiHex(std::u16string_view text, util::Encoding encoding,
                    const std::function<void(std::string_view)>& write, std::size_t* unmappable = nullptr);
// Appends " %02X" for each byte to digits, without the first space when first: the pieces that
// the text of ASCII(Hex) is made of.
void AppendHexDigits(std::string_view bytes, bool first, std::string& digits);
// Each non-empty line of hex pairs back to text, the decoded bytes read in the encoding (the
// caller deletes spaces first). Without an encoding: code page 936.
std::u16string HexToChar(std::u16string_view text);
std::u16string HexToChar(std::u16string_view text, util::Encoding encoding);
// Each non-empty line of 0 and 1 digits to hex bytes.
std::u16string BinToHex(std::u16string_view text);
// Each non-empty line to the XOR of its bytes, two hex digits (the caller deletes spaces first).
std::u16string HexLineXor(std::u16string_view text);
// The bytes at the same position of every line on one output line (the caller deletes spaces
// first). Empty when every line decodes to nothing.
std::u16string HexLinesToColumns(std::u16string_view text);
// The four bytes of the number at the start of text as a little-endian float, eight hex digits.
std::u16string FloatBytes(std::u16string_view text);

}  // namespace ops
