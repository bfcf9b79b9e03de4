/*
 * Checks how Entity::ConfigStore reads and writes its key and value lines, and how the two integer
 * helpers convert. The fixture gives each test a file path in a temporary folder and a store that
 * splits at an equals sign; Put and Read handle the file's raw bytes, so line ends are checked
 * exactly. Load rows go from bytes to the map, save rows from the map to bytes, and the single
 * tests join both directions or look at merging, failures and the default separator.
 */
#include "config/KeyValue.h"
#include "util/LocaleText.h"

#include <gtest/gtest.h>

#include "TempDir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Map = std::map<std::u16string, std::u16string>;

class KeyValueFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder = m_dir.Path();
        m_file = m_folder / "__OrviTools_config__.cfg";
        // The store's own default is a colon, so this has to be set before any load or save; a
        // second store made inside a test needs it set again.
        m_store.m_separator = u'=';
    }

    // The stream is a temporary, so it is flushed and closed at the end of the statement and the
    // store can read the file at once. Opening it also drops any earlier content, and binary mode
    // keeps CR and LF as given.
    void Put(const std::string& bytes) { std::ofstream(m_file, std::ios::binary) << bytes; }
    std::string Read() const
    {
        std::ifstream in(m_file, std::ios::binary);
        // Stream buffer iterators skip no white space, so CR, LF and blanks all arrive. A file
        // that cannot be opened gives an empty string, not an error.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    TempDir m_dir;
    fs::path m_folder;
    fs::path m_file;
    Entity::ConfigStore m_store;
};

struct LoadCase {
    const char* name;
    std::string file;
    Map entries;
};

// GoogleTest finds this overload through the type's namespace and shows the row's name in its
// output instead of a dump of the object's bytes.
void PrintTo(const LoadCase& c, std::ostream* os)
{
    *os << c.name;
}

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class KeyValueLoadTest : public KeyValueFileTest, public testing::WithParamInterface<LoadCase> {};

TEST_P(KeyValueLoadTest, Loads)
{
    Put(GetParam().file);
    EXPECT_TRUE(m_store.LoadFromFile(m_file.u16string()));
    EXPECT_EQ(m_store.m_map, GetParam().entries);
}

// A line ends at LF and loses one CR before it, so 1 CR CR LF keeps one CR in the value. Outer
// spaces go after that, which is why the spaces before CR LF in the first row disappear. The rest
// splits at the first separator: a=b=c gives the key a and the value b=c. Keys are lowered, values
// are not, so K=2 replaces k=1.
const LoadCase kLoadCases[] = {
    {"SpacesAroundAndUpperCaseKey", "  Current_Tab_Index=2  \r\n", {{u"current_tab_index", u"2"}}},
    {"SpacesNextToTheSeparatorStay", "a = b\r\n", {{u"a ", u" b"}}},
    {"FirstSeparatorSplits", "a=b=c", {{u"a", u"b=c"}}},
    {"LineWithoutSeparatorIsAKey", "flag\r\n", {{u"flag", u""}}},
    {"EmptyKeyWithValue", "=x\r\n", {{u"", u"x"}}},
    {"SeparatorAlone", "=\r\n", {{u"", u""}}},
    {"LaterLineWins", "k=1\r\nK=2\r\n", {{u"k", u"2"}}},
    {"OnlyBlankLines", "\r\n\n  \r\n   ", {}},
    {"EmptyFile", "", {}},
    {"ValueKeepsItsCase", "KEY=VALUE\n", {{u"key", u"VALUE"}}},
    {"OnlySpacesAreTrimmed", "\tkey=v\t\r\n", {{u"\tkey", u"v\t"}}},
    {"BareLineFeeds", "a=1\nb=2", {{u"a", u"1"}, {u"b", u"2"}}},
    {"OnlyTheCrBeforeLfIsDropped", "a=1\r\r\nb=2\rc=3\n", {{u"a", u"1\r"}, {u"b", u"2\rc=3"}}},
};
INSTANTIATE_TEST_SUITE_P(KeyValue, KeyValueLoadTest, testing::ValuesIn(kLoadCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct SaveCase {
    const char* name;
    Map entries;
    std::string file;
};

void PrintTo(const SaveCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeyValueSaveTest : public KeyValueFileTest, public testing::WithParamInterface<SaveCase> {};

TEST_P(KeyValueSaveTest, Saves)
{
    // Left in the file first, so that a save that did not clear it would show up, above all with
    // the empty store, which must leave no bytes.
    Put("old content that must go");
    m_store.m_map = GetParam().entries;
    EXPECT_TRUE(m_store.SaveToFile(m_file.u16string()));
    EXPECT_EQ(Read(), GetParam().file);
}

// Lines follow the map's key order and each ends with CR LF. The separator is left out when the
// value is empty, so flag stands alone and an empty key with an empty value leaves a bare line
// break.
const SaveCase kSaveCases[] = {
    {"FirstRunLayout",
     {{u"current_tab_index", u"2"}, {u"version", u"1.0.0.5"}},
     "current_tab_index=2\r\nversion=1.0.0.5\r\n"},
    {"KeyWithoutValueHasNoSeparator", {{u"flag", u""}}, "flag\r\n"},
    {"EmptyKeyWithValue", {{u"", u"x"}}, "=x\r\n"},
    {"EmptyKeyAndValueGiveAnEmptyLine", {{u"", u""}, {u"a", u"1"}}, "\r\na=1\r\n"},
    {"KeysAreWrittenInLowerCase", {{u"Upper", u"V"}}, "upper=V\r\n"},
    {"EmptyStore", {}, ""},
};
INSTANTIATE_TEST_SUITE_P(KeyValue, KeyValueSaveTest, testing::ValuesIn(kSaveCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The bytes come back unchanged only because the file already has the form a save gives:
// lower-case keys in map order, no duplicates, no outer spaces and CR LF after each line.
TEST_F(KeyValueFileTest, OddLinesSaveBackUnchanged)
{
    const std::string file = "a=b=c\r\na = b\r\nflag\r\n";  // in key order: "a" before "a "
    Put(file);
    ASSERT_TRUE(m_store.LoadFromFile(m_file.u16string()));
    ASSERT_TRUE(m_store.SaveToFile(m_file.u16string()));
    EXPECT_EQ(Read(), file);
}

// An entry with empty key and value is saved as a bare line break, and loading skips blank lines,
// so such an entry does not survive a round trip.
TEST_F(KeyValueFileTest, AnEmptyLineDisappearsAtTheNextLoad)
{
    m_store.m_map = {{u"", u""}, {u"version", u"1"}};
    ASSERT_TRUE(m_store.SaveToFile(m_file.u16string()));
    Entity::ConfigStore reloaded;
    reloaded.m_separator = u'=';
    ASSERT_TRUE(reloaded.LoadFromFile(m_file.u16string()));
    EXPECT_EQ(reloaded.m_map, (Map{{u"version", u"1"}}));
}

// Loading merges: a key in the file replaces the held value, and keys the file lacks stay. A
// caller who wants only the file's entries must start with an empty map.
TEST_F(KeyValueFileTest, LoadAddsToTheEntriesAlreadyHeld)
{
    m_store.m_map = {{u"kept", u"1"}, {u"k", u"old"}};
    Put("k=new\r\n");
    ASSERT_TRUE(m_store.LoadFromFile(m_file.u16string()));
    EXPECT_EQ(m_store.m_map, (Map{{u"k", u"new"}, {u"kept", u"1"}}));
}

// A failed load leaves the held entries as they were, and a save into a folder that does not exist
// reports failure.
TEST_F(KeyValueFileTest, MissingFileOrFolderFails)
{
    m_store.m_map = {{u"k", u"v"}};
    EXPECT_FALSE(m_store.LoadFromFile((m_folder / "missing.cfg").u16string()));
    EXPECT_EQ(m_store.m_map, (Map{{u"k", u"v"}}));
    EXPECT_FALSE(m_store.SaveToFile((m_folder / "missing" / "x.cfg").u16string()));
}

TEST_F(KeyValueFileTest, DefaultSeparatorIsColon)
{
    Entity::ConfigStore store;
    Put("a:b=c\r\n");
    ASSERT_TRUE(store.LoadFromFile(m_file.u16string()));
    EXPECT_EQ(store.m_map, (Map{{u"a", u"b=c"}}));
}

TEST_F(KeyValueFileTest, NonAsciiTextInAUtf8Locale)
{
    // The file is written in the user's codeset and the bytes expected below are UTF-8, so under
    // another codeset the comparison would mean nothing.
    if (util::UserCodeset() != "UTF-8") {
        GTEST_SKIP() << "the user's codeset is " << util::UserCodeset();
    }
    m_store.m_map = {{u"名字", u"中文"}};
    ASSERT_TRUE(m_store.SaveToFile(m_file.u16string()));
    EXPECT_EQ(Read(), "\xE5\x90\x8D\xE5\xAD\x97=\xE4\xB8\xAD\xE6\x96\x87\r\n");
    Entity::ConfigStore reloaded;
    reloaded.m_separator = u'=';
    ASSERT_TRUE(reloaded.LoadFromFile(m_file.u16string()));
    EXPECT_EQ(reloaded.m_map, m_store.m_map);
}

TEST(KeyValueTest, WStringToIntReadsLikeAStream)
{
    struct Row {
        std::u16string text;
        std::int32_t value;
    };
    // Leading white space is skipped, one sign may follow, and digits are read up to the first
    // other character, so 12abc gives 12. Without a digit right after the sign the result is 0.
    // Values outside 32 bits also give 0, where a stream would store the nearest limit; a caller
    // cannot tell these cases from a real 0.
    const Row rows[] = {
        {u"3", 3},
        {u" 3", 3},
        {u"12abc", 12},
        {u"a1", 0},
        {u"", 0},
        {u"-1", -1},
        {u"+5", 5},
        {u"007", 7},
        {u"1 2", 1},
        {u"\t\n\v\f\r 7", 7},
        {u"-", 0},
        {u"+", 0},
        {u"- 1", 0},
        {u"   ", 0},
        {u"2147483647", 2147483647},
        {u"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {u"2147483648", 0},
        {u"-2147483649", 0},
        {u"99999999999999999999999", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.text.begin(), row.text.end()));
        EXPECT_EQ(Entity::WStringToInt(row.text), row.value);
    }
}

TEST(KeyValueTest, IntToStringIsPlainDecimal)
{
    EXPECT_EQ(Entity::IntToString(0), "0");
    EXPECT_EQ(Entity::IntToString(3), "3");
    EXPECT_EQ(Entity::IntToString(-1), "-1");
    EXPECT_EQ(Entity::IntToString(1234567), "1234567");
    // The lowest value has no positive counterpart in 32 bits, so a conversion that first negates
    // the number would go wrong here.
    EXPECT_EQ(Entity::IntToString(std::numeric_limits<std::int32_t>::min()), "-2147483648");
}

}  // namespace
