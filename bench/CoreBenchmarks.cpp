// Micro-benchmarks of the core: every operation's computing step at 1 MiB and 16 MiB of UTF-16
// text, the code page 936 and UTF-8 conversions, the line rewrite, a regular-expression replace,
// the file operations, whole commands through the protocol (the splitter's button among them),
// and undo and redo on a 16 MiB workspace. Bytes per second count the input's bytes (UTF-16 for texts).
//
// Run: orvitools_bench [--benchmark_filter=REGEX]   (build with CMAKE_BUILD_TYPE=Release)

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "bench/Inputs.h"
#include "cli/Dispatcher.h"
#include "cli/UnitwiseStream.h"
#include "ops/CodeGen.h"
#include "ops/FileOps.h"
#include "ops/HexOps.h"
#include "ops/IdentifierCase.h"
#include "ops/Json.h"
#include "ops/LineOps.h"
#include "ops/Regex.h"
#include "ops/TextOps.h"
#include "util/CodePage.h"
#include "util/Md5.h"
#include "util/Utf.h"
#include "workspace/Commands.h"
#include "workspace/StatusCounts.h"
#include "workspace/TextFind.h"
#include "tests/support/HeadlessWindow.h"

namespace {

using bench::Input;
using bench::InputKind;

// --- the computing steps, from text to text ------------------------------------------------------

// Each step returns the size of its result, which keeps the result alive to the end of the call.
struct TextOperation {
    const char* name;
    InputKind input;
    std::size_t (*run)(std::u16string_view text);
};

template <auto Operation> std::size_t SizeOf(std::u16string_view text)
{
    return Operation(text).size();
}

std::size_t Regexed(std::u16string_view text, std::u16string_view pattern, std::u16string_view format)
{
    std::u16string result;
    if (!ops::RegexReplace(text, pattern, format, result))
        std::abort();  // a failing benchmark must not pass for a fast one
    return result.size();
}

template <ops::LineOrder Order> std::size_t Reordered(std::u16string_view text)
{
    return ops::ReorderLines(text, Order).size();
}

template <ops::IdentifierCase Style> std::size_t Renamed(std::u16string_view text)
{
    return ops::ToIdentifierCase(text, Style).size();
}

template <ops::JsonLayout Layout> std::size_t LaidOut(std::u16string_view text)
{
    const std::variant<std::u16string, ops::JsonError> result = ops::LayOutJson(text, Layout);
    if (!std::holds_alternative<std::u16string>(result))
        std::abort();  // a failing benchmark must not pass for a fast one
    return std::get<std::u16string>(result).size();
}

template <ops::LiteralKind Kind> std::size_t Literal(std::u16string_view text)
{
    return ops::MakeStringLiteral(text, Kind).size();
}

// The code page 936 form of an operation that also takes an encoding.
using Plain = std::u16string (*)(std::u16string_view);

const TextOperation kTextOperations[] = {
    {"LengthStatistics", InputKind::MixedText, SizeOf<static_cast<Plain>(ops::LengthStatistics)>},
    {"LengthStatisticsUtf8", InputKind::MixedText,
     [](std::u16string_view t) { return ops::LengthStatistics(t, util::Encoding::Utf8).size(); }},
    {"ReverseLines", InputKind::MixedText, SizeOf<ops::ReverseLines>},
    {"SplitIntoGroups2", InputKind::MixedText, [](std::u16string_view t) { return ops::SplitIntoGroups(t, 2).size(); }},
    {"SplitIntoGroups8", InputKind::MixedText, [](std::u16string_view t) { return ops::SplitIntoGroups(t, 8).size(); }},
    {"UpperCase", InputKind::MixedText, SizeOf<ops::UpperCase>},
    {"LowerCase", InputKind::MixedText, SizeOf<ops::LowerCase>},
    {"SwapCase", InputKind::MixedText, SizeOf<ops::SwapCase>},
    {"AsciiToHex", InputKind::MixedText, SizeOf<static_cast<Plain>(ops::AsciiToHex)>},
    {"AsciiToHexUtf8", InputKind::MixedText,
     [](std::u16string_view t) { return ops::AsciiToHex(t, util::Encoding::Utf8).size(); }},
    {"HexToChar", InputKind::HexLines, SizeOf<static_cast<Plain>(ops::HexToChar)>},
    {"BinToHex", InputKind::BinLines, SizeOf<ops::BinToHex>},
    {"HexLineXor", InputKind::HexLines, SizeOf<ops::HexLineXor>},
    {"HexLinesToColumns", InputKind::HexLines, SizeOf<ops::HexLinesToColumns>},
    {"FloatBytes", InputKind::MixedText, SizeOf<ops::FloatBytes>},
    {"CharArray", InputKind::MixedText, Literal<ops::LiteralKind::CharArray>},
    {"TcharArray", InputKind::MixedText, Literal<ops::LiteralKind::TcharArray>},
    {"JavaString", InputKind::MixedText, Literal<ops::LiteralKind::JavaString>},
    {"JavaStringBuffer", InputKind::MixedText, Literal<ops::LiteralKind::JavaStringBuffer>},
    {"JavaSingleLine", InputKind::MixedText, Literal<ops::LiteralKind::JavaSingleLine>},
    {"RegexReplaceWords", InputKind::MixedText, [](std::u16string_view t) { return Regexed(t, u"[a-z]+", u"<$&>"); }},
    // The line rewrite alone: each trimmed line copied as it is.
    {"RewriteLines", InputKind::MixedText,
     [](std::u16string_view t) {
         return ops::RewriteLines(
                    t, [](std::u16string_view line, std::u16string& out) { out.append(line); }, ops::EmptyLines::Skip)
             .size();
     }},
    // The find that scans the whole text: a pattern that never matches.
    {"RegexFindNoMatch", InputKind::MixedText,
     [](std::u16string_view t) {
         if (ops::RegexFind(t, 0, u"q[0-9]z"))
             std::abort();
         return std::size_t{0};
     }},
    // The find bar's search: every match of a word, as plain text folding case, and as a pattern.
    {"FindAllPlainAnyCase", InputKind::MixedText,
     [](std::u16string_view t) {
         return workspace::FindAllMatches(t, {u"the", false, false}).matches.size();
     }},
    {"FindAllPattern", InputKind::MixedText,
     [](std::u16string_view t) {
         return workspace::FindAllMatches(t, {u"[a-z]+", true, true}).matches.size();
     }},
    // The status line's counts of a whole text: characters and line breaks, then the bytes.
    {"StatusTotals", InputKind::MixedText,
     [](std::u16string_view t) {
         return workspace::CountCharacters(t) + static_cast<std::size_t>(workspace::LineBreakStyle(t));
     }},
    {"StatusSelectionBytes", InputKind::MixedText,
     [](std::u16string_view t) { return workspace::CountPiece(t, util::Encoding::CodePage936).bytes; }},
    // Text to bytes: code page 936 and UTF-8 (the command line's output).
    {"SortLines", InputKind::MixedText, Reordered<ops::LineOrder::CodePoint>},
    {"SortLinesNatural", InputKind::MixedText, Reordered<ops::LineOrder::Natural>},
    {"SortLinesNumeric", InputKind::MixedText, Reordered<ops::LineOrder::Numeric>},
    {"ReverseLineOrder", InputKind::MixedText, Reordered<ops::LineOrder::Reversed>},
    {"UniqueLines", InputKind::MixedText, Reordered<ops::LineOrder::Unique>},
    {"SnakeCase", InputKind::MixedText, Renamed<ops::IdentifierCase::Snake>},
    {"JsonFormat", InputKind::JsonLines, LaidOut<ops::JsonLayout::Indented>},
    {"JsonMinify", InputKind::JsonLines, LaidOut<ops::JsonLayout::Minified>},
    {"WideToMultiByte", InputKind::MixedText, SizeOf<util::WideToMultiByte>},
    {"ToUtf8", InputKind::MixedText, [](std::u16string_view t) { return util::ToUtf8(t).size(); }},
};

void RunTextOperation(benchmark::State& state, const TextOperation& op)
{
    const std::u16string& text = Input(op.input, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(op.run(text));
    }
    state.SetBytesProcessed(
        static_cast<std::int64_t>(static_cast<std::size_t>(state.iterations()) * text.size() * sizeof(char16_t)));
}

// --- the removals, which edit a copy of the text in place ---------------------------------------

struct InPlaceOperation {
    const char* name;
    void (*run)(std::u16string& text);
};

const InPlaceOperation kInPlaceOperations[] = {
    {"RemoveBlanks", ops::RemoveBlanks},
    {"RemoveLineBreaks", ops::RemoveLineBreaks},
    {"DeleteSpaces", ops::DeleteSpaces},
};

void RunInPlaceOperation(benchmark::State& state, const InPlaceOperation& op)
{
    const std::u16string& text = Input(InputKind::MixedText, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        std::u16string copy = text;
        state.ResumeTiming();
        op.run(copy);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(
        static_cast<std::int64_t>(static_cast<std::size_t>(state.iterations()) * text.size() * sizeof(char16_t)));
}

// --- bytes to text: the decodings ----------------------------------------------------------------

void BM_MultiByteToWide(benchmark::State& state)
{
    const std::string bytes =
        util::WideToMultiByte(Input(InputKind::MixedText, static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) {
        std::u16string text = util::MultiByteToWide(bytes);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(static_cast<std::size_t>(state.iterations()) * bytes.size()));
}

void BM_FromUtf8(benchmark::State& state)
{
    const std::string bytes = util::ToUtf8(Input(InputKind::MixedText, static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) {
        auto text = util::FromUtf8(bytes);
        benchmark::DoNotOptimize(text->data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(static_cast<std::size_t>(state.iterations()) * bytes.size()));
}

// --- recipes -------------------------------------------------------------------------------------

// The streaming map of a recipe of state.range(0) unitwise steps (upper and lower in turn), as
// orvitools-cli builds it before the first byte: each operation's map once, then the chain's.
void BM_LongRecipeUnitImages(benchmark::State& state)
{
    const cli::UnitImages upper = *cli::DeriveUnitImages(*cli::FindOperation("upper"));
    const cli::UnitImages lower = *cli::DeriveUnitImages(*cli::FindOperation("lower"));
    std::vector<const cli::UnitImages*> steps;
    for (std::int64_t i = 0; i < state.range(0); ++i)
        steps.push_back(i % 2 == 0 ? &upper : &lower);
    for (auto _ : state) {
        auto images = cli::ComposeUnitImages(steps);
        benchmark::DoNotOptimize(images);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// --- files ---------------------------------------------------------------------------------------

// A random file of the benchmark's size in a fresh folder, removed with the object.
class ScratchFile {
public:
    explicit ScratchFile(std::size_t bytes)
    {
        m_folder = std::filesystem::temp_directory_path() / ("orvitools-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
        m_path = m_folder / "input.bin";
        std::mt19937 engine(7);
        std::vector<char> data(bytes);
        for (char& byte : data)
            byte = static_cast<char>(engine());
        std::ofstream(m_path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
    }
    ~ScratchFile() { std::filesystem::remove_all(m_folder); }
    std::u16string Path() const { return m_path.u16string(); }

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_path;
};

void BM_FileMD5Text(benchmark::State& state)
{
    const ScratchFile file(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::u16string text = ops::FileMD5Text(file.Path());
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_WriteCHeader(benchmark::State& state)
{
    const ScratchFile file(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        const ops::HeaderResult result = ops::WriteCHeader(file.Path(), 0);
        if (!result.ok)
            std::abort();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// --- whole commands: the protocol's copies and snapshots around the computing step --------------

// The upper-case button on a window showing the text: pull, record, compute, write, record, push.
// After the first click the text no longer changes, so every click does the same work.
void BM_UpperCaseCommand(benchmark::State& state)
{
    workspace::HeadlessWindow window;
    window.VisibleEditText() = Input(InputKind::MixedText, static_cast<std::size_t>(state.range(0)));
    const std::size_t bytes = window.VisibleEditText().size() * sizeof(char16_t);
    for (auto _ : state)
        commands::UpperCase(window);
    state.SetBytesProcessed(static_cast<std::int64_t>(static_cast<std::size_t>(state.iterations()) * bytes));
}

// The splitter's button as it ships, on the mixed text and on a text that ends in a number of
// 300,000 digits (where a search per start position would be quadratic). Each click adds bars,
// so every click starts from the input again.
void RunExcelSplitCommand(benchmark::State& state, const std::u16string& text)
{
    workspace::HeadlessWindow window;
    for (auto _ : state) {
        state.PauseTiming();
        window.VisibleEditText() = text;
        state.ResumeTiming();
        if (commands::ExcelSplit(window).outcome != workspace::Outcome::Done)
            std::abort();
    }
    state.SetBytesProcessed(
        static_cast<std::int64_t>(static_cast<std::size_t>(state.iterations()) * text.size() * sizeof(char16_t)));
}

void BM_ExcelSplitCommand(benchmark::State& state)
{
    RunExcelSplitCommand(state, Input(InputKind::MixedText, static_cast<std::size_t>(state.range(0))));
}

void BM_ExcelSplitCommandLongNumber(benchmark::State& state)
{
    RunExcelSplitCommand(state, u"3 m " + std::u16string(300000, u'1'));
}

// One undo and one redo between the text and its upper-case version.
void BM_UndoRedo(benchmark::State& state)
{
    workspace::HeadlessWindow window;
    window.VisibleEditText() = Input(InputKind::MixedText, static_cast<std::size_t>(state.range(0)));
    const std::size_t bytes = window.VisibleEditText().size() * sizeof(char16_t);
    commands::UpperCase(window);
    for (auto _ : state) {
        window.OnUndo();
        window.OnRedo();
    }
    if (window.m_workspace.m_undoList.size() != 2 || window.m_workspace.m_redoList.size() != 0)
        std::abort();
    state.SetBytesProcessed(static_cast<std::int64_t>(static_cast<std::size_t>(state.iterations()) * 2 * bytes));
}

// The command line's operations as orvitools-cli runs them, without reading and writing.
void RunCli(benchmark::State& state, const char* name, InputKind input)
{
    const cli::OperationInfo* operation = cli::FindOperation(name);
    const std::u16string& text = Input(input, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        std::u16string copy = text;
        state.ResumeTiming();
        cli::RunResult result = cli::Run(*operation, {}, std::move(copy));
        benchmark::DoNotOptimize(result.output.data());
    }
    state.SetBytesProcessed(
        static_cast<std::int64_t>(static_cast<std::size_t>(state.iterations()) * text.size() * sizeof(char16_t)));
}

void Register()
{
    const auto sizes = [](benchmark::internal::Benchmark* b) {
        b->Arg(static_cast<std::int64_t>(bench::kSmall))->Arg(static_cast<std::int64_t>(bench::kLarge));
        b->Unit(benchmark::kMillisecond);
    };
    for (const TextOperation& op : kTextOperations)
        sizes(benchmark::RegisterBenchmark(op.name, RunTextOperation, op));
    for (const InPlaceOperation& op : kInPlaceOperations)
        sizes(benchmark::RegisterBenchmark(op.name, RunInPlaceOperation, op));
    sizes(benchmark::RegisterBenchmark("MultiByteToWide", BM_MultiByteToWide));
    sizes(benchmark::RegisterBenchmark("FromUtf8", BM_FromUtf8));
    sizes(benchmark::RegisterBenchmark("FileMD5Text", BM_FileMD5Text));
    sizes(benchmark::RegisterBenchmark("WriteCHeader", BM_WriteCHeader));
    sizes(benchmark::RegisterBenchmark("UpperCaseCommand", BM_UpperCaseCommand));
    sizes(benchmark::RegisterBenchmark("ExcelSplitCommand", BM_ExcelSplitCommand));
    benchmark::RegisterBenchmark("ExcelSplitCommandLongNumber", BM_ExcelSplitCommandLongNumber)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("UndoRedo", BM_UndoRedo)
        ->Arg(static_cast<std::int64_t>(bench::kLarge))
        ->Unit(benchmark::kMillisecond);
    for (const char* name : {"upper", "ascii-hex", "reverse", "remove-blanks", "excel-split"})
        sizes(benchmark::RegisterBenchmark((std::string("Cli/") + name).c_str(), RunCli, name, InputKind::MixedText));
    sizes(benchmark::RegisterBenchmark("Cli/hex-to-char", RunCli, "hex-to-char", InputKind::HexLines));
    benchmark::RegisterBenchmark("LongRecipeUnitImages", BM_LongRecipeUnitImages)
        ->Arg(1000)
        ->Arg(100000)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv)
{
    Register();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
