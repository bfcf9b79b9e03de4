// A file dropped on the workspace edit control: what loads, what is refused and why, and the one
// history step a loaded file makes.

#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "TempDir.h"
#include "tests/support/HeadlessWindow.h"
#include "workspace/DroppedFile.h"

namespace {

using workspace::HeadlessWindow;

const std::string kDropped = std::string(ORVITOOLS_TEST_DATA_DIR) + "/dropped/";
constexpr std::size_t kNoLimit = static_cast<std::size_t>(-1);

std::u16string Path(const std::string& name)
{
    return std::u16string(name.begin(), name.end());
}

struct DropCase {
    const char* name;
    std::string file;  // under tests/data/dropped/
    std::size_t sizeLimit;
    std::optional<std::u16string> text;  // loaded: the workspace text
    std::u16string reason;               // refused: the reason the message gives
    // Loaded with stray bytes as U+FFFD: what the message says of them after the file's name.
    std::u16string strayBytes = {};
};

const DropCase kDropCases[] = {
    {"Utf8LinesEndingInLfOrCrLf", "lf-and-crlf.txt", kNoLimit, u"first line\r\nsecond 中文\r\n\r\nlast", {}},
    {"Utf8WithByteOrderMark", "utf8-bom.txt", kNoLimit, u"é\r\nx", {}},
    {"Utf16LeKeepsItsNulCharacter", "utf16le-bom.txt", kNoLimit, std::u16string(u"A\r\n\0中", 5), {}},
    {"Utf16BeWithByteOrderMark", "utf16be-bom.txt", kNoLimit, u"中\r\nB", {}},
    {"EmptyFileGivesEmptyText", "empty.txt", kNoLimit, u"", {}},
    {"FileExactlyAtTheLimitLoads", "utf8-bom.txt", 7, u"é\r\nx", {}},
    {"GbkFoundByDetection", "gbk.txt", kNoLimit, u"中文的文字，编码检测。\r\n第二行\r\n", {}},
    {"ShiftJisFoundByDetection", "shift-jis.txt", kNoLimit, u"これは日本語の文章です。\r\n", {}},
    // Without a multi-byte sequence a stray byte says nothing of UTF-8: a legacy encoding.
    {"NotUtf8ButWindows1252", "bad-utf8.txt", kNoLimit, u"ab\u00FF cd", {}},
    {"Utf8WithAStrayByteIsUtf8",
     "stray-byte-utf8.txt",
     kNoLimit,
     u"第一行：中文的文字\r\n第二行 ab\uFFFDcd 中文\r\n第三行\r\n",
     {},
     u"有 1 处字节不是有效的 UTF-8，第一处在第 2 行第 7 列，即文件的第 41 个字节。工作区中它们显示为 \uFFFD。"},
    {"MostlyUtf8WithAGbkLineIsUtf8",
     "mixed-gbk-utf8.txt",
     kNoLimit,
     u"这是用 UTF-8 写的第一行文字。\r\n第二行也是 UTF-8 编码的中文。\r\n"
     u"\uFFFD\uFFFD\u04BB\uFFFD\uFFFD\uFFFD\uFFFD GBK \uFFFD\uFFFD\uFFFD\uFFFD\r\n"
     u"第三行：编码检测与窗口一致。\r\n第四行，最后一行 UTF-8。\r\n第五行：只有一行是别的编码。\r\n",
     {},
     u"有 10 处字节不是有效的 UTF-8，第一处在第 3 行第 1 列，即文件的第 83 个字节。工作区中它们显示为 \uFFFD。"},
    {"BytesNoEncodingReadsPlausibly", "no-plausible-encoding.txt", kNoLimit, std::nullopt,
     u"内容无法按原样解码（看不出是哪一种编码）"},
    {"NulBytesOutsideUtf16AreNotText", "nul-bytes.bin", kNoLimit, std::nullopt, u"不是文本文件（含有 NUL 字节）"},
    {"Folder", "", kNoLimit, std::nullopt, u"不是普通文件（文件夹）"},
    {"MissingFile", "no-such-file.txt", kNoLimit, std::nullopt, u"文件不存在"},
    {"FileLargerThanTheLimit", "lf-and-crlf.txt", 31, std::nullopt,
     u"文件太大（32 字节）：现在可用的内存只够载入 31 字节以内的文件"},
};

void PrintTo(const DropCase& c, std::ostream* os)
{
    *os << c.name;
}

class DroppedFile : public testing::TestWithParam<DropCase> {};

TEST_P(DroppedFile, LoadsAsOneStepOrRefusesWithoutChange)
{
    const DropCase& drop = GetParam();
    const std::u16string path = Path(kDropped + drop.file);
    TempDir dir(true);
    HeadlessWindow window;
    window.LoadWorkspaceText();
    window.m_controls.edit = u"typed before the drop";

    const workspace::CommandResult result = window.LoadDroppedFile(path, drop.sizeLimit);

    if (drop.text) {
        EXPECT_EQ(result.outcome, workspace::Outcome::Done);
        EXPECT_EQ(window.m_controls.edit, *drop.text);
        if (drop.strayBytes.empty()) {
            EXPECT_TRUE(window.m_dialogs.m_messages.empty());
        } else {
            ASSERT_EQ(window.m_dialogs.m_messages.size(), 1u);
            EXPECT_EQ(window.m_dialogs.m_messages[0],
                      u"文件 " + path + u" " + drop.strayBytes +
                          u"\r\n\r\n文件本身没有改动；写回这个文件之前，它原来的字节会先另存在它旁边。");
        }
        // The text before the drop, then the file's text (an empty one is not recorded).
        const std::size_t steps = drop.text->empty() ? 1 : 2;
        ASSERT_EQ(window.m_workspace.m_undoList.size(), steps);
        EXPECT_EQ(window.m_workspace.m_undoList.front(), u"typed before the drop");
        EXPECT_EQ(window.m_workspace.m_undoList.back(), steps == 2 ? *drop.text : u"typed before the drop");
        EXPECT_EQ(window.m_controls.undoCounter, steps == 2 ? u"2" : u"1");
        EXPECT_EQ(window.m_controls.redoCounter, u"0");
    } else {
        EXPECT_EQ(result.outcome, workspace::Outcome::Failed);
        const std::u16string message = u"载入文件 - 失败\r\n\r\n文件名：" + path + u"\r\n原因：" + drop.reason +
                                       u"\r\n\r\n文本和 [撤销缓冲区]、[恢复缓冲区] 均保持不变";
        ASSERT_EQ(window.m_dialogs.m_messages.size(), 1u);
        EXPECT_EQ(window.m_dialogs.m_messages[0], message);
        EXPECT_EQ(result.reason, message);
        // Nothing changed: the typed text is still shown and was not recorded.
        EXPECT_EQ(window.m_controls.edit, u"typed before the drop");
        EXPECT_TRUE(window.m_workspace.m_undoList.empty());
        EXPECT_EQ(window.m_controls.undoCounter, u"0");
        EXPECT_EQ(window.m_controls.redoCounter, u"0");
    }
}

INSTANTIATE_TEST_SUITE_P(Files, DroppedFile, testing::ValuesIn(kDropCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Undo after a drop returns to the text before it, redo brings the file's text back; the redo
// list the drop found stays as it was, as after any page operation.
TEST(DroppedFileHistory, UndoAndRedoAfterADrop)
{
    TempDir dir(true);
    TempDir::Write(dir / "OrviTools_Text.txt", "saved");
    HeadlessWindow window;
    window.LoadWorkspaceText();
    window.LoadDroppedFile(Path(kDropped + "utf8-bom.txt"));
    EXPECT_EQ(window.m_controls.edit, u"é\r\nx");
    EXPECT_EQ(window.m_controls.undoCounter, u"2");

    window.OnUndo();
    EXPECT_EQ(window.m_controls.edit, u"saved");
    EXPECT_EQ(window.m_controls.undoCounter, u"1");
    EXPECT_EQ(window.m_controls.redoCounter, u"1");

    window.LoadDroppedFile(Path(kDropped + "utf16be-bom.txt"));
    EXPECT_EQ(window.m_controls.edit, u"中\r\nB");
    EXPECT_EQ(window.m_controls.undoCounter, u"2");
    EXPECT_EQ(window.m_controls.redoCounter, u"1");
    window.OnRedo();
    EXPECT_EQ(window.m_controls.edit, u"é\r\nx");
}

// With word wrap on, the file's text goes to the wrapping control's buffer.
TEST(DroppedFileHistory, WithWordWrapTheWrapTextChanges)
{
    TempDir dir(true);
    HeadlessWindow window;
    window.LoadWorkspaceText();
    window.m_controls.wordWrapChecked = true;
    window.UpdateData(true);
    window.SetWordWrap(true);
    window.LoadDroppedFile(Path(kDropped + "utf16be-bom.txt"));
    EXPECT_EQ(window.m_controls.wrapEdit, u"中\r\nB");
    EXPECT_EQ(window.m_controls.edit, u"");
}

// Under an address-space limit only what is left of it counts: with 80 MB left, a file of more
// than 10 MB is too big to load.
TEST(DroppedFileLimit, AnAddressSpaceLimitLowersIt)
{
    constexpr std::size_t kLeft = std::size_t{80} << 20;
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    ASSERT_TRUE(statm >> pages);
    const std::size_t inUse = pages * static_cast<std::size_t>(::sysconf(_SC_PAGE_SIZE));
    EXPECT_GT(workspace::DroppedFileSizeLimit(), std::size_t{10} << 20);

    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &before), 0);
    rlimit lowered = before;
    lowered.rlim_cur = inUse + kLeft;
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &lowered), 0);
    const std::size_t limit = workspace::DroppedFileSizeLimit();
    ::setrlimit(RLIMIT_AS, &before);
    EXPECT_LE(limit, kLeft / workspace::kMemoryPerDroppedByte);
    EXPECT_GT(limit, kLeft / workspace::kMemoryPerDroppedByte / 2);
}

}  // namespace
