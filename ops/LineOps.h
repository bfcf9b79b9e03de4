#pragma once
// Operations on the order of whole lines: sorting (code point, natural, numeric), reversing the
// order and dropping repeated lines. A line ends at LF; a CR right before the LF belongs to the
// break. The breaks stay where they stand: the first break of the text follows the first line of
// the result and so on, so a final break stays final and the empty "line" after it is not moved,
// and a text without a final break gets none. (A line that itself ends with a CR, which only the
// last line of a text or a line before a CR LF can, reads as a line ending at a CR LF where an LF
// comes to follow it.) Pure functions; on a big text they report progress and stop with
// util::Cancelled when the bound work is cancelled.
//
// Each runs on workspace text (UTF-16) and, for the command line, on UTF-8 bytes as they came in,
// with the same result: code point order is the order of UTF-8 bytes, and the numbers and the
// equality of lines are the same in either form.

#include <functional>
#include <string>
#include <string_view>

namespace ops {

enum class LineOrder {
    // Code point order, stable: the order `LC_ALL=C sort -s` gives the UTF-8 lines. In UTF-16, a
    // lone surrogate sorts as the characters beyond U+FFFF do.
    CodePoint,
    // The collation of a locale with numbers compared by value ("file2" before "file10"), stable.
    Natural,
    // By the number at the start of the line, stable, as `LC_ALL=C sort -s -n`: after spaces and
    // tabs, an optional "-", digits and an optional "." with digits; no number counts as zero.
    Numeric,
    // Last line first, as `tac` on a text with a final break.
    Reversed,
    // The first of equal lines kept, in their order, as `awk '!seen[$0]++'`.
    Unique,
};

// The lines of text in the order. collationLocale is the ICU locale of Natural ("" for the root
// collation); the other orders ignore it.
std::u16string ReorderLines(std::u16string_view text, LineOrder order, const std::string& collationLocale = {});

// How the command line writes the breaks of UTF-8 text.
enum class WrittenBreaks {
    AsTheyAre,  // --raw: LF and CR LF as they came
    Lf,         // every break as LF, as the workspace's CR LF comes out of orvitools-cli
};

// The same on UTF-8 bytes, which must be valid UTF-8.
std::string ReorderLines(std::string_view utf8, LineOrder order, WrittenBreaks breaks,
                         const std::string& collationLocale = {});
// The same bytes handed to write a piece at a time, so that the result is never held whole (the
// command line writes them to its output as they come); false as soon as write returns false.
using PieceWriter = std::function<bool(std::string_view piece)>;
bool WriteReorderedLines(std::string_view utf8, LineOrder order, WrittenBreaks breaks, const PieceWriter& write,
                         const std::string& collationLocale = {});

// The lines of a text, for the operations that map each line on its own: calls f with each line
// (without its break) and the break after it ("\r\n", "\n", or "" after the last line of a text
// without a final break). An empty text has no lines; a text ending with a break has no empty line
// after it. Reports its progress through the text as a stage of its own.
using LineVisitor = std::function<void(std::u16string_view line, std::u16string_view lineBreak)>;
void ForEachLine(std::u16string_view text, const LineVisitor& f);

}  // namespace ops
