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
#include <vector>

#include "util/LoopProgress.h"
#include "util/Progress.h"

namespace ops {

namespace {

template <class Unit> using View = std::basic_string_view<Unit>;

enum class Break : std::uint8_t { None, Lf, CrLf };

// A line of the text without its break.
struct Span {
    std::size_t start;
    std::size_t length;
};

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

// Calls f(span, break) for each line of text, reporting progress as a stage of its own.
template <class Unit, class Visit> void ForEachSpan(View<Unit> text, Visit f)
{
    util::LoopProgress progress(text.size());
    for (std::size_t start = 0; start < text.size();) {
        progress.At(start);
        const std::size_t lf = FindLineFeed(text, start);
        if (lf == text.size()) {
            f(Span{start, lf - start}, Break::None);
            break;
        }
        const bool cr = lf > start && text[lf - 1] == Unit('\r');
        f(Span{start, lf - start - (cr ? 1 : 0)}, cr ? Break::CrLf : Break::Lf);
        start = lf + 1;
    }
    progress.Finish();
}

struct Lines {
    std::vector<Span> spans;
    std::vector<Break> breaks;  // the break after each line, by its place in the text
};

template <class Unit> Lines SplitLines(View<Unit> text)
{
    Lines lines;
    ForEachSpan(text, [&lines](Span span, Break lineBreak) {
        lines.spans.push_back(span);
        lines.breaks.push_back(lineBreak);
    });
    return lines;
}

// A comparison that checks for a cancel once in a while: the sorts call it n log n times.
class CancelCheck {
public:
    void Tick()
    {
        if (++m_count % (std::uint64_t{1} << 16) == 0) [[unlikely]]
            util::CheckCancelled();
    }

private:
    std::uint64_t m_count = 0;
};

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

template <class Unit> View<Unit> LineOf(View<Unit> text, Span span)
{
    return text.substr(span.start, span.length);
}

// The line indices 0 to n - 1 sorted stably by less(i, j).
template <class Less> std::vector<std::size_t> SortedIndices(std::size_t count, Less less)
{
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = i;
    CancelCheck check;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) {
        check.Tick();
        return less(i, j);
    });
    return order;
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
    std::vector<NumberKey> keys;
    keys.reserve(lines.spans.size());
    util::LoopProgress progress(lines.spans.size(), util::Stage::Nested);
    for (const Span& span : lines.spans) {
        progress.At(keys.size());
        keys.push_back(LeadingNumber(text, span));
    }
    return SortedIndices(keys.size(),
                         [&](std::size_t i, std::size_t j) { return CompareNumbers(text, keys[i], keys[j]) < 0; });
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
    if (!collator) {
        return SortedIndices(lines.spans.size(), [&](std::size_t i, std::size_t j) {
            return CompareCodePoints(LineOf(text, lines.spans[i]), LineOf(text, lines.spans[j])) < 0;
        });
    }
    std::vector<KeyPrefix> keys;
    keys.reserve(lines.spans.size());
    util::LoopProgress progress(lines.spans.size(), util::Stage::Nested);
    for (const Span& span : lines.spans) {
        progress.At(keys.size());
        keys.push_back(SortKeyPrefix(collator.get(), LineOf(text, span)));
    }
    return SortedIndices(keys.size(), [&](std::size_t i, std::size_t j) {
        const KeyPrefix& a = keys[i];
        const KeyPrefix& b = keys[j];
        const int prefix = std::memcmp(a.bytes.data(), b.bytes.data(), std::min(a.length, b.length));
        if (prefix != 0)
            return prefix < 0;
        // A whole key that is the beginning of the other's comes first, as a shorter sort key does.
        if (a.length != b.length)
            return a.length < b.length;
        if (a.length < kKeyPrefix)
            return false;  // two whole keys alike: the lines are equal
        return Collate(collator.get(), LineOf(text, lines.spans[i]), LineOf(text, lines.spans[j])) == UCOL_LESS;
    });
}

// --- unique lines ---------------------------------------------------------------------------------

// The indices of the first of each group of equal lines, in their order: an open-addressing table
// of the lines seen, by their hash.
template <class Unit> std::vector<std::size_t> FirstOfEqualLines(View<Unit> text, const Lines& lines)
{
    struct Slot {
        std::size_t hash;
        std::size_t line;  // the index + 1; 0 for an empty slot
    };
    std::size_t capacity = 16;
    while (capacity < lines.spans.size() * 2)
        capacity *= 2;
    std::vector<Slot> slots(capacity, Slot{0, 0});
    const std::size_t mask = capacity - 1;
    std::vector<std::size_t> kept;
    util::LoopProgress progress(lines.spans.size(), util::Stage::Nested);
    for (std::size_t i = 0; i < lines.spans.size(); ++i) {
        progress.At(i);
        const View<Unit> line = LineOf(text, lines.spans[i]);
        const std::size_t hash = std::hash<View<Unit>>{}(line);
        std::size_t pos = hash & mask;
        bool seen = false;
        for (; slots[pos].line != 0; pos = (pos + 1) & mask) {
            if (slots[pos].hash == hash && LineOf(text, lines.spans[slots[pos].line - 1]) == line) {
                seen = true;
                break;
            }
        }
        if (!seen) {
            slots[pos] = Slot{hash, i + 1};
            kept.push_back(i);
        }
    }
    return kept;
}

// --- the result -----------------------------------------------------------------------------------

template <class Unit> void AppendBreak(std::basic_string<Unit>& out, Break lineBreak, WrittenBreaks written)
{
    if (lineBreak == Break::None)
        return;
    if (lineBreak == Break::CrLf && written == WrittenBreaks::AsTheyAre)
        out += Unit('\r');
    out += Unit('\n');
}

// The lines of order, each followed by the break at its place: the k-th line written takes the
// text's k-th break, except that the last takes the text's last.
template <class Unit>
std::basic_string<Unit> WriteLines(View<Unit> text, const Lines& lines, const std::vector<std::size_t>& order,
                                   WrittenBreaks written)
{
    const auto breakAt = [&](std::size_t k) { return k + 1 == order.size() ? lines.breaks.back() : lines.breaks[k]; };
    std::size_t size = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const Break lineBreak = breakAt(k);
        size += lines.spans[order[k]].length + (lineBreak == Break::None                                          ? 0
                                                : lineBreak == Break::CrLf && written == WrittenBreaks::AsTheyAre ? 2
                                                                                                                  : 1);
    }
    std::basic_string<Unit> out;
    out.reserve(size);
    util::LoopProgress progress(size);
    for (std::size_t k = 0; k < order.size(); ++k) {
        progress.At(out.size());
        out += LineOf(text, lines.spans[order[k]]);
        AppendBreak(out, breakAt(k), written);
    }
    progress.Finish();
    return out;
}

template <class Unit>
std::basic_string<Unit> Reorder(View<Unit> text, LineOrder order, WrittenBreaks written, const std::string& locale)
{
    // Splitting, ordering and writing make one run of progress.
    util::ProgressPasses passes(3);
    const Lines lines = SplitLines(text);
    passes.Next();
    std::vector<std::size_t> indices;
    switch (order) {
    case LineOrder::CodePoint:
        indices = SortedIndices(lines.spans.size(), [&](std::size_t i, std::size_t j) {
            return CompareCodePoints(LineOf(text, lines.spans[i]), LineOf(text, lines.spans[j])) < 0;
        });
        break;
    case LineOrder::Natural: indices = NaturalOrder(text, lines, locale); break;
    case LineOrder::Numeric: indices = NumericOrder(text, lines); break;
    case LineOrder::Reversed:
        indices.resize(lines.spans.size());
        for (std::size_t i = 0; i < indices.size(); ++i)
            indices[i] = indices.size() - 1 - i;
        break;
    case LineOrder::Unique: indices = FirstOfEqualLines(text, lines); break;
    }
    passes.Next();
    return WriteLines(text, lines, indices, written);
}

}  // namespace

std::u16string ReorderLines(std::u16string_view text, LineOrder order, const std::string& collationLocale)
{
    return Reorder(text, order, WrittenBreaks::AsTheyAre, collationLocale);
}

std::string ReorderLines(std::string_view utf8, LineOrder order, WrittenBreaks breaks,
                         const std::string& collationLocale)
{
    return Reorder(utf8, order, breaks, collationLocale);
}

void ForEachLine(std::u16string_view text, const LineVisitor& f)
{
    ForEachSpan(text, [&](Span span, Break lineBreak) {
        const std::size_t end = span.start + span.length;
        const std::size_t breakLength = lineBreak == Break::None ? 0 : lineBreak == Break::Lf ? 1 : 2;
        f(text.substr(span.start, span.length), text.substr(end, breakLength));
    });
}

}  // namespace ops
