// Start-up's loading, the tab change's saving and the closing save of the window core.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TempDir.h"
#include "util/AtomicFile.h"
#include "util/Progress.h"
#include "util/Utf.h"
#include "tests/support/DetectionSamples.h"
#include "tests/support/HeadlessWindow.h"
#include "workspace/OperationTable.h"

namespace {

using workspace::HeadlessWindow;

// Start-up in the window's order, without the widgets.
void StartUp(HeadlessWindow& window, const std::u16string& version = u"1.0.0.5")
{
    window.LoadConfiguration(version);
    window.ShowPage(window.StoredPageIndex());
    window.SetWordWrap(false);
    window.LoadWorkspaceText();
}

TEST(MainWindowCore, FirstRunInEmptyFolder)
{
    TempDir dir(true);
    HeadlessWindow window;
    StartUp(window);
    EXPECT_EQ(window.m_controls.shownPage, 0);
    EXPECT_EQ(window.m_controls.edit, u"");
    EXPECT_EQ(window.m_controls.undoCounter, u"0");
    EXPECT_EQ(TempDir::Read(dir / "__OrviTools_config__.cfg"), "version=1.0.0.5\r\n");

    ASSERT_TRUE(window.SaveWorkspaceText());
    EXPECT_TRUE(std::filesystem::exists(dir / "OrviTools_Text.txt"));
    EXPECT_EQ(TempDir::Read(dir / "OrviTools_Text.txt"), "");
}

TEST(MainWindowCore, StartWithSavedFilesAndChangeTabs)
{
    TempDir dir(true);
    TempDir::Write(dir / "__OrviTools_config__.cfg", "current_tab_index=2\r\nversion=0.9\r\nOther=x\r\n");
    TempDir::Write(dir / "OrviTools_Text.txt", "a\r\r\nb");
    HeadlessWindow window;
    StartUp(window);
    EXPECT_EQ(window.m_controls.shownPage, 2);
    EXPECT_EQ(window.m_controls.edit, u"a\r\nb");
    EXPECT_EQ(window.m_controls.undoCounter, u"1");
    EXPECT_EQ(window.m_controls.redoCounter, u"0");

    window.OnTabSelChange(3);
    EXPECT_EQ(window.m_controls.shownPage, 3);
    EXPECT_EQ(TempDir::Read(dir / "__OrviTools_config__.cfg"), "current_tab_index=3\r\nother=x\r\nversion=1.0.0.5\r\n");

    window.m_controls.edit = u"typed\r\nlines\r\n";
    ASSERT_TRUE(window.SaveWorkspaceText());
    EXPECT_EQ(TempDir::Read(dir / "OrviTools_Text.txt"), "typed\r\nlines\r\n");
}

TEST(MainWindowCore, StoredIndexThatNamesNoPageSelectsTheFirst)
{
    // The first index past the last page, too.
    const std::string pastTheLast = std::to_string(workspace::PageTable().size());
    for (const std::string& stored : {std::string("17"), std::string("-1"), std::string("x"), pastTheLast}) {
        SCOPED_TRACE(stored);
        TempDir dir(true);
        TempDir::Write(dir / "__OrviTools_config__.cfg", "current_tab_index=" + stored + "\r\n");
        HeadlessWindow window;
        StartUp(window);
        EXPECT_EQ(window.m_controls.shownPage, 0);
    }
}

TEST(MainWindowCore, SaveFailureIsReported)
{
    TempDir dir(true);
    std::filesystem::create_directory(dir / "OrviTools_Text.txt");  // a folder where the file goes
    HeadlessWindow window;
    window.m_controls.edit = u"precious";
    std::string error;
    EXPECT_FALSE(window.SaveWorkspaceText(&error));
    EXPECT_FALSE(error.empty());
}

TEST(MainWindowCore, StartUpRemovesWhatKilledSavesLeft)
{
    TempDir dir(true);
    TempDir::Write(dir / "OrviTools_Text.txt", "saved");
    // What killed saves of both files leave: temporary files whose lock went with the process.
    TempDir::Write(dir / "OrviTools_Text.txt.tmp-Ab12Cd", "half a text");
    TempDir::Write(dir / "__OrviTools_config__.cfg.tmp-Xy34Zw", "half a configuration");
    // A save in progress in another window keeps its temporary file.
    util::AtomicFile otherWindow("OrviTools_Text.txt");
    ASSERT_TRUE(otherWindow.Open());
    ASSERT_TRUE(otherWindow.Write("other window"));

    HeadlessWindow window;
    StartUp(window);
    EXPECT_EQ(window.m_controls.edit, u"saved");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "OrviTools_Text.txt");
    EXPECT_EQ(names[1].rfind("OrviTools_Text.txt.tmp-", 0), 0u);
    EXPECT_NE(names[1], "OrviTools_Text.txt.tmp-Ab12Cd");
    EXPECT_EQ(names[2], "__OrviTools_config__.cfg");

    EXPECT_TRUE(otherWindow.Commit()) << otherWindow.Error();
    EXPECT_EQ(TempDir::Read(dir / "OrviTools_Text.txt"), "other window");
}

}  // namespace

namespace {

namespace fs = std::filesystem;

const fs::path kText = "OrviTools_Text.txt";
const fs::path kConfig = "__OrviTools_config__.cfg";

// The names in the folder other than the program's two files.
std::vector<std::string> OtherFiles(const TempDir& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        if (entry.path().filename() != kText && entry.path().filename() != kConfig)
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool Mentions(const std::u16string& text, const std::string& name)
{
    return util::ToUtf8(text).find(name) != std::string::npos;
}

// A saved text that does not decode exactly is shown with U+FFFD and said so at start, and its
// bytes are moved aside before anything can write over them; closing then writes the file anew.
TEST(MainWindowCoreFiles, UndecodableSavedTextIsSetAsideAndSaid)
{
    TempDir dir(true);
    const std::string gbk = "x\xFF\n";  // no encoding that detection could be sure of
    TempDir::Write(kText, gbk);
    HeadlessWindow window;
    StartUp(window);
    ASSERT_EQ(window.m_controls.edit.substr(0, 2), u"x\uFFFD");
    window.ShowStartupNotices();
    ASSERT_EQ(window.m_dialogs.m_messages.size(), 1u);
    const std::vector<std::string> aside = OtherFiles(dir);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(aside[0].rfind("OrviTools_Text.original-", 0), 0u) << aside[0];
    EXPECT_TRUE(Mentions(window.m_dialogs.m_messages[0], aside[0]));
    EXPECT_TRUE(Mentions(window.m_dialogs.m_messages[0], "第一处在第 1 行第 2 列，即文件的第 2 个字节"));
    EXPECT_EQ(TempDir::Read(dir / aside[0]), gbk);
    EXPECT_FALSE(fs::exists(kText));

    window.m_controls.edit = u"new";
    EXPECT_TRUE(window.SaveForClosing(workspace::CloseMode::AskUser));
    EXPECT_TRUE(window.m_dialogs.m_questions.empty());
    EXPECT_EQ(TempDir::Read(kText), "new");
    EXPECT_EQ(TempDir::Read(dir / aside[0]), gbk);
}

// A UTF-8 saved text with a stray byte stays UTF-8 wherever the byte is: U+FFFD for it, the file
// set aside byte for byte before anything writes, the line and column said; after an edit,
// closing writes the text as UTF-8, every other character as it was (never a legacy encoding's
// reading of it, which garbled every Chinese line).
TEST(MainWindowCoreFiles, Utf8SavedTextWithAStrayByteStaysUtf8)
{
    const std::string line = "中文的一行，第几行都一样。\n";  // 13 characters, 40 bytes
    std::string lines;
    for (int i = 0; i < 2000; ++i)
        lines += line;
    struct Row {
        const char* what;
        std::size_t at;  // where the stray byte goes in lines
        const char* said;
    };
    const Row rows[] = {
        {"first byte", 0, "第一处在第 1 行第 1 列，即文件的第 1 个字节"},
        {"in the middle of line 1000", 999 * line.size() + 9, "第一处在第 1000 行第 4 列，即文件的第 39970 个字节"},
        {"before the last line break", lines.size() - 1, "第一处在第 2000 行第 14 列，即文件的第 80000 个字节"},
        {"after the last line break", lines.size(), "第一处在第 2001 行第 1 列，即文件的第 80001 个字节"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir(true);
        const std::string bytes = lines.substr(0, row.at) + "\xFF" + lines.substr(row.at);
        TempDir::Write(kText, bytes);
        HeadlessWindow window;
        StartUp(window);
        const std::u16string loaded = window.m_controls.edit;
        EXPECT_EQ(std::count(loaded.begin(), loaded.end(), u'\uFFFD'), 1);
        EXPECT_EQ(std::count(loaded.begin(), loaded.end(), u'中'), 2000);
        window.ShowStartupNotices();
        ASSERT_EQ(window.m_dialogs.m_messages.size(), 1u);
        EXPECT_TRUE(Mentions(window.m_dialogs.m_messages[0], "有 1 处字节不是有效的 UTF-8"));
        EXPECT_TRUE(Mentions(window.m_dialogs.m_messages[0], row.said));
        const std::vector<std::string> aside = OtherFiles(dir);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(TempDir::Read(dir / aside[0]), bytes);

        window.m_controls.edit = u"字" + loaded;
        EXPECT_TRUE(window.SaveForClosing(workspace::CloseMode::AskUser));
        EXPECT_TRUE(window.m_dialogs.m_questions.empty());
        const std::string saved = TempDir::Read(kText);
        EXPECT_EQ(saved.substr(0, 3), "字");  // UTF-8 without a byte-order mark
        std::string expected = "字";
        for (const char byte : bytes)
            expected += byte == '\n'     ? std::string("\r\n")
                        : byte == '\xFF' ? std::string("\xEF\xBF\xBD")
                                         : std::string(1, byte);
        EXPECT_EQ(saved, expected);
    }
}

// A saved text in GBK, found in a UTF-8 locale: detection is sure of it, so it loads as it is,
// with a one-line note, and an unedited run leaves the file byte for byte; an edit the encoding
// holds is saved in it too, one it cannot hold as UTF-8 with a byte-order mark.
TEST(MainWindowCoreFiles, SavedTextInGbkRoundTripsByteForByte)
{
    const std::u16string text =
        u"春天来了，城市边上的小河又开始流动起来。\r\n早上六点多，河边已经有不少人在散步、跑步。\r\n";
    const std::string gbk = testsupport::IcuEncode(text, util::Encoding::CodePage936);
    ASSERT_FALSE(gbk.empty());
    struct Row {
        const char* what;
        std::u16string edited;  // empty: unedited
        std::string saved;
    };
    const Row rows[] = {
        {"unedited", u"", gbk},
        {"edited within GBK", u"改过的文字", testsupport::IcuEncode(u"改过的文字", util::Encoding::CodePage936)},
        {"edited beyond GBK", u"한국어", "\xEF\xBB\xBF" + util::ToUtf8(u"한국어")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir(true);
        TempDir::Write(kText, gbk);
        HeadlessWindow window;
        StartUp(window);
        EXPECT_EQ(window.m_controls.edit, text);
        window.ShowStartupNotices();
        ASSERT_EQ(window.m_dialogs.m_messages.size(), 1u);
        EXPECT_TRUE(Mentions(window.m_dialogs.m_messages[0], "windows-936"))
            << util::ToUtf8(window.m_dialogs.m_messages[0]);
        EXPECT_TRUE(OtherFiles(dir).empty());
        if (!row.edited.empty())
            window.m_controls.edit = row.edited;
        EXPECT_TRUE(window.SaveForClosing(workspace::CloseMode::AskUser));
        EXPECT_EQ(TempDir::Read(kText), row.saved);
    }
}

// A text with a byte-order mark loads as what it is and is saved back in the same form.
TEST(MainWindowCoreFiles, MarkedUnicodeLoadsAndSavesInItsForm)
{
    TempDir dir(true);
    const std::string utf16 = std::string("\xFF\xFE"
                                          "a\0\r\0\n\0\x2D\x4E",
                                          10);  // a CR LF 中
    TempDir::Write(kText, utf16);
    HeadlessWindow window;
    StartUp(window);
    EXPECT_EQ(window.m_controls.edit, u"a\r\n中");
    window.ShowStartupNotices();
    EXPECT_TRUE(window.m_dialogs.m_messages.empty());
    EXPECT_TRUE(window.SaveForClosing(workspace::CloseMode::AskUser));
    EXPECT_EQ(TempDir::Read(kText), utf16);
}

// Names that are no regular file never block start-up or closing, are said at start and are
// never written over.
TEST(MainWindowCoreFiles, SpecialFilesAreNeverOpenedNorReplaced)
{
    struct Row {
        const char* what;
        void (*make)(const fs::path&);
        const char* kind;
    };
    const Row rows[] = {
        {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "是FIFO（命名管道）"},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }, "是文件夹"},
    };
    for (const Row& row : rows) {
        for (const fs::path& name : {kText, kConfig}) {
            SCOPED_TRACE(std::string(row.what) + " as " + name.string());
            TempDir dir(true);
            row.make(name);
            HeadlessWindow window;
            StartUp(window);
            window.ShowStartupNotices();
            ASSERT_EQ(window.m_dialogs.m_messages.size(), 1u);
            EXPECT_TRUE(Mentions(window.m_dialogs.m_messages[0], name.string()));
            EXPECT_TRUE(Mentions(window.m_dialogs.m_messages[0], row.kind));
            window.OnTabSelChange(1);

            window.m_controls.edit = u"mine";
            window.m_dialogs.m_choiceAnswers = {-1};
            const bool closed = window.SaveForClosing(workspace::CloseMode::AskUser);
            EXPECT_EQ(fs::status(name).type(),
                      row.make == rows[0].make ? fs::file_type::fifo : fs::file_type::directory);
            if (name == kText) {
                // Asked (save beside or go back); going back keeps the window open.
                EXPECT_FALSE(closed);
                ASSERT_EQ(window.m_dialogs.m_questions.size(), 1u);
                EXPECT_TRUE(OtherFiles(dir).empty());
                EXPECT_TRUE(window.SaveForClosing(workspace::CloseMode::NoQuestions));
                ASSERT_EQ(OtherFiles(dir).size(), 1u);
                EXPECT_EQ(TempDir::Read(dir / OtherFiles(dir)[0]), "mine");
            } else {
                EXPECT_TRUE(closed);
                EXPECT_EQ(TempDir::Read(kText), "mine");
            }
        }
    }
}

// The program's own files planted as links (a cloned folder, an unpacked archive): a symbolic
// link is never followed and a file with other names never replaced. Each is said at start; the
// file they reach keeps its bytes, owner and names; nothing is created or removed outside the
// working folder; closing writes nothing unless the window holds something to keep, and then
// puts it beside.
TEST(MainWindowCoreFiles, OwnFilesAsLinksAreLeftAlone)
{
    struct Row {
        const char* what;
        bool symbolic;
        fs::path name;
        const char16_t* typed;  // nullptr: nothing typed
        const char* said;
    };
    const Row rows[] = {
        {"saved text as a symbolic link, nothing typed", true, kText, nullptr, "是符号链接"},
        {"saved text as a symbolic link, typed", true, kText, u"mine", "是符号链接"},
        {"configuration as a symbolic link", true, kConfig, u"mine", "是符号链接"},
        {"saved text with another name, nothing typed", false, kText, nullptr, "硬链接"},
        {"saved text with another name, typed", false, kText, u"mine", "硬链接"},
        {"configuration with another name", false, kConfig, u"mine", "硬链接"},
    };
    constexpr uid_t kOther = 65534;  // the target belongs to someone else
    const std::string targetBytes = "current_tab_index=3\nline two\n";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir outside;
        TempDir dir(true);
        const fs::path target = outside / "data.txt";
        TempDir::Write(target, targetBytes);
        // Names a killed save would leave, but in the other folder: not the working folder's.
        TempDir::Write(outside / "data.txt.tmp-ABC123", "x");
        TempDir::Write(outside / (row.name.string() + ".tmp-ABC123"), "x");
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(target.c_str(), kOther, kOther), 0);
        }
        if (row.symbolic)
            fs::create_symlink(target, row.name);
        else
            fs::create_hard_link(target, row.name);
        struct stat before {};
        ASSERT_EQ(::stat(target.c_str(), &before), 0);

        HeadlessWindow window;
        StartUp(window);
        window.ShowStartupNotices();
        ASSERT_EQ(window.m_dialogs.m_messages.size(), 1u);
        EXPECT_TRUE(Mentions(window.m_dialogs.m_messages[0], row.name.string()));
        EXPECT_TRUE(Mentions(window.m_dialogs.m_messages[0], row.said));
        // A symbolic link is not read; a file with other names is.
        const bool textRead = row.name == kText && !row.symbolic;
        EXPECT_EQ(window.m_controls.edit, textRead ? u"current_tab_index=3\r\nline two\r\n" : u"");
        EXPECT_EQ(window.m_controls.shownPage, row.name == kConfig && !row.symbolic ? 3 : 0);
        window.OnTabSelChange(1);
        if (row.typed)
            window.m_controls.edit = row.typed;
        EXPECT_TRUE(window.SaveForClosing(workspace::CloseMode::NoQuestions));

        struct stat after {};
        ASSERT_EQ(::stat(target.c_str(), &after), 0);
        EXPECT_EQ(TempDir::Read(target), targetBytes);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_nlink, row.symbolic ? 1u : 2u);
        EXPECT_EQ(row.symbolic, fs::is_symlink(row.name));
        std::vector<std::string> outsideNames;
        for (const auto& entry : fs::directory_iterator(outside.Path()))
            outsideNames.push_back(entry.path().filename().string());
        std::sort(outsideNames.begin(), outsideNames.end());
        EXPECT_EQ(outsideNames,
                  (std::vector<std::string>{row.name.string() + ".tmp-ABC123", "data.txt", "data.txt.tmp-ABC123"}));

        const std::vector<std::string> beside = OtherFiles(dir);
        if (row.name == kText) {
            // The window's text goes beside the file only when there is something to keep.
            ASSERT_EQ(beside.size(), row.typed ? 1u : 0u);
            if (row.typed) {
                EXPECT_EQ(TempDir::Read(dir / beside[0]), "mine");
            }
        } else {
            EXPECT_TRUE(beside.empty());
            EXPECT_EQ(TempDir::Read(kText), "mine");
        }
    }
}

// Closing with questions on a saved text with other names: the file is never offered for
// overwriting, and an unchanged text is not asked about.
TEST(MainWindowCoreFiles, FileWithOtherNamesIsOnlyAskedAboutWhenChanged)
{
    TempDir dir(true);
    TempDir::Write(kText, "shared");
    fs::create_hard_link(kText, dir / "other name.txt");
    HeadlessWindow window;
    StartUp(window);
    EXPECT_TRUE(window.SaveForClosing(workspace::CloseMode::AskUser));
    EXPECT_TRUE(window.m_dialogs.m_questions.empty());

    window.m_controls.edit = u"changed";
    window.m_dialogs.m_choiceAnswers = {0};  // 另存, the first choice here
    EXPECT_TRUE(window.SaveForClosing(workspace::CloseMode::AskUser));
    ASSERT_EQ(window.m_dialogs.m_questions.size(), 1u);
    EXPECT_FALSE(Mentions(window.m_dialogs.m_questions[0], "覆盖"));
    EXPECT_EQ(TempDir::Read(kText), "shared");
    EXPECT_EQ(fs::hard_link_count(kText), 2u);
}

// The user cancelled the start-up load (or it failed): the window starts empty. Closing writes
// nothing while it is empty; once something was typed the question says what the window holds,
// and every answer keeps the file unless the user chose to overwrite it.
TEST(MainWindowCoreFiles, CancelledLoadNeverEmptiesTheFile)
{
    enum class Close { AskOverwrite, AskBeside, AskBack, NoQuestions };
    struct Row {
        const char* what;
        const char16_t* typed;
        Close close;
        bool closes;
        const char* fileAfter;    // nullptr: as it was
        const char* besideAfter;  // nullptr: nothing beside
    };
    const Row rows[] = {
        {"nothing typed, closed", u"", Close::AskBack, true, nullptr, nullptr},
        {"nothing typed, ended by a signal", u"", Close::NoQuestions, true, nullptr, nullptr},
        {"typed, overwrite", u"typed", Close::AskOverwrite, true, "typed", nullptr},
        {"typed, beside", u"typed", Close::AskBeside, true, nullptr, "typed"},
        {"typed, back to the window", u"typed", Close::AskBack, false, nullptr, nullptr},
        {"typed, ended by a signal", u"typed", Close::NoQuestions, true, nullptr, "typed"},
    };
    // Big enough for the load to look at its cancel at least once.
    const std::string saved = "saved\r\n" + std::string(std::size_t{1} << 20, 'x');
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir(true);
        TempDir::Write(kText, saved);
        HeadlessWindow window;
        window.LoadConfiguration(u"1.0.0.5");
        {
            util::WorkProgress progress;
            util::ScopedProgress bound(progress);
            progress.Cancel();
            window.LoadWorkspaceText();
        }
        EXPECT_EQ(window.m_controls.edit, u"");
        window.m_controls.edit = row.typed;
        const bool ask = row.close != Close::NoQuestions;
        if (ask)
            window.m_dialogs.m_choiceAnswers = {static_cast<int>(row.close)};
        std::string failure;
        const bool closes =
            window.SaveForClosing(ask ? workspace::CloseMode::AskUser : workspace::CloseMode::NoQuestions, &failure);
        EXPECT_EQ(closes, row.closes) << failure;
        const bool asked = ask && *row.typed != u'\0';
        ASSERT_EQ(window.m_dialogs.m_questions.size(), asked ? 1u : 0u);
        if (asked) {
            EXPECT_TRUE(Mentions(window.m_dialogs.m_questions[0], "载入时被取消"));
            EXPECT_TRUE(Mentions(window.m_dialogs.m_questions[0], "不含该文件的内容"));
        }
        EXPECT_EQ(TempDir::Read(kText), row.fileAfter ? row.fileAfter : saved);
        const std::vector<std::string> beside = OtherFiles(dir);
        ASSERT_EQ(beside.size(), row.besideAfter ? 1u : 0u);
        if (row.besideAfter) {
            EXPECT_EQ(TempDir::Read(dir / beside[0]), row.besideAfter);
        }
    }
}

enum class Answer { Overwrite = 0, KeepTheirs = 1, Back = 2, NoQuestions = 3 };

// The saved text changed on disk while the window was open (another window, another program):
// closing asks, and every answer keeps someone's text.
TEST(MainWindowCoreFiles, ChangeOnDiskIsNeverUndoneSilently)
{
    struct Row {
        const char* what;
        bool existedAtStart;
        Answer answer;
        bool closes;
        const char* fileAfter;
        const char* besideAfter;  // nullptr: nothing beside
    };
    const Row rows[] = {
        {"overwrite", true, Answer::Overwrite, true, "mine", nullptr},
        {"keep theirs, mine beside", true, Answer::KeepTheirs, true, "theirs", "mine"},
        {"back to the window", true, Answer::Back, false, "theirs", nullptr},
        {"without questions, mine beside", true, Answer::NoQuestions, true, "theirs", "mine"},
        {"created meanwhile by another window", false, Answer::KeepTheirs, true, "theirs", "mine"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir(true);
        if (row.existedAtStart)
            TempDir::Write(kText, "loaded");
        HeadlessWindow window;
        StartUp(window);
        TempDir::Write(dir / "other", "theirs");
        fs::rename(dir / "other", kText);  // as another window's save does
        window.m_controls.edit = u"mine";
        if (row.answer != Answer::NoQuestions)
            window.m_dialogs.m_choiceAnswers = {static_cast<int>(row.answer)};
        const bool closes = window.SaveForClosing(row.answer == Answer::NoQuestions ? workspace::CloseMode::NoQuestions
                                                                                    : workspace::CloseMode::AskUser);
        EXPECT_EQ(closes, row.closes);
        EXPECT_EQ(window.m_dialogs.m_questions.size(), row.answer == Answer::NoQuestions ? 0u : 1u);
        EXPECT_EQ(TempDir::Read(kText), row.fileAfter);
        const std::vector<std::string> beside = OtherFiles(dir);
        ASSERT_EQ(beside.size(), row.besideAfter ? 1u : 0u);
        if (row.besideAfter) {
            EXPECT_EQ(beside[0].rfind("OrviTools_Text.saved-", 0), 0u) << beside[0];
            EXPECT_EQ(TempDir::Read(dir / beside[0]), row.besideAfter);
            if (row.answer != Answer::NoQuestions) {
                EXPECT_TRUE(Mentions(window.m_dialogs.m_questions[0], beside[0]));
            }
        }
    }
}

// The file rewritten with the same bytes, or only touched, is no change; this window's own
// saves are no change either.
TEST(MainWindowCoreFiles, SameBytesAreNoChange)
{
    TempDir dir(true);
    TempDir::Write(kText, "same");
    HeadlessWindow window;
    StartUp(window);
    TempDir::Write(dir / "other", "same");
    fs::rename(dir / "other", kText);
    EXPECT_TRUE(window.SaveForClosing(workspace::CloseMode::AskUser));
    window.m_controls.edit = u"second";
    EXPECT_TRUE(window.SaveForClosing(workspace::CloseMode::AskUser));
    EXPECT_TRUE(window.m_dialogs.m_questions.empty());
    EXPECT_EQ(TempDir::Read(kText), "second");
}

// Entries that another window wrote into the configuration meanwhile survive this window's save.
TEST(MainWindowCoreFiles, ConfigurationKeepsWhatOthersWrote)
{
    TempDir dir(true);
    TempDir::Write(kConfig, "current_tab_index=1\r\nmine=1\r\n");
    HeadlessWindow window;
    StartUp(window);
    TempDir::Write(kConfig, "current_tab_index=3\r\nmine=1\r\ntheirs=2\r\nversion=1.0.0.5\r\n");
    window.OnTabSelChange(2);
    EXPECT_EQ(TempDir::Read(kConfig), "current_tab_index=2\r\nmine=1\r\ntheirs=2\r\nversion=1.0.0.5\r\n");
}

// A second window in a folder that a running window uses is told so at start, whether the first
// runs in this process or in another.
TEST(MainWindowCoreFiles, SecondWindowInTheSameFolderIsTold)
{
    TempDir dir(true);
    {
        HeadlessWindow first;
        StartUp(first);
        HeadlessWindow second;
        StartUp(second);
        first.ShowStartupNotices();
        second.ShowStartupNotices();
        EXPECT_TRUE(first.m_dialogs.m_messages.empty());
        ASSERT_EQ(second.m_dialogs.m_messages.size(), 1u);
        EXPECT_TRUE(Mentions(second.m_dialogs.m_messages[0], "OrviTools_Text.txt"));
    }
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        HeadlessWindow other;
        other.LoadWorkspaceText();
        char byte = 'r';
        [[maybe_unused]] auto written = ::write(ready[1], &byte, 1);
        [[maybe_unused]] auto got = ::read(release[0], &byte, 1);  // holds the folder until released
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    HeadlessWindow window;
    StartUp(window);
    window.ShowStartupNotices();
    EXPECT_EQ(window.m_dialogs.m_messages.size(), 1u);
    ASSERT_EQ(::write(release[1], "x", 1), 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        ::close(fd);

    HeadlessWindow afterwards;  // the first windows are gone: nothing to tell
    StartUp(afterwards);
    afterwards.ShowStartupNotices();
    EXPECT_TRUE(afterwards.m_dialogs.m_messages.empty());
}

// The window's stored size: "WIDTHxHEIGHT" in pixels and the maximised flag; anything else is no
// size, and the window opens at its default. Its place, "XxY", may be negative; a place that is
// none leaves the size as it is.
struct StoredSizeCase {
    const char* name;
    const char* config;
    std::optional<workspace::WindowSize> size;
};

const StoredSizeCase kStoredSizeCases[] = {
    {"NoKey", "current_tab_index=1\r\n", std::nullopt},
    {"Size", "window_size=1400x800\r\n", workspace::WindowSize{1400, 800, false, {}}},
    {"Maximized", "window_maximized=1\r\nwindow_size=1170x719\r\n", workspace::WindowSize{1170, 719, true, {}}},
    {"NotMaximized", "window_maximized=0\r\nwindow_size=1170x719\r\n", workspace::WindowSize{1170, 719, false, {}}},
    {"Position", "window_position=200x150\r\nwindow_size=1400x800\r\n",
     workspace::WindowSize{1400, 800, false, std::pair(200, 150)}},
    {"PositionLeftOfAndAboveTheFirstScreen", "window_position=-1280x-40\r\nwindow_size=1400x800\r\n",
     workspace::WindowSize{1400, 800, false, std::pair(-1280, -40)}},
    {"PositionAtTheOrigin", "window_position=0x0\r\nwindow_size=1400x800\r\n",
     workspace::WindowSize{1400, 800, false, std::pair(0, 0)}},
    {"PositionThatIsNoPlaceKeepsTheSize", "window_position=left\r\nwindow_size=1400x800\r\n",
     workspace::WindowSize{1400, 800, false, {}}},
    {"PositionWithoutItsSecondCoordinate", "window_position=200x\r\nwindow_size=1400x800\r\n",
     workspace::WindowSize{1400, 800, false, {}}},
    {"PositionWithADoubleSign", "window_position=--200x5\r\nwindow_size=1400x800\r\n",
     workspace::WindowSize{1400, 800, false, {}}},
    {"NoSeparator", "window_size=1400\r\n", std::nullopt},
    {"NoHeight", "window_size=1400x\r\n", std::nullopt},
    {"Negative", "window_size=-1400x800\r\n", std::nullopt},
    {"Zero", "window_size=0x800\r\n", std::nullopt},
    {"Words", "window_size=wide\r\n", std::nullopt},
    {"TrailingText", "window_size=1400x800px\r\n", std::nullopt},
    {"BeyondAnyScreen", "window_size=99999999x800\r\n", std::nullopt},
};

class StoredWindowSize : public testing::TestWithParam<StoredSizeCase> {};

TEST_P(StoredWindowSize, IsReadOrIgnored)
{
    TempDir dir(true);
    TempDir::Write(dir / "__OrviTools_config__.cfg", GetParam().config);
    HeadlessWindow window;
    StartUp(window);
    const std::optional<workspace::WindowSize> stored = window.StoredWindowSize();
    ASSERT_EQ(stored.has_value(), GetParam().size.has_value());
    if (stored) {
        EXPECT_EQ(stored->width, GetParam().size->width);
        EXPECT_EQ(stored->height, GetParam().size->height);
        EXPECT_EQ(stored->maximized, GetParam().size->maximized);
        EXPECT_EQ(stored->position, GetParam().size->position);
    }
}

INSTANTIATE_TEST_SUITE_P(MainWindowCore, StoredWindowSize, testing::ValuesIn(kStoredSizeCases),
                         [](const testing::TestParamInfo<StoredSizeCase>& caseInfo) { return caseInfo.param.name; });

// Remembering a size keeps the other entries and their order, and writes nothing when the size
// is the one stored.
TEST(MainWindowCoreFiles, RememberedSizeComesAfterTheOlderKeys)
{
    TempDir dir(true);
    TempDir::Write(dir / "__OrviTools_config__.cfg", "current_tab_index=2\r\nversion=0.9\r\n");
    HeadlessWindow window;
    StartUp(window);
    window.RememberWindowSize({1300, 700, true, {}});
    EXPECT_EQ(TempDir::Read(dir / "__OrviTools_config__.cfg"),
              "current_tab_index=2\r\nversion=1.0.0.5\r\nwindow_maximized=1\r\nwindow_size=1300x700\r\n");
    ASSERT_TRUE(window.StoredWindowSize().has_value());
    EXPECT_EQ(window.StoredWindowSize()->width, 1300);

    TempDir::Write(dir / "__OrviTools_config__.cfg", "other=1\r\n");  // as another program left it
    window.RememberWindowSize({1300, 700, true, {}});
    EXPECT_EQ(TempDir::Read(dir / "__OrviTools_config__.cfg"), "other=1\r\n");
}

}  // namespace
