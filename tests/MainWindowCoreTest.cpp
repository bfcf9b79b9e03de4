// Start-up's loading, the tab change's saving and the closing save of the window core.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TempDir.h"
#include "util/AtomicFile.h"
#include "workspace/HeadlessWindow.h"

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
    EXPECT_EQ(window.controls.shownPage, 0);
    EXPECT_EQ(window.controls.edit, u"");
    EXPECT_EQ(window.controls.undoCounter, u"0");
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
    EXPECT_EQ(window.controls.shownPage, 2);
    EXPECT_EQ(window.controls.edit, u"a\r\nb");
    EXPECT_EQ(window.controls.undoCounter, u"1");
    EXPECT_EQ(window.controls.redoCounter, u"0");

    window.OnTabSelChange(3);
    EXPECT_EQ(window.controls.shownPage, 3);
    EXPECT_EQ(TempDir::Read(dir / "__OrviTools_config__.cfg"),
              "current_tab_index=3\r\nother=x\r\nversion=1.0.0.5\r\n");

    window.controls.edit = u"typed\r\nlines\r\n";
    ASSERT_TRUE(window.SaveWorkspaceText());
    EXPECT_EQ(TempDir::Read(dir / "OrviTools_Text.txt"), "typed\r\nlines\r\n");
}

TEST(MainWindowCore, StoredIndexThatNamesNoPageSelectsTheFirst)
{
    for (const char* stored : {"7", "-1", "x", "4"}) {
        SCOPED_TRACE(stored);
        TempDir dir(true);
        TempDir::Write(dir / "__OrviTools_config__.cfg", std::string("current_tab_index=") + stored + "\r\n");
        HeadlessWindow window;
        StartUp(window);
        EXPECT_EQ(window.controls.shownPage, 0);
    }
}

TEST(MainWindowCore, SaveFailureIsReported)
{
    TempDir dir(true);
    std::filesystem::create_directory(dir / "OrviTools_Text.txt");  // a folder where the file goes
    HeadlessWindow window;
    window.controls.edit = u"precious";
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
    EXPECT_EQ(window.controls.edit, u"saved");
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
