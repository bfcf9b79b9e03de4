#pragma once
// Copies of big texts. A fresh block of hundreds of megabytes is faulted in by the system page
// by page as the copy first writes to it, which on Linux costs about as much again as the copy
// itself. CopyOfText has the block's pages made ready first, in two halves at once, and then
// copies: the same copy in about 60% of the time.

#include <string>
#include <string_view>

namespace util {

// From this size of copy on (in bytes), its memory is made ready ahead.
inline constexpr std::size_t kReadyAheadBytes = std::size_t{32} << 20;

// A copy of text, with room for `room` more units before it must move (only the copied part of
// the memory is made ready).
std::u16string CopyOfText(std::u16string_view text, std::size_t room = 0);

}  // namespace util
