#pragma once
// The text of a workspace edit control with an index of its lines, kept up to date through
// every edit. The text is held exactly as the workspace holds it (UTF-16, CR LF line breaks), so
// pushing and pulling copy it unchanged and positions are workspace positions. A line ends at CR
// LF, at a lone CR or at a lone LF; a caret never stands between the CR and the LF of a pair, nor
// between the two halves of a surrogate pair.
//
// No Qt here: the widget draws and measures, this class only knows the text.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "util/SharedText.h"

namespace editor {

class EditBuffer {
public:
    EditBuffer();

    // Copies text in. If memory runs out (std::bad_alloc), the buffer keeps its text and index.
    void SetText(std::u16string_view text);
    static std::vector<std::size_t> LineStartsOf(std::u16string_view text);
    // Shares text without a copy (the first change copies it while others hold it too).
    void SetShared(const util::SharedText& text);
    const util::SharedText& Shared() const { return m_text; }
    const std::u16string& Text() const { return m_text.Get(); }
    std::size_t Size() const { return m_text.size(); }

    std::size_t LineCount() const { return m_lineStarts.size(); }
    std::size_t LineStart(std::size_t line) const { return m_lineStarts[line]; }
    // Where the line's own characters end, before its line break.
    std::size_t LineEnd(std::size_t line) const;
    std::size_t LineOf(std::size_t pos) const;

    // Which lines one Replace changed: lines [first, first + removed) of the old index became
    // lines [first, first + inserted) of the new one; every later line only moved.
    struct LineChange {
        std::size_t first = 0;
        std::size_t removed = 0;
        std::size_t inserted = 0;
    };
    // Replaces [from, to) with `with`, both clamped to the text. When memory runs out on the way
    // (std::bad_alloc), the buffer is left as it was. removed, when given, is the text now at
    // [from, to), which spares a copy of it.
    LineChange Replace(std::size_t from, std::size_t to, std::u16string_view with,
                       const std::u16string* removed = nullptr);

    // The caret position at or before pos: pos itself unless it lies inside a CR LF or a
    // surrogate pair, beyond the end, then the start of that pair (or the end).
    std::size_t CaretPos(std::size_t pos) const;
    // One character (a surrogate pair, a line break) forward or back from a caret position.
    std::size_t NextPos(std::size_t pos) const;
    std::size_t PrevPos(std::size_t pos) const;
    // The next or previous start of a word, as Ctrl+Right and Ctrl+Left move; and the word
    // around a position, as a double click selects it.
    std::size_t NextWordPos(std::size_t pos) const;
    std::size_t PrevWordPos(std::size_t pos) const;
    std::size_t WordStart(std::size_t pos) const;
    std::size_t WordEnd(std::size_t pos) const;

private:
    // The line index after [from, to) became withSize units; first: the line its rescan starts at.
    LineChange ReindexAfterReplace(std::size_t from, std::size_t to, std::size_t withSize, std::size_t first);

    // Appends to `starts` the start of every line that begins after a line break found in
    // [from, to) of text; a CR at to - 1 looks at the unit after it.
    static void ScanLineStarts(std::u16string_view text, std::size_t from, std::size_t to,
                               std::vector<std::size_t>& starts);
    int CharClass(std::size_t pos) const;

    util::SharedText m_text;
    std::vector<std::size_t> m_lineStarts;  // never empty: line 0 starts at 0
};

// A text for the edit control from text that came from elsewhere (the clipboard, an input
// method): every CR LF, lone CR and lone LF becomes CR LF.
std::u16string WithCrLfBreaks(std::u16string_view text);
// The other way, for the clipboard: CR LF becomes LF; other characters stay.
std::u16string WithLfBreaks(std::u16string_view text);

}  // namespace editor
