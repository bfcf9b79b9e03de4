#include "util/IcuConverter.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <memory>
#include <utility>
#include <vector>

namespace util {
namespace {

// Units or bytes converted per call into the converter.
constexpr std::size_t kChunk = 4096;

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// The thread's open converter for the encoding, or null when ICU knows no such encoding. A
// converter is not thread-safe, hence one per thread; a program uses only one or two names.
UConverter* CachedConverter(const char* encoding)
{
    thread_local std::vector<std::pair<std::string, ConverterPtr>> cache;
    if (encoding == nullptr || *encoding == '\0') {
        return nullptr;  // ucnv_open would give the platform's default converter instead
    }
    for (auto& [name, converter] : cache) {
        if (name == encoding) {
            return converter.get();
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr converter(ucnv_open(encoding, &status));
    if (U_FAILURE(status) || !converter) {
        return nullptr;
    }
    cache.emplace_back(encoding, std::move(converter));
    return cache.back().second.get();
}

// To-Unicode callback that writes U+FFFD for every invalid or unmappable sequence (ICU's own
// substitute callback writes U+001A instead for some single-byte encodings).
void U_CALLCONV WriteReplacementCharacter(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                                          UConverterCallbackReason reason, UErrorCode* status)
{
    if (reason > UCNV_IRREGULAR) {
        return;  // reset, close or clone: nothing to write
    }
    static const UChar kReplacement = 0xFFFD;
    *status = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, status);
}

// From-Unicode callback that writes "?" in the encoding for every character the encoding cannot
// represent. ICU's own substitute callback silently drops the default-ignorable ones (U+200B,
// U+00AD, U+FEFF, ...), which would make such characters vanish from the bytes, and its
// substitute in UTF-16 is U+FFFD. The context, when not null, counts them.
void U_CALLCONV WriteSubstitute(const void* context, UConverterFromUnicodeArgs* args, const UChar*, int32_t, UChar32,
                                UConverterCallbackReason reason, UErrorCode* status)
{
    if (reason > UCNV_IRREGULAR) {
        return;  // reset, close or clone: nothing to write
    }
    if (context != nullptr) {
        ++*static_cast<std::size_t*>(const_cast<void*>(context));
    }
    *status = U_ZERO_ERROR;
    static const UChar kQuestionMark = u'?';
    const UChar* source = &kQuestionMark;
    ucnv_cbFromUWriteUChars(args, &source, source + 1, 0, status);
}

}  // namespace

std::optional<std::string> IcuEncode(const char* encoding, std::u16string_view text, std::size_t* unmappable,
                                     Stage stage)
{
    UConverter* converter = CachedConverter(encoding);
    if (converter == nullptr) {
        return std::nullopt;
    }
    if (text.empty()) {
        return std::string();
    }
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setFromUCallBack(converter, WriteSubstitute, unmappable, nullptr, nullptr, &status);
    ucnv_resetFromUnicode(converter);

    // Converted through a small buffer into a string reserved for the longest result: only the
    // bytes written are ever touched, so a big text costs no clearing of memory it never uses.
    std::string out;
    out.reserve(text.size() * static_cast<std::size_t>(ucnv_getMaxCharSize(converter)));
    char buffer[kChunk];
    const UChar* source = text.data();
    const UChar* const sourceEnd = source + text.size();
    LoopProgress progress(text.size(), stage);
    do {
        progress.At(static_cast<std::size_t>(source - text.data()));
        char* target = buffer;
        status = U_ZERO_ERROR;
        ucnv_fromUnicode(converter, &target, buffer + kChunk, &source, sourceEnd, nullptr, true, &status);
        out.append(buffer, static_cast<std::size_t>(target - buffer));
    } while (status == U_BUFFER_OVERFLOW_ERROR);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    progress.Finish();
    return out;
}

std::optional<std::u16string> IcuDecode(const char* encoding, std::string_view bytes, InvalidBytes onInvalid,
                                        Stage stage)
{
    UConverter* converter = CachedConverter(encoding);
    if (converter == nullptr) {
        return std::nullopt;
    }
    if (bytes.empty()) {
        return std::u16string();
    }
    UErrorCode status = U_ZERO_ERROR;
    if (onInvalid == InvalidBytes::Fail) {
        ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    } else {
        ucnv_setToUCallBack(converter, WriteReplacementCharacter, nullptr, nullptr, nullptr, &status);
    }
    ucnv_resetToUnicode(converter);

    // One unit per byte is enough for nearly every encoding (the string grows otherwise); as in
    // IcuEncode, only what is written is touched.
    std::u16string out;
    out.reserve(bytes.size());
    UChar buffer[kChunk];
    const char* source = bytes.data();
    const char* const sourceEnd = source + bytes.size();
    LoopProgress progress(bytes.size(), stage);
    do {
        progress.At(static_cast<std::size_t>(source - bytes.data()));
        UChar* target = buffer;
        status = U_ZERO_ERROR;
        ucnv_toUnicode(converter, &target, buffer + kChunk, &source, sourceEnd, nullptr, true, &status);
        out.append(buffer, static_cast<std::size_t>(target - buffer));
    } while (status == U_BUFFER_OVERFLOW_ERROR);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    progress.Finish();
    return out;
}

}  // namespace util
