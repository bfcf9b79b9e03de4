#pragma once
// How the workspace text meets the Qt edit control. The workspace separates lines with CR LF;
// the control's document keeps one block separator per line break (QTextDocument turns CR LF,
// a lone CR, a lone LF, U+2029 and U+FDD0/U+FDD1 into block breaks when text is inserted), and
// its raw text marks each block break with U+2029. Positions differ in the same way: the
// workspace counts CR LF as two units, the control counts a block break as one.

#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

namespace app {

// UTF-16 both ways, unit for unit (no byte-order-mark handling, unlike QString::fromUtf16).
QString ToQString(std::u16string_view text);
std::u16string ToU16String(const QString& text);

// The control's raw text (QTextDocument::toRawText) as workspace text: every block break
// becomes CR LF; everything else, U+2028, U+00A0 and NUL included, is kept as it is.
std::u16string FromControlText(const QString& rawText);

// Position mapping against the workspace text that the control shows. A workspace position
// between the CR and the LF of a line break has no control position of its own: it goes to the
// position before the line break or after it, as asked.
enum class InsideLineBreak { Before, After };
std::size_t WorkspaceToControlPos(std::u16string_view text, std::size_t workspacePos,
                                  InsideLineBreak rounding = InsideLineBreak::After);
std::size_t ControlToWorkspacePos(std::u16string_view text, std::size_t controlPos);

}  // namespace app
