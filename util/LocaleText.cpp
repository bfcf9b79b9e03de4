#include "util/LocaleText.h"

#include "util/IcuConverter.h"
#include "util/Utf.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace util {
namespace {

std::string FindUserCodeset()
{
    // A private locale object built from the environment, as setlocale(LC_ALL, "") would
    // choose it, without touching the process-wide locale.
    const locale_t userLocale = ::newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
    if (userLocale == static_cast<locale_t>(0)) {
        return "UTF-8";
    }
    std::string codeset = ::nl_langinfo_l(CODESET, userLocale);
    ::freelocale(userLocale);
    if (codeset.empty()) {
        return "UTF-8";
    }
    // The plain "C" locale (glibc names its codeset ANSI_X3.4-1968) can only hold ASCII: a user
    // without LANG would see every other character of the saved text turned into "?". Read and
    // write UTF-8 there instead, which keeps ASCII files as they are.
    return codeset == "ANSI_X3.4-1968" ? "UTF-8" : codeset;
}

bool IsUtf8(const std::string& codeset)
{
    return ::strcasecmp(codeset.c_str(), "UTF-8") == 0 || ::strcasecmp(codeset.c_str(), "UTF8") == 0;
}

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

bool StartsWith(std::string_view bytes, std::string_view prefix)
{
    return bytes.substr(0, prefix.size()) == prefix;
}

std::u16string DecodeUtf16(std::string_view bytes, bool bigEndian)
{
    std::u16string text(bytes.size() / 2, u'\0');
    LoopProgress progress(text.size());
    ForEachStride(progress, 0, text.size(), [&](std::size_t i, std::size_t stop) {
        for (; i < stop; ++i) {
            const auto first = static_cast<unsigned char>(bytes[2 * i]);
            const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
            text[i] = static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
        }
        return i;
    });
    progress.Finish();
    return text;
}

std::string EncodeUtf16(std::u16string_view text, bool bigEndian)
{
    std::string bytes(bigEndian ? kUtf16BeBom : kUtf16LeBom);
    bytes.reserve(2 + 2 * text.size());
    LoopProgress progress(text.size());
    ForEachStride(progress, 0, text.size(), [&](std::size_t from, std::size_t stop) {
        for (const char16_t c : text.substr(from, stop - from)) {
            const char high = static_cast<char>(c >> 8);
            const char low = static_cast<char>(c & 0xFF);
            bytes += bigEndian ? high : low;
            bytes += bigEndian ? low : high;
        }
        return stop;
    });
    progress.Finish();
    return bytes;
}

}  // namespace

namespace {

// The UTF-8 text of bytes that stand at offset in their file (after a byte-order mark).
DecodedFile DecodeUtf8At(std::string_view bytes, std::size_t offset)
{
    DecodedFile result;
    Utf8Faults faults;
    result.text = FromUtf8Replacing(bytes, &faults, Stage::Own);
    if (faults.count != 0) {
        faults.firstOffset += offset;
        result.faithful = false;
        result.problem = DescribeUtf8Faults(faults);
    }
    return result;
}

}  // namespace

DecodedFile DecodeUtf8Text(std::string_view bytes)
{
    return DecodeUtf8At(bytes, 0);
}

DecodedFile DecodeTextFile(std::string_view bytes)
{
    if (StartsWith(bytes, kUtf8Bom)) {
        DecodedFile result = DecodeUtf8At(bytes.substr(kUtf8Bom.size()), kUtf8Bom.size());
        result.encoding = FileEncoding::Utf8Bom;
        return result;
    }
    if (StartsWith(bytes, kUtf16LeBom) || StartsWith(bytes, kUtf16BeBom)) {
        const bool bigEndian = StartsWith(bytes, kUtf16BeBom);
        DecodedFile result;
        result.encoding = bigEndian ? FileEncoding::Utf16BeBom : FileEncoding::Utf16LeBom;
        result.text = DecodeUtf16(bytes.substr(2), bigEndian);
        if (bytes.size() % 2 != 0) {
            result.faithful = false;
            result.problem = "末尾多出半个 UTF-16 单元";
            result.text += u'\uFFFD';
        }
        return result;
    }
    static const std::string codeset = UserCodeset();
    if (IsUtf8(codeset)) {
        return DecodeUtf8Text(bytes);
    }
    DecodedFile result;
    ProgressPasses passes(2);  // the strict try, then the decoding with replacements
    if (auto decoded = IcuDecode(codeset.c_str(), bytes, InvalidBytes::Fail, Stage::Own)) {
        result.text = std::move(*decoded);
        return result;
    }
    passes.Next();
    result.faithful = false;
    result.problem = "不是有效的 " + codeset + " 编码";
    result.text = DecodeFromUser(bytes);
    return result;
}

std::string EncodeTextFile(std::u16string_view text, FileEncoding encoding, FileEncoding* used)
{
    // Each pass over the text is a pass of one run of progress (util/Progress.h): the look for
    // lone surrogates, the encoding, its check by decoding back, and the encoding that replaces
    // an inexact one. A path that needs fewer skips the rest.
    ProgressPasses passes(4);
    const bool loneSurrogate = HasLoneSurrogate(text, Stage::Own);
    passes.Next();
    if (encoding == FileEncoding::UserCodeset) {
        const bool leadingMark = !text.empty() && text.front() == u'\uFEFF';
        if (!leadingMark && !loneSurrogate) {
            std::optional<std::string> encoded;
            if (UserCodesetIsUtf8()) {
                encoded = ToUtf8(text, Stage::Own);
            } else {
                // Exact only if it decodes back to the same text.
                encoded = EncodeForUser(text, Stage::Own);
                passes.Next();
                const auto back = IcuDecode(UserCodeset().c_str(), *encoded, InvalidBytes::Fail, Stage::Own);
                if (!back || *back != text)
                    encoded.reset();
            }
            if (encoded) {
                if (used)
                    *used = encoding;
                return std::move(*encoded);
            }
        }
        encoding = FileEncoding::Utf8Bom;
        passes.Next();
        passes.Next();
    }
    if (encoding == FileEncoding::Utf8Bom && loneSurrogate)
        encoding = FileEncoding::Utf16LeBom;
    if (used)
        *used = encoding;
    switch (encoding) {
    case FileEncoding::Utf16LeBom: return EncodeUtf16(text, false);
    case FileEncoding::Utf16BeBom: return EncodeUtf16(text, true);
    default: return std::string(kUtf8Bom) + ToUtf8(text, Stage::Own);
    }
}

std::string DescribeUtf8Faults(const Utf8Faults& faults)
{
    return "有 " + std::to_string(faults.count) + " 处字节不是有效的 UTF-8，第一处在第 " +
           std::to_string(faults.firstLine) + " 行第 " + std::to_string(faults.firstColumn) + " 列，即文件的第 " +
           std::to_string(faults.firstOffset + 1) + " 个字节";
}

std::string UserCodeset()
{
    static const std::string codeset = FindUserCodeset();
    return codeset;
}

bool UserCodesetIsUtf8()
{
    static const bool utf8 = IsUtf8(UserCodeset());
    return utf8;
}

std::string IcuLocaleOf(std::string_view posixName)
{
    const std::string_view name = posixName.substr(0, posixName.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX")
        return {};
    return std::string(name);
}

std::string UserCollationLocale()
{
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0')
            return IcuLocaleOf(value);
    }
    return {};
}

std::string EncodeForUser(std::u16string_view text, Stage stage)
{
    static const std::string codeset = UserCodeset();
    if (!IsUtf8(codeset)) {
        if (auto encoded = IcuEncode(codeset.c_str(), text, nullptr, stage)) {
            return std::move(*encoded);
        }
    }
    return ToUtf8(text, stage);  // UTF-8, or a codeset that ICU does not know
}

std::u16string DecodeFromUser(std::string_view bytes)
{
    static const std::string codeset = UserCodeset();
    if (!IsUtf8(codeset)) {
        if (auto decoded = IcuDecode(codeset.c_str(), bytes, InvalidBytes::Replace)) {
            return std::move(*decoded);
        }
    }
    return FromUtf8Replacing(bytes);
}

}  // namespace util
