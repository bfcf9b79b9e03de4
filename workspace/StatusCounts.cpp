/*
 * Measures UTF-16 text and words the results as the Chinese phrases of a status line. CountPiece
 * pairs the character count with util::EncodedSize, and SelectionText words that pair; the other
 * phrase builders take plain numbers or a LineBreaks value. The two scans call util::CheckProgress
 * as they advance. No state is kept between calls.
 */
#include "workspace/StatusCounts.h"

#include <cstdint>

#include "util/Digits.h"
#include "util/Progress.h"

namespace workspace {

namespace {

std::u16string Decimal(std::size_t value)
{
    return util::DecimalText(static_cast<std::int64_t>(value));
}

bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

}  // namespace

std::size_t CountCharacters(std::u16string_view text)
{
    std::size_t pairs = 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (i % util::kProgressStride == 0)
            util::CheckProgress(i, text.size());
        // The low half is matched with the unit before it, so a surrogate without its partner
        // still counts as one character. An "a" and one pair are three units, one pair found, two
        // characters.
        if (IsLowSurrogate(text[i]) && IsHighSurrogate(text[i - 1]))
            ++pairs;
    }
    return text.size() - pairs;
}

LineBreaks LineBreakStyle(std::u16string_view text)
{
    bool crLf = false;
    bool lf = false;
    bool cr = false;
    std::size_t nextCheck = util::kProgressStride;
    for (std::size_t pos = text.find_first_of(u"\r\n"); pos != std::u16string_view::npos;
         pos = text.find_first_of(u"\r\n", pos + 1)) {
        // Breaks lie at irregular distances, so pos can step over an exact multiple of the stride;
        // a moving threshold still catches it.
        if (pos >= nextCheck) {
            util::CheckProgress(pos, text.size());
            nextCheck = pos + util::kProgressStride;
        }
        if (text[pos] == u'\n') {
            lf = true;
        } else if (pos + 1 < text.size() && text[pos + 1] == u'\n') {
            crLf = true;
            // Steps over the \n of the pair, which would otherwise also set lf and turn pure CRLF
            // text into Mixed.
            ++pos;
        } else {
            cr = true;
        }
    }
    const int kinds = int{crLf} + int{lf} + int{cr};
    if (kinds > 1)
        return LineBreaks::Mixed;
    return crLf ? LineBreaks::CrLf : lf ? LineBreaks::Lf : cr ? LineBreaks::Cr : LineBreaks::None;
}

PieceCounts CountPiece(std::u16string_view text, util::Encoding encoding)
{
    return {CountCharacters(text), util::EncodedSize(text, encoding)};
}

std::u16string CaretPlaceText(std::size_t line, std::size_t column)
{
    return u"行 " + Decimal(line) + u"，列 " + Decimal(column);
}

std::u16string SelectionText(const PieceCounts& counts)
{
    return u"选中 " + Decimal(counts.characters) + u" 字符，" + Decimal(counts.bytes) + u" 字节";
}

std::u16string TotalText(std::size_t characters, std::size_t lines)
{
    return u"共 " + Decimal(characters) + u" 字符，" + Decimal(lines) + u" 行";
}

std::u16string_view LineBreaksText(LineBreaks style)
{
    switch (style) {
    case LineBreaks::None: return u"无换行";
    case LineBreaks::CrLf: return u"CRLF";
    case LineBreaks::Lf: return u"LF";
    case LineBreaks::Cr: return u"CR";
    case LineBreaks::Mixed: return u"混合换行";
    }
    return u"";
}

}  // namespace workspace
