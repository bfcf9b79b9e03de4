/*
 * Turns configuration text into a map of keys and values and back again, and converts between text
 * and 32-bit integers. Loading reads and decodes a whole file, then splits it into lines that go
 * into m_map with folded keys. Saving walks the same map in key order and builds the full text
 * before anything is written. Both directions split or join on m_separator, so it has to be the
 * same for a file to read back alike.
 */
#include "config/KeyValue.h"

#include "util/AtomicFile.h"
#include "util/ByteString.h"
#include "util/FileState.h"
#include "util/LocaleText.h"
#include "util/Utf.h"

#include <limits>

namespace Entity {
namespace {

// Keys are folded to lower case for the ASCII letters only, the same in every locale.
template <class Text> Text LowerAsciiLetters(Text text)
{
    for (auto& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<typename Text::value_type>(c - 'A' + 'a');
        }
    }
    return text;
}

}  // namespace

template <class Key, class Value, class Separator>
bool CKeyValue<Key, Value, Separator>::LoadFromFile(const Key& fileName)
{
    const util::FileRead file = util::ReadRegularFile(util::ToUtf8(fileName), util::Links::Refuse);
    if (file.status != util::FileRead::Status::Read) {
        return false;
    }
    // Entries already in m_map stay unless the file has the same key; a failed read returns above,
    // before the map is touched.
    LoadFromText(util::DecodeTextFile(file.bytes).text);
    return true;
}

template <class Key, class Value, class Separator>
void CKeyValue<Key, Value, Separator>::LoadFromText(const std::u16string& text)
{
    static const std::u16string kSpace = u" ";
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find(u'\n', start);
        // Set before end steps back over a CR, so the scan resumes after the LF: in "a\r\nb" the
        // first line is [0, 1) and the next starts at 3.
        const std::size_t next = end == std::u16string::npos ? text.size() : end + 1;
        if (end == std::u16string::npos) {
            end = text.size();
        } else if (end > start && text[end - 1] == u'\r') {
            --end;  // the CR of a CR LF line end
        }
        std::u16string line = text.substr(start, end - start);
        start = next;

        util::TrimWide(line, kSpace, true);
        if (line.empty()) {
            continue;
        }
        // Only the first separator splits: with ':', "a:b:c" gives key "a" and value "b:c". A
        // repeated key keeps its last value.
        const std::size_t separator = line.find(m_separator);
        if (separator == std::u16string::npos) {
            m_map[LowerAsciiLetters(line)] = Value();
        } else {
            m_map[LowerAsciiLetters(line.substr(0, separator))] = line.substr(separator + 1);
        }
    }
}

template <class Key, class Value, class Separator>
bool CKeyValue<Key, Value, Separator>::SaveToFile(const Key& fileName)
{
    std::size_t length = 0;
    for (const auto& [key, value] : m_map) {
        length += key.size() + 1 + value.size() + 2;
    }
    std::u16string text;
    text.reserve(length);
    for (const auto& [key, value] : m_map) {
        text += LowerAsciiLetters(key);
        // An empty value is written as the bare key, which LoadFromText reads back as an empty
        // value.
        if (!value.empty()) {
            text += m_separator;
            text += value;
        }
        text += u"\r\n";
    }
    // Written beside the file and renamed over it, so a failed save leaves the old file whole; a
    // link or a file with other names is left alone.
    return util::WriteFileAtomically(util::ToUtf8(fileName),
                                     util::EncodeTextFile(text, util::FileEncoding::UserCodeset), nullptr,
                                     util::AtomicFile::Target::OwnFile);
}

// The member bodies are visible only here, so another set of template arguments needs its own
// instantiation in this file.
template class CKeyValue<std::u16string, std::u16string, char16_t>;

std::int32_t WStringToInt(const std::u16string& text)
{
    std::size_t pos = text.find_first_not_of(util::kBlankChars);
    if (pos == std::u16string::npos) {
        return 0;
    }
    const bool negative = text[pos] == u'-';
    if (text[pos] == u'-' || text[pos] == u'+') {
        ++pos;
    }
    // The magnitude is gathered in 64 bits and stops growing once it is out of range anyway.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    const std::size_t firstDigit = pos;
    for (; pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9'; ++pos) {
        // The largest magnitude let through is 2147483648, so the result is at most 21474836489,
        // far from overflowing.
        if (magnitude <= kLimit) {
            magnitude = magnitude * 10 + (text[pos] - u'0');
        }
    }
    if (pos == firstDigit) {
        return 0;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    // "-2147483648" passes, while "2147483648" gives 0 rather than the nearest limit.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
        return 0;
    }
    return static_cast<std::int32_t>(value);
}

std::string IntToString(std::int32_t value)
{
    return std::to_string(value);
}

}  // namespace Entity
