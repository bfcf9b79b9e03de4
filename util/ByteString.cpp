/*
 * Copies bytes between owned buffers, turns them into hex text and back, and trims characters off
 * string ends. Buffer contents are replaced through Assign, which drops the old bytes before
 * copying, so a source pointer must not point into the buffer being assigned. Decoding builds its
 * result in a local vector and hands it to Assign at the end; bad lengths and failed allocations
 * empty the target instead of reporting an error.
 */
#include "util/ByteString.h"
#include "util/Digits.h"
#include "util/LoopProgress.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace util {

qfByteString::qfByteString(int byteValue)
{
    // Masking keeps the low byte even of a negative value: -1 gives FF, 0x141 gives 41.
    const auto byte = static_cast<std::uint8_t>(byteValue & 0xFF);
    Assign(1, &byte);
}

qfByteString::qfByteString(const qfByteString& other)
{
    Assign(other.Size(), other.Data());
}

qfByteString& qfByteString::operator=(const qfByteString& other)
{
    // Without this test, self-assignment would free the very bytes it is about to copy.
    if (this != &other) {
        Assign(other.Size(), other.Data());
    }
    return *this;
}

void qfByteString::Assign(std::uint32_t count, const std::uint8_t* source)
{
    // Release first so that a failed allocation leaves the buffer empty, not half-replaced.
    std::vector<std::uint8_t>().swap(m_bytes);
    if (source == nullptr || count == 0) {
        return;
    }
    try {
        m_bytes.assign(source, source + count);
    } catch (const std::bad_alloc&) {
        std::vector<std::uint8_t>().swap(m_bytes);
    }
}

namespace {

// The value of one hex digit, or -1 for any other character.
constexpr int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

void HexToBytes(qfByteString& target, const char* text)
{
    // A string_view must not be built from a null pointer, so null becomes an empty view, which
    // empties the target.
    HexToBytes(target, text == nullptr ? std::string_view() : std::string_view(text));
}

void HexToBytes(qfByteString& target, std::string_view text)
{
    // With no NUL, find returns npos and substr keeps the whole view.
    text = text.substr(0, text.find('\0'));
    if (text.empty() || text.size() % 2 != 0) {
        target.Assign(0, nullptr);
        return;
    }
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(text.size() / 2);
    } catch (const std::bad_alloc&) {
        target.Assign(0, nullptr);
        return;
    }
    // An invalid digit counts as -1; the sum wraps modulo 256, so "G0" gives F0 and "0G" gives FF.
    // A stride at a time, checking for cancellation between: a line of a big text may be long.
    LoopProgress progress(bytes.size(), Stage::Nested);
    for (std::size_t start = 0; start < bytes.size(); start += kProgressStride) {
        progress.At(start);
        const std::size_t end = std::min<std::size_t>(bytes.size(), start + kProgressStride);
        for (std::size_t i = start; i < end; ++i) {
            const int high = HexDigitValue(text[2 * i]);
            const int low = HexDigitValue(text[2 * i + 1]);
            bytes[i] = static_cast<std::uint8_t>((high * 16 + low) & 0xFF);
        }
    }
    target.Assign(static_cast<std::uint32_t>(bytes.size()), bytes.data());
}

char* BytesToHexChars(const qfByteString& source, char* out, std::size_t limit)
{
    if (source.Empty() || source.Data() == nullptr || limit == 0 || out == nullptr) {
        return out;
    }
    // Widened before doubling, since 2 * 0x80000000 would wrap to 0 in 32 bits. An odd limit ends
    // on a high digit: bytes AB CD with limit 3 give "ABC".
    const std::size_t count = std::min<std::size_t>(limit, 2 * std::size_t{source.Size()});
    const std::uint8_t* bytes = source.Data();
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t byte = bytes[i / 2];
        out[i] = kUpperHexDigits[i % 2 == 0 ? byte >> 4 : byte & 0x0F];
    }
    return out;
}

std::string ToHexString(const qfByteString& source)
{
    std::string hex(2 * std::size_t{source.Size()}, '\0');
    BytesToHexChars(source, hex.data(), hex.size());
    return hex;
}

std::string ToRawString(const qfByteString& source)
{
    if (source.Empty()) {
        return {};
    }
    return std::string(reinterpret_cast<const char*>(source.Data()), source.Size());
}

qfByteString SubBytes(const qfByteString& source, std::uint32_t index)
{
    qfByteString result;
    // Also covers an empty source, whose Data() is null.
    if (index < source.Size()) {
        result.Assign(1, source.Data() + index);
    }
    return result;
}

std::string& Trim(std::string& text, const std::string& chars)
{
    if (text.empty()) {
        return text;
    }
    const std::size_t first = text.find_first_not_of(chars);
    const std::size_t last = text.find_last_not_of(chars);
    // Text made up wholly of chars gives npos for both searches and ends up empty.
    if (first == std::string::npos || last == std::string::npos || first > last) {
        text.clear();
    } else if (last - first + 1 != text.size()) {
        // The tail goes first, because erasing the head would shift last. With spaces trimmed from
        // "  ab ", first is 2 and last is 3: erase(4) leaves "  ab", then erase(0, 2) leaves "ab".
        text.erase(last + 1).erase(0, first);
    }
    return text;
}

std::u16string& TrimWide(std::u16string& text, const std::u16string& chars, bool trimLeft)
{
    if (text.empty()) {
        return text;
    }
    const std::size_t last = text.find_last_not_of(chars);
    // With first fixed at 0, the head erase below removes nothing, and text of nothing but chars
    // is recognised by last alone.
    const std::size_t first = trimLeft ? text.find_first_not_of(chars) : 0;
    if (last == std::u16string::npos || first == std::u16string::npos || first > last) {
        text.clear();
    } else if (last - first + 1 != text.size()) {
        text.erase(last + 1).erase(0, first);
    }
    return text;
}

}  // namespace util
