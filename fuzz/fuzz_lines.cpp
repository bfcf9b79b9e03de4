// The orders of lines and the identifier cases on any text. Sorting and dropping repeated lines
// twice gives what once gives; reversing a text that ends with a break twice gives the text; the
// orders keep every line of the text, and its count of breaks; the UTF-8 path of the command line
// gives the bytes of the UTF-16 path. The identifier cases keep the lines and their breaks.

#include <algorithm>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "ops/IdentifierCase.h"
#include "ops/LineOps.h"
#include "util/Utf.h"

namespace {

using ops::LineOrder;

std::size_t CountOf(std::u16string_view text, char16_t unit)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), unit));
}

// The units of text in order, for comparing two texts as multisets of units.
std::u16string Sorted(std::u16string text)
{
    std::sort(text.begin(), text.end());
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::u16string text = fuzz::TextFromBytes(fuzz::AsBytes(data, size));
    const bool finalBreak = text.empty() || text.back() == u'\n';
    // A line that itself ends with a CR reads, once an LF follows it at its new place, as a line
    // whose break is that CR LF: twice is then not once.
    const bool noLineEndsWithCr = text.find(u"\r\r\n") == std::u16string::npos && !text.ends_with(u'\r');
    for (const LineOrder order :
         {LineOrder::CodePoint, LineOrder::Natural, LineOrder::Numeric, LineOrder::Reversed, LineOrder::Unique}) {
        const std::u16string out = ops::ReorderLines(text, order, "zh");
        if (order == LineOrder::Unique) {
            FUZZ_CHECK(out.size() <= text.size());
            FUZZ_CHECK(ops::ReorderLines(out, order, "zh") == out || !noLineEndsWithCr);
        } else {
            // The same lines and breaks in another order: the same units, the same count of LFs.
            FUZZ_CHECK(Sorted(out) == Sorted(text));
            FUZZ_CHECK(CountOf(out, u'\n') == CountOf(text, u'\n'));
        }
        if (order == LineOrder::Reversed && finalBreak && noLineEndsWithCr)
            FUZZ_CHECK(ops::ReorderLines(out, order, "zh") == text);
        if (order != LineOrder::Reversed && order != LineOrder::Unique && noLineEndsWithCr)
            FUZZ_CHECK(ops::ReorderLines(out, order, "zh") == out);
        if (!util::HasLoneSurrogate(text)) {
            const std::string utf8 = util::ToUtf8(text);
            FUZZ_CHECK(ops::ReorderLines(utf8, order, ops::WrittenBreaks::AsTheyAre, "zh") == util::ToUtf8(out));
        }
    }
    for (const ops::IdentifierCase style :
         {ops::IdentifierCase::Camel, ops::IdentifierCase::Pascal, ops::IdentifierCase::Snake,
          ops::IdentifierCase::Constant, ops::IdentifierCase::Kebab}) {
        const std::u16string out = ops::ToIdentifierCase(text, style);
        FUZZ_CHECK(CountOf(out, u'\n') == CountOf(text, u'\n'));
    }
    return 0;
}
