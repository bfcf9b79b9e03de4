#pragma once
// Deterministic inputs for the micro-benchmarks: workspace texts (CR LF line ends) of a given size
// in bytes of UTF-16, built once per kind and size and shared by every benchmark.

#include <cstddef>
#include <string>

namespace bench {

enum class InputKind {
    MixedText,  // lines of ASCII words, integers, decimals and Chinese words, spaces and tabs
    HexLines,   // lines of random lengths of upper-case hex pairs that decode to code page 936 text
    BinLines,   // lines of 8-digit groups of 0 and 1 separated by spaces
    JsonLines,  // one JSON record a line (JSON Lines): numbers, strings with escapes and Chinese,
                // literals, nested and empty objects and arrays
};

// A text of that kind of about bytes / 2 UTF-16 units, cut at a line end.
const std::u16string& Input(InputKind kind, std::size_t bytes);
// The same text, made afresh and not kept: for texts too big to keep for the whole run.
std::u16string MakeInput(InputKind kind, std::size_t bytes);

// The input sizes every operation runs at: 1 MiB and 16 MiB of UTF-16.
inline constexpr std::size_t kSmall = std::size_t{1} << 20;
inline constexpr std::size_t kLarge = std::size_t{16} << 20;

}  // namespace bench
