// RegexReplace and RegexFind with a fuzzed pattern, format and text (three fields split at the
// byte FF). Nothing may crash or run away (the engine's match limits turn a slow pattern into a
// failure), a failed replacement leaves the result alone, replacing each match by itself ("$&")
// gives the text back, and a pattern that Find does not match leaves the text unchanged.

#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "ops/Regex.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096)
        return 0;
    const std::vector<std::string_view> fields = fuzz::SplitFields(fuzz::AsBytes(data, size), 3);
    const std::u16string pattern = fuzz::TextFromBytes(fields[0]);
    const std::u16string format = fuzz::TextFromBytes(fields[1]);
    const std::u16string text = fuzz::TextFromBytes(fields[2]);

    const std::u16string untouched = u"\x1F untouched";
    std::u16string replaced = untouched;
    const bool ok = ops::RegexReplace(text, pattern, format, replaced);
    if (!ok)
        FUZZ_CHECK(replaced == untouched);

    std::u16string identity = untouched;
    const bool identityOk = ops::RegexReplace(text, pattern, u"$&", identity);
    FUZZ_CHECK(identityOk == ok);  // the format plays no part in whether matching succeeds
    if (identityOk)
        FUZZ_CHECK(identity == text);

    const std::optional<ops::Selection> found = ops::RegexFind(text, 0, pattern);
    if (found) {
        FUZZ_CHECK(found->start <= found->end && found->end <= text.size());
    } else if (ok) {
        // Find from the start makes the same first search as Replace; a completed search
        // that found nothing means nothing was replaced.
        FUZZ_CHECK(replaced == text);
    }

    const std::size_t from = size % (text.size() + 2);
    if (const std::optional<ops::Selection> next = ops::RegexFind(text, from, pattern)) {
        const std::size_t searchStart = from >= text.size() ? 0 : from;
        FUZZ_CHECK(searchStart <= next->start && next->start <= next->end && next->end <= text.size());
    }
    return 0;
}
