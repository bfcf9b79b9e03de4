#pragma once
// The plain text operations of the General page: the line rewrite and what is built on it,
// length statistics, reverse, removals, groups and the case mappings. Pure functions; on a big
// text they report progress and stop with util::Cancelled when the bound work is cancelled.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "util/Encoding.h"

namespace ops {

enum class EmptyLines { Skip, Keep };

// Maps one trimmed, non-empty line by appending its output to out.
using LineFunction = std::function<void(std::u16string_view line, std::u16string& out)>;

// Calls f with each line of text, split at LF and trimmed of the six blank characters as
// RewriteLines does; the lines that are empty then are passed too. An empty text has no lines and
// a text ending with LF has no empty line after it.
using TrimmedLineVisitor = std::function<void(std::u16string_view line)>;
void ForEachTrimmedLine(std::u16string_view text, const TrimmedLineVisitor& f);

// Splits text at LF, trims each line of the six blank characters, skips or keeps the lines that
// are empty then, maps the others with f and joins the output lines with CR LF.
std::u16string RewriteLines(std::u16string_view text, const LineFunction& f, EmptyLines rule);

// The length statistics message: UTF-16 units and the bytes in the encoding, each in decimal,
// hexadecimal and octal. With an encoding other than code page 936 the byte heading names it,
// and a last line counts the characters it cannot hold, if any; *unmappable, when given,
// receives that number in any encoding. Without an encoding: code page 936.
std::u16string LengthStatistics(std::u16string_view text);
std::u16string LengthStatistics(std::u16string_view text, util::Encoding encoding, std::size_t* unmappable = nullptr);

std::u16string ReverseLines(std::u16string_view text);

// The three removals edit in place; cancelled part way (util/Progress.h), they leave the text
// partly edited, so a caller that must keep it hands them a copy.
// Deletes every space and tab, in place.
void RemoveBlanks(std::u16string& text);
// Deletes every CR and LF, in place.
void RemoveLineBreaks(std::u16string& text);
// Deletes every space (U+0020), in place.
void DeleteSpaces(std::u16string& text);

// Splits each line into groups of n UTF-16 units separated by one space.
std::u16string SplitIntoGroups(std::u16string_view text, std::uint32_t n);

std::u16string UpperCase(std::u16string_view text);
std::u16string LowerCase(std::u16string_view text);
std::u16string SwapCase(std::u16string_view text);

}  // namespace ops
