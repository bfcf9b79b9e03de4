#pragma once
// The running program's path and the file version recorded in an executable.

#include <string>

namespace util {

// The full path of the running executable.
std::u16string GetModulePath();

// The file version recorded in the file at path, as four decimal numbers joined by dots, or the
// empty string when the file holds none. Programs of this project record their version as a
// marker in their read-only data (see the definition of kVersionMarker).
std::u16string GetFileVersionString(const std::u16string& path);

}  // namespace util
