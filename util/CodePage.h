#pragma once
// Conversion between UTF-16 text and 8-bit text in code page 936 (GBK), through ICU's
// "windows-936" converter. Neither function touches the process-wide locale.

#include <string>
#include <string_view>

namespace util {

// Converts text up to its first NUL unit. A character that code page 936 cannot represent
// becomes "?".
std::string WideToMultiByte(std::u16string_view text);

// Converts bytes up to the first NUL byte. Decoding is strict: any byte sequence that is not
// valid code page 936 makes the whole result empty.
std::u16string MultiByteToWide(std::string_view bytes);

}  // namespace util
