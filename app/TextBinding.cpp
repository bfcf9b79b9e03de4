#include "app/TextBinding.h"

#include <algorithm>

namespace app {
namespace {

constexpr char16_t kBlockBreak = u'\u2029';

// The length in workspace units of the line break (or the single character) at i.
std::size_t UnitLength(std::u16string_view text, std::size_t i)
{
    return (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ? 2 : 1;
}

}  // namespace

QString ToQString(std::u16string_view text)
{
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

std::u16string ToU16String(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                          static_cast<std::size_t>(text.size()));
}

std::u16string FromControlText(const QString& rawText)
{
    const auto* begin = reinterpret_cast<const char16_t*>(rawText.utf16());
    const auto* end = begin + rawText.size();
    std::u16string out;
    out.reserve(static_cast<std::size_t>(rawText.size()) + static_cast<std::size_t>(rawText.size()) / 32);
    for (const char16_t* p = begin; p != end;) {
        const char16_t* brk = std::find(p, end, kBlockBreak);
        out.append(p, brk);
        if (brk == end)
            break;
        out.append(u"\r\n");
        p = brk + 1;
    }
    return out;
}

std::size_t WorkspaceToControlPos(std::u16string_view text, std::size_t workspacePos, InsideLineBreak rounding)
{
    std::size_t ws = 0;
    std::size_t control = 0;
    while (ws < workspacePos && ws < text.size()) {
        const std::size_t length = UnitLength(text, ws);
        if (ws + length > workspacePos && rounding == InsideLineBreak::Before)
            break;
        ws += length;
        ++control;
    }
    return control;
}

std::size_t ControlToWorkspacePos(std::u16string_view text, std::size_t controlPos)
{
    std::size_t ws = 0;
    for (std::size_t control = 0; control < controlPos && ws < text.size(); ++control)
        ws += UnitLength(text, ws);
    return ws;
}

}  // namespace app
