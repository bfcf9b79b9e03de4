#pragma once
// The owned byte buffer, the hexadecimal codec between buffers and 8-bit hex text, and the
// two trimming helpers.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace util {

// An owned run of bytes. Copies are deep; allocation failure leaves the buffer empty.
class qfByteString {
public:
    qfByteString() = default;
    // A one-byte buffer; only the low 8 bits of the value count.
    explicit qfByteString(int byteValue);
    qfByteString(const qfByteString& other);
    qfByteString& operator=(const qfByteString& other);
    qfByteString(qfByteString&& other) noexcept = default;
    qfByteString& operator=(qfByteString&& other) noexcept = default;
    virtual ~qfByteString() = default;

    // Replaces the content with count bytes from source; a null source leaves it empty.
    void Assign(std::uint32_t count, const std::uint8_t* source);

    const std::uint8_t* Data() const { return m_bytes.empty() ? nullptr : m_bytes.data(); }
    std::uint32_t Size() const { return static_cast<std::uint32_t>(m_bytes.size()); }
    bool Empty() const { return m_bytes.empty(); }
    std::uint8_t operator[](std::uint32_t index) const { return m_bytes[index]; }

private:
    std::vector<std::uint8_t> m_bytes;
};

// Decodes pairs of hex digits up to the first NUL (or the end of the view). An odd count or an
// empty text leaves the target empty; a character that is not a hex digit counts as -1.
void HexToBytes(qfByteString& target, const char* text);
void HexToBytes(qfByteString& target, std::string_view text);

// Writes at most limit upper-case hex digits of source into out (no NUL); returns out.
char* BytesToHexChars(const qfByteString& source, char* out, std::size_t limit);

// The 2 x size upper-case hex digits of the buffer.
std::string ToHexString(const qfByteString& source);

// The buffer's bytes as they are, NUL bytes included.
std::string ToRawString(const qfByteString& source);

// A buffer of the one byte at index, or an empty buffer when index is at or past the end.
qfByteString SubBytes(const qfByteString& source, std::uint32_t index);

// Strips the characters of chars from both ends of text, in place; returns text.
std::string& Trim(std::string& text, const std::string& chars);

// Strips the characters of chars from the right end of text, and from the left end too when
// trimLeft is true, in place; returns text.
std::u16string& TrimWide(std::u16string& text, const std::u16string& chars, bool trimLeft);

// The six blank characters that clean a line: space, tab, vertical tab, form feed, CR, LF.
inline const std::u16string kBlankChars = u" \t\v\f\r\n";

}  // namespace util
