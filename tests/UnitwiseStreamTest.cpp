// The streaming path of orvitools-cli: its block check against the whole-text decoder, and the
// property it rests on, that each operation marked unitwise maps every unit on its own.

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "cli/Dispatcher.h"
#include "cli/UnitwiseStream.h"
#include "util/Utf.h"

namespace {

// The byte values at the edges of every range the strict UTF-8 rules draw.
constexpr unsigned char kEdgeBytes[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                                        0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE,
                                        0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFE, 0xFF};

void ExpectSameVerdict(const std::string& bytes)
{
    const bool decoded = util::FromUtf8(bytes).has_value();
    if (cli::IsUtf8(bytes) != decoded) {
        std::string hex;
        for (const char c : bytes) {
            char digits[4];
            std::snprintf(digits, sizeof digits, "%02X ", static_cast<unsigned char>(c));
            hex += digits;
        }
        ADD_FAILURE() << "bytes " << hex << "decoder says " << (decoded ? "valid" : "invalid");
    }
}

TEST(Utf8Check, AgreesWithTheDecoderOnEveryPairOfBytes)
{
    for (unsigned first = 0; first < 256; ++first) {
        ExpectSameVerdict(std::string(1, static_cast<char>(first)));
        for (unsigned second = 0; second < 256; ++second)
            ExpectSameVerdict({static_cast<char>(first), static_cast<char>(second)});
    }
}

TEST(Utf8Check, AgreesWithTheDecoderOnEveryThreeAndFourEdgeBytes)
{
    for (const unsigned char a : kEdgeBytes)
        for (const unsigned char b : kEdgeBytes)
            for (const unsigned char c : kEdgeBytes) {
                const std::string three{static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)};
                ExpectSameVerdict(three);
                for (const unsigned char d : kEdgeBytes)
                    ExpectSameVerdict(three + static_cast<char>(d));
            }
}

// Longer texts, where the check cuts the block into parts: whole sequences of every length with
// now and then a fault, at every place.
TEST(Utf8Check, AgreesWithTheDecoderOnMixedTexts)
{
    const std::string pieces[] = {"a", "\n", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\xEF\xBF\xBF",
                                  "\xF4\x8F\xBF\xBF"};
    const std::string faults[] = {"\x80", "\xC3", "\xE4\xB8", "\xF0\x9F\x98", "\xC0\xAF", "\xED\xA0\x80", "\xFF"};
    std::mt19937 random(6);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int count = static_cast<int>(random() % 40);
        const bool withFault = round % 2 == 1;
        const int faultAt = count == 0 ? 0 : static_cast<int>(random() % static_cast<unsigned>(count + 1));
        for (int i = 0; i <= count; ++i) {
            if (withFault && i == faultAt)
                text += faults[random() % std::size(faults)];
            if (i < count)
                text += pieces[random() % std::size(pieces)];
        }
        ExpectSameVerdict(text);
    }
}

// Every unit a text may hold: ASCII with the line breaks, Latin-1, letters of other alphabets,
// CJK, surrogate pairs, lone surrogates and the last units.
std::u16string RandomText(std::mt19937& random)
{
    const char16_t ranges[][2] = {{0x00, 0x7F}, {0x0D, 0x0D}, {0x0A, 0x0A}, {0x20, 0x20}, {0x80, 0xFF},
                                  {0x100, 0x5FF}, {0x1E00, 0x1FFF}, {0x3000, 0x3000}, {0x4E00, 0x9FA5},
                                  {0xD800, 0xDFFF}, {0xFF00, 0xFFFF}};
    std::u16string text;
    const unsigned size = random() % 64;
    for (unsigned i = 0; i < size; ++i) {
        const auto& range = ranges[random() % std::size(ranges)];
        text += static_cast<char16_t>(range[0] + random() % (range[1] - range[0] + 1u));
    }
    return text;
}

class UnitwiseOperation : public testing::TestWithParam<const char*> {};

TEST_P(UnitwiseOperation, MapsEachUnitOnItsOwnAndStreams)
{
    const cli::OperationInfo* operation = cli::FindOperation(GetParam());
    ASSERT_NE(operation, nullptr);
    EXPECT_TRUE(operation->unitwise);
    EXPECT_TRUE(cli::DeriveUnitImages(*operation).has_value());
    std::mt19937 random(36);
    for (int round = 0; round < 300; ++round) {
        const std::u16string text = RandomText(random);
        std::u16string unitByUnit;
        for (const char16_t unit : text)
            unitByUnit += cli::Run(*operation, {}, std::u16string(1, unit)).output;
        ASSERT_EQ(cli::Run(*operation, {}, text).output, unitByUnit) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Streaming, UnitwiseOperation,
                         testing::Values("upper", "lower", "swap-case", "remove-blanks", "remove-line-breaks"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             std::erase(name, '-');
                             return name;
                         });

}  // namespace
