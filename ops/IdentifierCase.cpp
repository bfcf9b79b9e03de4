#include "ops/IdentifierCase.h"

#include <unicode/casemap.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>

#include "ops/LineOps.h"
#include "util/LoopProgress.h"
#include "util/Utf.h"

namespace ops {

namespace {

enum class Kind { Upper, Lower, Uncased, Digit, Mark, Separator };

Kind KindOf(UChar32 c)
{
    // ASCII, most of every name, without asking ICU.
    if (c < 0x80) {
        if (c >= u'a' && c <= u'z')
            return Kind::Lower;
        if (c >= u'A' && c <= u'Z')
            return Kind::Upper;
        return c >= u'0' && c <= u'9' ? Kind::Digit : Kind::Separator;
    }
    switch (u_charType(c)) {
    case U_UPPERCASE_LETTER:
    case U_TITLECASE_LETTER: return Kind::Upper;
    case U_LOWERCASE_LETTER: return Kind::Lower;
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER: return Kind::Uncased;
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER: return Kind::Digit;
    case U_NON_SPACING_MARK:
    case U_COMBINING_SPACING_MARK:
    case U_ENCLOSING_MARK: return Kind::Mark;
    default: return Kind::Separator;
    }
}

// The character at pos, which moves past it (a lone surrogate is a character of its own).
UChar32 CodePointAt(std::u16string_view name, std::size_t& pos)
{
    const char16_t unit = name[pos++];
    if (util::IsHighSurrogate(unit) && pos < name.size() && util::IsLowSurrogate(name[pos]))
        return static_cast<UChar32>(util::CombineSurrogates(unit, name[pos++]));
    return unit;
}

// The kind of the first character from pos on that is not a mark (Separator at the end).
Kind NextKindAfterMarks(std::u16string_view name, std::size_t pos)
{
    while (pos < name.size()) {
        const Kind kind = KindOf(CodePointAt(name, pos));
        if (kind != Kind::Mark)
            return kind;
    }
    return Kind::Separator;
}

// Calls f with each word of name, in order.
template <class Visit> void ForEachWord(std::u16string_view name, Visit f)
{
    constexpr std::size_t kNone = std::u16string_view::npos;
    std::size_t wordStart = kNone;
    Kind previous = Kind::Separator;  // of the word's last character that is not a mark
    for (std::size_t pos = 0; pos < name.size();) {
        const std::size_t start = pos;
        const Kind kind = KindOf(CodePointAt(name, pos));
        if (kind == Kind::Separator) {
            if (wordStart != kNone)
                f(name.substr(wordStart, start - wordStart));
            wordStart = kNone;
            continue;
        }
        if (wordStart == kNone) {
            wordStart = start;
            previous = kind;
            continue;
        }
        if (kind == Kind::Mark)
            continue;
        const bool afterSmallOrDigit = previous == Kind::Lower || previous == Kind::Digit;
        const bool endsCapitals = previous == Kind::Upper && NextKindAfterMarks(name, pos) == Kind::Lower;
        if (kind == Kind::Upper && (afterSmallOrDigit || endsCapitals)) {
            f(name.substr(wordStart, start - wordStart));
            wordStart = start;
        }
        previous = kind;
    }
    if (wordStart != kNone)
        f(name.substr(wordStart));
}

enum class Mapping { Lower, Upper, Capitalized };

// ICU takes at most 2^31 - 1 units at once: a longer word is mapped a piece at a time, each piece
// ending between two characters.
constexpr std::size_t kPieceUnits = std::size_t{1} << 20;

// Appends the piece mapped (the title case mapping of its first character and the lower case
// mapping of the rest for Capitalized), in the root locale.
void AppendMappedPiece(std::u16string& out, std::u16string_view piece, Mapping mapping)
{
    const auto length = static_cast<std::int32_t>(piece.size());
    const std::size_t start = out.size();
    // Case mappings grow a text at most threefold (ΐ becomes three characters).
    out.resize(start + piece.size() * 3);
    const auto capacity = static_cast<std::int32_t>(piece.size() * 3);
    char16_t* dest = out.data() + start;
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t written = 0;
    switch (mapping) {
    case Mapping::Lower:
        written = icu::CaseMap::toLower("", 0, piece.data(), length, dest, capacity, nullptr, status);
        break;
    case Mapping::Upper:
        written = icu::CaseMap::toUpper("", 0, piece.data(), length, dest, capacity, nullptr, status);
        break;
    case Mapping::Capitalized:
        written = icu::CaseMap::toTitle("", U_TITLECASE_WHOLE_STRING | U_TITLECASE_NO_BREAK_ADJUSTMENT, nullptr,
                                        piece.data(), length, dest, capacity, nullptr, status);
        break;
    }
    if (U_FAILURE(status)) {
        // Only memory fails here: the capacity is enough for every mapping.
        out.resize(start);
        throw std::bad_alloc();
    }
    out.resize(start + static_cast<std::size_t>(written));
}

char16_t AsciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 0x20) : c;
}

char16_t AsciiUpper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 0x20) : c;
}

// True when the ASCII rules map the word as Unicode's do: beyond ASCII it holds only characters
// that no case mapping changes (Chinese, digits, most marks).
bool MapsAsAscii(std::u16string_view word)
{
    return std::all_of(word.begin(), word.end(), [](char16_t c) {
        return c < 0x80 || (!util::IsSurrogate(c) && !u_hasBinaryProperty(c, UCHAR_CHANGES_WHEN_CASEMAPPED));
    });
}

void AppendMapped(std::u16string& out, std::u16string_view word, Mapping mapping)
{
    if (MapsAsAscii(word)) {
        for (std::size_t i = 0; i < word.size(); ++i) {
            const bool upper = mapping == Mapping::Upper || (mapping == Mapping::Capitalized && i == 0);
            out += upper ? AsciiUpper(word[i]) : AsciiLower(word[i]);
        }
        return;
    }
    while (!word.empty()) {
        std::size_t size = std::min(word.size(), kPieceUnits);
        if (size < word.size() && util::IsHighSurrogate(word[size - 1]))
            ++size;
        AppendMappedPiece(out, word.substr(0, size), mapping);
        word.remove_prefix(size);
        if (mapping == Mapping::Capitalized)
            mapping = Mapping::Lower;
    }
}

struct Style {
    char16_t separator;  // between words, or 0
    Mapping first;       // of the first word
    Mapping others;      // of every other word
};

Style StyleOf(IdentifierCase style)
{
    switch (style) {
    case IdentifierCase::Camel: return {0, Mapping::Lower, Mapping::Capitalized};
    case IdentifierCase::Pascal: return {0, Mapping::Capitalized, Mapping::Capitalized};
    case IdentifierCase::Snake: return {u'_', Mapping::Lower, Mapping::Lower};
    case IdentifierCase::Constant: return {u'_', Mapping::Upper, Mapping::Upper};
    case IdentifierCase::Kebab: return {u'-', Mapping::Lower, Mapping::Lower};
    }
    return {};
}

}  // namespace

std::vector<std::u16string_view> IdentifierWords(std::u16string_view name)
{
    std::vector<std::u16string_view> words;
    ForEachWord(name, [&words](std::u16string_view word) { words.push_back(word); });
    return words;
}

std::u16string ToIdentifierCase(std::u16string_view text, IdentifierCase style)
{
    const Style chosen = StyleOf(style);
    std::u16string out;
    out.reserve(text.size() + text.size() / 8);
    ForEachLine(text, [&](std::u16string_view line, std::u16string_view lineBreak) {
        // A line of many megabytes is cancelled promptly too.
        util::LoopProgress progress(line.size(), util::Stage::Nested);
        bool first = true;
        ForEachWord(line, [&](std::u16string_view word) {
            progress.At(static_cast<std::size_t>(word.data() - line.data()));
            if (!first && chosen.separator != 0)
                out += chosen.separator;
            AppendMapped(out, word, first ? chosen.first : chosen.others);
            first = false;
        });
        out += lineBreak;
    });
    return out;
}

}  // namespace ops
