// Start-up's loading, the tab change's saving and the closing save of the window core.

#include <gtest/gtest.h>

#include "TempDir.h"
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

}  // namespace
