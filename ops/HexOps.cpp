#include "ops/HexOps.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>
#include <vector>

#include "ops/TextOps.h"
#include "util/ByteString.h"
#include "util/CodePage.h"
#include "util/Digits.h"
#include "util/LoopProgress.h"

namespace ops {

namespace {

// The two upper-case hex digits of every byte value.
struct HexPair {
    char16_t high;
    char16_t low;
};

constexpr std::array<HexPair, 256> MakeHexPairs()
{
    std::array<HexPair, 256> pairs{};
    for (unsigned b = 0; b < 256; ++b) {
        pairs[b] = {util::kUpperHexDigits16[b >> 4], util::kUpperHexDigits16[b & 0xF]};
    }
    return pairs;
}

constexpr std::array<HexPair, 256> kHexPairs = MakeHexPairs();

void AppendHexByte(std::u16string& out, std::uint8_t byte)
{
    out += kHexPairs[byte].high;
    out += kHexPairs[byte].low;
}

// util::WideToMultiByte(line) into a reused buffer. A line of ASCII characters (NUL excluded) is
// the same in code page 936, so it is narrowed directly; anything else goes to the converter.
void LineToMultiByte(std::u16string_view line, std::string& bytes)
{
    // One pass to test and one to copy, each without an early exit inside a stride, so both are
    // vector loops; a long line is checked for cancellation between strides.
    constexpr std::size_t kStride = util::kProgressStride;
    util::LoopProgress progress(line.size(), util::Stage::Nested);
    unsigned other = 0;
    for (std::size_t start = 0; start < line.size() && other == 0; start += kStride) {
        progress.At(start);
        for (const char16_t c : line.substr(start, kStride)) {
            other |= static_cast<unsigned>(c == 0 || c >= 0x80);
        }
    }
    if (other != 0) {
        bytes = util::WideToMultiByte(line);
        return;
    }
    bytes.resize(line.size());
    progress = util::LoopProgress(line.size(), util::Stage::Nested);
    for (std::size_t start = 0; start < line.size(); start += kStride) {
        progress.At(start);
        const std::size_t end = std::min(line.size(), start + kStride);
        for (std::size_t i = start; i < end; ++i) {
            bytes[i] = static_cast<char>(line[i]);
        }
    }
}

// Decodes one line into row: util::HexToBytes(util::WideToMultiByte(line)).
class RowDecoder {
public:
    const util::qfByteString& Decode(std::u16string_view line)
    {
        LineToMultiByte(line, m_bytes);
        const std::string_view hex = std::string_view(m_bytes).substr(0, m_bytes.find('\0'));
        util::HexToBytes(m_row, hex);
        // The byte buffer absorbs a failed allocation by ending empty. A line of an even number
        // of digits that gave no bytes ran out of memory: the command reports that instead of
        // writing an empty line in its place.
        if (m_row.Size() == 0 && !hex.empty() && hex.size() % 2 == 0)
            throw std::bad_alloc();
        return m_row;
    }

private:
    std::string m_bytes;
    util::qfByteString m_row;
};

bool IsFloatSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// The number that formatted float input reads from the start of text: white space skipped, then
// the longest prefix [+-] digits [. digits] [e [+-] digits] with at least one mantissa digit (an
// exponent counts only when digits follow it). 0 when there is none.
float ReadFloat(std::u16string_view text)
{
    // A number of many megabytes of digits is read with progress, cancellable.
    util::LoopProgress progress(text.size());
    std::size_t i = 0;
    while (i < text.size() && IsFloatSpace(text[i])) {
        progress.At(i);
        ++i;
    }
    std::string number;  // the prefix as ASCII, without a leading '+' (from_chars refuses it)
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (negative) {
        number += '-';
    }
    // Decimal magnitude of the leading digit, for telling overflow from underflow.
    long long magnitude = 0;
    bool seenNonZero = false;
    std::size_t mantissaDigits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i, ++mantissaDigits) {
        progress.At(i);
        number += static_cast<char>(text[i]);
        if (seenNonZero) {
            ++magnitude;
        } else if (text[i] != u'0') {
            seenNonZero = true;
        }
    }
    if (i < text.size() && text[i] == u'.') {
        number += '.';
        for (++i; i < text.size() && IsDigit(text[i]); ++i, ++mantissaDigits) {
            progress.At(i);
            number += static_cast<char>(text[i]);
            if (!seenNonZero) {
                --magnitude;
                seenNonZero = text[i] != u'0';
            }
        }
    }
    if (mantissaDigits == 0) {
        progress.Finish();
        return 0.0f;
    }
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        std::size_t j = i + 1;
        bool negativeExponent = false;
        if (j < text.size() && (text[j] == u'+' || text[j] == u'-')) {
            negativeExponent = text[j] == u'-';
            ++j;
        }
        if (j < text.size() && IsDigit(text[j])) {
            number += negativeExponent ? "e-" : "e";
            long long exponent = 0;
            for (; j < text.size() && IsDigit(text[j]); ++j) {
                progress.At(j);
                number += static_cast<char>(text[j]);
                exponent = std::min(exponent * 10 + (text[j] - u'0'), 1'000'000'000LL);
            }
            magnitude += negativeExponent ? -exponent : exponent;
        }
    }
    progress.Finish();
    float value = 0.0f;
    const auto result =
        std::from_chars(number.data(), number.data() + number.size(), value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // As the standard's formatted input does: the largest float for a value too large,
        // zero for a value too small.
        value = magnitude > 0 ? std::numeric_limits<float>::max() : 0.0f;
        if (negative) {
            value = -value;
        }
    } else if (result.ec != std::errc()) {
        value = 0.0f;
    }
    return value;
}

}  // namespace

std::u16string AsciiToHex(std::u16string_view text)
{
    return AsciiToHex(text, util::Encoding::CodePage936);
}

std::u16string AsciiToHex(std::u16string_view text, util::Encoding encoding, std::size_t* unmappable)
{
    // The bytes are counted first, so that the result is allocated once at its size; they are
    // made a piece at a time, never kept whole.
    std::size_t unheld = 0;
    util::ProgressPasses passes(2);  // counting and converting make one run of progress
    const std::size_t size = util::EncodedSize(text, encoding, &unheld);
    if (unmappable)
        *unmappable = unheld;
    std::u16string out;
    if (size == 0) {
        return out;
    }
    out.reserve(size * 3 - 1);
    passes.Next();
    StreamAsciiHex(text, encoding, [&out](std::string_view piece) { out.append(piece.begin(), piece.end()); });
    return out;
}

void AppendHexDigits(std::string_view bytes, bool first, std::string& digits)
{
    if (bytes.empty()) {
        return;
    }
    const std::size_t start = digits.size();
    digits.resize(start + bytes.size() * 3);
    char* p = digits.data() + start;
    for (const char b : bytes) {
        const HexPair& pair = kHexPairs[static_cast<unsigned char>(b)];
        p[0] = ' ';
        p[1] = static_cast<char>(pair.high);
        p[2] = static_cast<char>(pair.low);
        p += 3;
    }
    if (first) {
        digits.erase(start, 1);
    }
}

void StreamAsciiHex(std::u16string_view text, util::Encoding encoding,
                    const std::function<void(std::string_view)>& write, std::size_t* unmappable)
{
    std::string digits;
    bool first = true;
    util::ForEachEncodedPiece(
        text, encoding,
        [&](std::string_view bytes) {
            if (bytes.empty()) {
                return;
            }
            digits.clear();
            AppendHexDigits(bytes, first, digits);
            write(digits);
            first = false;
        },
        unmappable);
}

std::u16string HexToChar(std::u16string_view text)
{
    return HexToChar(text, util::Encoding::CodePage936);
}

std::u16string HexToChar(std::u16string_view text, util::Encoding encoding)
{
    RowDecoder decoder;
    return RewriteLines(
        text,
        [&decoder, encoding](std::u16string_view line, std::u16string& out) {
            // The hex digits are read as code page 936 text whatever the encoding: the encoding
            // is that of the bytes they stand for. Bytes that do not decode give an empty line.
            const util::qfByteString& row = decoder.Decode(line);
            if (!row.Empty()) {
                util::AppendDecoded(std::string_view(reinterpret_cast<const char*>(row.Data()), row.Size()), encoding,
                                    out);
            }
        },
        EmptyLines::Skip);
}

std::u16string BinToHex(std::u16string_view text)
{
    return RewriteLines(
        text,
        [text](std::u16string_view line, std::u16string& out) {
            const std::size_t start = out.size();
            const auto lineStart = static_cast<std::size_t>(line.data() - text.data());
            util::LoopProgress progress(text.size(), util::Stage::Own, lineStart);
            unsigned value = 0;
            unsigned bits = 0;
            util::ForEachStride(progress, lineStart, line.size(), [&](std::size_t k, std::size_t stop) {
                for (; k < stop; ++k) {
                    const char16_t ch = line[k];
                    if (ch == u'0' || ch == u'1') {
                        value = value * 2 + (ch - u'0');
                        ++bits;
                    }
                    const bool separator = ch == u' ' || ch == u'\t' || ch == u'\v' || ch == u'\f';
                    if (bits != 0 && (separator || bits == 8 || k + 1 == line.size())) {
                        if (out.size() != start) {
                            out += u' ';
                        }
                        AppendHexByte(out, static_cast<std::uint8_t>(value));
                        value = 0;
                        bits = 0;
                    }
                }
                return k;
            });
        },
        EmptyLines::Skip);
}

std::u16string HexLineXor(std::u16string_view text)
{
    RowDecoder decoder;
    return RewriteLines(
        text,
        [&decoder](std::u16string_view line, std::u16string& out) {
            const util::qfByteString& row = decoder.Decode(line);
            std::uint8_t x = 0;
            for (std::uint32_t i = 0; i < row.Size(); ++i) {
                x ^= row[i];
            }
            AppendHexByte(out, x);
        },
        EmptyLines::Skip);
}

std::u16string HexLinesToColumns(std::u16string_view text)
{
    // The rows, in input order, in one flat buffer.
    std::vector<std::uint8_t> bytes;
    std::vector<std::pair<std::size_t, std::size_t>> rows;  // offset, size
    std::size_t max = 0;
    RowDecoder decoder;
    // Reading the rows and writing the columns make one run of progress.
    util::ProgressPasses passes(2);
    ForEachTrimmedLine(text, [&](std::u16string_view line) {
        if (line.empty()) {
            return;
        }
        const util::qfByteString& row = decoder.Decode(line);
        rows.emplace_back(bytes.size(), row.Size());
        if (!row.Empty()) {
            bytes.insert(bytes.end(), row.Data(), row.Data() + row.Size());
        }
        max = std::max<std::size_t>(max, row.Size());
    });
    std::u16string out;
    if (max == 0) {
        return out;
    }
    out.reserve(max * (rows.size() * 3 + 2));
    // The second pass: every cell of the output, column by column of the input.
    passes.Next();
    util::LoopProgress progress(std::uint64_t{max} * rows.size());
    for (std::size_t i = 0; i < max; ++i) {
        if (i != 0) {
            out += u"\r\n";
        }
        // The rows a stride at a time, so that the loop over them stays free of the check.
        for (auto row = rows.begin(); row != rows.end();) {
            progress.At(std::uint64_t{i} * rows.size() + static_cast<std::size_t>(row - rows.begin()));
            const auto stop = rows.end() - row > static_cast<std::ptrdiff_t>(util::kProgressStride)
                                  ? row + static_cast<std::ptrdiff_t>(util::kProgressStride)
                                  : rows.end();
            for (; row != stop; ++row) {
                const auto& [offset, size] = *row;
                if (i < size) {
                    AppendHexByte(out, bytes[offset + i]);
                } else {
                    out += u"  ";
                }
                out += u' ';
            }
        }
    }
    progress.Finish();
    return out;
}

std::u16string FloatBytes(std::u16string_view text)
{
    const auto bits = std::bit_cast<std::uint32_t>(ReadFloat(text));
    // The bytes as they lie in memory on a little-endian machine: least significant first.
    const std::uint8_t memory[4] = {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                                    static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
    util::qfByteString buffer;
    buffer.Assign(4, memory);
    return util::MultiByteToWide(util::ToHexString(buffer));
}

}  // namespace ops
