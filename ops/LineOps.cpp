#include "ops/LineOps.h"

#include <unicode/ucol.h>
#include <unicode/uiter.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "util/LoopProgress.h"
#include "util/Progress.h"
#include "util/TwoHalves.h"

namespace ops {

namespace {

template <class Unit> using View = std::basic_string_view<Unit>;

constexpr std::size_t kNone = std::size_t(-1);

enum class Break : std::uint8_t { None, Lf, CrLf };

// A line of the text without its break.
struct Span {
    std::size_t start;
    std::size_t length;
};

template <class Unit> View<Unit> LineOf(View<Unit> text, Span span)
{
    return text.substr(span.start, span.length);
}

// The position of the first LF in text from from on, or text.size().
std::size_t FindLineFeed(View<char> text, std::size_t from)
{
    const void* found = std::memchr(text.data() + from, '\n', text.size() - from);
    return found == nullptr ? text.size() : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
}

std::size_t FindLineFeed(View<char16_t> text, std::size_t from)
{
    // Blocks of 16 units without one are passed over with a fixed-length test that the compiler
    // turns into vector instructions.
    constexpr std::size_t kBlock = 16;
    for (; from + kBlock <= text.size(); from += kBlock) {
        unsigned found = 0;
        for (std::size_t k = 0; k < kBlock; ++k)
            found |= static_cast<unsigned>(text[from + k] == u'\n');
        if (found != 0)
            break;
    }
    while (from < text.size() && text[from] != u'\n')
        ++from;
    return from;
}

// The position of the last LF in text before before, or kNone.
std::size_t FindLastLineFeed(View<char> text, std::size_t before)
{
    const void* found = ::memrchr(text.data(), '\n', before);
    return found == nullptr ? kNone : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
}

std::size_t FindLastLineFeed(View<char16_t> text, std::size_t before)
{
    constexpr std::size_t kBlock = 16;
    for (; before >= kBlock; before -= kBlock) {
        unsigned found = 0;
        for (std::size_t k = 1; k <= kBlock; ++k)
            found |= static_cast<unsigned>(text[before - k] == u'\n');
        if (found != 0)
            break;
    }
    while (before > 0 && text[before - 1] != u'\n')
        --before;
    return before == 0 ? kNone : before - 1;
}

// The break at lf (text.size() for the end of a text without a final break): a CR right before
// the LF belongs to it.
template <class Unit> Break BreakAt(View<Unit> text, std::size_t lf)
{
    if (lf == text.size())
        return Break::None;
    return lf > 0 && text[lf - 1] == Unit('\r') ? Break::CrLf : Break::Lf;
}

// The line from start to the break at lf.
template <class Unit> Span LineBefore(View<Unit> text, std::size_t start, std::size_t lf)
{
    return {start, lf - start - (BreakAt(text, lf) == Break::CrLf && lf > start ? 1 : 0)};
}

// Calls f(span, break) for each line of text, reporting progress as a stage of its own.
template <class Unit, class Visit> void ForEachSpan(View<Unit> text, Visit f)
{
    util::LoopProgress progress(text.size());
    for (std::size_t start = 0; start < text.size();) {
        progress.At(start);
        const std::size_t lf = FindLineFeed(text, start);
        f(LineBefore(text, start, lf), BreakAt(text, lf));
        start = lf + 1;
    }
    progress.Finish();
}

// The breaks of a text from its first on.
template <class Unit> class BreakCursor {
public:
    explicit BreakCursor(View<Unit> text) : m_text(text) {}
    Break Next()
    {
        const std::size_t lf = FindLineFeed(m_text, std::min(m_next, m_text.size()));
        m_next = lf + 1;
        return BreakAt(m_text, lf);
    }

private:
    View<Unit> m_text;
    std::size_t m_next = 0;
};

template <class Unit> View<Unit> BreakText(Break lineBreak, WrittenBreaks written)
{
    static constexpr Unit kCrLf[] = {Unit('\r'), Unit('\n')};
    if (lineBreak == Break::None)
        return {};
    return lineBreak == Break::CrLf && written == WrittenBreaks::AsTheyAre ? View<Unit>(kCrLf, 2)
                                                                           : View<Unit>(kCrLf + 1, 1);
}

// --- sorting --------------------------------------------------------------------------------------

struct Lines {
    std::vector<Span> spans;
    std::vector<Break> breaks;  // the break after each line, by its place in the text
};

template <class Unit> Lines SplitLines(View<Unit> text)
{
    // Counted first, so that the two lists are made once at their size: a fast pass, where
    // growing them would copy them and fault in their memory twice.
    Lines lines;
    std::size_t count = 1;
    for (std::size_t lf = FindLineFeed(text, 0); lf < text.size(); lf = FindLineFeed(text, lf + 1))
        ++count;
    lines.spans.reserve(count);
    lines.breaks.reserve(count);
    ForEachSpan(text, [&lines](Span span, Break lineBreak) {
        lines.spans.push_back(span);
        lines.breaks.push_back(lineBreak);
    });
    return lines;
}

// A comparison that checks for a cancel once in a while: the sorts call it n log n times.
template <class Less> class CheckedLess {
public:
    explicit CheckedLess(Less less) : m_less(std::move(less)) {}
    template <class Entry> bool operator()(const Entry& a, const Entry& b)
    {
        if (++m_count % (std::uint64_t{1} << 16) == 0) [[unlikely]]
            util::CheckCancelled();
        return m_less(a, b);
    }

private:
    Less m_less;
    std::uint64_t m_count = 0;
};

// From this many lines on, the two halves are sorted at once (util/TwoHalves.h) and merged.
constexpr std::size_t kHalvesLines = std::size_t{1} << 16;

// Sorts entries stably by the comparison that makeLess() gives (one for each thread, so that a
// comparison may keep state of its own) and returns their lines in that order.
template <class Entry, class MakeLess>
std::vector<std::size_t> SortedLines(std::vector<Entry> entries, MakeLess makeLess)
{
    const auto middle = entries.begin() + static_cast<std::ptrdiff_t>(entries.size() / 2);
    auto firstLess = makeLess();
    if (entries.size() < kHalvesLines) {
        std::stable_sort(entries.begin(), entries.end(), CheckedLess(std::ref(firstLess)));
    } else {
        util::RunHalvesAtOnce([&] { std::stable_sort(entries.begin(), middle, CheckedLess(std::ref(firstLess))); },
                              [&] {
                                  auto secondLess = makeLess();
                                  std::stable_sort(middle, entries.end(), CheckedLess(std::ref(secondLess)));
                              });
        std::inplace_merge(entries.begin(), middle, entries.end(), CheckedLess(std::ref(firstLess)));
    }
    std::vector<std::size_t> order(entries.size());
    for (std::size_t k = 0; k < entries.size(); ++k)
        order[k] = entries[k].line;
    return order;
}

// --- code point order -----------------------------------------------------------------------------

// Code point order. UTF-8 bytes compare as unsigned bytes, which is code point order already.
int CompareCodePoints(View<char> a, View<char> b)
{
    return a.compare(b);
}

// UTF-16 units from U+E000 on come after the surrogates in code point order, but before them in
// unit order: at the first unit that differs, both are moved so that the surrogates come last.
char16_t InCodePointOrder(char16_t unit)
{
    if (unit >= 0xE000)
        return static_cast<char16_t>(unit - 0x800);
    if (unit >= 0xD800)
        return static_cast<char16_t>(unit + 0x2000);
    return unit;
}

int CompareCodePoints(View<char16_t> a, View<char16_t> b)
{
    const std::size_t common = std::min(a.size(), b.size());
    const auto [atA, atB] = std::mismatch(a.data(), a.data() + common, b.data());
    if (atA == a.data() + common)
        return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
    return InCodePointOrder(*atA) < InCodePointOrder(*atB) ? -1 : 1;
}

// The first eight bytes of a line (four UTF-16 units) as one number in code point order, the
// missing ones zero: lines whose beginnings differ compare without reading the lines.
std::uint64_t CodePointPrefix(View<char> line)
{
    std::uint64_t prefix = 0;
    for (std::size_t i = 0; i < 8; ++i)
        prefix = (prefix << 8) | (i < line.size() ? static_cast<unsigned char>(line[i]) : 0u);
    return prefix;
}

std::uint64_t CodePointPrefix(View<char16_t> line)
{
    std::uint64_t prefix = 0;
    for (std::size_t i = 0; i < 4; ++i)
        prefix = (prefix << 16) | (i < line.size() ? InCodePointOrder(line[i]) : 0u);
    return prefix;
}

template <class Unit> std::vector<std::size_t> CodePointOrder(View<Unit> text, const Lines& lines)
{
    struct Entry {
        std::uint64_t prefix;
        std::size_t line;
    };
    std::vector<Entry> entries(lines.spans.size());
    util::LoopProgress progress(entries.size(), util::Stage::Nested);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        progress.At(i);
        entries[i] = {CodePointPrefix(LineOf(text, lines.spans[i])), i};
    }
    return SortedLines(std::move(entries), [&] {
        return [&](const Entry& a, const Entry& b) {
            if (a.prefix != b.prefix)
                return a.prefix < b.prefix;
            return CompareCodePoints(LineOf(text, lines.spans[a.line]), LineOf(text, lines.spans[b.line])) < 0;
        };
    });
}

// --- numeric order --------------------------------------------------------------------------------

// The number at the start of a line, as `sort -n` reads it in the C locale: its digits without
// leading zeros before the point and without trailing zeros after it, so that equal numbers have
// equal keys. Zero (also "-0" and a line without a number) is never negative.
struct NumberKey {
    std::size_t integerStart = 0;
    std::size_t integerLength = 0;
    std::size_t fractionStart = 0;
    std::size_t fractionLength = 0;
    bool negative = false;
};

template <class Unit> bool IsDigit(Unit c)
{
    return c >= Unit('0') && c <= Unit('9');
}

template <class Unit> NumberKey LeadingNumber(View<Unit> text, Span span)
{
    std::size_t pos = span.start;
    const std::size_t end = span.start + span.length;
    while (pos < end && (text[pos] == Unit(' ') || text[pos] == Unit('\t')))
        ++pos;
    NumberKey key;
    key.negative = pos < end && text[pos] == Unit('-');
    pos += key.negative ? 1 : 0;
    while (pos < end && text[pos] == Unit('0'))
        ++pos;
    key.integerStart = pos;
    while (pos < end && IsDigit(text[pos]))
        ++pos;
    key.integerLength = pos - key.integerStart;
    if (pos < end && text[pos] == Unit('.')) {
        key.fractionStart = ++pos;
        while (pos < end && IsDigit(text[pos]))
            ++pos;
        key.fractionLength = pos - key.fractionStart;
        while (key.fractionLength > 0 && text[key.fractionStart + key.fractionLength - 1] == Unit('0'))
            --key.fractionLength;
    }
    if (key.integerLength == 0 && key.fractionLength == 0)
        key.negative = false;
    return key;
}

template <class Unit> int CompareNumbers(View<Unit> text, const NumberKey& a, const NumberKey& b)
{
    if (a.negative != b.negative)
        return a.negative ? -1 : 1;
    int magnitude = 0;
    if (a.integerLength != b.integerLength) {
        magnitude = a.integerLength < b.integerLength ? -1 : 1;
    } else {
        magnitude = text.substr(a.integerStart, a.integerLength).compare(text.substr(b.integerStart, b.integerLength));
        if (magnitude == 0) {
            // Without trailing zeros, the longer of two fractions that agree is the greater.
            magnitude =
                text.substr(a.fractionStart, a.fractionLength).compare(text.substr(b.fractionStart, b.fractionLength));
        }
    }
    return a.negative ? -magnitude : magnitude;
}

template <class Unit> std::vector<std::size_t> NumericOrder(View<Unit> text, const Lines& lines)
{
    struct Entry {
        NumberKey number;
        std::size_t line;
    };
    std::vector<Entry> entries(lines.spans.size());
    util::LoopProgress progress(entries.size(), util::Stage::Nested);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        progress.At(i);
        entries[i] = {LeadingNumber(text, lines.spans[i]), i};
    }
    return SortedLines(std::move(entries), [&] {
        return [&](const Entry& a, const Entry& b) { return CompareNumbers(text, a.number, b.number) < 0; };
    });
}

// --- natural order --------------------------------------------------------------------------------

struct CollatorCloser {
    void operator()(UCollator* collator) const { ucol_close(collator); }
};
using Collator = std::unique_ptr<UCollator, CollatorCloser>;

// The locale's collator with numbers compared by value; the root collator when the locale has no
// data of its own; null when ICU has no collation data at all.
Collator OpenNumericCollator(const std::string& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    Collator collator(ucol_open(locale.c_str(), &status));
    if (U_FAILURE(status))
        return nullptr;
    ucol_setAttribute(collator.get(), UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    return U_SUCCESS(status) ? std::move(collator) : nullptr;
}

// A collator of its own for another thread.
Collator CopyOf(const UCollator* collator)
{
    UErrorCode status = U_ZERO_ERROR;
    Collator copy(ucol_clone(collator, &status));
    if (U_FAILURE(status))
        throw std::bad_alloc();  // a clone fails only for want of memory
    return copy;
}

// ICU takes lengths as int32_t: a longer line is collated by its first 2^31 - 1 units.
std::int32_t IcuLength(std::size_t length)
{
    return static_cast<std::int32_t>(std::min<std::size_t>(length, INT32_MAX));
}

void SetIterator(UCharIterator& iterator, View<char16_t> line)
{
    uiter_setString(&iterator, line.data(), IcuLength(line.size()));
}

void SetIterator(UCharIterator& iterator, View<char> line)
{
    uiter_setUTF8(&iterator, line.data(), IcuLength(line.size()));
}

UCollationResult Collate(const UCollator* collator, View<char16_t> a, View<char16_t> b)
{
    return ucol_strcoll(collator, a.data(), IcuLength(a.size()), b.data(), IcuLength(b.size()));
}

UCollationResult Collate(const UCollator* collator, View<char> a, View<char> b)
{
    UErrorCode status = U_ZERO_ERROR;
    return ucol_strcollUTF8(collator, a.data(), IcuLength(a.size()), b.data(), IcuLength(b.size()), &status);
}

// The first bytes of a line's sort key: most lines differ within them, so that the sort compares
// short byte strings and asks the collator only about lines whose keys begin alike.
constexpr std::size_t kKeyPrefix = 16;
struct KeyPrefix {
    std::array<std::uint8_t, kKeyPrefix> bytes{};
    std::uint8_t length = 0;  // below kKeyPrefix: the whole key
};

template <class Unit> KeyPrefix SortKeyPrefix(UCollator* collator, View<Unit> line)
{
    UCharIterator iterator;
    SetIterator(iterator, line);
    std::uint32_t state[2] = {0, 0};
    UErrorCode status = U_ZERO_ERROR;
    KeyPrefix key;
    const std::int32_t written = ucol_nextSortKeyPart(collator, &iterator, state, key.bytes.data(),
                                                      static_cast<std::int32_t>(kKeyPrefix), &status);
    // Without a key the line is left to the full comparison.
    key.length = U_SUCCESS(status) ? static_cast<std::uint8_t>(written) : static_cast<std::uint8_t>(kKeyPrefix);
    return key;
}

template <class Unit>
std::vector<std::size_t> NaturalOrder(View<Unit> text, const Lines& lines, const std::string& locale)
{
    const Collator collator = OpenNumericCollator(locale);
    if (!collator)
        return CodePointOrder(text, lines);
    struct Entry {
        KeyPrefix key;
        std::size_t line;
    };
    std::vector<Entry> entries(lines.spans.size());
    util::LoopProgress progress(entries.size(), util::Stage::Nested);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        progress.At(i);
        entries[i] = {SortKeyPrefix(collator.get(), LineOf(text, lines.spans[i])), i};
    }
    return SortedLines(std::move(entries), [&] {
        return [&, own = std::shared_ptr<UCollator>(CopyOf(collator.get()))](const Entry& a, const Entry& b) {
            const int prefix =
                std::memcmp(a.key.bytes.data(), b.key.bytes.data(), std::min(a.key.length, b.key.length));
            if (prefix != 0)
                return prefix < 0;
            // A whole key that is the beginning of the other's comes first, as a shorter sort key
            // does.
            if (a.key.length != b.key.length)
                return a.key.length < b.key.length;
            if (a.key.length < kKeyPrefix)
                return false;  // two whole keys alike: the lines are equal
            return Collate(own.get(), LineOf(text, lines.spans[a.line]), LineOf(text, lines.spans[b.line])) ==
                   UCOL_LESS;
        };
    });
}

// --- reversed order and unique lines: one pass each ----------------------------------------------

// The lines from the last to the first (found from the end), the k-th written followed by the
// text's k-th break (found from the start).
template <class Unit, class Sink> void WriteReversed(View<Unit> text, WrittenBreaks written, Sink& sink)
{
    util::LoopProgress progress(text.size());
    BreakCursor<Unit> breaks(text);
    const bool finalBreak = !text.empty() && text.back() == Unit('\n');
    // Where the break of the line to write is: its LF, or the end of a text without a final break.
    std::size_t lineEnd = finalBreak ? text.size() - 1 : text.size();
    for (bool more = !text.empty(); more && sink.Ok();) {
        progress.At(text.size() - lineEnd);
        const std::size_t lf = FindLastLineFeed(text, lineEnd);
        const std::size_t start = lf == kNone ? 0 : lf + 1;
        sink.Append(LineOf(text, LineBefore(text, start, lineEnd)));
        more = lf != kNone;
        // Written as LF, every break but the text's last is "\n": they need not be looked up.
        if (written == WrittenBreaks::Lf)
            sink.Append(BreakText<Unit>(more || finalBreak ? Break::Lf : Break::None, written));
        else
            sink.Append(BreakText<Unit>(breaks.Next(), written));
        lineEnd = lf;
    }
    progress.Finish();
}

// The lines seen so far: an open-addressing table of their hashes and places in the text.
template <class Unit> class LineSet {
public:
    explicit LineSet(View<Unit> text) : m_text(text), m_slots(1024) {}

    // True when no equal line was in the set; the line is then added.
    bool Insert(Span span)
    {
        if ((m_count + 1) * 2 > m_slots.size())
            Grow();
        const View<Unit> line = LineOf(m_text, span);
        const std::size_t hash = std::hash<View<Unit>>{}(line);
        const std::size_t mask = m_slots.size() - 1;
        std::size_t pos = hash & mask;
        for (; m_slots[pos].start != kNone; pos = (pos + 1) & mask) {
            const Slot& slot = m_slots[pos];
            if (slot.hash == hash && slot.length == span.length && LineOf(m_text, {slot.start, slot.length}) == line)
                return false;
        }
        m_slots[pos] = {hash, span.start, span.length};
        ++m_count;
        return true;
    }

private:
    struct Slot {
        std::size_t hash = 0;
        std::size_t start = kNone;  // kNone: an empty slot
        std::size_t length = 0;
    };

    void Grow()
    {
        std::vector<Slot> slots(m_slots.size() * 2);
        const std::size_t mask = slots.size() - 1;
        for (const Slot& slot : m_slots) {
            if (slot.start == kNone)
                continue;
            std::size_t pos = slot.hash & mask;
            while (slots[pos].start != kNone)
                pos = (pos + 1) & mask;
            slots[pos] = slot;
        }
        m_slots = std::move(slots);
    }

    View<Unit> m_text;
    std::vector<Slot> m_slots;
    std::size_t m_count = 0;
};

// The first of each group of equal lines, in their order: the k-th written is followed by the
// text's k-th break, the last by the text's last.
template <class Unit, class Sink> void WriteFirstOfEqualLines(View<Unit> text, WrittenBreaks written, Sink& sink)
{
    LineSet<Unit> seen(text);
    BreakCursor<Unit> breaks(text);
    bool kept = false;  // a line was written, whose break waits to be known
    Break last = Break::None;
    ForEachSpan(text, [&](Span span, Break lineBreak) {
        last = lineBreak;
        if (!seen.Insert(span) || !sink.Ok())
            return;
        if (kept)
            sink.Append(BreakText<Unit>(breaks.Next(), written));
        sink.Append(LineOf(text, span));
        kept = true;
    });
    if (kept)
        sink.Append(BreakText<Unit>(last, written));
}

// --- the result -----------------------------------------------------------------------------------

// The lines of order, the k-th followed by the text's k-th break.
template <class Unit, class Sink>
void WriteLines(View<Unit> text, const Lines& lines, const std::vector<std::size_t>& order, WrittenBreaks written,
                Sink& sink)
{
    util::LoopProgress progress(order.size());
    for (std::size_t k = 0; k < order.size() && sink.Ok(); ++k) {
        progress.At(k);
        sink.Append(LineOf(text, lines.spans[order[k]]));
        sink.Append(BreakText<Unit>(lines.breaks[k], written));
    }
    progress.Finish();
}

// The lines of text in the order, handed to sink.
template <class Unit, class Sink>
void Reorder(View<Unit> text, LineOrder order, WrittenBreaks written, const std::string& locale, Sink& sink)
{
    // The result is never longer than the text.
    sink.Reserve(text.size());
    if (order == LineOrder::Reversed) {
        WriteReversed(text, written, sink);
        return;
    }
    if (order == LineOrder::Unique) {
        WriteFirstOfEqualLines(text, written, sink);
        return;
    }
    // Splitting, sorting and writing make one run of progress.
    util::ProgressPasses passes(3);
    const Lines lines = SplitLines(text);
    passes.Next();
    const std::vector<std::size_t> sorted = order == LineOrder::Natural   ? NaturalOrder(text, lines, locale)
                                            : order == LineOrder::Numeric ? NumericOrder(text, lines)
                                                                          : CodePointOrder(text, lines);
    passes.Next();
    WriteLines(text, lines, sorted, written, sink);
}

// A sink that makes the whole result.
template <class Unit> struct WholeText {
    void Reserve(std::size_t size) { text.reserve(size); }
    bool Ok() const { return true; }
    void Append(View<Unit> piece) { text += piece; }

    std::basic_string<Unit> text;
};

// A sink that hands the result on in pieces of a buffer's size, so that it is never held whole.
class Pieces {
public:
    explicit Pieces(const PieceWriter& write) : m_write(write) { m_buffer.reserve(kBufferSize); }

    void Reserve(std::size_t) {}
    bool Ok() const { return m_ok; }
    void Append(std::string_view piece)
    {
        if (m_buffer.size() + piece.size() > kBufferSize)
            Flush();
        if (piece.size() >= kBufferSize)
            Hand(piece);
        else
            m_buffer += piece;
    }
    // Hands on what is left; false once a write failed.
    bool Finish()
    {
        Flush();
        return m_ok;
    }

private:
    static constexpr std::size_t kBufferSize = std::size_t{256} << 10;

    void Flush()
    {
        if (!m_buffer.empty())
            Hand(m_buffer);
        m_buffer.clear();
    }
    void Hand(std::string_view piece) { m_ok = m_ok && m_write(piece); }

    const PieceWriter& m_write;
    std::string m_buffer;
    bool m_ok = true;
};

}  // namespace

std::u16string ReorderLines(std::u16string_view text, LineOrder order, const std::string& collationLocale)
{
    WholeText<char16_t> result;
    Reorder(text, order, WrittenBreaks::AsTheyAre, collationLocale, result);
    return std::move(result.text);
}

std::string ReorderLines(std::string_view utf8, LineOrder order, WrittenBreaks breaks,
                         const std::string& collationLocale)
{
    WholeText<char> result;
    Reorder(utf8, order, breaks, collationLocale, result);
    return std::move(result.text);
}

bool WriteReorderedLines(std::string_view utf8, LineOrder order, WrittenBreaks breaks, const PieceWriter& write,
                         const std::string& collationLocale)
{
    Pieces pieces(write);
    Reorder(utf8, order, breaks, collationLocale, pieces);
    return pieces.Finish();
}

void ForEachLine(std::u16string_view text, const LineVisitor& f)
{
    ForEachSpan(text, [&](Span span, Break lineBreak) {
        f(LineOf(text, span), BreakText<char16_t>(lineBreak, WrittenBreaks::AsTheyAre));
    });
}

}  // namespace ops
