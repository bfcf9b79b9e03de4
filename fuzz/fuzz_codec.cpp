// The hex codec and the code page 936 conversions on any bytes: the decoder follows its digit
// rule, encoding then decoding gives the bytes back, and the code page conversions stop at NUL,
// write only valid code page 936 and give back the bytes of any text they decoded.

#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "util/ByteString.h"
#include "util/CodePage.h"
#include "util/Utf.h"

namespace {

// The reference decoder's digit values, written apart from the one under test on purpose.
int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsUpperHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

util::qfByteString BufferOf(std::string_view bytes)
{
    util::qfByteString buffer;
    buffer.Assign(static_cast<std::uint32_t>(bytes.size()), reinterpret_cast<const std::uint8_t*>(bytes.data()));
    return buffer;
}

void CheckHexDecoding(std::string_view bytes)
{
    const std::string_view text = bytes.substr(0, bytes.find('\0'));
    util::qfByteString decoded(0x5A);  // a target that held a byte before
    util::HexToBytes(decoded, bytes);

    // Pairs of digits up to the first NUL; an odd count gives nothing; a non-digit counts as -1.
    const std::size_t expectedSize = text.size() % 2 == 0 ? text.size() / 2 : 0;
    FUZZ_CHECK(decoded.Size() == expectedSize);
    for (std::uint32_t i = 0; i < decoded.Size(); ++i) {
        const int value = (DigitValue(text[2 * i]) * 16 + DigitValue(text[2 * i + 1])) & 0xFF;
        FUZZ_CHECK(decoded[i] == value);
    }

    // The NUL-terminated overload reads the same.
    const std::string terminated(bytes);
    util::qfByteString fromPointer;
    util::HexToBytes(fromPointer, terminated.c_str());
    FUZZ_CHECK(util::ToRawString(fromPointer) == util::ToRawString(decoded));

    // Valid hex text comes back as its upper-case spelling.
    if (std::all_of(text.begin(), text.end(), [](char c) { return DigitValue(c) >= 0; })) {
        std::string upper(text);
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](char c) { return c >= 'a' && c <= 'f' ? static_cast<char>(c - 32) : c; });
        FUZZ_CHECK(util::ToHexString(decoded) == (text.size() % 2 == 0 ? upper : std::string()));
    }
}

void CheckHexEncoding(std::string_view bytes)
{
    const util::qfByteString buffer = BufferOf(bytes);
    FUZZ_CHECK(util::ToRawString(buffer) == bytes);

    const std::string hex = util::ToHexString(buffer);
    FUZZ_CHECK(hex.size() == 2 * bytes.size());
    FUZZ_CHECK(std::all_of(hex.begin(), hex.end(), IsUpperHexDigit));
    util::qfByteString back;
    util::HexToBytes(back, hex);
    FUZZ_CHECK(util::ToRawString(back) == bytes);

    // A limit writes that many digits of the same spelling and not one character more.
    const std::size_t limit = bytes.empty() ? 0 : static_cast<std::uint8_t>(bytes[0]) % (hex.size() + 3);
    std::vector<char> out(hex.size() + 8, '#');
    FUZZ_CHECK(util::BytesToHexChars(buffer, out.data(), limit) == out.data());
    const std::size_t written = std::min(limit, hex.size());
    FUZZ_CHECK(std::string_view(out.data(), written) == std::string_view(hex).substr(0, written));
    FUZZ_CHECK(
        std::all_of(out.begin() + static_cast<std::ptrdiff_t>(written), out.end(), [](char c) { return c == '#'; }));

    for (const std::uint32_t index : {0u, buffer.Size() / 2, buffer.Size() - 1, buffer.Size()}) {
        const util::qfByteString one = util::SubBytes(buffer, index);
        if (index < buffer.Size())
            FUZZ_CHECK(one.Size() == 1 && one[0] == buffer[index]);
        else
            FUZZ_CHECK(one.Empty());
    }
    const util::qfByteString copy(buffer);
    FUZZ_CHECK(util::ToRawString(copy) == bytes);
}

void CheckTrims(std::string_view bytes)
{
    std::string narrow(bytes);
    util::Trim(narrow, " \t");
    FUZZ_CHECK(narrow.empty() ||
               (narrow.front() != ' ' && narrow.front() != '\t' && narrow.back() != ' ' && narrow.back() != '\t'));
    FUZZ_CHECK(bytes.find(narrow) != std::string_view::npos);

    const std::u16string text = fuzz::TextFromBytes(bytes);
    for (const bool trimLeft : {false, true}) {
        std::u16string wide = text;
        util::TrimWide(wide, util::kBlankChars, trimLeft);
        FUZZ_CHECK(wide.empty() || util::kBlankChars.find(wide.back()) == std::u16string::npos);
        FUZZ_CHECK(!trimLeft || wide.empty() || util::kBlankChars.find(wide.front()) == std::u16string::npos);
        FUZZ_CHECK(text.find(wide) == (trimLeft ? text.find_first_not_of(util::kBlankChars) : 0) || wide.empty());
    }
}

void CheckCodePage(std::string_view bytes)
{
    // Decoding: stops at NUL; a valid text has at most one unit per byte and encodes back to
    // exactly its bytes (every code page 936 sequence that decodes has a round-trip mapping).
    const std::string_view beforeNul = bytes.substr(0, bytes.find('\0'));
    const std::u16string decoded = util::MultiByteToWide(bytes);
    FUZZ_CHECK(decoded == util::MultiByteToWide(beforeNul));
    FUZZ_CHECK(decoded.size() <= beforeNul.size());
    if (!decoded.empty())
        FUZZ_CHECK(util::WideToMultiByte(decoded) == beforeNul);

    // Encoding: stops at the first NUL unit, at most two bytes per unit, never a NUL byte, and
    // always valid code page 936 that encodes the same after a round trip. (Characters that the
    // code page lacks become "?" and are lost, so the text itself need not come back.)
    const std::u16string text = fuzz::TextFromBytes(bytes);
    const std::u16string_view textBeforeNul = std::u16string_view(text).substr(0, text.find(u'\0'));
    const std::string encoded = util::WideToMultiByte(text);
    FUZZ_CHECK(encoded == util::WideToMultiByte(textBeforeNul));
    FUZZ_CHECK(encoded.size() <= 2 * textBeforeNul.size());
    FUZZ_CHECK(encoded.find('\0') == std::string::npos);
    // Nothing vanishes: every code point gives at least one byte ("?" at the least).
    std::size_t codePoints = 0;
    for (std::size_t i = 0; i < textBeforeNul.size(); ++i, ++codePoints) {
        const bool pair = util::IsHighSurrogate(textBeforeNul[i]) && i + 1 < textBeforeNul.size() &&
                          util::IsLowSurrogate(textBeforeNul[i + 1]);
        if (pair)
            ++i;
    }
    FUZZ_CHECK(encoded.size() >= codePoints);
    const std::u16string again = util::MultiByteToWide(encoded);
    FUZZ_CHECK(encoded.empty() || !again.empty());
    FUZZ_CHECK(again.size() <= textBeforeNul.size());
    FUZZ_CHECK(util::WideToMultiByte(again) == encoded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes = fuzz::AsBytes(data, size);
    CheckHexDecoding(bytes);
    CheckHexEncoding(bytes);
    CheckTrims(bytes);
    CheckCodePage(bytes);
    return 0;
}
