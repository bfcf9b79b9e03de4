// Every operation of orvitools-cli, through the same dispatcher, on any text: the first input byte
// picks the operation, the rest is its text (and its pattern and format, or the content of the
// file it reads). Nothing may crash, only the regular-expression operations may fail, and where
// an operation fixes a property of its output, the output has it.

#include <algorithm>
#include <string>
#include <vector>

#include "cli/Dispatcher.h"
#include "fuzz/FuzzSupport.h"
#include "ops/CodeGen.h"
#include "ops/TextOps.h"
#include "util/CodePage.h"
#include "util/Md5.h"
#include "workspace/Commands.h"
#include "util/Digits.h"

namespace {

using cli::RunResult;

// What one run was given, kept so that CheckOutput can hold the result against it. The file
// operations leave text empty; the others leave fileContent and file empty.
struct Input {
    std::u16string text;
    std::vector<std::u16string> arguments;
    std::string fileContent;
    std::filesystem::path file;
};

// Runs a second operation so that a check can compare two operations or make a round trip. The
// name must be one that FindOperation knows, and the null check has to come before the
// dereference.
RunResult RunNamed(std::string_view name, std::u16string text, std::vector<std::u16string> arguments = {})
{
    const cli::OperationInfo* operation = cli::FindOperation(name);
    FUZZ_CHECK(operation != nullptr);
    return cli::Run(*operation, arguments, std::move(text));
}

// Lower-case digits are refused, so the checks built on this also fix the case of the output.
bool IsUpperHex(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
}

// Lines of the output at CR LF.
std::vector<std::u16string_view> OutputLines(std::u16string_view text)
{
    // The views point into the caller's text, which must outlive them. A lone LF does not split,
    // and n breaks give n + 1 lines: "a\r\nb\r\n" gives "a", "b" and an empty line, and empty text
    // gives one empty line.
    std::vector<std::u16string_view> lines;
    for (;;) {
        const std::size_t at = text.find(u"\r\n");
        lines.push_back(text.substr(0, at));
        if (at == std::u16string_view::npos)
            return lines;
        text.remove_prefix(at + 2);
    }
}

// "XX XX XX": hex pairs separated by single spaces, or nothing.
bool IsSpacedHexPairs(std::u16string_view line)
{
    if (line.empty())
        return true;
    // n pairs with single spaces between them take 3n - 1 units: "0A 1B" has 5, and 5 + 1 divides
    // by 3. This refuses a trailing space or half a pair.
    if ((line.size() + 1) % 3 != 0)
        return false;
    for (std::size_t i = 0; i < line.size(); ++i)
        if (i % 3 == 2 ? line[i] != u' ' : !IsUpperHex(line[i]))
            return false;
    return true;
}

// Each unit of removed counts by itself, not as a sequence: with "\r\n" a lone CR or a lone LF
// goes too.
std::u16string Without(std::u16string_view text, std::u16string_view removed)
{
    std::u16string out;
    for (const char16_t c : text)
        if (removed.find(c) == std::u16string_view::npos)
            out += c;
    return out;
}

std::u16string MapUnits(std::u16string_view text, char16_t (*map)(char16_t))
{
    std::u16string out(text);
    std::transform(out.begin(), out.end(), out.begin(), map);
    return out;
}

char16_t ToUpperAscii(char16_t c)
{
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
}
char16_t ToLowerAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}
char16_t SwapAscii(char16_t c)
{
    // Capitals and units that are no letters both take the second branch, where ToLowerAscii
    // returns the latter unchanged.
    return c >= u'a' && c <= u'z' ? ToUpperAscii(c) : ToLowerAscii(c);
}

std::size_t TrimmedLineCount(std::u16string_view text)
{
    std::size_t count = 0;
    ops::ForEachTrimmedLine(text, [&count](std::u16string_view) { ++count; });
    return count;
}

// Decimal digits are ASCII, so widening them one by one is exact.
std::u16string Decimal(std::size_t value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

std::u16string LowerHexDigest(std::string_view bytes)
{
    util::Md5 md5;
    md5.Update(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    std::u16string hex;
    // High half first: the byte 0x3C becomes "3c".
    for (const std::uint8_t byte : md5.Finish()) {
        hex += util::kLowerHexDigits16[byte >> 4];
        hex += util::kLowerHexDigits16[byte & 0xF];
    }
    return hex;
}

// The operations that may fail are handled first and return; whatever gets past them must have
// status Ok. An operation without a branch of its own below is checked for that status alone.
void CheckOutput(std::string_view name, const Input& in, const RunResult& result)
{
    const std::u16string& out = result.output;
    const std::u16string& text = in.text;

    if (name == "regex-find") {
        if (result.status == RunResult::Status::Failed) {
            FUZZ_CHECK(!result.error.empty());  // the window only beeps; the caller learns why
            return;
        }
        // A match is reported as two decimal offsets, so "3 7" is start 3 and end 7. An empty
        // match has both equal, and an end at text.size() is still inside the range.
        const std::size_t space = out.find(u' ');
        FUZZ_CHECK(space != std::u16string::npos);
        const std::size_t start = std::stoul(util::ToUtf8(out.substr(0, space)));
        const std::size_t end = std::stoul(util::ToUtf8(out.substr(space + 1)));
        FUZZ_CHECK(start <= end && end <= text.size());
        return;
    }
    if (name == "regex-replace" || name == "excel-split") {
        if (result.status == RunResult::Status::Failed)
            FUZZ_CHECK(result.error.starts_with(name == "excel-split" ? u"内存不足" : commands::kBadPatternMessage));
        return;
    }
    if (name == "json-format" || name == "json-minify") {
        // Invalid JSON says where, as the command line words it; valid JSON in either layout
        // minifies to the same text.
        if (result.status == RunResult::Status::Failed) {
            FUZZ_CHECK(result.error.starts_with(u"line "));
            return;
        }
        // For json-format this shows that the layout kept the content; for json-minify, that
        // minifying its own output changes nothing.
        FUZZ_CHECK(RunNamed("json-minify", out).output == RunNamed("json-minify", text).output);
        return;
    }
    FUZZ_CHECK(result.status == RunResult::Status::Ok);
    // all_of is true for an empty range, so empty text is settled here as well and must give empty
    // output.
    if ((name == "hex-xor" || name == "hex-columns" || name == "hex-to-char") &&
        std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u' '; })) {
        FUZZ_CHECK(out == text);  // stopped early: the window keeps showing the spaces
        return;
    }

    if (name == "length") {
        // The label before the number and the tab after it make the match exact: a count of 12 is
        // not found inside 112 or 123.
        FUZZ_CHECK(out.find(u"十进制：" + Decimal(text.size()) + u"\t") != std::u16string::npos);
        const std::size_t bytes = util::WideToMultiByte(text).size();
        FUZZ_CHECK(out.find(u"十进制：" + Decimal(bytes) + u"\t") != std::u16string::npos);
    } else if (name == "upper") {
        FUZZ_CHECK(out == MapUnits(text, ToUpperAscii));
    } else if (name == "lower") {
        FUZZ_CHECK(out == MapUnits(text, ToLowerAscii));
    } else if (name == "swap-case") {
        FUZZ_CHECK(out.size() == text.size());
        // Only ASCII units are compared, since the operation may also change the case of other
        // letters. The size check above keeps out[i] in range.
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text[i] < 0x80)
                FUZZ_CHECK(out[i] == SwapAscii(text[i]));
    } else if (name == "remove-blanks") {
        FUZZ_CHECK(out == Without(text, u" \t"));
    } else if (name == "remove-line-breaks") {
        FUZZ_CHECK(out == Without(text, u"\r\n"));
    } else if (name == "reverse") {
        // Reversing twice gives the trimmed, non-empty lines; so a third time gives the first result.
        FUZZ_CHECK(RunNamed("reverse", RunNamed("reverse", out).output).output == out);
        // The two counts agree only if every LF follows a CR: "a\r\nb" gives 2 and 2, but "a\nb"
        // would give 2 and 1.
        FUZZ_CHECK(out.empty() ||
                   static_cast<std::size_t>(std::count(out.begin(), out.end(), u'\n')) + 1 == OutputLines(out).size());
    } else if (name == "split2" || name == "split8") {
        // One output line per input line; the joints are the only line feeds.
        if (!text.empty()) {
            const std::size_t lines = TrimmedLineCount(text);
            // Output without any LF counts as one line, so an input with no trimmed lines has to
            // count as one too.
            FUZZ_CHECK(static_cast<std::size_t>(std::count(out.begin(), out.end(), u'\n')) + 1 ==
                       std::max<std::size_t>(lines, 1));
        }
    } else if (name == "float-bytes") {
        FUZZ_CHECK(out.size() == 8 && std::all_of(out.begin(), out.end(), IsUpperHex));
    } else if (name == "ascii-hex") {
        FUZZ_CHECK(IsSpacedHexPairs(out));
        // This inverts the 3n - 1 length: 5 units give 2 bytes, and empty output gives 1 / 3 = 0.
        FUZZ_CHECK((out.size() + 1) / 3 == util::WideToMultiByte(text).size());
        // Back through HexToChar: the text as code page 936 can hold it.
        FUZZ_CHECK(RunNamed("hex-to-char", out).output == util::MultiByteToWide(util::WideToMultiByte(text)));
    } else if (name == "bin-to-hex") {
        for (const std::u16string_view line : OutputLines(out))
            FUZZ_CHECK(IsSpacedHexPairs(line));
    } else if (name == "hex-xor") {
        // Empty output is left out because OutputLines would turn it into one empty line, which
        // fails the size check.
        if (!out.empty())
            for (const std::u16string_view line : OutputLines(out))
                FUZZ_CHECK(line.size() == 2 && IsUpperHex(line[0]) && IsUpperHex(line[1]));
    } else if (name == "hex-columns") {
        if (!out.empty())
            for (const std::u16string_view line : OutputLines(out)) {
                // A cell is three units, two digits or two spaces and then a space, so a missing
                // byte still holds its column. The length test keeps line[i + 2] in range.
                FUZZ_CHECK(!line.empty() && line.size() % 3 == 0);
                for (std::size_t i = 0; i < line.size(); i += 3)
                    FUZZ_CHECK(line[i + 2] == u' ' && ((IsUpperHex(line[i]) && IsUpperHex(line[i + 1])) ||
                                                       (line[i] == u' ' && line[i + 1] == u' ')));
            }
    } else if (name == "file-md5") {
        FUZZ_CHECK(out == u"MD5：" + LowerHexDigest(in.fileContent) + u"\r\n\r\n文件名：" + fuzz::U16(in.file));
    } else if (name == "c-header") {
        // The suffix is appended and does not replace the extension: "picked file.bin" becomes
        // "picked file.bin.h". The strict comparison below means that even an empty input file
        // must give a header with something in it.
        std::filesystem::path header = in.file;
        header += ".h";
        FUZZ_CHECK(std::filesystem::file_size(header) > in.fileContent.size());
    } else if (name == "guid") {
        // 32 hex digits in groups of 8, 4, 4, 4 and 12, with an underscore before, between and
        // after them: 32 + 6 = 38.
        FUZZ_CHECK(out.size() == 38);
        for (std::size_t i = 0; i < out.size(); ++i)
            FUZZ_CHECK((i == 0 || i == 9 || i == 14 || i == 19 || i == 24 || i == 37) ? out[i] == u'_'
                                                                                      : IsUpperHex(out[i]));
    } else if (name == "sort-lines" || name == "sort-lines-natural" || name == "sort-lines-numeric" ||
               name == "reverse-line-order" || name.ends_with("-case")) {
        // The same lines and breaks, in another order or renamed.
        FUZZ_CHECK(std::count(out.begin(), out.end(), u'\n') == std::count(text.begin(), text.end(), u'\n'));
    } else if (name == "unique-lines") {
        FUZZ_CHECK(out.size() <= text.size());  // fuzz_lines checks the rest
    } else if (name == "char-array") {
        FUZZ_CHECK(out.starts_with(u"char __str_Array_Varnolite[] = \""));
    } else if (name == "tchar-array") {
        FUZZ_CHECK(out.starts_with(u"TCHAR __str_Array_Varnolite[] = TEXT(\""));
    } else if (name == "java-string" || name == "java-singleline" || name == "java-stringbuffer") {
        FUZZ_CHECK(out.starts_with(u"String strJavaString_Varnolite = \""));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const cli::OperationInfo> operations = cli::Operations();
    // An empty input has no selector byte, so this must come before data[0] is read.
    if (size == 0)
        return 0;
    // The choice depends on the table's length and order, so adding or moving an operation changes
    // which one a saved input runs.
    const cli::OperationInfo& operation = operations[data[0] % operations.size()];
    const std::string_view rest = fuzz::AsBytes(data + 1, size - 1);

    // The file that file-md5 and c-header read, and the header that c-header writes beside it.
    const fuzz::ScratchFile file("picked file.bin");
    const fuzz::ScratchFile header("picked file.bin.h");
    Input in;
    std::size_t fromPosition = 0;
    if (operation.name == "regex-find" || operation.name == "regex-replace") {
        // Patterns with backtracking are bounded by the engine's limits, not by the text's size;
        // small texts keep every run short.
        if (rest.size() > 4096)
            return 0;
        // One field for each argument and a last one for the text: two arguments make three
        // fields.
        const std::size_t fieldCount = static_cast<std::size_t>(operation.argumentCount) + 1;
        const std::vector<std::string_view> fields = fuzz::SplitFields(rest, fieldCount);
        for (std::size_t i = 0; i + 1 < fieldCount; ++i)
            in.arguments.push_back(fuzz::TextFromBytes(fields[i]));
        in.text = fuzz::TextFromBytes(fields.back());
        // Ranges from 0 to one past the end of the text, so starts at and beyond the end are tried
        // too: with 3 units, size 9 gives 9 % 5 = 4. The + 2 also keeps the divisor above zero for
        // empty text.
        fromPosition = size % (in.text.size() + 2);
    } else if (operation.name == "file-md5" || operation.name == "c-header") {
        // The bytes are kept raw, not decoded, because the digest and size checks work on exactly
        // what was written.
        in.fileContent = std::string(rest);
        in.file = file.Path();
        fuzz::WriteFile(in.file, in.fileContent);
        in.arguments.push_back(fuzz::U16(in.file));
    } else {
        in.text = fuzz::TextFromBytes(rest);
    }

    // in.text is not moved from, because CheckOutput still compares the output with it.
    const RunResult result = cli::Run(operation, in.arguments, in.text, fromPosition);
    CheckOutput(operation.name, in, result);
    return 0;
}
