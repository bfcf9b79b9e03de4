// Micro-benchmarks of the workspace edit control's word wrap (editor/TextCells): the rows of
// every line of a text, as the control computes them when a text arrives or its width changes.
// ICU's line break iterator alone, run over every boundary of the same text, is measured beside
// it: that is what the wrap would cost at least if it asked ICU everywhere.
//
// Run: orvitools_wrap_bench [--benchmark_filter=REGEX]   (build with CMAKE_BUILD_TYPE=Release)

#include <benchmark/benchmark.h>
#include <unicode/brkiter.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/Inputs.h"
#include "editor/EditBuffer.h"
#include "editor/TextCells.h"

namespace {

constexpr std::size_t kRowCells = 80;  // the window's control at its opening size

// A hex dump of a megabyte as the window shows it after ASCII(Hex): one line of three million
// characters.
const std::u16string& HexDumpLine()
{
    static const std::u16string text = [] {
        std::u16string line;
        line.reserve(3 << 20);
        for (std::uint32_t i = 0; i < (1u << 20); ++i) {
            line += u"0123456789ABCDEF"[(i * 7) % 16];
            line += u"0123456789ABCDEF"[(i * 13) % 16];
            line += u' ';
        }
        return line;
    }();
    return text;
}

// Chinese prose with its punctuation, one long line of a million characters.
const std::u16string& ChineseLine()
{
    static const std::u16string text = [] {
        const std::u16string sentence =
            u"这是一段用来测试自动换行的中文，其中有标点符号。还有English单词和数字123、以及「引号」！";
        std::u16string line;
        while (line.size() < (1u << 20))
            line += sentence;
        return line;
    }();
    return text;
}

// Base64 of a megabyte on one line, as a data URI or a key file holds it: ASCII that the rules
// break after its slashes, and where ICU must be asked.
const std::u16string& Base64Line()
{
    static const std::u16string text = [] {
        const std::u16string_view digits = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::u16string line;
        line.reserve(1400000);
        for (std::uint32_t i = 0; line.size() < 1398104; ++i)
            line += digits[(i * 2654435761u) >> 26];
        return line;
    }();
    return text;
}

enum class Text { HexDump, Base64, Chinese, Mixed };

const std::u16string& TextOf(Text which)
{
    switch (which) {
    case Text::HexDump: return HexDumpLine();
    case Text::Base64: return Base64Line();
    case Text::Chinese: return ChineseLine();
    case Text::Mixed: break;
    }
    return bench::Input(bench::InputKind::MixedText, bench::kLarge);
}

void SetBytes(benchmark::State& state, const std::u16string& text)
{
    state.SetBytesProcessed(
        static_cast<std::int64_t>(static_cast<std::size_t>(state.iterations()) * text.size() * sizeof(char16_t)));
}

// The row count of every line, as a relayout computes it.
void BM_WrapRowCount(benchmark::State& state, Text which)
{
    const std::u16string& text = TextOf(which);
    editor::EditBuffer buffer;
    buffer.SetText(text);
    for (auto _ : state) {
        std::size_t rows = 0;
        for (std::size_t line = 0; line < buffer.LineCount(); ++line)
            rows += editor::WrapRowCount(text, buffer.LineStart(line), buffer.LineEnd(line), kRowCells);
        benchmark::DoNotOptimize(rows);
    }
    SetBytes(state, text);
}

// Every line break opportunity of the text from ICU, line by line.
void BM_IcuBoundaries(benchmark::State& state, Text which)
{
    const std::u16string& text = TextOf(which);
    editor::EditBuffer buffer;
    buffer.SetText(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status))
        std::abort();
    for (auto _ : state) {
        std::size_t boundaries = 0;
        for (std::size_t line = 0; line < buffer.LineCount(); ++line) {
            const std::size_t begin = buffer.LineStart(line);
            UText utext = UTEXT_INITIALIZER;
            utext_openUChars(&utext, text.data() + begin, static_cast<std::int64_t>(buffer.LineEnd(line) - begin),
                             &status);
            iterator->setText(&utext, status);
            while (iterator->next() != icu::BreakIterator::DONE)
                ++boundaries;
            utext_close(&utext);
        }
        benchmark::DoNotOptimize(boundaries);
    }
    SetBytes(state, text);
}

}  // namespace

BENCHMARK_CAPTURE(BM_WrapRowCount, HexDumpLine, Text::HexDump)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IcuBoundaries, HexDumpLine, Text::HexDump)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WrapRowCount, Base64Line, Text::Base64)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IcuBoundaries, Base64Line, Text::Base64)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WrapRowCount, ChineseLine, Text::Chinese)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IcuBoundaries, ChineseLine, Text::Chinese)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WrapRowCount, MixedText16MiB, Text::Mixed)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IcuBoundaries, MixedText16MiB, Text::Mixed)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
