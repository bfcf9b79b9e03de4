#pragma once
// The pinyin initials of a text, for finding a command by them (大写 is "dx"): each Chinese
// character gives the first letter of its reading, from ICU's Han-Latin transliteration; other
// letters and digits stay as they are, in lower case; everything else is left out.

#include <string>
#include <string_view>

namespace util {

std::u16string PinyinInitials(std::u16string_view text);

}  // namespace util
