/*
 * Holds the two constant tables that describe the window's pages and its text operations, and the
 * lookups over them. A row of the operation table ties a caption, a button and a command-line name
 * to one function pointer, and leaves out the fields whose defaults suit it. The templates at the
 * top turn commands of different signatures into that one pointer type, by filling in fixed
 * numbers or spreading the caller's arguments, and make the UTF-8 line functions for the rows that
 * have one. A caller finds a row by name or by button and can then call through it. The tables are
 * fixed at compile time, so no call has to come before another.
 */
#include "workspace/OperationTable.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "ops/LineOps.h"
#include "util/LocaleText.h"
#include "workspace/Commands.h"

namespace workspace {
namespace {

// A command that takes the window and the row's fixed arguments (SplitIntoGroups' group size).
template <auto Command, auto... Fixed> CommandResult Call(IMainWindow& window, OperationArguments)
{
    // The fixed values are template arguments, so each combination is a function of its own that a
    // row can point to: Call<commands::SplitIntoGroups, std::uint32_t{2}> runs
    // SplitIntoGroups(window, 2). With no fixed values the command gets the window alone. The
    // operation arguments are left unnamed and ignored; the parameter is there so that these
    // functions have the same signature as those of CallWith.
    return Command(window, Fixed...);
}

// The helper behind CallWith. It exists because a parameter pack of indexes can only be deduced
// from an argument, here the otherwise unused index_sequence.
template <auto Command, std::size_t... Index>
CommandResult CallWithArguments(IMainWindow& window, OperationArguments arguments, std::index_sequence<Index...>)
{
    // Expands to one argument per index: for the indexes 0 and 1 it is Command(window,
    // arguments[0], arguments[1]). Nothing here checks the length, so the function may only be
    // called after CallWith has compared it with Count.
    return Command(window, arguments[Index]...);
}

// A command that takes the operation's own arguments (a pattern, a format), Count of them.
template <auto Command, std::size_t Count> CommandResult CallWith(IMainWindow& window, OperationArguments arguments)
{
    // Must come before the expansion below, which indexes the arguments unchecked. Too few
    // arguments are an ordinary failed result with a message, and the command does not run.
    // Surplus ones are ignored: with a Count of 2, one argument fails, while three run the command
    // with the first two. Count has to agree with the parameters the command takes after the
    // window, or the row does not compile.
    if (arguments.size() < Count)
        return {Outcome::Failed, u"参数不足"};
    // make_index_sequence<2> is the sequence 0, 1, so the arguments reach the command in the order
    // the caller gave them.
    return CallWithArguments<Command>(window, arguments, std::make_index_sequence<Count>());
}

// The lines of UTF-8 input in an order, written as they are made (ops::WriteReorderedLines).
template <ops::LineOrder Order> bool LinesOfUtf8(std::string_view utf8, bool raw, const Utf8Writer& write)
{
    // Only the natural order is given the user's collation locale; the other orders pass an empty
    // string, so the locale is not even looked up for them. Order is a template parameter because
    // a row stores a plain function pointer, which has no room for a value of its own: each
    // LinesOfUtf8<...> in the table is a separate function with its order built in.
    const std::string locale = Order == ops::LineOrder::Natural ? util::UserCollationLocale() : std::string();
    // raw keeps the line breaks as the input has them, and without it they are written as LF. The
    // output goes through write rather than being returned, so the bool is the only thing the
    // caller gets back from here.
    return ops::WriteReorderedLines(utf8, Order, raw ? ops::WrittenBreaks::AsTheyAre : ops::WrittenBreaks::Lf, write,
                                    locale);
}

// The page of lines and formats.
inline constexpr std::string_view kLinesAndFormatsPage = "linesAndFormatsPage";

// The position of a row is the number PageIndex returns, so inserting or moving a row renumbers
// the pages after it: as the rows stand, 常规 is 0 and 行与格式 is 4. The extra rows of a test build
// come last and leave these numbers as they are. Operations refer to a page by its object name and
// not by its position, so the two tables can be ordered independently, but a name used there has
// to appear here for PageIndex to find it.
constexpr PageInfo kPages[] = {
    {ORVITOOLS_TRANSLATABLE("OperationTable", "常规"), kGeneralPage},
    {ORVITOOLS_TRANSLATABLE("OperationTable", "程序员"), kProgrammerPage},
    {ORVITOOLS_TRANSLATABLE("OperationTable", "Excel"), kExcelPage},
    {ORVITOOLS_TRANSLATABLE("OperationTable", "正则表达式"), kRegularExpressionPage},
    {ORVITOOLS_TRANSLATABLE("OperationTable", "行与格式"), kLinesAndFormatsPage},
#ifdef ORVITOOLS_EXTRA_PAGE_ROWS
// A test build's extra page (tests/data/dummy-table): it must show up everywhere with no other edit.
#include ORVITOOLS_EXTRA_PAGE_ROWS
#endif
};

// The General page: sixteen buttons of 44 x 18 in two rows of eight.
constexpr int kColumn[] = {7, 57, 107, 156, 205, 254, 304, 354};
// The top edge of the first row. With buttons 18 high it ends at 25, which leaves a gap of 5 above
// the second row.
constexpr int kRow1 = 7;
// The second row runs from 30 to 48. A change of the button height in GeneralPlace has to be
// weighed against both tops, since neither is computed from it.
constexpr int kRow2 = 30;
constexpr ButtonPlace GeneralPlace(int row, int column)
{
    // row counts from 1 but column from 0, so GeneralPlace(2, 3) is {156, 30, 44, 18}: the fourth
    // button of the second row. Every row number other than 1 means the second row. The columns
    // come from a list because their steps are uneven, 50 units in some places and 49 in others.
    // The calls stand in a constexpr table, so a column outside 0 to 7 is an error at compile time
    // and not a wild read.
    return {kColumn[column], row == 1 ? kRow1 : kRow2, 44, 18};
}

// The Programmer page: two group boxes, "C/C++" (two rows) and "Java" (one row).
constexpr int kProgrammerRow1 = 18;
// Used by the two array buttons of the C/C++ group; the three Java buttons all stand on the first
// row. The first row ends at 18 + 18 = 36, so 4 units remain between the two.
constexpr int kProgrammerRow2 = 40;

// The table, in the order of --help. A row on a page of a fixed layout has the place of its button
// there; a row on any other page has none (docs/hacking.md).
constexpr OperationInfo kOperations[] = {
    {.page = kGeneralPage,
     .caption = ORVITOOLS_TRANSLATABLE("OperationTable", "长 度"),
     .button = "ShowLengthStatistics",
     .place = GeneralPlace(2, 0),
     .command = Call<commands::ShowLengthStatistics>,
     .description = ORVITOOLS_TRANSLATABLE("OperationTable", "在消息框中显示文本的字符数和字节数，不改动文本"),
     .pinyin = "changdu",
     .name = "length",
     .kind = OperationKind::Report,
     .help = "show the length statistics (UTF-16 units; bytes in code page 936 or --encoding)",
     .takesEncoding = true},
    {.page = kGeneralPage,
     .caption = ORVITOOLS_TRANSLATABLE("OperationTable", "翻 转"),
     .button = "ReverseLines",
     .place = GeneralPlace(2, 1),
     .command = Call<commands::ReverseLines>,
     .description = ORVITOOLS_TRANSLATABLE("OperationTable", "把每行的字符顺序颠倒，去掉空行"),
     .pinyin = "fanzhuan",
     .name = "reverse",
     .help = "reverse every line (trimmed; empty lines dropped)"},
    {.page = kGeneralPage,
     .caption = ORVITOOLS_TRANSLATABLE("OperationTable", "去空格"),
     .button = "RemoveBlanks",
     .place = GeneralPlace(1, 0),
     .command = Call<commands::RemoveBlanks>,
     .description = ORVITOOLS_TRANSLATABLE("OperationTable", "删除文本中所有的空格和制表符"),
     .pinyin = "qukongge",
     .name = "remove-blanks",
     .help = "delete every space and tab",
     .unitwise = true},
    {.page = kGeneralPage,
     .caption = ORVITOOLS_TRANSLATABLE("OperationTable", "去换行"),
     .button = "RemoveLineBreaks",
     .place = GeneralPlace(1, 1),
     .command = Call<commands::RemoveLineBreaks>,
     .description = ORVITOOLS_TRANSLATABLE("OperationTable", "删除所有换行符，把各行连成一行"),
     .pinyin = "quhuanhang",
     .name = "remove-line-breaks",
     .help = "delete every CR and LF",
     .unitwise = true},
    {.page = kGeneralPage,
     .caption = ORVITOOLS_TRANSLATABLE("OperationTable", "2分组打散"),
     .button = "SplitIntoGroups2",
     .place = GeneralPlace(1, 2),
     .command = Call<commands::SplitIntoGroups, std::uint32_t{2}>,
     .description =
         ORVITOOLS_TRANSLATABLE("OperationTable", "去掉每行首尾的空白，再把每行每 2 个字符分成一组，组间用空格隔开"),
     .pinyin = "fenzudasan",
     .name = "split2",
     .help = "split each line into groups of 2 characters"},
    {.page = kGeneralPage,
     .caption = ORVITOOLS_TRANSLATABLE("OperationTable", "8分组打散"),
     .button = "SplitIntoGroups8",
     .place = GeneralPlace(1, 3),
     .command = Call<commands::SplitIntoGroups, std::uint32_t{8}>,
     .description =
         ORVITOOLS_TRANSLATABLE("OperationTable", "去掉每行首尾的空白，再把每行每 8 个字符分成一组，组间用空格隔开"),
     .pinyin = "fenzudasan",
     .name = "split8",
     .help = "split each line into groups of 8 characters"},
    {.page = kGeneralPage,
     .caption = ORVITOOLS_TRANSLATABLE("OperationTable", "Hex行XOR"),
     .button = "HexLineXor",
     .place = GeneralPlace(1, 4),
     .command = Call<commands::HexLineXor>,
     .description = ORVITOOLS_TRANSLATABLE("OperationTable", "把每行十六进制字节异或起来，每行得到一个字节"),
     .pinyin = "hangyihuo",
     .name = "hex-xor",
     .help = "XOR of the bytes of each hex line"},
    {.page = kGeneralPage,
     .caption = ORVITOOLS_TRANSLATABLE("OperationTable", "Hex行转列"),
     .button = "HexLinesToColumns",
     .place = GeneralPlace(1, 5),
     .command = Call<commands::HexLinesToColumns>,
     .description = ORVITOOLS_TRANSLATABLE("OperationTable", "把各行十六进制字节转成列：各行同一位置的字节排到同一行"),
     .pinyin = "hangzhuanlie",
     .name = "hex-columns",
     .help = "turn hex lines into columns"},
    {.page = kGeneralPage,
     .caption = ORVITOOLS_TRANSLATABLE("OperationTable", "文件MD5"),
     .button = "ShowFileMD5",
     .place = GeneralPlace(1, 6),
     .command = Call<commands::ShowFileMD5>,
     .description = ORVITOOLS_TRANSLATABLE("OperationTable", "选择一个文件，把它的 MD5 摘要和路径写入工作区"),
     .pinyin = "wenjian",
     .name = "file-md5",
     .kind = OperationKind::File,
     .arguments = "FILE",
     .argumentCount = 1,
     .readsInput = false,
     .help = "MD5 digest of FILE and its path"},
    {.page = kGeneralPage,
     .caption = ORVITOOLS_TRANSLATABLE("OperationTable", "Float字节"),
     .button = "FloatBytes",
     .place = GeneralPlace(1, 7),
     .command = Call<commands::FloatBytes>,
     .description = ORVITOOLS_TRANSLATABLE(
         "OperationTable", "把文本读成一个数，写出它作为单精度浮点数的 4 个字节（十六进制，低字节在前）"),
     .pinyin = "fudianzijie",
     .name = "float-bytes",
     .help = "the 4 bytes of the number as a little-endian float, in hex"},
    {.page = kGeneralPage,
     .caption = ORVITOOLS_TRANSLATABLE("OperationTable", "ASCII(Hex)"),
     .button = "AsciiToHex",
     .place = GeneralPlace(2, 3),
     .command = Call<commands::AsciiToHex>,
     .description = ORVITOOLS_TRANSLATABLE("OperationTable", "把整个文本转成十六进制字节，字节之间用空格隔开"),
     .pinyin = "shiliujinzhi",
     .name = "ascii-hex",
     .help = "the bytes of the text in hex (code page 936 or --encoding)",
     .takesEncoding = true,
     .streamsHex = true},
    {.page = kGeneralPage,
     .caption = ORVITOOLS_TRANSLATABLE("OperationTable", "HexToChar"),
     .button = "HexToChar",
     .place = GeneralPlace(2, 4),
     .command = Call<commands::HexToChar>,
     .description = ORVITOOLS_TRANSLATABLE("OperationTable", "把每行的十六进制字节转回文字"),
     .pinyin = "zifu",
     .name = "hex-to-char",
     .help = "hex pairs of each line back to text (code page 936 or --encoding)",
     .takesEncoding = true},
    {.page = kGeneralPage,
     .caption = ORVITOOLS_TRANSLATABLE("OperationTable", "BinToHex"),
     .button = "BinToHex",
     .place = GeneralPlace(2, 2),
     .command = Call<commands::BinToHex>,
     .description = ORVITOOLS_TRANSLATABLE("OperationTable", "把每行的二进制数字 0 和 1 转成十六进制字节"),
     .pinyin = "erjinzhi",
     .name = "bin-to-hex",
     .help = "binary digits of each line to hex bytes"},
    {.page = kGeneralPage,
     .caption = ORVITOOLS_TRANSLATABLE("OperationTable", "大 写"),
     .button = "UpperCase",
     .place = GeneralPlace(2, 5),
     .command = Call<commands::UpperCase>,
     .description = ORVITOOLS_TRANSLATABLE("OperationTable", "把英文字母全部转成大写"),
     .pinyin = "daxie",
     .name = "upper",
     .help = "ASCII letters to upper case",
     .unitwise = true},
    {.page = kGeneralPage,
     .caption = ORVITOOLS_TRANSLATABLE("OperationTable", "小 写"),
     .button = "LowerCase",
     .place = GeneralPlace(2, 6),
     .command = Call<commands::LowerCase>,
     .description = ORVITOOLS_TRANSLATABLE("OperationTable", "把英文字母全部转成小写"),
     .pinyin = "xiaoxie",
     .name = "lower",
     .help = "ASCII letters to lower case",
     .unitwise = true},
    {.page = kGeneralPage,
     .caption = ORVITOOLS_TRANSLATABLE("OperationTable", "大小互换"),
     .button = "SwapCase",
     .place = GeneralPlace(2, 7),
     .command = Call<commands::SwapCase>,
     .description = ORVITOOLS_TRANSLATABLE("OperationTable", "把大写字母转成小写，小写字母转成大写"),
     .pinyin = "daxiaohuhuan",
     .name = "swap-case",
     .help = "swap the case of letters",
     .unitwise = true},

    {.page = kProgrammerPage,
     .caption = ORVITOOLS_TRANSLATABLE("OperationTable", "头文件GUID"),
     .button = "MakeHeaderGuid",
     .place = {13, kProgrammerRow1, 52, 18, kCGroup},
     .command = Call<commands::MakeHeaderGuid>,
     .description = ORVITOOLS_TRANSLATABLE("OperationTable", "用新生成的 GUID 写出头文件的包含保护"),
     .pinyin = "touwenjian",
     .name = "guid",
     .readsInput = false,
     .help = "a fresh include-guard identifier"},
    {.page = kProgrammerPage,
     .caption = ORVITOOLS_TRANSLATABLE("OperationTable", "Bin数据C头文件"),
     .button = "BinToCHeader",
     .place = {69, kProgrammerRow1, 63, 18, kCGroup},
     .command = Call<commands::BinToCHeader>,
     .description =
         ORVITOOLS_TRANSLATABLE("OperationTable", "选择一个文件，在它旁边写出把文件内容作为字节数组的 C 头文件"),
     .pinyin = "shujutouwenjian",
     .name = "c-header",
     .kind = OperationKind::File,
     .arguments = "FILE",
     .argumentCount = 1,
     .readsInput = false,
     .help = "write FILE.h holding FILE's bytes as a C array"},
    {.page = kProgrammerPage,
     .caption = ORVITOOLS_TRANSLATABLE("OperationTable", "To char[]"),
     .button = "ToCharArray",
     .place = {13, kProgrammerRow2, 45, 18, kCGroup},
     .command = Call<commands::ToCharArray>,
     .description = ORVITOOLS_TRANSLATABLE("OperationTable", "把文本写成 C 语言的 char 数组"),
     .pinyin = "zifushuzu",
     .name = "char-array",
     .help = "the text as a C char[] literal"},
    {.page = kProgrammerPage,
     .caption = ORVITOOLS_TRANSLATABLE("OperationTable", "To TCHAR[]"),
     .button = "ToTcharArray",
     .place = {63, kProgrammerRow2, 45, 18, kCGroup},
     .command = Call<commands::ToTcharArray>,
     .description = ORVITOOLS_TRANSLATABLE("OperationTable", "把文本写成 Windows 的 TCHAR 数组"),
     .pinyin = "zifushuzu",
     .name = "tchar-array",
     .help = "the text as a TCHAR[] literal"},
    {.page = kProgrammerPage,
     .caption = ORVITOOLS_TRANSLATABLE("OperationTable", "To Java String"),
     .button = "ToJavaString",
     .place = {153, kProgrammerRow1, 65, 18, kJavaGroup},
     .command = Call<commands::ToJavaString>,
     .description = ORVITOOLS_TRANSLATABLE("OperationTable", "把文本写成用 + 连接的 Java 字符串"),
     .pinyin = "zifuchuan",
     .name = "java-string",
     .help = "the text as a Java String"},
    {.page = kProgrammerPage,
     .caption = ORVITOOLS_TRANSLATABLE("OperationTable", "StringBuffer"),
     .button = "ToJavaStringBuffer",
     .place = {222, kProgrammerRow1, 65, 18, kJavaGroup},
     .command = Call<commands::ToJavaStringBuffer>,
     .description = ORVITOOLS_TRANSLATABLE("OperationTable", "把文本写成用 StringBuffer 拼接的 Java 字符串"),
     .pinyin = "zifuchuan",
     .name = "java-stringbuffer",
     .help = "the text as a Java String built with a StringBuffer"},
    {.page = kProgrammerPage,
     .caption = ORVITOOLS_TRANSLATABLE("OperationTable", "SingleLine"),
     .button = "ToJavaSingleLine",
     .place = {291, kProgrammerRow1, 43, 18, kJavaGroup},
     .command = Call<commands::ToJavaSingleLine>,
     .description = ORVITOOLS_TRANSLATABLE("OperationTable", "把文本写成一行的 Java 字符串"),
     .pinyin = "danhang",
     .name = "java-singleline",
     .help = "the text as a one-line Java String"},

    {.page = kRegularExpressionPage,
     .caption = ORVITOOLS_TRANSLATABLE("OperationTable", "正则查找"),
     .button = "RegexFind",
     .place = {7, 12, 44, 18},
     .command = CallWith<commands::RegexFind, 1>,
     .description =
         ORVITOOLS_TRANSLATABLE("OperationTable", "在工作区中从选中内容之后查找下一个匹配模式的文本并选中它"),
     .pinyin = "zhengzechazhao",
     .name = "regex-find",
     .kind = OperationKind::Find,
     .arguments = "PATTERN [--from N]",
     .argumentCount = 1,
     .help = "print the next match's selection as START END (UTF-16 offsets) from offset N"},
    {.page = kRegularExpressionPage,
     .caption = ORVITOOLS_TRANSLATABLE("OperationTable", "正则替换"),
     .button = "RegexReplace",
     .place = {7, 34, 44, 18},
     .command = CallWith<commands::RegexReplaceAll, 2>,
     .description = ORVITOOLS_TRANSLATABLE("OperationTable", "把工作区中所有匹配模式的文本替换成“替换为”中的格式"),
     .pinyin = "zhengzetihuan",
     .name = "regex-replace",
     .arguments = "PATTERN FORMAT",
     .argumentCount = 2,
     .help = "replace every match of PATTERN by FORMAT ($1, $&, ...)"},

    {.page = kExcelPage,
     .caption = ORVITOOLS_TRANSLATABLE("OperationTable", "数值 | 文本"),
     .button = "ExcelSplit",
     .place = {7, 7, 44, 18},
     .command = Call<commands::ExcelSplit>,
     .description =
         ORVITOOLS_TRANSLATABLE("OperationTable", "在每个数值和它后面的文本之间插入竖线 |，便于在 Excel 中分列"),
     .pinyin = "shuzhiwenben",
     .name = "excel-split",
     .help = "put a | between each number and the text after it"},

    {.page = kLinesAndFormatsPage,
     .caption = ORVITOOLS_TRANSLATABLE("OperationTable", "排序"),
     .button = "SortLines",
     .command = Call<commands::SortLines>,
     .description = ORVITOOLS_TRANSLATABLE(
         "OperationTable", "把各行按字符的编码（码点）顺序排列，相同的行保持原来的先后；末尾的换行留在末尾"),
     .pinyin = "paixu",
     .name = "sort-lines",
     .help = "sort the lines in code point order, stably (as LC_ALL=C sort -s)",
     .onUtf8 = LinesOfUtf8<ops::LineOrder::CodePoint>},
    {.page = kLinesAndFormatsPage,
     .caption = ORVITOOLS_TRANSLATABLE("OperationTable", "自然排序"),
     .button = "SortLinesNatural",
     .command = Call<commands::SortLinesNatural>,
     .description = ORVITOOLS_TRANSLATABLE(
         "OperationTable", "按当前语言的习惯排列各行：数字按大小（file2 在 file10 之前），a 与 A 相邻，中文按拼音"),
     .pinyin = "ziranpaixu",
     .name = "sort-lines-natural",
     .help = "sort the lines as the locale collates them, numbers by their value (file2 before file10)",
     .onUtf8 = LinesOfUtf8<ops::LineOrder::Natural>},
    {.page = kLinesAndFormatsPage,
     .caption = ORVITOOLS_TRANSLATABLE("OperationTable", "数值排序"),
     .button = "SortLinesNumeric",
     .command = Call<commands::SortLinesNumeric>,
     .description = ORVITOOLS_TRANSLATABLE(
         "OperationTable", "按各行开头的数值从小到大排列，没有数值的行算作 0，数值相同的行保持原来的先后"),
     .pinyin = "shuzhipaixu",
     .name = "sort-lines-numeric",
     .help = "sort the lines by the number they begin with, stably (as LC_ALL=C sort -s -n)",
     .onUtf8 = LinesOfUtf8<ops::LineOrder::Numeric>},
    {.page = kLinesAndFormatsPage,
     .caption = ORVITOOLS_TRANSLATABLE("OperationTable", "行倒序"),
     .button = "ReverseLineOrder",
     .command = Call<commands::ReverseLineOrder>,
     .description = ORVITOOLS_TRANSLATABLE("OperationTable", "把各行的先后颠倒过来，最后一行排到最前"),
     .pinyin = "hangdaoxu",
     .name = "reverse-line-order",
     .help = "put the lines in reverse order, the last first (as tac)",
     .onUtf8 = LinesOfUtf8<ops::LineOrder::Reversed>},
    {.page = kLinesAndFormatsPage,
     .caption = ORVITOOLS_TRANSLATABLE("OperationTable", "删除重复行"),
     .button = "UniqueLines",
     .command = Call<commands::UniqueLines>,
     .description = ORVITOOLS_TRANSLATABLE("OperationTable", "删去与前面某一行完全相同的行，其余各行的先后不变"),
     .pinyin = "shanchuchongfuhang",
     .name = "unique-lines",
     .help = "drop every line equal to an earlier one; the others keep their order",
     .onUtf8 = LinesOfUtf8<ops::LineOrder::Unique>},
    {.page = kLinesAndFormatsPage,
     .caption = ORVITOOLS_TRANSLATABLE("OperationTable", "camelCase"),
     .button = "CamelCase",
     .command = Call<commands::CamelCase>,
     .description = ORVITOOLS_TRANSLATABLE(
         "OperationTable",
         "把每行当作一个名字，改写成小驼峰式：xmlHttpRequest（名字在代码中时先选中它并勾选仅处理选中内容）"),
     .pinyin = "xiaotuofeng",
     .initials = "xtf",
     .name = "camel-case",
     .help = "each line as a name in camelCase (xmlHttpRequest)"},
    {.page = kLinesAndFormatsPage,
     .caption = ORVITOOLS_TRANSLATABLE("OperationTable", "PascalCase"),
     .button = "PascalCase",
     .command = Call<commands::PascalCase>,
     .description = ORVITOOLS_TRANSLATABLE("OperationTable", "把每行当作一个名字，改写成大驼峰式：XmlHttpRequest"),
     .pinyin = "datuofeng",
     .initials = "dtf",
     .name = "pascal-case",
     .help = "each line as a name in PascalCase (XmlHttpRequest)"},
    {.page = kLinesAndFormatsPage,
     .caption = ORVITOOLS_TRANSLATABLE("OperationTable", "snake_case"),
     .button = "SnakeCase",
     .command = Call<commands::SnakeCase>,
     .description =
         ORVITOOLS_TRANSLATABLE("OperationTable", "把每行当作一个名字，改写成小写加下划线：xml_http_request"),
     .pinyin = "xiahuaxian",
     .initials = "xhx",
     .name = "snake-case",
     .help = "each line as a name in snake_case (xml_http_request)"},
    {.page = kLinesAndFormatsPage,
     .caption = ORVITOOLS_TRANSLATABLE("OperationTable", "CONSTANT_CASE"),
     .button = "ConstantCase",
     .command = Call<commands::ConstantCase>,
     .description =
         ORVITOOLS_TRANSLATABLE("OperationTable", "把每行当作一个名字，改写成大写加下划线的常量名：XML_HTTP_REQUEST"),
     .pinyin = "changliang",
     .initials = "cl",
     .name = "constant-case",
     .help = "each line as a name in CONSTANT_CASE (XML_HTTP_REQUEST)"},
    {.page = kLinesAndFormatsPage,
     .caption = ORVITOOLS_TRANSLATABLE("OperationTable", "kebab-case"),
     .button = "KebabCase",
     .command = Call<commands::KebabCase>,
     .description =
         ORVITOOLS_TRANSLATABLE("OperationTable", "把每行当作一个名字，改写成小写加短横线：xml-http-request"),
     .pinyin = "duanhengxian",
     .initials = "dhx",
     .name = "kebab-case",
     .help = "each line as a name in kebab-case (xml-http-request)"},
    {.page = kLinesAndFormatsPage,
     .caption = ORVITOOLS_TRANSLATABLE("OperationTable", "JSON 格式化"),
     .button = "JsonFormat",
     .command = Call<commands::JsonFormat>,
     .description = ORVITOOLS_TRANSLATABLE(
         "OperationTable",
         "把 JSON 排成每层缩进四个空格、每个成员一行；键的顺序、数字和字符串保持原样；有错时指出行和列"),
     .pinyin = "jsongeshihua",
     .name = "json-format",
     .help = "lay JSON out with four-space indents, keys, numbers and strings as written"},
    {.page = kLinesAndFormatsPage,
     .caption = ORVITOOLS_TRANSLATABLE("OperationTable", "JSON 压缩"),
     .button = "JsonMinify",
     .command = Call<commands::JsonMinify>,
     .description = ORVITOOLS_TRANSLATABLE("OperationTable", "删去 JSON 中字符串以外的全部空白；有错时指出行和列"),
     .pinyin = "jsonyasuo",
     .name = "json-minify",
     .help = "remove the white space outside JSON's strings"},
#ifdef ORVITOOLS_EXTRA_OPERATION_ROWS
// A test build's extra rows (tests/data/dummy-table).
#include ORVITOOLS_EXTRA_OPERATION_ROWS
#endif
};

}  // namespace

// The pages in the order of their numbers: element i is the page for which PageIndex returns i, as
// long as no two rows share an object name.
std::span<const PageInfo> PageTable()
{
    // The span takes its length from the array, so extra rows of a test build are included without
    // a count to keep up to date. It points at static storage and stays valid for the whole run.
    return kPages;
}

// Gives out the rows themselves and not copies, so a pointer from FindOperation or
// FindOperationOfButton is the address of an element of this span and can be compared with one.
std::span<const OperationInfo> Operations()
{
    // The elements are const and the array lives as long as the program, so callers may keep the
    // span or pointers into it without owning anything.
    return kOperations;
}

// Looks a row up by its command-line name, such as "hex-xor". The comparison is exact: "upper"
// finds a row, while "Upper" or "up" does not.
const OperationInfo* FindOperation(std::string_view name)
{
    // A linear search in which the first match wins, so a second row with the same name could
    // never be reached; a new row needs a name of its own. The loop variable has to be a
    // reference, because its address is returned and must be that of the table's row, not of a
    // copy that ends with the loop.
    for (const OperationInfo& operation : kOperations)
        if (operation.name == name)
            return &operation;
    // An unknown name is an ordinary outcome here, without a message, so the caller has to test
    // the pointer before using it.
    return nullptr;
}

// The same search by the button's name, which differs from the command-line name: "HexLineXor"
// here is "hex-xor" for FindOperation, and neither function accepts the other's key.
const OperationInfo* FindOperationOfButton(std::string_view button)
{
    // The button name has to be unique because other fields are not: SplitIntoGroups2 and
    // SplitIntoGroups8 run the same command template with different numbers and share one pinyin,
    // so only the button or the name tells them apart. Again the first match wins.
    for (const OperationInfo& operation : kOperations)
        if (operation.button == button)
            return &operation;
    // Reached for a button that has no row in the table; as above, the caller has to expect null.
    return nullptr;
}

// Turns a page's object name into its position in the page table, for instance kExcelPage into 2.
// The name is the lasting key and the number holds only for the present order of the rows.
int PageIndex(std::string_view objectName)
{
    // Counts with an index instead of a range loop because the position is the result. std::size
    // follows the array, so pages added by a test build are found as well.
    for (std::size_t index = 0; index < std::size(kPages); ++index)
        if (kPages[index].objectName == objectName)
            return static_cast<int>(index);
    // Cannot be mistaken for a page, whereas 0 would be 常规. It has to be checked before it is used
    // as an index, because converted to an unsigned type it becomes a huge number.
    return -1;
}

// Makes an English list of the names of the rows that test accepts, in table order. test is a
// plain function pointer, so a lambda passed here cannot capture anything, and it must not be null
// because it is called without a check.
std::string ListOperations(bool (*test)(const OperationInfo&))
{
    // The names are gathered before anything is joined, since the separator before a name depends
    // on whether it is the last one, which is not known while rows are still being tested. The
    // views refer to text in the table, so nothing is copied yet.
    std::vector<std::string_view> names;
    // test runs exactly once for each row, including the extra rows of a test build.
    for (const OperationInfo& operation : kOperations)
        if (test(operation))
            names.push_back(operation.name);
    // Stays empty when no row passes, because the loop below then has nothing to add.
    std::string list;
    // The separator goes before each name. The test for the first name has to come first, because
    // a single name is both first and last and would otherwise begin with " and ". One name stands
    // alone, two become "a and b", and more take commas with no comma before the "and". A test for
    // takesEncoding gives "length, ascii-hex and hex-to-char" for the rows written out above: i =
    // 0 adds nothing, i = 1 adds ", " and i = 2, where i + 1 equals the size of 3, adds " and ".
    for (std::size_t i = 0; i < names.size(); ++i)
        list.append(i == 0 ? "" : i + 1 == names.size() ? " and " : ", ").append(names[i]);
    // Without a leading or trailing separator, so it can be put straight into a sentence; a caller
    // whose test may accept no row has to allow for an empty string there.
    return list;
}

}  // namespace workspace
