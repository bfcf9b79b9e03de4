// Files in and out of the window: 打开… and 以其他编码重新载入 as recorded steps that 撤销 takes
// back, 另存为… in every encoding and line-break style with its questions and its failures, and
// the recent files.

#include "workspace/OpenedFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TempDir.h"
#include "tests/support/DetectionSamples.h"
#include "tests/support/HeadlessWindow.h"
#include "util/Utf.h"

namespace {

using util::Encoding;
using workspace::HeadlessWindow;
using workspace::LineBreakForm;
using workspace::SaveAsChoice;

std::u16string Wide(const std::filesystem::path& path)
{
    return *util::FromUtf8(path.string());
}

void StartUp(HeadlessWindow& window)
{
    window.LoadConfiguration(u"1.0.0.1");
    window.LoadWorkspaceText();
}

// The text of a row, in characters its encoding holds.
std::u16string TextFor(Encoding encoding)
{
    return encoding == Encoding::Latin1 || encoding == Encoding::Windows1252 ? u"Grüße, café\r\nline two\r\n"
                                                                             : u"中文 text\r\nline two\r\n";
}

struct SaveAsCase {
    Encoding encoding;
    LineBreakForm lineBreaks;
};

std::string CaseName(const testing::TestParamInfo<SaveAsCase>& info)
{
    std::string name = util::Describe(info.param.encoding).name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name + (info.param.lineBreaks == LineBreakForm::Lf ? "_LF" : "_CRLF");
}

std::vector<SaveAsCase> AllSaveAsCases()
{
    std::vector<SaveAsCase> cases;
    for (const util::EncodingInfo& info : util::Encodings())
        for (const LineBreakForm lineBreaks : {LineBreakForm::CrLf, LineBreakForm::Lf})
            cases.push_back({info.encoding, lineBreaks});
    return cases;
}

class SaveAs : public testing::TestWithParam<SaveAsCase> {};

// The bytes are ICU's own for the text (LF alone when chosen; UTF-16 with its byte-order mark),
// the file becomes the current and the first recent file, and it opens again as the same text.
TEST_P(SaveAs, WritesTheTextInTheEncodingAndLineBreaksChosen)
{
    const SaveAsCase& c = GetParam();
    TempDir dir(true);
    HeadlessWindow window;
    StartUp(window);
    const std::u16string text = TextFor(c.encoding);
    window.m_controls.edit = text;
    const std::u16string path = Wide(dir / "saved.txt");
    window.m_dialogs.m_saveAsAnswers.push_back(SaveAsChoice{path, c.encoding, c.lineBreaks});

    EXPECT_TRUE(window.OnSaveAs());

    std::u16string written;  // LF alone where the choice is LF
    for (std::size_t i = 0; i < text.size(); ++i)
        if (c.lineBreaks == LineBreakForm::CrLf || text.compare(i, 2, u"\r\n") != 0)
            written += text[i];
    const std::string mark = c.encoding == Encoding::Utf16LE   ? "\xFF\xFE"
                             : c.encoding == Encoding::Utf16BE ? "\xFE\xFF"
                                                               : "";
    EXPECT_EQ(TempDir::Read(dir / "saved.txt"), mark + testsupport::IcuEncode(written, c.encoding));
    EXPECT_TRUE(window.m_dialogs.m_messages.empty());
    EXPECT_TRUE(window.m_dialogs.m_questions.empty());
    ASSERT_TRUE(window.CurrentFile());
    EXPECT_EQ(window.CurrentFile()->path, path);
    EXPECT_EQ(window.CurrentFile()->encoding, c.encoding);
    EXPECT_EQ(window.CurrentFile()->lineBreaks, c.lineBreaks);
    EXPECT_EQ(window.RecentFiles(), std::vector<std::u16string>{path});

    // Reloaded in the encoding it was saved in, it is the workspace text again (CR LF).
    window.ReloadWithEncoding(c.encoding);
    EXPECT_EQ(window.m_controls.edit, text);
    EXPECT_EQ(window.CurrentFile()->lineBreaks, c.lineBreaks);
}

INSTANTIATE_TEST_SUITE_P(EveryEncoding, SaveAs, testing::ValuesIn(AllSaveAsCases()), CaseName);

// Replacing a file needs a yes; a No leaves it as it was. So does writing "?" for characters the
// encoding cannot hold. Cancelling the box writes nothing.
TEST(SaveAsQuestions, ReplacingAFileAndLosingCharactersAreAskedFirst)
{
    TempDir dir(true);
    HeadlessWindow window;
    StartUp(window);
    window.m_controls.edit = u"中文";
    const std::u16string path = Wide(dir / "there.txt");
    TempDir::Write(dir / "there.txt", "old");

    window.m_dialogs.m_saveAsAnswers.push_back(SaveAsChoice{path, Encoding::Utf8, LineBreakForm::CrLf});
    window.m_dialogs.m_yesNoAnswers = {false};
    EXPECT_FALSE(window.OnSaveAs());
    ASSERT_EQ(window.m_dialogs.m_questions.size(), 1u);
    EXPECT_NE(window.m_dialogs.m_questions[0].find(u"已经存在"), std::u16string::npos);
    EXPECT_EQ(TempDir::Read(dir / "there.txt"), "old");
    EXPECT_FALSE(window.CurrentFile());

    window.m_dialogs.m_saveAsAnswers.push_back(SaveAsChoice{path, Encoding::Latin1, LineBreakForm::CrLf});
    window.m_dialogs.m_yesNoAnswers = {true, false};
    EXPECT_FALSE(window.OnSaveAs());
    ASSERT_EQ(window.m_dialogs.m_questions.size(), 3u);
    EXPECT_NE(window.m_dialogs.m_questions[2].find(u"2 个字符无法用 ISO-8859-1 保存"), std::u16string::npos);
    EXPECT_EQ(TempDir::Read(dir / "there.txt"), "old");

    window.m_dialogs.m_saveAsAnswers.push_back(SaveAsChoice{path, Encoding::Utf8, LineBreakForm::CrLf});
    window.m_dialogs.m_yesNoAnswers = {true};
    EXPECT_TRUE(window.OnSaveAs());
    EXPECT_EQ(TempDir::Read(dir / "there.txt"), "\xE4\xB8\xAD\xE6\x96\x87");

    window.m_dialogs.m_saveAsAnswers.push_back(std::nullopt);
    EXPECT_FALSE(window.OnSaveAs());
    EXPECT_EQ(window.m_dialogs.m_questions.size(), 4u);
}

// 另存为 over a file that was opened with stray bytes (shown as U+FFFD) keeps the file's own bytes
// beside it first, and says where; the file then holds the text as saved.
TEST(SaveAsQuestions, OverAFileWithStrayBytesItsOwnBytesAreKeptFirst)
{
    TempDir dir(true);
    HeadlessWindow window;
    StartUp(window);
    const std::string bytes = "第一行，中文\n第二行 ab\xFF"
                              "cd\n";
    TempDir::Write(dir / "stray.txt", bytes);
    const std::u16string path = Wide(dir / "stray.txt");
    window.m_dialogs.m_openFileAnswers.push_back(path);
    EXPECT_EQ(window.OnOpenFile().outcome, workspace::Outcome::Done);
    EXPECT_EQ(window.m_controls.edit, u"第一行，中文\r\n第二行 ab\uFFFDcd\r\n");
    ASSERT_TRUE(window.CurrentFile());
    EXPECT_FALSE(window.CurrentFile()->exact);

    window.m_dialogs.m_saveAsAnswers.push_back(SaveAsChoice{path, Encoding::Utf8, LineBreakForm::Lf});
    window.m_dialogs.m_yesNoAnswers = {true};
    EXPECT_TRUE(window.OnSaveAs());
    EXPECT_EQ(TempDir::Read(dir / "stray.txt"), "第一行，中文\n第二行 ab\xEF\xBF\xBD"
                                                "cd\n");
    std::vector<std::filesystem::path> kept;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        if (entry.path().filename().string().starts_with("stray.original-"))
            kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(TempDir::Read(kept[0]), bytes);
    ASSERT_EQ(window.m_dialogs.m_messages.size(), 2u);  // the stray bytes, then where they are kept
    EXPECT_NE(window.m_dialogs.m_messages[1].find(Wide(kept[0].filename())), std::u16string::npos);
    EXPECT_TRUE(window.CurrentFile()->exact);
}

// 另存为 over another user's file keeps its owner, group and mode (as root, which may give the
// new file away; before, root took the file over and its owner could no longer read it).
TEST(SaveAsQuestions, ReplacingAnotherUsersFileKeepsItTheirs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    TempDir dir(true);
    HeadlessWindow window;
    StartUp(window);
    window.m_controls.edit = u"new";
    TempDir::Write(dir / "theirs.txt", "old");
    constexpr uid_t kNobody = 65534;
    ASSERT_EQ(::chown((dir / "theirs.txt").c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod((dir / "theirs.txt").c_str(), 0640), 0);
    window.m_dialogs.m_saveAsAnswers.push_back(
        SaveAsChoice{Wide(dir / "theirs.txt"), Encoding::Utf8, LineBreakForm::Lf});
    window.m_dialogs.m_yesNoAnswers = {true};
    EXPECT_TRUE(window.OnSaveAs());
    struct stat after {};
    ASSERT_EQ(::stat((dir / "theirs.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, kNobody);
    EXPECT_EQ(after.st_gid, kNobody);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(TempDir::Read(dir / "theirs.txt"), "new");
}

// Replacing a file with other names (hard links) says that they keep the old content.
TEST(SaveAsQuestions, ReplacingAHardLinkedFileSaysTheSplit)
{
    TempDir dir(true);
    HeadlessWindow window;
    StartUp(window);
    window.m_controls.edit = u"new";
    TempDir::Write(dir / "one.txt", "old");
    std::filesystem::create_hard_link(dir / "one.txt", dir / "two.txt");
    window.m_dialogs.m_saveAsAnswers.push_back(SaveAsChoice{Wide(dir / "one.txt"), Encoding::Utf8, LineBreakForm::Lf});
    window.m_dialogs.m_yesNoAnswers = {true};
    EXPECT_TRUE(window.OnSaveAs());
    ASSERT_EQ(window.m_dialogs.m_questions.size(), 1u);
    EXPECT_NE(window.m_dialogs.m_questions[0].find(u"还有 1 个其他名称（硬链接）"), std::u16string::npos);
    EXPECT_EQ(TempDir::Read(dir / "one.txt"), "new");
    EXPECT_EQ(TempDir::Read(dir / "two.txt"), "old");
}

// A target that cannot be written (its folder is missing; a file stands where its folder should
// be) is reported with the reason, and nothing else changes.
TEST(SaveAsQuestions, ATargetThatCannotBeWrittenIsReported)
{
    TempDir dir(true);
    TempDir::Write(dir / "plain.txt", "x");
    for (const std::string name : {"missing-folder/out.txt", "plain.txt/out.txt"}) {
        SCOPED_TRACE(name);
        HeadlessWindow window;
        StartUp(window);
        window.m_controls.edit = u"text";
        window.m_dialogs.m_saveAsAnswers.push_back(SaveAsChoice{Wide(dir / name), Encoding::Utf8, LineBreakForm::Lf});
        EXPECT_FALSE(window.OnSaveAs());
        ASSERT_EQ(window.m_dialogs.m_messages.size(), 1u);
        EXPECT_EQ(window.m_dialogs.m_messages[0].rfind(u"另存为 - 失败", 0), 0u);
        EXPECT_FALSE(window.CurrentFile());
        EXPECT_TRUE(window.RecentFiles().empty());
    }
    EXPECT_EQ(TempDir::Read(dir / "plain.txt"), "x");
}

// 打开… decodes by detection and records one step; 以其他编码重新载入 records one more, which
// 撤销 takes back; the box proposes the file as it was opened.
TEST(OpenAndReload, EachIsOneStepThatUndoTakesBack)
{
    TempDir dir(true);
    HeadlessWindow window;
    StartUp(window);
    const std::u16string text = u"中文的文字，编码检测。\r\n第二行\r\n";
    TempDir::Write(dir / "gbk.txt", testsupport::IcuEncode(u"中文的文字，编码检测。\n第二行\n", Encoding::CodePage936));
    const std::u16string path = Wide(dir / "gbk.txt");
    window.m_controls.edit = u"before";

    window.m_dialogs.m_openFileAnswers.push_back(path);
    EXPECT_EQ(window.OnOpenFile().outcome, workspace::Outcome::Done);
    EXPECT_EQ(window.m_controls.edit, text);
    EXPECT_EQ(window.m_controls.undoCounter, u"2");
    ASSERT_TRUE(window.CurrentFile());
    EXPECT_EQ(window.CurrentFile()->encoding, Encoding::CodePage936);
    EXPECT_EQ(window.CurrentFile()->lineBreaks, LineBreakForm::Lf);

    EXPECT_EQ(window.ReloadWithEncoding(Encoding::Latin1).outcome, workspace::Outcome::Done);
    EXPECT_EQ(window.m_controls.edit.substr(0, 4), u"\u00D6\u00D0\u00CE\u00C4");  // 中文 read byte by byte
    EXPECT_EQ(window.m_controls.undoCounter, u"3");
    EXPECT_EQ(window.CurrentFile()->encoding, Encoding::Latin1);

    window.OnUndo();
    EXPECT_EQ(window.m_controls.edit, text);
    EXPECT_EQ(window.m_controls.undoCounter, u"2");
    EXPECT_EQ(window.m_controls.redoCounter, u"1");

    // A reload its encoding cannot decode is refused and changes nothing.
    EXPECT_EQ(window.ReloadWithEncoding(Encoding::ShiftJis).outcome, workspace::Outcome::Failed);
    EXPECT_EQ(window.m_controls.edit, text);
    EXPECT_EQ(window.m_controls.undoCounter, u"2");
    EXPECT_EQ(window.CurrentFile()->encoding, Encoding::Latin1);
    ASSERT_EQ(window.m_dialogs.m_messages.size(), 1u);

    // UTF-8 chosen for bytes that are not UTF-8 loads them with U+FFFD and says so: the user asked
    // for UTF-8, and the file itself is kept beside it before anything writes over it.
    EXPECT_EQ(window.ReloadWithEncoding(Encoding::Utf8).outcome, workspace::Outcome::Done);
    EXPECT_EQ(window.m_controls.edit.substr(0, 3), u"\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(window.m_controls.undoCounter, u"3");
    EXPECT_EQ(window.CurrentFile()->encoding, Encoding::Utf8);
    EXPECT_FALSE(window.CurrentFile()->exact);
    ASSERT_EQ(window.m_dialogs.m_messages.size(), 2u);
    EXPECT_NE(window.m_dialogs.m_messages[1].find(u"第一处在第 1 行第 1 列，即文件的第 1 个字节"),
              std::u16string::npos);
    window.OnUndo();

    window.m_dialogs.m_saveAsAnswers.push_back(std::nullopt);
    window.OnSaveAs();
    ASSERT_EQ(window.m_dialogs.m_saveAsProposals.size(), 1u);
    EXPECT_EQ(window.m_dialogs.m_saveAsProposals[0].path, path);
    EXPECT_EQ(window.m_dialogs.m_saveAsProposals[0].lineBreaks, LineBreakForm::Lf);
}

TEST(OpenAndReload, ReloadWithoutAFileSaysSo)
{
    TempDir dir(true);
    HeadlessWindow window;
    StartUp(window);
    EXPECT_EQ(window.ReloadWithEncoding(Encoding::Big5).outcome, workspace::Outcome::Stopped);
    ASSERT_EQ(window.m_dialogs.m_messages.size(), 1u);
    EXPECT_EQ(window.m_controls.undoCounter, u"0");
}

// The recent files are kept newest first, without repeats, at most kRecentFileCount of them, and
// the next run finds them in the configuration.
TEST(RecentFiles, NewestFirstAndRemembered)
{
    TempDir dir(true);
    std::vector<std::u16string> paths;
    {
        HeadlessWindow window;
        StartUp(window);
        for (std::size_t i = 0; i < workspace::kRecentFileCount + 2; ++i) {
            const std::string name = "f" + std::to_string(i) + ".txt";
            TempDir::Write(dir / name, "text " + std::to_string(i));
            paths.push_back(Wide(dir / name));
            window.OpenFile(paths.back());
        }
        window.OpenFile(paths[5]);
    }
    HeadlessWindow next;
    StartUp(next);
    const std::vector<std::u16string> recent = next.RecentFiles();
    ASSERT_EQ(recent.size(), workspace::kRecentFileCount);
    EXPECT_EQ(recent[0], paths[5]);
    EXPECT_EQ(recent[1], paths[9]);
    EXPECT_EQ(recent[2], paths[8]);
    EXPECT_EQ(recent.back(), paths[2]);
}

}  // namespace
