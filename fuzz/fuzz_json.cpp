// LayOutJson of any text, in both layouts: it either lays the text out or names an error at a
// place inside the text, the same one in both layouts (unless only indenting is too deep); and a
// layout read back gives itself, and the other layout the other's result.

#include <string>
#include <variant>

#include "fuzz/FuzzSupport.h"
#include "ops/Json.h"

namespace {

using Result = std::variant<std::u16string, ops::JsonError>;

const std::u16string* Text(const Result& result)
{
    return std::get_if<std::u16string>(&result);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::u16string text = fuzz::TextFromBytes(fuzz::AsBytes(data, size));
    const Result indented = ops::LayOutJson(text, ops::JsonLayout::Indented);
    const Result minified = ops::LayOutJson(text, ops::JsonLayout::Minified);

    if (const auto* error = std::get_if<ops::JsonError>(&minified)) {
        FUZZ_CHECK(error->offset <= text.size());
        FUZZ_CHECK(!ops::JsonProblemText(error->problem).empty());
        const ops::TextPlace place = ops::PlaceOf(text, error->offset);
        FUZZ_CHECK(place.line >= 1 && place.column >= 1 && place.column <= error->offset + 1);
        const auto* same = std::get_if<ops::JsonError>(&indented);
        FUZZ_CHECK(same != nullptr);
        FUZZ_CHECK(same->problem == error->problem || same->problem == ops::JsonProblem::TooDeep);
        return 0;
    }
    const std::u16string& small = *Text(minified);
    // Minified: no white space outside strings but the breaks between values.
    FUZZ_CHECK(Text(ops::LayOutJson(small, ops::JsonLayout::Minified)) != nullptr);
    FUZZ_CHECK(*Text(ops::LayOutJson(small, ops::JsonLayout::Minified)) == small);
    if (const auto* error = std::get_if<ops::JsonError>(&indented)) {
        FUZZ_CHECK(error->problem == ops::JsonProblem::TooDeep);
        return 0;
    }
    const std::u16string& wide = *Text(indented);
    const Result again = ops::LayOutJson(wide, ops::JsonLayout::Indented);
    FUZZ_CHECK(Text(again) != nullptr && *Text(again) == wide);
    const Result back = ops::LayOutJson(wide, ops::JsonLayout::Minified);
    FUZZ_CHECK(Text(back) != nullptr && *Text(back) == small);
    return 0;
}
