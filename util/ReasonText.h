#pragma once
// The reasons the system and the file helpers give in English ("Permission denied", "a FIFO",
// "Is a symbolic link"), in the window's own language: one table, so that a Chinese message never
// carries English words in its middle. The command line keeps the English.

#include <string>
#include <string_view>

namespace util {

// The reason in Chinese when the table knows it; "WHAT (WHY)" is translated part by part; any
// other text is returned as it is (as UTF-8 text, bytes that are not UTF-8 one by one).
std::u16string ReasonText(std::string_view reason);

}  // namespace util
