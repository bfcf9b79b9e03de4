#include "editor/EditBuffer.h"
#include "util/TextCopy.h"
#include "util/TwoHalves.h"
#include "util/Utf.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace editor {
namespace {

using util::IsHighSurrogate;
using util::IsLowSurrogate;

// Finds the first CR or LF in [p, end): 16 units at a time where SSE2 is there (every x86-64),
// so that indexing the lines of a big text runs at memory speed.
const char16_t* FindLineBreak(const char16_t* p, const char16_t* end)
{
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi16(u'\n');
    const __m128i cr = _mm_set1_epi16(u'\r');
    const auto breaksIn = [&](const char16_t* at) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        return static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(units, lf), _mm_cmpeq_epi16(units, cr))));
    };
    for (; end - p >= 16; p += 16) {
        const unsigned low = breaksIn(p);
        const unsigned high = breaksIn(p + 8);
        if ((low | high) != 0) {
            // Two mask bits per unit.
            const unsigned mask = low | (high << 16);
            return p + std::countr_zero(mask) / 2;
        }
    }
#endif
    for (; p != end; ++p) {
        if (*p <= u'\r' && (*p == u'\n' || *p == u'\r'))
            return p;
    }
    return end;
}

}  // namespace

EditBuffer::EditBuffer() : m_lineStarts{0}
{}

void EditBuffer::SetText(std::u16string_view text)
{
    // The copy and the index that need memory come before anything is replaced.
    SetShared(util::SharedText(util::CopyOfText(text)));
}

void EditBuffer::SetShared(const util::SharedText& text)
{
    std::vector<std::size_t> lineStarts = LineStartsOf(text.Get());
    m_text = text;
    m_lineStarts = std::move(lineStarts);
}

std::vector<std::size_t> EditBuffer::LineStartsOf(std::u16string_view text)
{
    std::vector<std::size_t> starts{0};
    if (text.size() < util::kHalvesUnits) {
        ScanLineStarts(text, 0, text.size(), starts);
        return starts;
    }
    // A big text is scanned in two halves at once; a CR LF pair stays whole in the first.
    std::size_t middle = text.size() / 2;
    if (text[middle - 1] == u'\r' && text[middle] == u'\n')
        ++middle;
    std::vector<std::size_t> secondHalf;
    util::RunHalvesAtOnce([&] { ScanLineStarts(text, 0, middle, starts); },
                          [&] { ScanLineStarts(text, middle, text.size(), secondHalf); });
    starts.insert(starts.end(), secondHalf.begin(), secondHalf.end());
    return starts;
}

void EditBuffer::ScanLineStarts(std::u16string_view text, std::size_t from, std::size_t to,
                                std::vector<std::size_t>& starts)
{
    const char16_t* const base = text.data();
    const char16_t* const end = base + text.size();
    const char16_t* p = base + from;
    const char16_t* const stop = base + to;
    // A CR at to - 1 with its LF at to leaves p past stop: the scan ends there.
    while (p < stop && (p = FindLineBreak(p, stop)) != stop) {
        if (*p == u'\r' && p + 1 != end && p[1] == u'\n')
            ++p;
        ++p;
        starts.push_back(static_cast<std::size_t>(p - base));
    }
}

std::size_t EditBuffer::LineEnd(std::size_t line) const
{
    if (line + 1 >= m_lineStarts.size())
        return m_text.size();
    const std::size_t next = m_lineStarts[line + 1];
    const bool crLf = next >= 2 && m_text.Get()[next - 1] == u'\n' && m_text.Get()[next - 2] == u'\r' &&
                      next - 2 >= m_lineStarts[line];
    return next - (crLf ? 2 : 1);
}

std::size_t EditBuffer::LineOf(std::size_t pos) const
{
    const auto it = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), pos);
    return static_cast<std::size_t>(it - m_lineStarts.begin()) - 1;
}

EditBuffer::LineChange EditBuffer::Replace(std::size_t from, std::size_t to, std::u16string_view with,
                                           const std::u16string* removed)
{
    to = std::min(to, m_text.size());
    from = std::min(from, to);
    // What the text held there, to put back if the line index cannot get its memory.
    std::u16string ownCopy;
    if (!removed) {
        ownCopy = m_text.Get().substr(from, to - from);
        removed = &ownCopy;
    }
    // A CR just before `from` may pair with an LF that now follows it, so the scan starts one
    // line earlier than the line of `from`.
    const std::size_t fromLine = LineOf(from);
    const std::size_t first = fromLine == 0 ? 0 : fromLine - 1;
    m_text.Edit().replace(from, to - from, with);
    try {
        return ReindexAfterReplace(from, to, with.size(), first);
    } catch (...) {
        // Back to the old size, which the string's room still holds: nothing is allocated.
        m_text.Edit().replace(from, with.size(), *removed);
        throw;
    }
}

EditBuffer::LineChange EditBuffer::ReindexAfterReplace(std::size_t from, std::size_t to, std::size_t withSize,
                                                       std::size_t first)
{
    const std::ptrdiff_t delta = static_cast<std::ptrdiff_t>(withSize) - static_cast<std::ptrdiff_t>(to - from);

    // Rescan from the first changed line until a line start found after the new text is an old
    // line start after the replaced range, moved by delta: from there on the old index holds.
    std::vector<std::size_t> fresh;
    const std::size_t insertedEnd = from + withSize;
    std::size_t scan = m_lineStarts[first];
    std::size_t resume = m_lineStarts.size();  // the first old line kept, moved
    while (scan < m_text.size()) {
        const std::size_t before = fresh.size();
        const std::size_t chunkEnd = std::min(m_text.size(), std::max(scan, insertedEnd) + 4096);
        ScanLineStarts(m_text.Get(), scan, chunkEnd, fresh);
        scan = chunkEnd;
        bool matched = false;
        for (std::size_t i = before; i < fresh.size() && !matched; ++i) {
            if (fresh[i] <= insertedEnd)
                continue;
            const auto old = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(fresh[i]) - delta);
            const auto it =
                std::lower_bound(m_lineStarts.begin() + static_cast<std::ptrdiff_t>(first), m_lineStarts.end(), old);
            if (it != m_lineStarts.end() && *it == old && old > to) {
                resume = static_cast<std::size_t>(it - m_lineStarts.begin());
                fresh.resize(i);
                matched = true;
            }
        }
        if (matched)
            break;
        // A CR at the chunk's end was judged with the unit after it, which the next chunk
        // would see again: start the next chunk after a line start found at the end.
        if (!fresh.empty() && fresh.back() > scan)
            scan = fresh.back();
    }

    LineChange change;
    change.first = first;
    change.removed = resume - first;
    change.inserted = fresh.size() + 1;
    std::vector<std::size_t> starts;
    starts.reserve(first + change.inserted + (m_lineStarts.size() - resume));
    starts.insert(starts.end(), m_lineStarts.begin(), m_lineStarts.begin() + static_cast<std::ptrdiff_t>(first + 1));
    starts.insert(starts.end(), fresh.begin(), fresh.end());
    for (std::size_t i = resume; i < m_lineStarts.size(); ++i)
        starts.push_back(static_cast<std::size_t>(static_cast<std::ptrdiff_t>(m_lineStarts[i]) + delta));
    m_lineStarts = std::move(starts);
    return change;
}

std::size_t EditBuffer::CaretPos(std::size_t pos) const
{
    if (pos >= m_text.size())
        return m_text.size();
    if (pos > 0) {
        const char16_t before = m_text.Get()[pos - 1];
        const char16_t at = m_text.Get()[pos];
        if ((before == u'\r' && at == u'\n') || (IsHighSurrogate(before) && IsLowSurrogate(at)))
            return pos - 1;
    }
    return pos;
}

std::size_t EditBuffer::NextPos(std::size_t pos) const
{
    pos = CaretPos(pos);
    if (pos >= m_text.size())
        return m_text.size();
    const char16_t c = m_text.Get()[pos];
    if (pos + 1 < m_text.size() && ((c == u'\r' && m_text.Get()[pos + 1] == u'\n') ||
                                    (IsHighSurrogate(c) && IsLowSurrogate(m_text.Get()[pos + 1]))))
        return pos + 2;
    return pos + 1;
}

std::size_t EditBuffer::PrevPos(std::size_t pos) const
{
    pos = CaretPos(pos);
    return pos == 0 ? 0 : CaretPos(pos - 1);
}

// 0: blank, 1: line break, 2: word character (letters, digits, underscore, anything beyond
// ASCII that is not a blank), 3: other ASCII punctuation.
int EditBuffer::CharClass(std::size_t pos) const
{
    const char16_t c = m_text.Get()[pos];
    if (c == u' ' || c == u'\t' || c == u'\u3000' || c == u'\u00A0')
        return 0;
    if (c == u'\r' || c == u'\n')
        return 1;
    if (c >= 0x80 || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_')
        return 2;
    return 3;
}

std::size_t EditBuffer::NextWordPos(std::size_t pos) const
{
    pos = CaretPos(pos);
    if (pos >= m_text.size())
        return m_text.size();
    const int start = CharClass(pos);
    if (start == 1)
        return NextPos(pos);
    if (start != 0) {
        while (pos < m_text.size() && CharClass(pos) == start)
            pos = NextPos(pos);
    }
    while (pos < m_text.size() && CharClass(pos) == 0)
        pos = NextPos(pos);
    return pos;
}

std::size_t EditBuffer::PrevWordPos(std::size_t pos) const
{
    pos = CaretPos(pos);
    while (pos > 0 && CharClass(PrevPos(pos)) == 0)
        pos = PrevPos(pos);
    if (pos == 0)
        return 0;
    const int cls = CharClass(PrevPos(pos));
    if (cls == 1)
        return PrevPos(pos);
    while (pos > 0 && CharClass(PrevPos(pos)) == cls)
        pos = PrevPos(pos);
    return pos;
}

std::size_t EditBuffer::WordStart(std::size_t pos) const
{
    pos = CaretPos(pos);
    if (pos >= m_text.size() || CharClass(pos) == 1)
        return pos;
    const int cls = CharClass(pos);
    while (pos > 0 && CharClass(PrevPos(pos)) == cls)
        pos = PrevPos(pos);
    return pos;
}

std::size_t EditBuffer::WordEnd(std::size_t pos) const
{
    pos = CaretPos(pos);
    if (pos >= m_text.size() || CharClass(pos) == 1)
        return pos;
    const int cls = CharClass(pos);
    while (pos < m_text.size() && CharClass(pos) == cls)
        pos = NextPos(pos);
    return pos;
}

std::u16string WithCrLfBreaks(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\r' || c == u'\n') {
            out.append(u"\r\n");
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::u16string WithLfBreaks(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue;
        out.push_back(text[i]);
    }
    return out;
}

}  // namespace editor
