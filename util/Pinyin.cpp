/*
 * Builds a string of lower-case initials by walking a text one code point at a time. ASCII letters
 * and digits are taken directly, while Han characters go singly through a transliterator that is
 * made on first use and kept for later calls. Without it, Han characters are left out and the
 * ASCII part still works.
 */
#include "util/Pinyin.h"

#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/unistr.h>

#include <memory>

namespace util {

namespace {

// Han to Latin with tone marks, then the marks removed: 大 becomes "da". Null when the
// transliteration rules are not available.
const icu::Transliterator* HanToAscii()
{
    // A failed creation is kept as well: the null stays for the rest of the run.
    static const std::unique_ptr<icu::Transliterator> transliterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> made(
            icu::Transliterator::createInstance(icu::UnicodeString(u"Han-Latin; Latin-ASCII"), UTRANS_FORWARD, status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return transliterator.get();
}

bool IsHan(UChar32 c)
{
    UErrorCode status = U_ZERO_ERROR;
    return uscript_getScript(c, &status) == USCRIPT_HAN && U_SUCCESS(status);
}

char16_t Lower(UChar32 c)
{
    return static_cast<char16_t>(c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c);
}

}  // namespace

std::u16string PinyinInitials(std::u16string_view text)
{
    std::u16string initials;
    const icu::Transliterator* toAscii = HanToAscii();
    // Read-only aliasing of the text, without a copy.
    const icu::UnicodeString whole(false, text.data(), static_cast<std::int32_t>(text.size()));
    // Steps by code point, so a Han character stored as a surrogate pair is read once, whole.
    for (std::int32_t i = 0; i < whole.length(); i = whole.moveIndex32(i, 1)) {
        const UChar32 c = whole.char32At(i);
        if (c >= 0 && c < 0x80) {
            if ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))
                initials += Lower(c);
        } else if (toAscii && IsHan(c)) {
            icu::UnicodeString reading(c);
            toAscii->transliterate(reading);
            // A character the rules leave unchanged is still non-ASCII here and adds nothing.
            if (!reading.isEmpty() && reading.charAt(0) < 0x80)
                initials += Lower(reading.charAt(0));
        }
    }
    return initials;
}

}  // namespace util
