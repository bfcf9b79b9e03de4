#include "util/Encoding.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "util/IcuConverter.h"
#include "util/Utf.h"

namespace util {
namespace {

constexpr std::array<EncodingInfo, 10> kEncodings = {{
    {Encoding::CodePage936, "windows-936", u"代码页 936 (GBK)"},
    {Encoding::Utf8, "UTF-8", u"UTF-8"},
    {Encoding::Utf16LE, "UTF-16LE", u"UTF-16LE"},
    {Encoding::Utf16BE, "UTF-16BE", u"UTF-16BE"},
    {Encoding::Gb18030, "GB18030", u"GB18030"},
    {Encoding::Big5, "Big5", u"Big5"},
    {Encoding::ShiftJis, "Shift_JIS", u"Shift_JIS"},
    {Encoding::EucKr, "EUC-KR", u"EUC-KR"},
    {Encoding::Latin1, "ISO-8859-1", u"ISO-8859-1"},
    {Encoding::Windows1252, "windows-1252", u"Windows-1252"},
}};

constexpr std::size_t kUnits = 0x10000;

// True when the eight units at p are all ASCII: the word-wide test keeps plain text fast.
bool EightAsciiUnits(const char16_t* p)
{
    std::uint64_t words[2];
    std::memcpy(words, p, sizeof words);
    return ((words[0] | words[1]) & 0xFF80FF80FF80FF80ULL) == 0;
}

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

ConverterPtr OpenConverter(const char* name)
{
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr converter(ucnv_open(name, &status));
    return U_SUCCESS(status) ? std::move(converter) : nullptr;
}

// From-Unicode callback that writes nothing and marks the character the encoding cannot hold.
void U_CALLCONV MarkUnmappable(const void* context, UConverterFromUnicodeArgs*, const UChar*, int32_t,
                               UChar32 codePoint, UConverterCallbackReason reason, UErrorCode* status)
{
    if (reason > UCNV_IRREGULAR)
        return;
    auto* marks = static_cast<std::vector<bool>*>(const_cast<void*>(context));
    if (codePoint >= 0 && static_cast<std::size_t>(codePoint) < marks->size())
        (*marks)[static_cast<std::size_t>(codePoint)] = true;
    *status = U_ZERO_ERROR;
}

// The bytes of every character of the Basic Multilingual Plane in one legacy encoding, built from
// ICU in one conversion of all of them: the offsets that ICU gives for each byte say which
// character it belongs to. Surrogates, and any character that ICU converts only together with its
// neighbours, are left to ICU (size 0).
class EncodeTable {
public:
    static constexpr std::uint8_t kUnmappable = 0x80;  // with size 1: written as "?"

    explicit EncodeTable(const char* name) : m_bytes(kUnits), m_sizes(kUnits, 0)
    {
        ConverterPtr converter = OpenConverter(name);
        if (!converter)
            return;
        std::vector<bool> unmappable(kUnits, false);
        UErrorCode status = U_ZERO_ERROR;
        ucnv_setFromUCallBack(converter.get(), MarkUnmappable, &unmappable, nullptr, nullptr, &status);
        std::u16string all;
        for (char32_t c = 0; c < kUnits; ++c)
            if (!IsSurrogate(c))
                all += static_cast<char16_t>(c);
        std::vector<char> bytes(all.size() * 4 + 16);
        std::vector<int32_t> offsets(bytes.size());
        char* target = bytes.data();
        const UChar* source = all.data();
        status = U_ZERO_ERROR;
        ucnv_fromUnicode(converter.get(), &target, bytes.data() + bytes.size(), &source, all.data() + all.size(),
                         offsets.data(), true, &status);
        if (U_FAILURE(status))
            return;
        std::vector<std::uint8_t> sizes(kUnits, 0);
        std::vector<std::uint32_t> packed(kUnits, 0);
        const std::size_t written = static_cast<std::size_t>(target - bytes.data());
        bool ordered = true;
        for (std::size_t i = 0; i < written; ++i) {
            const auto at = static_cast<std::size_t>(offsets[i]);
            if (at >= all.size()) {
                ordered = false;
                break;
            }
            const char16_t c = all[at];
            if (sizes[c] < 4)
                packed[c] |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * sizes[c]);
            ++sizes[c];
        }
        if (!ordered)
            return;  // every character goes to ICU
        for (const char16_t c : all) {
            if (unmappable[c]) {
                if (sizes[c] == 0) {
                    m_bytes[c] = '?';
                    m_sizes[c] = 1 | kUnmappable;
                }
            } else if (sizes[c] >= 1 && sizes[c] <= 4) {
                m_bytes[c] = packed[c];
                m_sizes[c] = sizes[c];
            }
        }
        m_asciiSame = true;
        for (char16_t c = 1; c < 0x80; ++c)
            m_asciiSame = m_asciiSame && m_sizes[c] == 1 && m_bytes[c] == c;
    }

    // True when every ASCII character is its own one byte, which lets runs of them be copied.
    bool AsciiSame() const { return m_asciiSame; }

    // The character's bytes, least significant first, and their count with kUnmappable; size 0
    // for a unit the table cannot answer.
    std::uint32_t Bytes(char16_t c) const { return m_bytes[c]; }
    std::uint8_t Size(char16_t c) const { return m_sizes[c]; }

private:
    std::vector<std::uint32_t> m_bytes;
    std::vector<std::uint8_t> m_sizes;
    bool m_asciiSame = false;
};

// The characters of every one- and two-byte sequence of one legacy encoding, asked of ICU once.
class DecodeTable {
public:
    static constexpr std::uint32_t kInvalid = 0x10000;  // no character: the whole text is invalid
    static constexpr std::uint32_t kLead = 0x10001;     // single table: a byte that needs a second
    static constexpr std::uint32_t kAskIcu = 0x10002;   // longer sequences, or more than one unit

    explicit DecodeTable(const char* name) : m_single(256, kInvalid), m_pairs(kUnits, kInvalid)
    {
        ConverterPtr converter = OpenConverter(name);
        if (!converter) {
            m_single.assign(256, kAskIcu);
            return;
        }
        UErrorCode status = U_ZERO_ERROR;
        ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        for (unsigned lead = 0; lead < 256; ++lead) {
            const char one[1] = {static_cast<char>(lead)};
            m_single[lead] = Ask(converter.get(), one, 1);
            if (m_single[lead] != kLead)
                continue;
            for (unsigned trail = 0; trail < 256; ++trail) {
                const char two[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                const std::uint32_t unit = Ask(converter.get(), two, 2);
                m_pairs[(lead << 8) | trail] = unit == kLead ? kAskIcu : unit;
            }
        }
        m_asciiSame = true;
        for (unsigned byte = 1; byte < 0x80; ++byte)
            m_asciiSame = m_asciiSame && m_single[byte] == byte;
    }

    // True when every ASCII byte is its own character, which lets runs of them be copied.
    bool AsciiSame() const { return m_asciiSame; }

    std::uint32_t Single(unsigned char byte) const { return m_single[byte]; }
    std::uint32_t Pair(unsigned char lead, unsigned char trail) const
    {
        return m_pairs[(std::size_t{lead} << 8) | trail];
    }

private:
    static std::uint32_t Ask(UConverter* converter, const char* bytes, std::size_t size)
    {
        ucnv_resetToUnicode(converter);
        UChar units[4];
        UChar* target = units;
        const char* source = bytes;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_toUnicode(converter, &target, units + 4, &source, bytes + size, nullptr, true, &status);
        if (status == U_TRUNCATED_CHAR_FOUND)
            return kLead;
        if (U_FAILURE(status))
            return kInvalid;
        return target - units == 1 && !IsSurrogate(units[0]) ? units[0] : kAskIcu;
    }

    std::vector<std::uint32_t> m_single;
    std::vector<std::uint32_t> m_pairs;
    bool m_asciiSame = false;
};

// The tables of each legacy encoding, built on first use and then shared by every thread.
template <class Table> const Table& TableOf(Encoding encoding)
{
    static std::array<std::once_flag, kEncodings.size()> once;
    static std::array<std::unique_ptr<Table>, kEncodings.size()> tables;
    const auto index = static_cast<std::size_t>(encoding);
    std::call_once(once[index], [&] { tables[index] = std::make_unique<Table>(kEncodings[index].name); });
    return *tables[index];
}

bool IsUtf16(Encoding encoding)
{
    return encoding == Encoding::Utf16LE || encoding == Encoding::Utf16BE;
}

void AppendUtf16(std::u16string_view text, bool bigEndian, std::string& out, std::size_t& unmappable)
{
    const std::size_t start = out.size();
    out.resize(start + 2 * text.size());
    char* o = out.data() + start;
    const int high = bigEndian ? 0 : 1;  // where each unit's high byte goes
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            o[high] = static_cast<char>(c >> 8);
            o[1 - high] = static_cast<char>(c & 0xFF);
            o += 2;
            c = text[++i];
        } else if (IsSurrogate(c)) {
            c = u'?';  // a lone surrogate is no character
            ++unmappable;
        }
        o[high] = static_cast<char>(c >> 8);
        o[1 - high] = static_cast<char>(c & 0xFF);
        o += 2;
    }
}

void AppendLegacy(std::u16string_view text, Encoding encoding, std::string& out, std::size_t& unmappable)
{
    const EncodeTable& table = TableOf<EncodeTable>(encoding);
    const char* const name = kEncodings[static_cast<std::size_t>(encoding)].name;
    // At most four bytes per unit from the table; what ICU converts is appended separately.
    std::size_t start = out.size();
    out.resize(start + 4 * text.size());
    char* o = out.data() + start;
    const bool asciiSame = table.AsciiSame();
    std::size_t i = 0;
    while (i < text.size()) {
        if (asciiSame && i + 8 <= text.size() && EightAsciiUnits(&text[i])) {
            for (std::size_t k = 0; k < 8; ++k)
                o[k] = static_cast<char>(text[i + k]);
            o += 8;
            i += 8;
            continue;
        }
        const char16_t c = text[i];
        const std::uint8_t size = table.Size(c);
        if (size != 0) {
            // All four bytes are stored; those past the size are overwritten by what follows.
            const std::uint32_t bytes = table.Bytes(c);
            o[0] = static_cast<char>(bytes);
            o[1] = static_cast<char>(bytes >> 8);
            o[2] = static_cast<char>(bytes >> 16);
            o[3] = static_cast<char>(bytes >> 24);
            o += size & 0x7;
            unmappable += size >> 7;
            ++i;
            continue;
        }
        // A run of what the table cannot answer goes to ICU whole, so that a surrogate pair stays
        // one character.
        std::size_t end = i + 1;
        while (end < text.size() && table.Size(text[end]) == 0)
            ++end;
        const std::size_t done = static_cast<std::size_t>(o - out.data());
        out.resize(done);
        out += IcuEncode(name, text.substr(i, end - i), &unmappable).value_or(std::string());
        start = out.size();
        out.resize(start + 4 * (text.size() - end));
        o = out.data() + start;
        i = end;
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
}

bool AppendUtf16Decoded(std::string_view bytes, bool bigEndian, std::u16string& out)
{
    const std::size_t start = out.size();
    const auto unitAt = [&](std::size_t i) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    };
    // Each pass checks for cancellation: a line of a big text may be many megabytes long.
    LoopProgress progress(bytes.size(), Stage::Nested);
    std::size_t end = 0;
    while (end + 1 < bytes.size() && unitAt(end) != 0) {
        progress.At(end);
        end += 2;
    }
    if (end + 1 >= bytes.size() && end != bytes.size())
        return false;  // an odd byte at the end: a cut-off unit
    out.reserve(start + end / 2);
    progress = LoopProgress(bytes.size(), Stage::Nested);
    for (std::size_t i = 0; i < end; i += 2) {
        progress.At(i);
        const char16_t c = unitAt(i);
        if (IsHighSurrogate(c) && i + 2 < end && IsLowSurrogate(unitAt(i + 2))) {
            out += c;
            out += unitAt(i + 2);
            i += 2;
        } else if (IsSurrogate(c)) {
            out.resize(start);
            return false;
        } else {
            out += c;
        }
    }
    return true;
}

bool AppendLegacyDecoded(std::string_view bytes, Encoding encoding, std::u16string& out)
{
    const DecodeTable& table = TableOf<DecodeTable>(encoding);
    const std::size_t start = out.size();
    out.resize(start + bytes.size());  // never more units than bytes from the table
    char16_t* o = out.data() + start;
    const bool asciiSame = table.AsciiSame();
    LoopProgress progress(bytes.size(), Stage::Nested);  // a line of a big text may be long
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        progress.At(i);
        if (asciiSame && i + 8 <= bytes.size()) {
            std::uint64_t word;
            std::memcpy(&word, bytes.data() + i, sizeof word);
            if ((word & 0x8080808080808080ULL) == 0) {
                for (std::size_t k = 0; k < 8; ++k)
                    o[k] = static_cast<unsigned char>(bytes[i + k]);
                o += 8;
                i += 7;
                continue;
            }
        }
        std::uint32_t unit = table.Single(static_cast<unsigned char>(bytes[i]));
        if (unit == DecodeTable::kLead) {
            unit = i + 1 < bytes.size()
                       ? table.Pair(static_cast<unsigned char>(bytes[i]), static_cast<unsigned char>(bytes[i + 1]))
                       : DecodeTable::kInvalid;
            ++i;
        }
        if (unit == DecodeTable::kAskIcu) {
            out.resize(start);
            const std::optional<std::u16string> text =
                IcuDecode(kEncodings[static_cast<std::size_t>(encoding)].name, bytes, InvalidBytes::Fail);
            if (!text)
                return false;
            out += *text;
            return true;
        }
        if (unit == DecodeTable::kInvalid) {
            out.resize(start);
            return false;
        }
        *o++ = static_cast<char16_t>(unit);
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    return true;
}

}  // namespace

std::span<const EncodingInfo> Encodings()
{
    return kEncodings;
}

const EncodingInfo& Describe(Encoding encoding)
{
    return kEncodings[static_cast<std::size_t>(encoding)];
}

std::optional<Encoding> FindEncoding(std::string_view name)
{
    // ICU resolves the name as it opens a converter (case, "-" and "_" do not matter); the name
    // of the converter it opened is compared with each supported encoding's.
    if (name.empty() || name.find('\0') != std::string_view::npos)
        return std::nullopt;
    const ConverterPtr asked = OpenConverter(std::string(name).c_str());
    if (!asked)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const std::string askedName = ucnv_getName(asked.get(), &status);
    for (const EncodingInfo& info : kEncodings) {
        const ConverterPtr known = OpenConverter(info.name);
        status = U_ZERO_ERROR;
        if (known && askedName == ucnv_getName(known.get(), &status))
            return info.encoding;
    }
    return std::nullopt;
}

void AppendEncoded(std::u16string_view text, Encoding encoding, std::string& out, std::size_t* unmappable)
{
    text = text.substr(0, text.find(u'\0'));
    std::size_t count = 0;
    switch (encoding) {
    case Encoding::Utf8: AppendUtf8(text, out, &count); break;
    case Encoding::Utf16LE: AppendUtf16(text, false, out, count); break;
    case Encoding::Utf16BE: AppendUtf16(text, true, out, count); break;
    default: AppendLegacy(text, encoding, out, count); break;
    }
    if (unmappable)
        *unmappable += count;
}

std::string Encode(std::u16string_view text, Encoding encoding, std::size_t* unmappable)
{
    std::string out;
    AppendEncoded(text, encoding, out, unmappable);
    return out;
}

namespace detail {

std::size_t EncodePieceEnd(std::u16string_view text, std::size_t start)
{
    // Small enough that the piece's bytes stay in the processor's cache.
    constexpr std::size_t kPieceUnits = 8192;
    std::size_t end = std::min(text.size(), start + kPieceUnits);
    if (end < text.size() && IsHighSurrogate(text[end - 1]))
        ++end;
    return end;
}

}  // namespace detail

std::size_t EncodedSize(std::u16string_view text, Encoding encoding, std::size_t* unmappable)
{
    text = text.substr(0, text.find(u'\0'));
    if (IsUtf16(encoding) || encoding == Encoding::Utf8) {
        // Counted from the units alone; a lone surrogate is one "?" (two bytes in UTF-16).
        const bool utf8 = encoding == Encoding::Utf8;
        std::size_t size = 0;
        std::size_t lone = 0;
        LoopProgress progress(text.size());
        ForEachStride(progress, 0, text.size(), [&](std::size_t i, std::size_t stop) {
            for (; i < stop; ++i) {
                if (i + 8 <= text.size() && EightAsciiUnits(&text[i])) {
                    size += utf8 ? 8 : 16;
                    i += 7;
                    continue;
                }
                const char16_t c = text[i];
                if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
                    size += 4;
                    ++i;
                } else if (IsSurrogate(c)) {
                    size += utf8 ? 1 : 2;
                    ++lone;
                } else {
                    size += !utf8 ? 2 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
                }
            }
            return i;
        });
        if (unmappable)
            *unmappable += lone;
        progress.Finish();
        return size;
    }
    std::size_t size = 0;
    ForEachEncodedPiece(
        text, encoding, [&size](std::string_view bytes) { size += bytes.size(); }, unmappable);
    return size;
}

bool AppendDecoded(std::string_view bytes, Encoding encoding, std::u16string& out)
{
    if (IsUtf16(encoding))
        return AppendUtf16Decoded(bytes, encoding == Encoding::Utf16BE, out);
    bytes = bytes.substr(0, bytes.find('\0'));
    if (encoding == Encoding::Utf8) {
        std::optional<std::u16string> text = FromUtf8(bytes);
        if (!text)
            return false;
        out += *text;
        return true;
    }
    return AppendLegacyDecoded(bytes, encoding, out);
}

void AppendEncodedText(std::u16string_view text, Encoding encoding, std::string& out, std::size_t* unmappable)
{
    for (std::size_t start = 0;;) {
        const std::size_t nul = text.find(u'\0', start);
        const std::size_t end = nul == std::u16string_view::npos ? text.size() : nul;
        AppendEncoded(text.substr(start, end - start), encoding, out, unmappable);
        if (nul == std::u16string_view::npos)
            return;
        out.append(IsUtf16(encoding) ? 2 : 1, '\0');
        start = nul + 1;
    }
}

bool AppendDecodedText(std::string_view bytes, Encoding encoding, std::u16string& out)
{
    const std::size_t start = out.size();
    const std::size_t width = IsUtf16(encoding) ? 2 : 1;
    for (std::size_t piece = 0;;) {
        std::size_t nul = piece;
        while (nul + width <= bytes.size() && (bytes[nul] != '\0' || (width == 2 && bytes[nul + 1] != '\0')))
            nul += width;
        const bool last = nul + width > bytes.size();
        if (!AppendDecoded(bytes.substr(piece, (last ? bytes.size() : nul) - piece), encoding, out)) {
            out.resize(start);
            return false;
        }
        if (last)
            return true;
        out += u'\0';
        piece = nul + width;
    }
}

std::u16string Decode(std::string_view bytes, Encoding encoding)
{
    std::u16string out;
    AppendDecoded(bytes, encoding, out);
    return out;
}

}  // namespace util
