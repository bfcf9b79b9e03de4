#include "util/CodePage.h"

#include "util/IcuConverter.h"

namespace util {
namespace {

// ICU's name of the Windows code page 936 (GBK) table.
constexpr char kCodePage936[] = "windows-936";

}  // namespace

std::string WideToMultiByte(std::u16string_view text)
{
    text = text.substr(0, text.find(u'\0'));
    return IcuEncode(kCodePage936, text).value_or(std::string());
}

std::u16string MultiByteToWide(std::string_view bytes)
{
    bytes = bytes.substr(0, bytes.find('\0'));
    return IcuDecode(kCodePage936, bytes, InvalidBytes::Fail).value_or(std::u16string());
}

}  // namespace util
