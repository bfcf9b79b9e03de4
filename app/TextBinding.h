#pragma once
// Workspace text (std::u16string) to Qt's QString and back, unit for unit.

#include <QString>

#include <string>
#include <string_view>

namespace app {

// UTF-16 both ways, unit for unit (no byte-order-mark handling, unlike QString::fromUtf16).
QString ToQString(std::u16string_view text);
std::u16string ToU16String(const QString& text);
// The same without a copy, valid while text lives unchanged.
std::u16string_view ToU16View(const QString& text);

}  // namespace app
