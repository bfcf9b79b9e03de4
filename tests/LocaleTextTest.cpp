#include "util/IcuConverter.h"
#include "util/LocaleText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

TEST(LocaleTextTest, UserCodesetIsFoundWithoutChangingTheLocale) {
    const std::string before = std::setlocale(LC_ALL, nullptr);
    EXPECT_FALSE(util::UserCodeset().empty());
    EXPECT_NE(util::UserCodeset(), "ANSI_X3.4-1968");  // the plain C locale reads and writes UTF-8
    EXPECT_EQ(util::DecodeFromUser(util::EncodeForUser(u"plain ASCII")), u"plain ASCII");
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
}

TEST(LocaleTextTest, IcuConversionReplacesWhatItCannotConvert) {
    EXPECT_EQ(util::IcuEncode("ISO-8859-1", u"a\u00E9中\U0001F600"), "a\xE9??");
    EXPECT_EQ(util::IcuEncode("US-ASCII", u"x\xD800y"), "x?y");
    EXPECT_EQ(util::IcuDecode("ISO-8859-1", "a\xE9", util::InvalidBytes::Fail), u"a\u00E9");
    EXPECT_EQ(util::IcuDecode("UTF-8", "a\xFF" "b\xE4\xB8", util::InvalidBytes::Replace), u"a\uFFFDb\uFFFD");
    EXPECT_EQ(util::IcuDecode("US-ASCII", "a\x80", util::InvalidBytes::Replace), u"a\uFFFD");
    EXPECT_EQ(util::IcuDecode("US-ASCII", "a\x80", util::InvalidBytes::Fail), std::nullopt);
}

TEST(LocaleTextTest, UnknownEncodingGivesNothing) {
    EXPECT_EQ(util::IcuEncode("no-such-encoding", u"a"), std::nullopt);
    EXPECT_EQ(util::IcuDecode("", "a", util::InvalidBytes::Replace), std::nullopt);
}

TEST(LocaleTextTest, ReadWholeFile) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("orvitools-read-" + std::to_string(::getpid()));
    const std::string bytes = std::string("a\0b", 3) + std::string(200000, 'z');
    std::ofstream(path, std::ios::binary) << bytes;
    EXPECT_EQ(util::ReadWholeFile(path.string()), bytes);
    std::filesystem::remove(path);
    EXPECT_EQ(util::ReadWholeFile(path.string()), std::nullopt);
    EXPECT_EQ(util::ReadWholeFile("/"), std::nullopt);
}

}  // namespace
