#pragma once
// JSON (RFC 8259, strict: no comments, no trailing commas) laid out anew: indented or minified.
// The text may hold several values separated by white space (JSON Lines); each is laid out on its
// own. Keys keep their order, and numbers and strings (with their escapes) stay exactly as written.
// One pass with a stack of its own, so any depth of nesting, any length of string and any number
// of digits is read without recursion. Pure functions; on a big text they report progress and
// stop with util::Cancelled when the bound work is cancelled.

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

namespace ops {

enum class JsonLayout {
    // Four spaces of indent per level, one member or element per line, ": " after a key,
    // {} and [] when empty.
    Indented,
    // No white space outside strings.
    Minified,
};

// Values are written one after the other, each on its own line (CR LF between them), and the
// result ends with a line break when the text has one after its last value.

// How deep Indented nests at most: each level indents every line inside it by four spaces more,
// so that a short text of deep nesting would make a result many thousand times its size.
inline constexpr std::size_t kMaxJsonIndentDepth = 1000;

enum class JsonProblem {
    UnexpectedEnd,           // the text ended inside a value
    ExpectedValue,           // something else where a value belongs
    ExpectedKey,             // something else where a member's key belongs
    ExpectedColon,           // no ':' after a key
    ExpectedCommaOrBrace,    // no ',' or '}' after a member
    ExpectedCommaOrBracket,  // no ',' or ']' after an element
    TrailingComma,           // a ',' right before '}' or ']'
    Comment,                 // "//" or "/*"
    SingleQuotes,            // a string or key in single quotes
    BadLiteral,              // a word other than true, false and null
    BadNumber,               // a number against the grammar: "01", "1.", ".5", "+1", "1e"
    UnterminatedString,      // no closing '"' before the end of the text
    ControlCharacter,        // a character below U+0020 inside a string
    BadEscape,               // a '\' followed by anything but " \ / b f n r t u
    BadUnicodeEscape,        // "\u" without four hexadecimal digits
    NoSpaceBetweenValues,    // two top-level values with nothing between them
    TooDeep,                 // Indented beyond kMaxJsonIndentDepth levels
};

struct JsonError {
    JsonProblem problem;
    std::size_t offset;  // where in the text, in UTF-16 units
};

// The text laid out, or the first error in it (the whole text is read before anything is given).
std::variant<std::u16string, JsonError> LayOutJson(std::u16string_view text, JsonLayout layout);

// What the problem is, for the window and for the command line.
std::u16string_view JsonProblemText(JsonProblem problem);  // Chinese
std::string_view JsonProblemTextEnglish(JsonProblem problem);

// The place of an offset as the window's status line counts it: lines from 1, ending at CR LF, at a
// lone CR or at a lone LF; columns from 1, in UTF-16 units.
struct TextPlace {
    std::size_t line;
    std::size_t column;
};
TextPlace PlaceOf(std::u16string_view text, std::size_t offset);

}  // namespace ops
