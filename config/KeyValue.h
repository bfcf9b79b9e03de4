#pragma once
// The key and value store behind the configuration file: key=value lines, written with CR LF
// in the encoding of the user's default locale.

#include <cstdint>
#include <map>
#include <string>

namespace Entity {

template <class Key, class Value, class Separator> class CKeyValue {
public:
    CKeyValue() = default;
    virtual ~CKeyValue() = default;

    // Adds the file's entries to the store; false when the file cannot be opened.
    // A FIFO or device is never opened, a symbolic link never followed (false); bytes that do
    // not decode exactly are read with U+FFFD in their place.
    bool LoadFromFile(const Key& fileName);
    // Adds the entries of the file's decoded text.
    void LoadFromText(const std::u16string& text);
    // Replaces the file's content with the entries; false when the file cannot be written.
    // The file is written beside and renamed into place, so a failed save keeps the old file.
    // A symbolic link, a file that is not regular, or one with other names (hard links) at the
    // name is never written (false).
    bool SaveToFile(const Key& fileName);

    std::map<Key, Value> m_map;
    Separator m_separator = Separator(':');
};

// The one instantiation the program uses.
using ConfigStore = CKeyValue<std::u16string, std::u16string, char16_t>;
extern template class CKeyValue<std::u16string, std::u16string, char16_t>;

// Reads a decimal integer from the start of text as a stream would (leading white space, an
// optional sign, digits); 0 when there is none or it is outside the 32-bit range.
std::int32_t WStringToInt(const std::u16string& text);

// The decimal digits of value, with "-" for negative values.
std::string IntToString(std::int32_t value);

}  // namespace Entity
