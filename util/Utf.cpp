#include "util/Utf.h"

#include <algorithm>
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
                length += 3;  // the rest of the BMP, and U+FFFD for a lone surrogate
            }
        }
    }
    return length;
}

// Encodes [p, end) at o and returns the end of what it wrote: at most three bytes per unit.
// progress counts the units from base.
char* EncodeUtf8(const char16_t* p, const char16_t* const end, char* o, LoopProgress& progress, std::size_t base)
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
                c = 0xFFFD;  // a lone surrogate has no UTF-8 form
            }
            o = EncodeCodePoint(c, o);
        }
    }
    return o;
}

}  // namespace

std::string ToUtf8(std::u16string_view text, Stage stage)
{
    // One stage over both passes: the length counts the first half, the encoding the second.
    LoopProgress progress(2 * std::uint64_t{text.size()}, stage);
    std::string out(Utf8Length(text, progress), '\0');
    EncodeUtf8(text.data(), text.data() + text.size(), out.data(), progress, text.size());
    progress.Finish();
    return out;
}

void AppendUtf8(std::u16string_view text, std::string& out)
{
    const std::size_t old = out.size();
    out.resize(old + 3 * text.size());
    LoopProgress progress(text.size(), Stage::Nested);
    char* const written = EncodeUtf8(text.data(), text.data() + text.size(), out.data() + old, progress, 0);
    out.resize(static_cast<std::size_t>(written - out.data()));
}

std::optional<std::u16string> FromUtf8(std::string_view bytes, std::size_t* errorOffset, Stage stage)
{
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
                for (int k = 0; k < 8; ++k) {
                    *o++ = p[k];
                }
                p += 8;
                continue;
            }
            const unsigned lead = *p;
            if (lead < 0x80) {
                *o++ = static_cast<char16_t>(lead);
                ++p;
                continue;
            }
            // The well-formed sequences of Unicode's table 3-7: the second byte's range excludes
            // overlong forms (E0, F0), surrogates (ED) and code points above U+10FFFF (F4).
            int length = 0;
            unsigned low = 0x80, high = 0xBF;
            std::uint32_t c = 0;
            if (lead >= 0xC2 && lead <= 0xDF) {
                length = 2;
                c = lead & 0x1F;
            } else if (lead >= 0xE0 && lead <= 0xEF) {
                length = 3;
                c = lead & 0x0F;
                low = lead == 0xE0 ? 0xA0 : 0x80;
                high = lead == 0xED ? 0x9F : 0xBF;
            } else if (lead >= 0xF0 && lead <= 0xF4) {
                length = 4;
                c = lead & 0x07;
                low = lead == 0xF0 ? 0x90 : 0x80;
                high = lead == 0xF4 ? 0x8F : 0xBF;
            }
            bool valid = length != 0 && end - p >= length && p[1] >= low && p[1] <= high;
            for (int k = 1; valid && k < length; ++k) {
                valid = (p[k] & 0xC0) == 0x80;
                c = (c << 6) | (p[k] & 0x3F);
            }
            if (!valid) {
                if (errorOffset != nullptr) {
                    *errorOffset = static_cast<std::size_t>(p - begin);
                }
                return std::nullopt;
            }
            p += length;
            if (c >= 0x10000) {
                c -= 0x10000;
                *o++ = static_cast<char16_t>(0xD800 | (c >> 10));
                *o++ = static_cast<char16_t>(0xDC00 | (c & 0x3FF));
            } else {
                *o++ = static_cast<char16_t>(c);
            }
        }
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    progress.Finish();
    return out;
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

std::u16string FromUtf8OrBytes(std::string_view bytes)
{
    if (std::optional<std::u16string> text = FromUtf8(bytes))
        return std::move(*text);
    return std::u16string(bytes.begin(), bytes.end());
}

}  // namespace util
