// The streaming path of orvitools-cli: the UTF-8 check of its blocks against ICU's decoder, the
// property it rests on, that each operation marked unitwise maps every unit on its own, and a
// pipe's output coming as its input arrives.

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>

#include "cli/Dispatcher.h"
#include "cli/UnitwiseStream.h"
#include "util/IcuConverter.h"
#include "util/Utf.h"

namespace {

// The byte values at the edges of every range the strict UTF-8 rules draw.
constexpr unsigned char kEdgeBytes[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
                                        0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFE, 0xFF};

void ExpectSameVerdict(const std::string& bytes)
{
    // ICU's strict converter is the reference the one check of the program must agree with.
    const bool decoded = util::IcuDecode("UTF-8", bytes, util::InvalidBytes::Fail).has_value();
    if (util::IsUtf8(bytes) != decoded) {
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
    const std::string pieces[] = {
        "a", "\n", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\xEF\xBF\xBF", "\xF4\x8F\xBF\xBF"};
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
    const char16_t ranges[][2] = {{0x00, 0x7F},     {0x0D, 0x0D},     {0x0A, 0x0A},     {0x20, 0x20},
                                  {0x80, 0xFF},     {0x100, 0x5FF},   {0x1E00, 0x1FFF}, {0x3000, 0x3000},
                                  {0x4E00, 0x9FA5}, {0xD800, 0xDFFF}, {0xFF00, 0xFFFF}};
    std::u16string text;
    const unsigned size = random() % 64;
    for (unsigned i = 0; i < size; ++i) {
        const auto& range = ranges[random() % std::size(ranges)];
        text += static_cast<char16_t>(range[0] + random() % (range[1] - range[0] + 1u));
    }
    return text;
}

// A chain's images followed step by step from each operation's own are those derived by running
// the whole chain on every unit (the reference, which a recipe of 100,000 steps took a minute to
// build); both refuse the same chains.
TEST(UnitwiseChain, ComposedImagesAreTheChainsOwn)
{
    const char* const names[] = {"upper", "lower", "swap-case", "remove-blanks", "remove-line-breaks"};
    std::vector<cli::UnitImages> own;
    for (const char* name : names)
        own.push_back(*cli::DeriveUnitImages(*cli::FindOperation(name)));
    std::mt19937 random(28);
    for (int round = 0; round < 40; ++round) {
        std::vector<std::size_t> chain(1 + random() % 6);
        for (std::size_t& step : chain)
            step = random() % std::size(names);
        std::vector<const cli::UnitImages*> steps;
        std::string shown;
        for (const std::size_t step : chain) {
            steps.push_back(&own[step]);
            shown += std::string(names[step]) + " ";
        }
        SCOPED_TRACE(shown);
        const std::optional<cli::UnitImages> composed = cli::ComposeUnitImages(steps);
        const std::optional<cli::UnitImages> run =
            cli::DeriveUnitImages([&](std::u16string text) -> std::optional<std::u16string> {
                for (const std::size_t step : chain)
                    text = cli::Run(*cli::FindOperation(names[step]), {}, std::move(text)).output;
                return text;
            });
        ASSERT_EQ(composed.has_value(), run.has_value());
        if (!run)
            continue;
        EXPECT_EQ(composed->byteImage, run->byteImage);
        EXPECT_EQ(composed->byteKept, run->byteKept);
        EXPECT_EQ(composed->keepsEveryUnit, run->keepsEveryUnit);
        EXPECT_EQ(composed->nonAsciiUnchanged, run->nonAsciiUnchanged);
        EXPECT_EQ(composed->unitImage, run->unitImage);
    }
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
                         [](const testing::TestParamInfo<const char*>& row) {
                             std::string name = row.param;
                             std::erase(name, '-');
                             return name;
                         });

// A pipe's streaming seen from both ends: the test writes the input a piece at a time and reads
// what has come out before it writes the next piece. StreamUnitwise runs on a thread of its own;
// every wait is bounded, so a stream that holds its output back fails the test instead of hanging.
class PipeStream {
public:
    explicit PipeStream(const char* operationName)
    {
        const cli::OperationInfo* operation = cli::FindOperation(operationName);
        m_images = cli::DeriveUnitImages(*operation);
        int input[2], output[2];
        if (::pipe(input) != 0 || ::pipe(output) != 0)
            throw std::runtime_error("pipe");
        m_writeInput = input[1];
        m_readOutput = output[0];
        m_running = std::async(std::launch::async, [this, in = input[0], out = output[1]] {
            const cli::StreamOutcome outcome = cli::StreamUnitwise(*m_images, false, in, out, std::size_t{1} << 18);
            ::close(in);
            ::close(out);
            return outcome;
        });
    }

    ~PipeStream()
    {
        CloseInput();
        if (m_running.valid())
            m_running.wait();
        ::close(m_readOutput);
    }

    void Write(std::string_view bytes)
    {
        ASSERT_EQ(::write(m_writeInput, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Reads exactly size bytes of output, waiting at most ten seconds for each.
    std::string Read(std::size_t size)
    {
        std::string got;
        while (got.size() < size) {
            pollfd ready{m_readOutput, POLLIN, 0};
            if (::poll(&ready, 1, 10000) != 1)
                break;
            char buffer[256];
            const ssize_t n = ::read(m_readOutput, buffer, std::min(sizeof buffer, size - got.size()));
            if (n <= 0)
                break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }

    void CloseInput()
    {
        if (m_writeInput >= 0)
            ::close(m_writeInput);
        m_writeInput = -1;
    }

    // Ends the input and returns the outcome, with what the stream still wrote.
    cli::StreamOutcome Finish(std::string& rest)
    {
        CloseInput();
        if (m_running.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the stream did not end with its input";
            return {};
        }
        const cli::StreamOutcome outcome = m_running.get();
        rest = Read(std::numeric_limits<std::size_t>::max());
        return outcome;
    }

private:
    std::optional<cli::UnitImages> m_images;
    int m_writeInput = -1;
    int m_readOutput = -1;
    std::future<cli::StreamOutcome> m_running;
};

struct PipeStep {
    const char* input;
    const char* output;  // all that must have come out after the input, before more is written
};

// Each character goes out once it is whole; a CR waits for the byte that tells whether LF
// follows (CR LF is written as LF).
TEST(PipeStreaming, WritesEachCharacterOnceItIsWhole)
{
    const PipeStep steps[] = {
        {"ab", "AB"}, {"\xE4", ""}, {"\xB8", ""}, {"\xAD", "\xE4\xB8\xAD"}, {"x\r", "X"},
        {"\n", "\n"}, {"\r", ""},   {"y", "\rY"}, {"\xF0\x9F", ""},         {"\x98\x80z", "\xF0\x9F\x98\x80Z"},
    };
    PipeStream stream("upper");
    for (const PipeStep& step : steps) {
        SCOPED_TRACE(testing::Message() << "after writing " << testing::PrintToString(std::string(step.input)));
        stream.Write(step.input);
        ASSERT_EQ(stream.Read(std::strlen(step.output)), step.output);
    }
    std::string rest;
    EXPECT_EQ(stream.Finish(rest).status, cli::StreamOutcome::Status::Ok);
    EXPECT_EQ(rest, "");
}

// A fault after output began: what came before it in its block goes out too, then the run ends
// with the fault's offset in the whole input.
TEST(PipeStreaming, EndsAtAFaultAfterWritingWhatCameBefore)
{
    PipeStream stream("upper");
    stream.Write("ab\n");
    ASSERT_EQ(stream.Read(3), "AB\n");
    stream.Write("c\r\xFF"
                 "d");
    std::string rest;
    const cli::StreamOutcome outcome = stream.Finish(rest);
    EXPECT_EQ(outcome.status, cli::StreamOutcome::Status::InvalidUtf8);
    EXPECT_EQ(outcome.badOffset, 5u);
    EXPECT_EQ(rest, "C\r");
}

}  // namespace
