#include "util/Utf.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace util {
namespace {

// True when all eight bytes at p are ASCII; the word-wide test keeps the plain-text path fast.
inline bool EightAsciiBytes(const unsigned char* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return (word & 0x8080808080808080ULL) == 0;
}

// True when all four UTF-16 units at p are ASCII.
inline bool FourAsciiUnits(const char16_t* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return (word & 0xFF80FF80FF80FF80ULL) == 0;
}

// The end of the stride that starts at p: a loop runs to it without a check, looking past it only
// to finish a sequence or a surrogate pair.
template <class Unit> const Unit* StrideEnd(const Unit* p, const Unit* end)
{
    return p + std::min<std::size_t>(static_cast<std::size_t>(end - p), kProgressStride);
}

// The exact UTF-8 length, so that the result is allocated (and its pages touched) only once.
// progress counts the units from 0.
std::size_t Utf8Length(std::u16string_view text, LoopProgress& progress)
{
    std::size_t length = 0;
    const char16_t* p = text.data();
    const char16_t* const end = p + text.size();
    while (p < end) {
        progress.At(static_cast<std::size_t>(p - text.data()));
        for (const char16_t* const stop = StrideEnd(p, end); p < stop;) {
            if (end - p >= 4 && FourAsciiUnits(p)) {
                length += 4;
                p += 4;
                continue;
            }
            const char32_t c = *p++;
            if (c < 0x80) {
                length += 1;
            } else if (c < 0x800) {
                length += 2;
            } else if (IsHighSurrogate(c) && p < end && IsLowSurrogate(*p)) {
                length += 4;
                ++p;
            } else {
                length += IsSurrogate(c) ? 1u : 3u;  // a lone surrogate is written as "?"
            }
        }
    }
    return length;
}

// Encodes [p, end) at o and returns the end of what it wrote: at most three bytes per unit. A lone
// surrogate is no character: it becomes "?", as a character any other encoding cannot hold does,
// and is counted in lone. progress counts the units from base.
char* EncodeUtf8(const char16_t* p, const char16_t* const end, char* o, std::size_t& lone, LoopProgress& progress,
                 std::size_t base)
{
    const char16_t* const begin = p;
    while (p < end) {
        progress.At(base + static_cast<std::size_t>(p - begin));
        for (const char16_t* const stop = StrideEnd(p, end); p < stop;) {
            if (end - p >= 4 && FourAsciiUnits(p)) {
                for (int k = 0; k < 4; ++k) {
                    *o++ = static_cast<char>(p[k]);
                }
                p += 4;
                continue;
            }
            char32_t c = *p++;
            if (IsHighSurrogate(c) && p < end && IsLowSurrogate(*p)) {
                c = CombineSurrogates(c, *p++);
            } else if (IsSurrogate(c)) {
                *o++ = '?';
                ++lone;
                continue;
            }
            o = EncodeCodePoint(c, o);
        }
    }
    return o;
}

// Strict UTF-8 (the well-formed sequences of Unicode's table 3-7) as
// a DFA whose transitions for one byte are packed in one 64-bit row: each state is a bit offset
// and its 6 bits in the row hold the next state. A load and a shift per byte and no branch, so the
// check keeps its speed on any mix of ASCII and multi-byte text.
enum : unsigned {
    kAccept = 0,
    kReject = 6,
    kOneMore = 12,  // one continuation byte to go
    kTwoMore = 18,
    kThreeMore = 24,
    kAfterE0 = 30,  // the second byte must be A0..BF (no overlong form)
    kAfterED = 36,  // 80..9F (no surrogate)
    kAfterF0 = 42,  // 90..BF (no overlong form)
    kAfterF4 = 48,  // 80..8F (nothing above U+10FFFF)
};
constexpr unsigned kStates[] = {kAccept,  kReject,  kOneMore, kTwoMore, kThreeMore,
                                kAfterE0, kAfterED, kAfterF0, kAfterF4};

constexpr bool Between(unsigned b, unsigned low, unsigned high)
{
    return b >= low && b <= high;
}

constexpr unsigned NextState(unsigned state, unsigned b)
{
    switch (state) {
    case kAccept:
        if (b < 0x80)
            return kAccept;
        if (Between(b, 0xC2, 0xDF))
            return kOneMore;
        if (b == 0xE0)
            return kAfterE0;
        if (b == 0xED)
            return kAfterED;
        if (Between(b, 0xE1, 0xEF))
            return kTwoMore;
        if (b == 0xF0)
            return kAfterF0;
        if (b == 0xF4)
            return kAfterF4;
        if (Between(b, 0xF1, 0xF3))
            return kThreeMore;
        return kReject;
    case kOneMore: return Between(b, 0x80, 0xBF) ? kAccept : kReject;
    case kTwoMore: return Between(b, 0x80, 0xBF) ? kOneMore : kReject;
    case kThreeMore: return Between(b, 0x80, 0xBF) ? kTwoMore : kReject;
    case kAfterE0: return Between(b, 0xA0, 0xBF) ? kOneMore : kReject;
    case kAfterED: return Between(b, 0x80, 0x9F) ? kOneMore : kReject;
    case kAfterF0: return Between(b, 0x90, 0xBF) ? kTwoMore : kReject;
    case kAfterF4: return Between(b, 0x80, 0x8F) ? kTwoMore : kReject;
    default: return kReject;
    }
}

constexpr std::array<std::uint64_t, 256> MakeUtf8Rows()
{
    std::array<std::uint64_t, 256> rows{};
    for (unsigned b = 0; b < 256; ++b)
        for (const unsigned state : kStates)
            rows[b] |= std::uint64_t{NextState(state, b)} << state;
    return rows;
}

constexpr std::array<std::uint64_t, 256> kUtf8Rows = MakeUtf8Rows();

// On x86-64 the check is built twice, and the processor picks at start-up: BMI2's shift takes its
// count from any register, where the base instruction set's needs it in CL, which costs a move per
// byte and ties the four chains below to one register.
// Not under ThreadSanitizer: the clones' resolver runs while the program is being loaded, before
// the sanitizer's runtime, and its instrumented code crashes there.
#if defined(__SANITIZE_THREAD__)
#define ORVITOOLS_NO_CLONES 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ORVITOOLS_NO_CLONES 1
#endif
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(ORVITOOLS_NO_CLONES)
#define ORVITOOLS_SHIFT_CLONES __attribute__((target_clones("default", "bmi2")))
#else
#define ORVITOOLS_SHIFT_CLONES
#endif

// True when bytes is whole UTF-8 sequences. The block is cut into four parts, each starting on a
// byte that is not a continuation byte, and the four run through the DFA side by side: a step
// waits only for the previous step of its own part, so the parts share the processor's cycles.
// Each part is whole sequences exactly when the block is.
ORVITOOLS_SHIFT_CLONES bool IsWholeUtf8(const unsigned char* bytes, std::size_t size)
{
    constexpr std::size_t kParts = 4;
    std::size_t begin[kParts + 1];
    begin[0] = 0;
    begin[kParts] = size;
    for (std::size_t k = 1; k < kParts; ++k) {
        std::size_t at = std::max(begin[k - 1], size / kParts * k);
        while (at < size && (bytes[at] & 0xC0) == 0x80)
            ++at;
        begin[k] = at;
    }
    std::size_t common = size;
    for (std::size_t k = 0; k < kParts; ++k)
        common = std::min(common, begin[k + 1] - begin[k]);
    std::uint64_t state[kParts] = {kAccept, kAccept, kAccept, kAccept};
    for (std::size_t i = 0; i < common; ++i)
        for (std::size_t k = 0; k < kParts; ++k)
            state[k] = kUtf8Rows[bytes[begin[k] + i]] >> (state[k] & 63);
    bool whole = true;
    for (std::size_t k = 0; k < kParts; ++k) {
        for (std::size_t i = begin[k] + common; i < begin[k + 1]; ++i)
            state[k] = kUtf8Rows[bytes[i]] >> (state[k] & 63);
        whole = whole && (state[k] & 63) == kAccept;
    }
    return whole;
}

// The offset of the first byte of the first ill-formed sequence, walking the DFA one byte at a
// time from the last place it accepted: only run once the fast check has failed.
std::size_t FirstError(const unsigned char* bytes, std::size_t size)
{
    std::uint64_t state = kAccept;
    std::size_t sequenceStart = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if ((state & 63) == kAccept)
            sequenceStart = i;
        state = kUtf8Rows[bytes[i]] >> (state & 63);
        if ((state & 63) == kReject)
            return sequenceStart;
    }
    return sequenceStart;  // a sequence cut at the end
}

}  // namespace

std::string ToUtf8(std::u16string_view text, Stage stage, std::size_t* unmappable)
{
    // One stage over both passes: the length counts the first half, the encoding the second.
    LoopProgress progress(2 * std::uint64_t{text.size()}, stage);
    std::string out(Utf8Length(text, progress), '\0');
    std::size_t lone = 0;
    EncodeUtf8(text.data(), text.data() + text.size(), out.data(), lone, progress, text.size());
    progress.Finish();
    if (unmappable)
        *unmappable += lone;
    return out;
}

void AppendUtf8(std::u16string_view text, std::string& out, std::size_t* unmappable)
{
    const std::size_t old = out.size();
    out.resize(old + 3 * text.size());
    LoopProgress progress(text.size(), Stage::Nested);
    std::size_t lone = 0;
    char* const written = EncodeUtf8(text.data(), text.data() + text.size(), out.data() + old, lone, progress, 0);
    out.resize(static_cast<std::size_t>(written - out.data()));
    if (unmappable)
        *unmappable += lone;
}

bool IsUtf8(std::string_view bytes)
{
    return IsWholeUtf8(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::optional<std::size_t> FindUtf8Error(std::string_view bytes)
{
    const auto* const data = reinterpret_cast<const unsigned char*>(bytes.data());
    if (IsWholeUtf8(data, bytes.size()))
        return std::nullopt;
    return FirstError(data, bytes.size());
}

std::optional<std::u16string> FromUtf8(std::string_view bytes, std::size_t* errorOffset, Stage stage)
{
    // Checked whole first, by the one check of every UTF-8 input; the decoding below then trusts
    // every sequence.
    if (const std::optional<std::size_t> bad = FindUtf8Error(bytes)) {
        if (errorOffset != nullptr)
            *errorOffset = *bad;
        return std::nullopt;
    }
    // Never more units than bytes: a four-byte sequence gives two units.
    std::u16string out(bytes.size(), u'\0');
    char16_t* o = out.data();
    const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* p = begin;
    const unsigned char* const end = begin + bytes.size();
    LoopProgress progress(bytes.size(), stage);
    while (p < end) {
        progress.At(static_cast<std::size_t>(p - begin));
        // Sequences are read whole across the stride's end: it only says when to check.
        for (const unsigned char* const stop = StrideEnd(p, end); p < stop;) {
            if (end - p >= 8 && EightAsciiBytes(p)) {
                for (int k = 0; k < 8; ++k)
                    *o++ = p[k];
                p += 8;
                continue;
            }
            const unsigned lead = *p;
            if (lead < 0x80) {
                *o++ = static_cast<char16_t>(lead);
                ++p;
            } else if (lead < 0xE0) {
                *o++ = static_cast<char16_t>(((lead & 0x1Fu) << 6) | (p[1] & 0x3Fu));
                p += 2;
            } else if (lead < 0xF0) {
                *o++ = static_cast<char16_t>(((lead & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu));
                p += 3;
            } else {
                const std::uint32_t c =
                    (((lead & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu)) -
                    0x10000;
                *o++ = static_cast<char16_t>(0xD800 | (c >> 10));
                *o++ = static_cast<char16_t>(0xDC00 | (c & 0x3FF));
                p += 4;
            }
        }
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    progress.Finish();
    return out;
}

namespace {

// The well-formed multi-byte sequences of valid UTF-8: one lead byte each.
std::size_t CountLeadBytes(const unsigned char* p, const unsigned char* end)
{
    std::size_t leads = 0;
    for (; p < end; ++p)
        leads += (*p & 0xC0) == 0xC0;
    return leads;
}

// Walks the bytes from p (the start of a sequence) to end, one sequence at a time; each
// well-formed one goes to emit as its code point, each ill-formed one (its maximal part that
// could start a sequence, or one byte that cannot) to fault as its offset. kUtf8Rows is the same
// strict check as FromUtf8's, so the two never disagree.
template <class Emit, class Fault>
void WalkUtf8(const unsigned char* begin, const unsigned char* p, const unsigned char* end, LoopProgress& progress,
              Emit&& emit, Fault&& fault)
{
    while (p < end) {
        progress.At(static_cast<std::size_t>(p - begin));
        const unsigned lead = *p;
        if (lead < 0x80) {
            emit(static_cast<char32_t>(lead), false);
            ++p;
            continue;
        }
        const unsigned char* const start = p;
        std::uint64_t state = kUtf8Rows[lead] >> kAccept;
        ++p;
        while ((state & 63) != kAccept && (state & 63) != kReject && p < end) {
            const std::uint64_t next = kUtf8Rows[*p] >> (state & 63);
            if ((next & 63) == kReject)
                break;  // *p does not continue the sequence: it starts the next one
            state = next;
            ++p;
        }
        if ((state & 63) != kAccept) {
            fault(static_cast<std::size_t>(start - begin));
            continue;
        }
        const auto length = static_cast<unsigned>(p - start);
        char32_t c = lead & (0x7Fu >> length);
        for (const unsigned char* q = start + 1; q < p; ++q)
            c = (c << 6) | (*q & 0x3Fu);
        emit(c, true);
    }
}

// Line and column (from 1) of the unit at position in text: lines end at LF.
void LineAndColumn(std::u16string_view text, std::size_t position, std::size_t& line, std::size_t& column)
{
    const std::u16string_view before = text.substr(0, position);
    line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), u'\n'));
    const std::size_t lineStart = before.rfind(u'\n');
    column = position - (lineStart == std::u16string_view::npos ? 0 : lineStart + 1) + 1;
}

}  // namespace

std::u16string FromUtf8Replacing(std::string_view bytes, Utf8Faults* faults, Stage stage)
{
    const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = begin + bytes.size();
    std::size_t badOffset = 0;
    if (std::optional<std::u16string> exact = FromUtf8(bytes, &badOffset, stage)) {
        if (faults)
            *faults = Utf8Faults{0, CountLeadBytes(begin, end), 0, 0, 0};
        return std::move(*exact);
    }
    // The part before the first fault is whole sequences: decoded on the fast path.
    std::u16string out = FromUtf8(bytes.substr(0, badOffset), nullptr, Stage::Nested).value_or(std::u16string());
    Utf8Faults found;
    found.multiByte = CountLeadBytes(begin, begin + badOffset);
    std::size_t firstUnit = out.size();
    LoopProgress progress(bytes.size(), stage, badOffset);
    WalkUtf8(
        begin, begin + badOffset, end, progress,
        [&](char32_t c, bool multiByte) {
            found.multiByte += multiByte;
            if (c >= 0x10000) {
                out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
                out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                out += static_cast<char16_t>(c);
            }
        },
        [&](std::size_t offset) {
            if (found.count++ == 0) {
                found.firstOffset = offset;
                firstUnit = out.size();
            }
            out += u'\uFFFD';
        });
    progress.Finish();
    LineAndColumn(out, firstUnit, found.firstLine, found.firstColumn);
    if (faults)
        *faults = found;
    return out;
}

Utf8Faults CountUtf8Faults(std::string_view bytes)
{
    const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = begin + bytes.size();
    const std::optional<std::size_t> bad = FindUtf8Error(bytes);
    if (!bad)
        return Utf8Faults{0, CountLeadBytes(begin, end), 0, 0, 0};
    Utf8Faults found;
    found.multiByte = CountLeadBytes(begin, begin + *bad);
    // Where the first fault stands needs the decoded units before it: counted, not kept.
    std::size_t line = 1;
    std::size_t column = 1;
    for (const unsigned char* p = begin; p < begin + *bad; ++p) {
        if (*p == '\n') {
            ++line;
            column = 1;
        } else if ((*p & 0xC0) != 0x80) {
            column += *p >= 0xF0 ? 2 : 1;  // a four-byte sequence is two units
        }
    }
    found.firstOffset = *bad;
    found.firstLine = line;
    found.firstColumn = column;
    LoopProgress progress(bytes.size(), Stage::Nested, *bad);
    WalkUtf8(
        begin, begin + *bad, end, progress, [&](char32_t, bool multiByte) { found.multiByte += multiByte; },
        [&](std::size_t) { ++found.count; });
    return found;
}

bool HasLoneSurrogate(std::u16string_view text, Stage stage)
{
    LoopProgress progress(text.size(), stage);
    bool lone = false;
    ForEachStride(progress, 0, text.size(), [&](std::size_t i, std::size_t stop) {
        for (; i < stop; ++i) {
            if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
                ++i;
            } else if (IsSurrogate(text[i])) {
                lone = true;
                return text.size();
            }
        }
        return i;
    });
    progress.Finish();
    return lone;
}

namespace {

// The length of the well-formed UTF-8 sequence at p, or 0 when none starts there.
std::size_t SequenceAt(const unsigned char* p, const unsigned char* end)
{
    std::uint64_t state = kAccept;
    for (const unsigned char* q = p; q < end; ++q) {
        state = kUtf8Rows[*q] >> (state & 63);
        if ((state & 63) == kReject)
            return 0;
        if ((state & 63) == kAccept)
            return static_cast<std::size_t>(q - p) + 1;
    }
    return 0;
}

constexpr char16_t kEscapedByteBase = 0xDC00;  // byte b (0x80..0xFF) is U+DC00 + b

void AppendHexByte(unsigned byte, std::string& out)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
}

}  // namespace

// Calls sequence with each well-formed UTF-8 sequence of a name's bytes and stray with each byte
// that is part of none.
template <class Sequence, class Stray> void SplitName(std::string_view bytes, Sequence&& sequence, Stray&& stray)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        const std::size_t length = SequenceAt(p, end);
        if (length == 0) {
            stray(*p++);
            continue;
        }
        sequence(std::string_view(reinterpret_cast<const char*>(p), length));
        p += length;
    }
}

std::u16string FileNameText(std::string_view bytes)
{
    std::u16string text;
    SplitName(
        bytes, [&](std::string_view sequence) { text += FromUtf8(sequence).value_or(std::u16string()); },
        [&](unsigned char byte) { text += static_cast<char16_t>(kEscapedByteBase + byte); });
    return text;
}

std::string FileNameBytes(std::u16string_view name)
{
    std::string bytes;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char32_t c = name[i];
        if (c >= kEscapedByteBase + 0x80 && c <= kEscapedByteBase + 0xFF) {
            bytes += static_cast<char>(c - kEscapedByteBase);
            continue;
        }
        if (IsHighSurrogate(c) && i + 1 < name.size() && IsLowSurrogate(name[i + 1]))
            c = CombineSurrogates(c, name[++i]);
        char sequence[4];
        bytes.append(sequence, EncodeCodePoint(c, sequence));
    }
    return bytes;
}

std::string EscapedFileName(std::string_view bytes)
{
    std::string shown;
    SplitName(
        bytes,
        [&](std::string_view sequence) {
            const auto first = static_cast<unsigned char>(sequence.front());
            if (first < 0x20 || first == 0x7F)
                AppendHexByte(first, shown);  // a control character, one byte
            else
                shown += sequence;
        },
        [&](unsigned char byte) { AppendHexByte(byte, shown); });
    return shown;
}

std::u16string ShownFileName(std::u16string_view name)
{
    return FromUtf8OrBytes(EscapedFileName(FileNameBytes(name)));
}

std::u16string FromUtf8OrBytes(std::string_view bytes)
{
    if (std::optional<std::u16string> text = FromUtf8(bytes))
        return std::move(*text);
    return std::u16string(bytes.begin(), bytes.end());
}

}  // namespace util
