// Loading any configuration file: loading never fails on a file that exists, the entries follow
// the line rules, a save and a load change the store only as the file format implies, and after
// one save and load the store is stable.

#include <map>
#include <string>

#include "config/KeyValue.h"
#include "fuzz/FuzzSupport.h"
#include "util/LocaleText.h"

namespace {

using Map = std::map<std::u16string, std::u16string>;

Map LoadStore(const std::filesystem::path& path)
{
    Entity::ConfigStore store;
    store.m_separator = u'=';
    FUZZ_CHECK(store.LoadFromFile(fuzz::U16(path)));
    return store.m_map;
}

void SaveStore(const Map& map, const std::filesystem::path& path)
{
    Entity::ConfigStore store;
    store.m_separator = u'=';
    store.m_map = map;
    FUZZ_CHECK(store.SaveToFile(fuzz::U16(path)));
}

// What a save and a load make of a store when every character survives the encoding (UTF-8): an
// entry with an empty value is written as its key alone, so the load trims the spaces that ended
// the key ("a =" comes back as "a") and drops the empty key; the lines are written in key order,
// so a later line with the same key wins.
Map AfterSaveAndLoad(const Map& saved)
{
    Map loaded;
    for (const auto& [key, value] : saved) {
        if (!value.empty()) {
            loaded[key] = value;
            continue;
        }
        const std::size_t end = key.find_last_not_of(u' ');
        if (end != std::u16string::npos)
            loaded[key.substr(0, end + 1)] = value;
    }
    return loaded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz::ScratchFile scratch("config.cfg");
    const std::filesystem::path& file = scratch.Path();
    fuzz::WriteFile(file, fuzz::AsBytes(data, size));

    const Map loaded = LoadStore(file);
    for (const auto& [key, value] : loaded) {
        // Keys are lower case, hold no separator and no line feed; lines are trimmed of spaces.
        FUZZ_CHECK(key.find_first_of(u"=\nABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::u16string::npos);
        FUZZ_CHECK(value.find(u'\n') == std::u16string::npos);
        FUZZ_CHECK(key.empty() || key.front() != u' ');
        FUZZ_CHECK(value.empty() || value.back() != u' ');
    }

    SaveStore(loaded, file);
    const Map once = LoadStore(file);
    SaveStore(once, file);
    const Map twice = LoadStore(file);
    FUZZ_CHECK(twice == once);

    if (util::UserCodesetIsUtf8())
        FUZZ_CHECK(once == AfterSaveAndLoad(loaded));
    return 0;
}
