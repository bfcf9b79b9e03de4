/*
 * Converts between std::u16string and QString by reading the same 16-bit units through the other
 * type, so lone surrogates and zero units survive.
 */
#include "app/TextBinding.h"

namespace app {

QString ToQString(std::u16string_view text)
{
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

std::u16string_view ToU16View(const QString& text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

std::u16string ToU16String(const QString& text)
{
    return std::u16string(ToU16View(text));
}

}  // namespace app
