/*
 * Builds the benchmark texts line by line from a seeded random engine. MakeInput picks one line
 * builder by kind, appends a line and its CR LF, and repeats until the text reaches the wanted
 * size. The builders share one Random, so each draw depends on all draws before it: adding,
 * removing or reordering one changes the rest of the text and makes timings incomparable with
 * earlier runs. Input keeps each result for the rest of the program.
 */
#include "bench/Inputs.h"

#include <cstdint>
#include <map>
#include <random>
#include <utility>

#include "util/Digits.h"

namespace bench {

namespace {

class Random {
public:
    explicit Random(std::uint32_t seed) : m_engine(seed) {}
    // A number from 0 to n - 1 (n > 0).
    std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(m_engine() % n); }

private:
    std::mt19937 m_engine;
};

void AppendAscii(std::u16string& text, const std::string& ascii)
{
    // Widens char by char, which is right for ASCII only; other bytes would not be decoded.
    text.append(ascii.begin(), ascii.end());
}

void AppendHexByte(std::u16string& text, std::uint32_t byte)
{
    // The byte must be below 256, or the first index leaves the table: 0xB0 gives B then 0.
    text += util::kUpperHexDigits16[byte >> 4];
    text += util::kUpperHexDigits16[byte & 15];
}

void AppendMixedLine(std::u16string& text, Random& random)
{
    if (random.Below(20) == 0)
        return;  // an empty line
    if (random.Below(10) == 0)
        text += random.Below(2) ? u'\t' : u' ';
    const std::uint32_t words = random.Below(25);
    for (std::uint32_t i = 0; i < words; ++i) {
        if (i > 0)
            text += random.Below(10) == 0 ? u'\t' : u' ';
        const std::uint32_t kind = random.Below(100);
        if (kind < 40) {
            for (std::uint32_t n = 2 + random.Below(9); n > 0; --n) {
                const std::uint32_t letter = random.Below(52);
                // 0 to 25 give a to z and 26 to 51 give A to Z, so 27 is B.
                text += static_cast<char16_t>(letter < 26 ? u'a' + letter : u'A' + letter - 26);
            }
        } else if (kind < 65) {
            AppendAscii(text, std::to_string(random.Below(100000)));
            if (random.Below(2)) {
                text += u'.';
                AppendAscii(text, std::to_string(random.Below(1000)));
            }
        } else {
            // CJK Unified Ideographs U+4E00 to U+9FA5, all in code page 936.
            for (std::uint32_t n = 1 + random.Below(4); n > 0; --n)
                text += static_cast<char16_t>(0x4E00 + random.Below(0x9FA6 - 0x4E00));
        }
    }
    if (random.Below(10) == 0)
        text += u' ';
}

void AppendHexLine(std::u16string& text, Random& random)
{
    std::uint32_t count = random.Below(257);
    while (count > 0) {
        // A pair needs two bytes of the count, so the last single byte is always ASCII and no line
        // ends in half a character.
        if (count >= 2 && random.Below(10) < 3) {
            // GB2312 level 1: lead B0 to D6, trail A1 to FE, all assigned.
            AppendHexByte(text, 0xB0 + random.Below(0xD7 - 0xB0));
            AppendHexByte(text, 0xA1 + random.Below(0xFF - 0xA1));
            count -= 2;
        } else {
            AppendHexByte(text, 0x20 + random.Below(0x7F - 0x20));
            count -= 1;
        }
    }
}

void AppendBinLine(std::u16string& text, Random& random)
{
    for (std::uint32_t groups = 1 + random.Below(32); groups > 0; --groups) {
        const std::uint32_t byte = random.Below(256);
        // Highest bit first: 5 becomes 00000101.
        for (int bit = 7; bit >= 0; --bit)
            text += (byte >> bit) & 1 ? u'1' : u'0';
        if (groups > 1)
            text += u' ';
    }
}

void AppendJsonString(std::u16string& text, Random& random)
{
    text += u'"';
    for (std::uint32_t n = 1 + random.Below(12); n > 0; --n) {
        const std::uint32_t kind = random.Below(10);
        // Of ten draws, six give a letter, two a Chinese character and one each an escape. The
        // doubled backslash puts the escape itself in the text, not a line break, so the record
        // stays on one line.
        if (kind < 6)
            text += static_cast<char16_t>(u'a' + random.Below(26));
        else if (kind < 8)
            text += static_cast<char16_t>(0x4E00 + random.Below(0x9FA6 - 0x4E00));
        else
            text += kind == 8 ? u"\\n" : u"\\u00e9";
    }
    text += u'"';
}

void AppendJsonLine(std::u16string& text, Random& random)
{
    text += u"{\"id\": ";
    AppendAscii(text, std::to_string(random.Below(10000000)));
    text += u", \"name\": ";
    AppendJsonString(text, random);
    text += u", \"score\": ";
    AppendAscii(text, std::to_string(random.Below(1000)) + "." + std::to_string(random.Below(100)) + "e-1");
    text += random.Below(2) ? u", \"active\": true" : u", \"active\": false";
    text += u", \"tags\": [";
    for (std::uint32_t n = random.Below(4); n > 0; --n) {
        AppendJsonString(text, random);
        // n counts down to 1 at the last tag, which takes no comma.
        if (n > 1)
            text += u", ";
    }
    text += u"], \"address\": {\"city\": ";
    AppendJsonString(text, random);
    text += u", \"geo\": [-";
    AppendAscii(text, std::to_string(random.Below(90)) + "." + std::to_string(random.Below(1000000)));
    text += u", ";
    AppendAscii(text, std::to_string(random.Below(180)) + "." + std::to_string(random.Below(1000000)));
    text += u"]}, \"parent\": null, \"extra\": {}}";
}

}  // namespace

std::u16string MakeInput(InputKind kind, std::size_t bytes)
{
    const std::size_t units = bytes / sizeof(char16_t);
    // A seed per kind, independent of the size: a smaller text is the beginning of a larger one of
    // its kind.
    Random random(static_cast<std::uint32_t>(kind) + 1);
    std::u16string text;
    // The last line may pass the target; a hex line adds up to 514 units with its line end, which
    // the spare room holds.
    text.reserve(units + 1024);
    while (text.size() < units) {
        switch (kind) {
        case InputKind::MixedText: AppendMixedLine(text, random); break;
        case InputKind::HexLines: AppendHexLine(text, random); break;
        case InputKind::BinLines: AppendBinLine(text, random); break;
        case InputKind::JsonLines: AppendJsonLine(text, random); break;
        }
        text += u"\r\n";
    }
    return text;
}

const std::u16string& Input(InputKind kind, std::size_t bytes)
{
    // Map nodes do not move, so returned references stay valid as other texts are added. Nothing
    // locks the map: call from one thread at a time.
    static std::map<std::pair<InputKind, std::size_t>, std::u16string> cache;
    auto [it, inserted] = cache.try_emplace({kind, bytes});
    if (inserted)
        it->second = MakeInput(kind, bytes);
    return it->second;
}

}  // namespace bench
