#pragma once
// What the window's status line says of the text, without widgets: the caret's place, the
// selection's length in characters and in the bytes of the chosen encoding, the text's length and
// the style of its line breaks.

#include <cstddef>
#include <string>
#include <string_view>

#include "util/Encoding.h"

namespace workspace {

enum class LineBreaks { None, CrLf, Lf, Cr, Mixed };

// Characters, a surrogate pair counting one.
std::size_t CountCharacters(std::u16string_view text);
// Which line breaks the text holds: one kind, several (Mixed) or none.
LineBreaks LineBreakStyle(std::u16string_view text);

// The counts of a piece of text: its characters and its bytes in an encoding. Reports progress to
// the work bound to the thread and may be cancelled (util::Cancelled).
struct PieceCounts {
    std::size_t characters = 0;
    std::size_t bytes = 0;
};
PieceCounts CountPiece(std::u16string_view text, util::Encoding encoding);

// The pieces of the status line. line and column count from 1; the column in UTF-16 units, as
// every position in the workspace.
std::u16string CaretPlaceText(std::size_t line, std::size_t column);
std::u16string SelectionText(const PieceCounts& counts);
std::u16string TotalText(std::size_t characters, std::size_t lines);
std::u16string_view LineBreaksText(LineBreaks style);

}  // namespace workspace
