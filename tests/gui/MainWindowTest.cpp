// The main window through its widgets: the history buttons and counters, the tab strip and the
// configuration file, the keyboard rules, word wrap, Find in both edit controls, closing, and
// clicks that run out of memory.

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QTreeWidget>
#include <QMenu>
#include <QTabBar>
#include <QTimer>

#include <cstdlib>
#include <new>
#include <vector>

#include "GuiTestSupport.h"
#include "app/CommandPalette.h"
#include "app/TextBinding.h"
#include "workspace/MainWindowCore.h"
#include "workspace/OperationTable.h"
#include "workspace/Protocol.h"

// Running out of memory on demand: while armed, the Nth allocation of a big block (a copy of the
// test's big text, its line index or its layout) throws std::bad_alloc, as when the system's
// memory ends in the middle of a click. Small blocks are never refused.
namespace {
constexpr std::size_t kBigBlock = std::size_t{512} << 10;
std::size_t g_bigAllocationsUntilFailure = 0;  // 0: disarmed
}  // namespace

void* operator new(std::size_t size)
{
    if (size >= kBigBlock && g_bigAllocationsUntilFailure != 0 && --g_bigAllocationsUntilFailure == 0)
        throw std::bad_alloc();
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

// The other forms come from the same heap, so that every delete matches its new.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept
{
    return operator new(size, nothrow);
}

void operator delete[](void* block) noexcept
{
    std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}

using guitest::Counters;
using guitest::Q;
using guitest::Shown;

class MainWindowTest : public QObject {
    Q_OBJECT

private:
    guitest::WindowInWorkDir m_window;

    COrviToolsDlg& Window() { return m_window.Window(); }
    workspace::ScriptedDialogs& Dialogs() { return m_window.Dialogs(); }
    app::WorkspaceEdit* Edit() { return guitest::ActiveEdit(Window()); }
    QPushButton* Button(const char16_t* caption) { return guitest::FindButton(&Window(), Q(caption)); }

    void Click(QAbstractButton* button)
    {
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    QStringList UndoList()
    {
        QStringList list;
        for (const auto& entry : Window().m_workspace.m_undoList)
            list << Q(entry);
        return list;
    }

    QStringList RedoList()
    {
        QStringList list;
        for (const auto& entry : Window().m_workspace.m_redoList)
            list << Q(entry);
        return list;
    }

    // A window whose undo list holds "a", "A" and whose redo list is empty, showing "A".
    void AfterUpperCase()
    {
        guitest::TypeOver(Edit(), QStringLiteral("a"));
        Click(Button(u"大 写"));
        QCOMPARE(Shown(Edit()), QStringLiteral("A"));
        QCOMPARE(Counters(Window()), QStringLiteral("2,0"));
    }

private Q_SLOTS:
    void init()
    {
        guitest::FailOnQtWarnings();
        QVERIFY(m_window.Start());
    }
    void cleanup() { m_window.Stop(); }

    // The history's worked example, one step after another, through the buttons.
    void undoAndRedo()
    {
        struct Step {
            const char* what;
            enum { Type, UpperCase, Undo, Redo } action;
            const char16_t* typed;
            const char16_t* shown;
            const char* counters;
            QStringList undo;
            QStringList redo;
        };
        const std::vector<Step> steps = {
            {"type x", Step::Type, u"x", u"x", "0,0", {}, {}},
            {"upper case records x and X", Step::UpperCase, nullptr, u"X", "2,0", {"x", "X"}, {}},
            {"type Z, unrecorded", Step::Type, u"X z", u"X z", "2,0", {"x", "X"}, {}},
            {"undo records Z, then undoes it", Step::Undo, nullptr, u"X", "2,1", {"x", "X"}, {"X z"}},
            {"undo", Step::Undo, nullptr, u"x", "1,2", {"x"}, {"X z", "X"}},
            {"undo with one entry changes nothing", Step::Undo, nullptr, u"x", "1,2", {"x"}, {"X z", "X"}},
            {"redo", Step::Redo, nullptr, u"X", "2,1", {"x", "X"}, {"X z"}},
            {"redo", Step::Redo, nullptr, u"X z", "3,0", {"x", "X", "X z"}, {}},
            {"redo with nothing to redo", Step::Redo, nullptr, u"X z", "3,0", {"x", "X", "X z"}, {}},
        };
        for (const Step& step : steps) {
            switch (step.action) {
            case Step::Type: guitest::TypeOver(Edit(), Q(step.typed)); break;
            case Step::UpperCase: Click(Button(u"大 写")); break;
            case Step::Undo: Click(Window().UndoButton()); break;
            case Step::Redo: Click(Window().RedoButton()); break;
            }
            const QByteArray what(step.what);
            QVERIFY2(Shown(Edit()) == Q(step.shown), what);
            QVERIFY2(Counters(Window()) == QLatin1String(step.counters), what + ": " + Counters(Window()).toUtf8());
            QVERIFY2(UndoList() == step.undo, what);
            QVERIFY2(RedoList() == step.redo, what);
        }
    }

    void clearHistory_data()
    {
        QTest::addColumn<bool>("clearUndo");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("counters");
        QTest::addRow("clear undo, yes") << true << true << QStringLiteral("0,1");
        QTest::addRow("clear undo, no") << true << false << QStringLiteral("1,1");
        QTest::addRow("clear redo, yes") << false << true << QStringLiteral("1,0");
        QTest::addRow("clear redo, no") << false << false << QStringLiteral("1,1");
    }

    // The X buttons ask first (No preselected) and clear only on Yes; the text stays.
    void clearHistory()
    {
        QFETCH(bool, clearUndo);
        QFETCH(bool, answer);
        QFETCH(QString, counters);
        AfterUpperCase();
        Click(Window().UndoButton());
        QCOMPARE(Counters(Window()), QStringLiteral("1,1"));

        Dialogs().m_yesNoAnswers.push_back(answer);
        Click(clearUndo ? Window().ClearUndoButton() : Window().ClearRedoButton());
        QCOMPARE(Dialogs().m_questions.size(), std::size_t{1});
        QCOMPARE(Q(Dialogs().m_questions[0]),
                 clearUndo ? Q(u"确定要清空 [撤销缓冲区] 吗 ？") : Q(u"确定要清空 [恢复缓冲区] 吗 ？"));
        QCOMPARE(Counters(Window()), counters);
        QCOMPARE(Shown(Edit()), QStringLiteral("a"));
    }

    void clearingAnEmptyListAsksNothing()
    {
        Click(Window().ClearUndoButton());
        Click(Window().ClearRedoButton());
        QVERIFY(Dialogs().m_questions.empty());
        QCOMPARE(Counters(Window()), QStringLiteral("0,0"));
    }

    // Each tab shows exactly its page and rewrites the configuration file with its index; the
    // workspace is not touched.
    void tabChangesRewriteTheConfiguration()
    {
        guitest::TypeOver(Edit(), QStringLiteral("typed"));
        for (int index : {1, 2, 3, 0}) {
            guitest::ClickTab(Window(), index);
            const QByteArray what = "tab " + QByteArray::number(index);
            for (const auto& [pageIndex, entry] : Window().Pages())
                QVERIFY2(entry.pageWindow->isVisible() == (pageIndex == index), what);
            const QByteArray config = guitest::ReadFile(QStringLiteral("__OrviTools_config__.cfg"));
            QVERIFY2(config.contains("current_tab_index=" + QByteArray::number(index) + "\r\n"), what + ": " + config);
            QVERIFY2(config.contains("version=" ORVITOOLS_VERSION_STRING "\r\n"), config);
        }
        QCOMPARE(Shown(Edit()), QStringLiteral("typed"));
        QCOMPARE(Counters(Window()), QStringLiteral("0,0"));
    }

    // ShowPage shows the page named and leaves the tab selection alone; a number that names no
    // page shows none.
    void showPageLeavesTheTabSelection()
    {
        Window().ShowPage(2);
        QCOMPARE(Window().Tab()->TabBar()->currentIndex(), 0);
        QVERIFY(Window().Pages().at(2).pageWindow->isVisible());
        Window().ShowPage(7);
        for (const auto& [pageIndex, entry] : Window().Pages())
            QVERIFY(!entry.pageWindow->isVisible());
    }

    void ctrlA_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("wrap");
        QTest::addRow("undo button") << QStringLiteral("undo") << false;
        QTest::addRow("undo counter") << QStringLiteral("undoCounter") << false;
        QTest::addRow("redo counter") << QStringLiteral("redoCounter") << false;
        QTest::addRow("word-wrap check box, wrap on") << QStringLiteral("wordWrap") << true;
        QTest::addRow("clear-redo button, wrap on") << QStringLiteral("clearRedo") << true;
        QTest::addRow("the edit control") << QString() << false;
        QTest::addRow("a button of a page") << Q(u"大 写") << false;
    }

    // Ctrl+A selects the whole text of the active edit control from any of the window's
    // controls, and the focus stays where it was.
    void ctrlA()
    {
        QFETCH(QString, focus);
        QFETCH(bool, wrap);
        guitest::TypeOver(Edit(), Q(u"one\r\ntwo 中"));
        if (wrap)
            Click(Window().WordWrapCheck());
        QWidget* target = focus.isEmpty() ? static_cast<QWidget*>(Edit()) : Window().findChild<QWidget*>(focus);
        if (!target)
            target = guitest::FindButton(&Window(), focus);
        QVERIFY(target);
        target->setFocus();
        QVERIFY(target->hasFocus());

        QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
        app::WorkspaceEdit* active = wrap ? Window().WrapEdit() : Window().Edit();
        QCOMPARE(Q(active->SelectedText()), Q(u"one\r\ntwo 中"));
        QVERIFY(target->hasFocus());
        if (auto* counter = qobject_cast<QLineEdit*>(target))
            QVERIFY(!counter->hasSelectedText());
    }

    void escape_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addRow("the edit control") << QStringLiteral("edit");
        QTest::addRow("undo button") << QStringLiteral("undo");
        QTest::addRow("word-wrap check box") << QStringLiteral("wordWrap");
        QTest::addRow("undo counter") << QStringLiteral("undoCounter");
    }

    // Escape never closes the window and changes nothing.
    void escape()
    {
        QFETCH(QString, focus);
        guitest::TypeOver(Edit(), QStringLiteral("kept"));
        auto* target = Window().findChild<QWidget*>(focus);
        QVERIFY(target);
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Escape);
        QVERIFY(Window().isVisible());
        QCOMPARE(Shown(Edit()), QStringLiteral("kept"));
        QVERIFY(!QFile::exists(QStringLiteral("OrviTools_Text.txt")));
    }

    // Closing writes the text shown to the saved-text file, line breaks CR LF.
    void closing()
    {
        guitest::TypeOver(Edit(), QStringLiteral("first\nsecond\n"));
        QVERIFY(Window().close());
        QVERIFY(!Window().isVisible());
        QCOMPARE(guitest::ReadFile(QStringLiteral("OrviTools_Text.txt")), QByteArray("first\r\nsecond\r\n"));
    }

    // Enter never closes the window (which would lose the history): a control that takes it
    // uses it, one that does not ignores it.
    void enterThatDoesNotClose_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("shown");
        QTest::addRow("the edit control takes it as a line break") << QStringLiteral("edit") << Q(u"ab\r\n");
        QTest::addRow("a focused page button is pressed") << Q(u"大 写") << Q(u"AB");
        QTest::addRow("the undo button is pressed") << QStringLiteral("undo") << Q(u"ab");
        QTest::addRow("the word-wrap check box ignores it") << QStringLiteral("wordWrap") << Q(u"ab");
        QTest::addRow("the line-number check box ignores it") << QStringLiteral("lineNumbers") << Q(u"ab");
        QTest::addRow("the undo counter ignores it") << QStringLiteral("undoCounter") << Q(u"ab");
        QTest::addRow("the redo counter ignores it") << QStringLiteral("redoCounter") << Q(u"ab");
        QTest::addRow("the tab strip ignores it") << QStringLiteral("tabBar") << Q(u"ab");
    }

    void enterThatDoesNotClose()
    {
        QFETCH(QString, focus);
        QFETCH(QString, shown);
        guitest::TypeOver(Edit(), QStringLiteral("ab"));
        QWidget* target = Window().findChild<QWidget*>(focus);
        if (!target)
            target = guitest::FindButton(&Window(), focus);
        QVERIFY(target);
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        QVERIFY(Window().isVisible());
        QCOMPARE(Shown(Edit()), shown);
        QVERIFY(!QFile::exists(QStringLiteral("OrviTools_Text.txt")));
    }

    // A button keeps the focus through the work it starts (which disables it for a moment), so
    // that Enter presses it again: each press is one more step, and the window stays open.
    void enterAgainPressesTheButtonAgain_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("shownAfterEachEnter");
        QTest::addColumn<QStringList>("countersAfterEachEnter");
        // Before each row: "x" typed, then 大 写 and 小 写 clicked: undo list x, X, x.
        QTest::addRow("撤销") << QStringLiteral("undo") << QStringList{"X", "x"} << QStringList{"2,1", "1,2"};
        QTest::addRow("恢复 after two undos")
            << QStringLiteral("redo") << QStringList{"X", "x"} << QStringList{"2,1", "3,0"};
        QTest::addRow("a page button that changes the text each time (大小互换)")
            << Q(u"大小互换") << QStringList{"X", "x"} << QStringList{"4,0", "5,0"};
    }

    void enterAgainPressesTheButtonAgain()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, shownAfterEachEnter);
        QFETCH(QStringList, countersAfterEachEnter);
        guitest::TypeOver(Edit(), QStringLiteral("x"));
        Click(Button(u"大 写"));
        Click(Button(u"小 写"));
        QCOMPARE(Counters(Window()), QStringLiteral("3,0"));
        if (button == QLatin1String("redo")) {
            Click(Window().UndoButton());
            Click(Window().UndoButton());
        }
        QWidget* target = Window().findChild<QWidget*>(button);
        if (!target)
            target = guitest::FindButton(&Window(), button);
        QVERIFY(target);
        target->setFocus();
        for (qsizetype press = 0; press < shownAfterEachEnter.size(); ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QVERIFY(Window().isVisible());
            QCOMPARE(QApplication::focusWidget(), target);
            QCOMPARE(Shown(Edit()), shownAfterEachEnter[press]);
            QCOMPARE(Counters(Window()), countersAfterEachEnter[press]);
        }
        QVERIFY(!QFile::exists(QStringLiteral("OrviTools_Text.txt")));
    }

    // Regular-expression find gives the workspace the focus, to show its match there: the focus
    // stays there after the work.
    void findLeavesTheFocusOnItsMatch()
    {
        guitest::TypeOver(Edit(), QStringLiteral("one two"));
        Edit()->SetSelection(0, 0);
        guitest::ClickTab(Window(), 3);
        auto* pattern = Window().findChild<QLineEdit*>(QStringLiteral("pattern"));
        QVERIFY(pattern);
        pattern->setText(QStringLiteral("two"));
        QPushButton* find = Button(u"正则查找");
        find->setFocus();
        QTest::keyClick(find, Qt::Key_Space);
        QCOMPARE(Edit()->SelectionStart(), std::size_t{4});
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Edit()));
    }

    // The page keys work wherever the focus is, round the ends, as a click on the tab: the page
    // is shown and remembered; the focus stays and the workspace is untouched.
    void pageKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("focus");
        const int ctrl = Qt::ControlModifier;
        const int ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
        const int last = static_cast<int>(workspace::PageTable().size()) - 1;
        QTest::addRow("Ctrl+Tab in the workspace") << int(Qt::Key_Tab) << ctrl << 0 << 1 << "edit";
        QTest::addRow("Ctrl+Shift+Tab on the undo button, round to the last")
            << int(Qt::Key_Backtab) << ctrlShift << 0 << last << "undo";
        QTest::addRow("Ctrl+PgDn on the tab strip, round to the first")
            << int(Qt::Key_PageDown) << ctrl << last << 0 << "tabBar";
        QTest::addRow("Ctrl+PgUp on a counter") << int(Qt::Key_PageUp) << ctrl << 2 << 1 << "redoCounter";
        QTest::addRow("Ctrl+PgDn in the pattern box")
            << int(Qt::Key_PageDown) << ctrl << 3 << (3 + 1) % (last + 1) << "pattern";
    }

    void pageKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, focus);
        guitest::TypeOver(Edit(), QStringLiteral("kept"));
        guitest::ClickTab(Window(), from);
        auto* target = Window().findChild<QWidget*>(focus);
        QVERIFY(target);
        target->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), target);
        QTest::keyClick(target, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(Window().Tab()->TabBar()->currentIndex(), to);
        QVERIFY(Window().Pages().at(to).pageWindow->isVisible());
        QVERIFY(guitest::ReadFile(QStringLiteral("__OrviTools_config__.cfg"))
                    .contains("current_tab_index=" + QByteArray::number(to) + "\r\n"));
        if (target->isVisible())
            QCOMPARE(QApplication::focusWidget(), target);
        QCOMPARE(Shown(Edit()), QStringLiteral("kept"));
    }

    // The keyboard's ways around the window: the tab strip is a Tab stop after the history
    // corner (the arrows then change the page); Shift+Tab and F6 leave the workspace, F6 comes
    // back; Ctrl+Alt+Z and Ctrl+Alt+Y are the history's undo and redo from anywhere, while
    // Ctrl+Z stays the edit control's own undo of typing.
    void keyboardWaysAroundTheWindow()
    {
        QTabBar* bar = Window().Tab()->TabBar();
        Window().LineNumbersCheck()->setFocus();
        QTest::keyClick(Window().LineNumbersCheck(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(bar));
        QTest::keyClick(bar, Qt::Key_Right);
        QCOMPARE(bar->currentIndex(), 1);

        QTest::keyClick(bar, Qt::Key_F6);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Edit()));
        QTest::keyClick(Edit(), Qt::Key_Tab);  // types a tab character, the focus stays
        QCOMPARE(Shown(Edit()), QStringLiteral("\t"));
        QTest::keyClick(Edit(), Qt::Key_F6);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(bar));
        Edit()->setFocus();
        QTest::keyClick(Edit(), Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(QApplication::focusWidget() != Edit());

        guitest::TypeOver(Edit(), QStringLiteral("a"));
        Click(Button(u"大 写"));
        QTest::keyClick(Edit(), Qt::Key_B);  // typed, not recorded: "Ab"
        QTest::keyClick(Edit(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Shown(Edit()), QStringLiteral("A"));
        QTest::keyClick(Edit(), Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(Shown(Edit()), QStringLiteral("a"));
        QCOMPARE(Counters(Window()), QStringLiteral("1,1"));
        QTest::keyClick(Edit(), Qt::Key_Y, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(Shown(Edit()), QStringLiteral("A"));
        QCOMPARE(Counters(Window()), QStringLiteral("2,0"));
    }

    void closingWhenTheTextCannotBeSaved_data()
    {
        QTest::addColumn<bool>("closeAnyway");
        QTest::addRow("the user keeps the window") << false;
        QTest::addRow("the user closes anyway") << true;
    }

    // A saved-text file that cannot be written is reported by name, and the user may keep the
    // window (and the text) open.
    void closingWhenTheTextCannotBeSaved()
    {
        QFETCH(bool, closeAnyway);
        guitest::TypeOver(Edit(), QStringLiteral("precious"));
        Dialogs().m_yesNoAnswers.push_back(closeAnyway);
        {
            // A disk that fills up: the file may hold 4 bytes (a limit that holds for root too).
            const testsupport::ScopedFileSizeLimit limit(4);
            Window().close();
        }
        QCOMPARE(Dialogs().m_questions.size(), std::size_t{1});
        QVERIFY(Q(Dialogs().m_questions[0]).contains(QStringLiteral("OrviTools_Text.txt")));
        QCOMPARE(Window().isVisible(), !closeAnyway);
        QCOMPARE(Shown(Edit()), QStringLiteral("precious"));
    }

    void closingAfterAChangeOnDisk_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QByteArray>("fileAfter");
        QTest::addColumn<QByteArray>("besideAfter");  // empty: nothing beside
        QTest::addRow("overwrite") << 0 << true << QByteArray("mine") << QByteArray();
        QTest::addRow("keep theirs, mine beside") << 1 << true << QByteArray("theirs") << QByteArray("mine");
        QTest::addRow("back to the window") << 2 << false << QByteArray("theirs") << QByteArray();
        QTest::addRow("the box closed without a choice") << -1 << false << QByteArray("theirs") << QByteArray();
    }

    // Another window or program wrote the saved text while this window was open: closing asks,
    // naming the file and where this window's text would go, and does what the user chose.
    void closingAfterAChangeOnDisk()
    {
        QFETCH(int, choice);
        QFETCH(bool, closes);
        QFETCH(QByteArray, fileAfter);
        QFETCH(QByteArray, besideAfter);
        guitest::TypeOver(Edit(), QStringLiteral("mine"));
        QVERIFY(guitest::WriteFile(QStringLiteral("OrviTools_Text.txt"), "theirs"));
        Dialogs().m_choiceAnswers.push_back(choice);
        Window().close();
        QCOMPARE(Dialogs().m_questions.size(), std::size_t{1});
        const QString question = Q(Dialogs().m_questions[0]);
        QVERIFY(question.contains(QStringLiteral("OrviTools_Text.txt")));
        QCOMPARE(Window().isVisible(), !closes);
        QCOMPARE(guitest::ReadFile(QStringLiteral("OrviTools_Text.txt")), fileAfter);
        const QStringList beside = QDir().entryList({QStringLiteral("OrviTools_Text.saved-*.txt")}, QDir::Files);
        QCOMPARE(beside.size(), besideAfter.isEmpty() ? 0 : 1);
        if (!besideAfter.isEmpty()) {
            QVERIFY2(question.contains(beside.front()), qPrintable(question));
            QCOMPARE(guitest::ReadFile(beside.front()), besideAfter);
        }
        QCOMPARE(Shown(Edit()), QStringLiteral("mine"));
    }

    // The end of the desktop session saves without asking: over the file when nothing changed
    // on disk, beside it when something did; the window stays as it is.
    void sessionEndSavesWithoutQuestions()
    {
        guitest::TypeOver(Edit(), QStringLiteral("mine"));
        Window().SaveForSessionEnd();
        QCOMPARE(guitest::ReadFile(QStringLiteral("OrviTools_Text.txt")), QByteArray("mine"));
        QVERIFY(guitest::WriteFile(QStringLiteral("OrviTools_Text.txt"), "theirs"));
        Window().SaveForSessionEnd();
        QVERIFY(Dialogs().m_questions.empty());
        QCOMPARE(guitest::ReadFile(QStringLiteral("OrviTools_Text.txt")), QByteArray("theirs"));
        const QStringList beside = QDir().entryList({QStringLiteral("OrviTools_Text.saved-*.txt")}, QDir::Files);
        QCOMPARE(beside.size(), 1);
        QCOMPARE(guitest::ReadFile(beside.front()), QByteArray("mine"));
        QVERIFY(Window().isVisible());
    }

    // Turning word wrap on moves typed, unrecorded text to the wrapping control and back,
    // recording nothing.
    void wordWrapMovesTypedText()
    {
        QTest::keyClicks(Window().Edit(), QStringLiteral("typed text"));
        Click(Window().WordWrapCheck());
        QVERIFY(Window().WrapEdit()->isVisible());
        QVERIFY(!Window().Edit()->isVisible());
        QCOMPARE(Shown(Window().WrapEdit()), QStringLiteral("typed text"));
        QCOMPARE(Shown(Window().Edit()), QString());
        QCOMPARE(Counters(Window()), QStringLiteral("0,0"));

        QTest::keyClick(Window().WrapEdit(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(Window().WrapEdit(), QStringLiteral(" more"));
        Click(Window().WordWrapCheck());
        QVERIFY(Window().Edit()->isVisible());
        QVERIFY(!Window().WrapEdit()->isVisible());
        QCOMPARE(Shown(Window().Edit()), QStringLiteral("typed text more"));
        QCOMPARE(Shown(Window().WrapEdit()), QString());
        QCOMPARE(Counters(Window()), QStringLiteral("0,0"));
        QVERIFY(UndoList().isEmpty());
    }

    // HexToChar can make a lone CR: the control shows it as a line break and keeps it, before
    // typing (no second, look-alike undo step at the next operation) and after.
    void loneCarriageReturn()
    {
        guitest::TypeOver(Edit(), QStringLiteral("410D42"));
        Click(Button(u"HexToChar"));
        QCOMPARE(Edit()->RowCount(), std::size_t{2});
        QCOMPARE(Q(Window().m_workspace.m_text), Q(u"A\rB"));
        QCOMPARE(Counters(Window()), QStringLiteral("2,0"));

        Click(Button(u"大 写"));
        QCOMPARE(Q(Window().m_workspace.m_text), Q(u"A\rB"));
        QCOMPARE(Counters(Window()), QStringLiteral("2,0"));

        QTest::keyClick(Edit(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(Edit(), QStringLiteral("c"));
        Click(Button(u"大 写"));
        QCOMPARE(Q(Window().m_workspace.m_text), Q(u"A\rBC"));
        QCOMPARE(Counters(Window()), QStringLiteral("4,0"));
    }

    // Shift+Enter types an ordinary line break, not a Unicode line separator.
    void shiftEnterTypesALineBreak()
    {
        QTest::keyClicks(Window().Edit(), QStringLiteral("a"));
        QTest::keyClick(Window().Edit(), Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(Window().Edit(), QStringLiteral("b"));
        Click(Button(u"大 写"));
        QCOMPARE(Shown(Edit()), Q(u"A\r\nB"));
    }

    void find_data()
    {
        // Each step: the selection read back in workspace positions and the characters it
        // holds; an empty selection text with the caret at 0 and a beep where nothing was found.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<QList<QPoint>>("selections");
        QTest::addColumn<QStringList>("selected");
        const QString beep;
        const QList<QPoint> threeLines = {{0, 2}, {5, 7}, {9, 11}, {0, 2}};
        const QStringList threeMatches = {"ab", "ab", "ab", "ab"};
        QTest::addRow("matches on three lines, the last ends the text, then the top")
            << Q(u"ab\r\nxab\r\nab") << QStringLiteral("ab") << false << threeLines << threeMatches;
        QTest::addRow("the same with word wrap")
            << Q(u"ab\r\nxab\r\nab") << QStringLiteral("ab") << true << threeLines << threeMatches;
        QTest::addRow("no match after the last: beep, caret at 0, then the top")
            << Q(u"ab\r\nab\r\nz") << QStringLiteral("ab") << false << QList<QPoint>{{0, 2}, {4, 6}, {0, 0}, {0, 2}}
            << QStringList{"ab", "ab", beep, "ab"};
        QTest::addRow("a match across a line break")
            << Q(u"ab\r\nxb\r\nxy") << QStringLiteral("b\\r\\nx") << false << QList<QPoint>{{1, 5}, {5, 9}, {0, 0}}
            << QStringList{Q(u"b\r\nx"), Q(u"b\r\nx"), beep};
        // A match that ends between CR and LF shows the whole line break selected; the
        // selection reads back as the match, and the next Find goes on from its end.
        QTest::addRow("x before each line break, the match ending inside CR LF")
            << Q(u"x\r\nx\r\nx") << QStringLiteral("x\\r$") << false << QList<QPoint>{{0, 2}, {3, 5}, {0, 0}}
            << QStringList{Q(u"x\r"), Q(u"x\r"), beep};
        QTest::addRow("a match of the LF alone") << Q(u"a\r\nb") << QStringLiteral("\\n") << false
                                                 << QList<QPoint>{{2, 3}, {0, 0}} << QStringList{Q(u"\n"), beep};
        // The empty match of $ lies between CR and LF: the caret stands at the end of the line,
        // and the next Find finds the same empty match again.
        QTest::addRow("an empty match inside CR LF")
            << Q(u"a\r\nb") << QStringLiteral("$") << false << QList<QPoint>{{2, 2}, {2, 2}}
            << QStringList{QString(), QString()};
        QTest::addRow("a bad pattern beeps")
            << Q(u"abc") << QStringLiteral("(") << false << QList<QPoint>{{0, 0}} << QStringList{beep};
    }

    // Find on the regex page selects each match in turn in the visible edit control, in
    // workspace positions (CR LF counting two), and goes on from the end of
    // the selection.
    void find()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(bool, wrap);
        QFETCH(QList<QPoint>, selections);
        QFETCH(QStringList, selected);
        guitest::TypeOver(Edit(), text);
        if (wrap)
            Click(Window().WordWrapCheck());
        guitest::ClickTab(Window(), 3);
        auto* patternBox = Window().findChild<QLineEdit*>(QStringLiteral("pattern"));
        QVERIFY(patternBox);
        patternBox->setText(pattern);

        int beeps = 0;
        for (qsizetype i = 0; i < selections.size(); ++i) {
            const QByteArray what = "step " + QByteArray::number(i + 1);
            Click(Button(u"正则查找"));
            app::WorkspaceEdit* edit = Edit();
            QVERIFY2(edit == (wrap ? Window().WrapEdit() : Window().Edit()), what);
            QVERIFY2(edit->hasFocus(), what);
            QVERIFY2(Q(edit->SelectedText()) == selected[i], what + ": " + Q(edit->SelectedText()).toUtf8());
            QVERIFY2(static_cast<int>(edit->SelectionStart()) == selections[i].x(), what);
            QVERIFY2(static_cast<int>(edit->SelectionEnd()) == selections[i].y(), what);
            const bool beeped = selected[i].isEmpty() && selections[i] == QPoint(0, 0);
            if (!beeped && selected[i].isEmpty())  // the empty match: the caret inside CR LF
                QVERIFY2(edit->Caret() == 2, what);
            beeps += beeped ? 1 : 0;
            QVERIFY2(Dialogs().m_beeps == beeps, what);
        }
        QCOMPARE(Shown(Edit()), text);
        QCOMPARE(Counters(Window()), QStringLiteral("0,0"));
    }

    // Enter in the pattern box runs Find (the page's default button) and keeps the window open.
    void enterInThePatternBoxFinds()
    {
        guitest::TypeOver(Edit(), Q(u"one two"));
        guitest::ClickTab(Window(), 3);
        auto* patternBox = Window().findChild<QLineEdit*>(QStringLiteral("pattern"));
        patternBox->setFocus();
        QTest::keyClicks(patternBox, QStringLiteral("two"));
        QTest::keyClick(patternBox, Qt::Key_Return);
        QVERIFY(Window().isVisible());
        QCOMPARE(Q(Edit()->SelectedText()), QStringLiteral("two"));
    }

    void shiftF10OpensTheWindowMenu_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addRow("from the edit control") << QStringLiteral("edit");
        QTest::addRow("from the undo button") << QStringLiteral("undo");
        QTest::addRow("from the undo counter") << QStringLiteral("undoCounter");
    }

    // The keyboard's way to About: Shift+F10 opens the window menu, wherever the focus is.
    void shiftF10OpensTheWindowMenu()
    {
        QFETCH(QString, focus);
        auto* target = Window().findChild<QWidget*>(focus);
        QVERIFY(target);
        target->setFocus();
        QString lastItem;
        QTimer::singleShot(50, this, [&lastItem] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                lastItem = menu->actions().last()->text();
                menu->close();
            }
        });
        QTest::keyClick(target, Qt::Key_F10, Qt::ShiftModifier);
        QCOMPARE(lastItem, Q(u"关于 OrviTools(&A)..."));
        QVERIFY(Window().isVisible());
    }

    // The window menu stands in for the system menu: its last item, after a separator, is About.
    // A click on a big text with memory running out at its first big allocation, then its
    // second, and so on until the click completes: each failure shows the message once and
    // leaves the edit control (text and caret), the counters, the check box and both lists as
    // they were.
    void outOfMemoryChangesNothing_data()
    {
        QTest::addColumn<int>("click");
        QTest::addRow("upper case") << 0;
        QTest::addRow("undo") << 1;
        QTest::addRow("redo") << 2;
        QTest::addRow("word wrap") << 3;
    }

    void outOfMemoryChangesNothing()
    {
        QFETCH(int, click);
        QString big;
        for (int i = 0; i < 40000; ++i)
            big += QStringLiteral("line %1 of a big text\r\n").arg(i);
        guitest::TypeOver(Edit(), big);
        Click(Button(u"大 写"));
        Click(Window().UndoButton());
        guitest::TypeOver(Edit(), big + QStringLiteral("typed"));
        QAbstractButton* const buttons[] = {Button(u"大 写"), Window().UndoButton(), Window().RedoButton(),
                                            Window().WordWrapCheck()};

        int failures = 0;
        for (std::size_t failAt = 1;; ++failAt) {
            QVERIFY2(failAt < 100, "the click never completes");
            const QString shown = Shown(Edit());
            const std::size_t caret = Edit()->Caret();
            const QString counters = Counters(Window());
            const QStringList undo = UndoList();
            const QStringList redo = RedoList();
            const bool wrap = Window().WordWrapCheck()->isChecked();
            const std::size_t messages = Dialogs().m_messages.size();

            g_bigAllocationsUntilFailure = failAt;
            Click(buttons[click]);
            const bool failed = g_bigAllocationsUntilFailure == 0;
            g_bigAllocationsUntilFailure = 0;
            if (!failed) {
                QCOMPARE(Dialogs().m_messages.size(), messages);
                break;
            }
            ++failures;
            const QByteArray where = "failing big allocation " + QByteArray::number(failAt);
            QVERIFY2(Dialogs().m_messages.size() == messages + 1, where);
            QVERIFY2(Dialogs().m_messages.back() == workspace::kOutOfMemoryMessage, where);
            QVERIFY2(Window().WordWrapCheck()->isChecked() == wrap, where);
            QVERIFY2(Edit() == (wrap ? Window().WrapEdit() : Window().Edit()), where);
            QVERIFY2(Shown(Edit()) == shown, where);
            QVERIFY2(Edit()->Caret() == caret, where);
            QVERIFY2(Counters(Window()) == counters, where + ": " + Counters(Window()).toUtf8());
            QVERIFY2(UndoList() == undo, where);
            QVERIFY2(RedoList() == redo, where);
        }
        QVERIFY(failures > 0);
    }

    // 打开… (Ctrl+O) loads a file by detection, one step; the title names it with its encoding
    // and line breaks; 以其他编码重新载入 is one more step, which 撤销 takes back; 另存为…
    // (Ctrl+Shift+S) writes it where, and as, the box says; the recent files list it.
    void fileCommandsByKeysAndMenu()
    {
        QVERIFY(
            guitest::WriteFile(QStringLiteral("gbk.txt"), QByteArray("\xD6\xD0\xCE\xC4\xB5\xC4\xCE\xC4\xD7\xD6"
                                                                     "\xA3\xAC\xB1\xE0\xC2\xEB\xBC\xEC\xB2\xE2\r\n")));
        const QString path = QDir::current().absoluteFilePath(QStringLiteral("gbk.txt"));
        const QString text = Q(u"中文的文字，编码检测\r\n");
        Dialogs().m_openFileAnswers.push_back(app::ToU16String(path));
        QTest::keyClick(&Window(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(Shown(Edit()), text);
        QCOMPARE(Counters(Window()), QStringLiteral("1,0"));  // the empty start is not recorded
        QVERIFY2(Window().windowTitle().endsWith(QStringLiteral(" - gbk.txt (windows-936, CR LF)")),
                 qPrintable(Window().windowTitle()));

        {
            std::unique_ptr<QMenu> menu(Window().CreateWindowMenu());
            auto* reload = menu->findChild<QMenu*>(QStringLiteral("reloadMenu"));
            auto* recent = menu->findChild<QMenu*>(QStringLiteral("recentMenu"));
            QVERIFY(reload && recent);
            QVERIFY(reload->isEnabled());
            QCOMPARE(recent->actions().size(), 1);
            QCOMPARE(recent->actions()[0]->text(), path);
            for (QAction* action : reload->actions())
                if (action->text() == QStringLiteral("ISO-8859-1"))
                    action->trigger();
        }
        QVERIFY(Shown(Edit()).startsWith(Q(u"\u00D6\u00D0\u00CE\u00C4")));
        QCOMPARE(Counters(Window()), QStringLiteral("2,0"));
        QVERIFY(Window().windowTitle().endsWith(QStringLiteral(" - gbk.txt (ISO-8859-1, CR LF)")));
        Click(Window().UndoButton());
        QCOMPARE(Shown(Edit()), text);
        QCOMPARE(Counters(Window()), QStringLiteral("1,1"));

        const QString out = QDir::current().absoluteFilePath(QStringLiteral("out.txt"));
        Dialogs().m_saveAsAnswers.push_back(
            workspace::SaveAsChoice{app::ToU16String(out), util::Encoding::Utf8, workspace::LineBreakForm::Lf});
        QTest::keyClick(&Window(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(guitest::ReadFile(out), Q(u"中文的文字，编码检测\n").toUtf8());
        QVERIFY(Window().windowTitle().endsWith(QStringLiteral(" - out.txt (UTF-8, LF)")));
        QVERIFY(Dialogs().m_messages.empty());
    }

    // The palette lists the file commands after the pages' buttons, with their keys.
    void paletteOffersTheFileCommands()
    {
        app::CommandPalette* palette = Window().Keyboard()->Palette();
        palette->Open();
        palette->Filter()->setText(QStringLiteral("save-as"));
        QTreeWidgetItem* item = palette->List()->currentItem();
        QVERIFY(item);
        QCOMPARE(item->text(0).left(4), Q(u"另存为…"));
        QCOMPARE(item->text(2), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S).toString(QKeySequence::NativeText));
        Dialogs().m_saveAsAnswers.push_back(std::nullopt);
        QVERIFY(palette->RunCurrent());
        QTRY_COMPARE(Dialogs().m_saveAsProposals.size(), std::size_t{1});
    }

    void windowMenuEndsWithAbout()
    {
        std::unique_ptr<QMenu> menu(Window().CreateWindowMenu());
        const QList<QAction*> actions = menu->actions();
        QVERIFY(actions.size() >= 2);
        QVERIFY(actions[actions.size() - 2]->isSeparator());
        QCOMPARE(actions.last()->text(), Q(u"关于 OrviTools(&A)..."));
    }

    // The encoding submenu of the window menu: one checked item, the choice used by ASCII(Hex),
    // HexToChar and the length at once, shown in the title and remembered in the configuration.
    void encodingMenuChoosesChecksAndRemembers()
    {
        const auto checkedItem = [this] {
            std::unique_ptr<QMenu> menu(Window().CreateWindowMenu());
            auto* encodings = menu->findChild<QMenu*>(QStringLiteral("encodingMenu"));
            QStringList checked;
            if (encodings)
                for (QAction* action : encodings->actions())
                    if (action->isChecked())
                        checked << action->text();
            return checked.join(u'|');
        };
        const auto choose = [this](const char16_t* label) {
            std::unique_ptr<QMenu> menu(Window().CreateWindowMenu());
            auto* encodings = menu->findChild<QMenu*>(QStringLiteral("encodingMenu"));
            QVERIFY(encodings);
            QCOMPARE(encodings->actions().size(), 10);
            for (QAction* action : encodings->actions())
                if (action->text() == Q(label))
                    action->trigger();
        };
        const QString plainTitle = Q(u"Varnolite工具箱 [v" ORVITOOLS_VERSION_STRING "]");
        const QString config = QStringLiteral("__OrviTools_config__.cfg");

        QCOMPARE(checkedItem(), Q(u"代码页 936 (GBK)"));
        QCOMPARE(Window().windowTitle(), plainTitle);

        choose(u"UTF-8");
        QCOMPARE(checkedItem(), QStringLiteral("UTF-8"));
        QCOMPARE(Window().windowTitle(), plainTitle + QStringLiteral(" [UTF-8]"));
        // The new key comes after the older ones, which keep their lines.
        QCOMPARE(guitest::ReadFile(config),
                 QByteArray("version=" ORVITOOLS_VERSION_STRING "\r\nworkspace_byte_encoding=UTF-8\r\n"));

        guitest::TypeOver(Edit(), Q(u"é😀"));
        Click(Button(u"ASCII(Hex)"));
        QCOMPARE(Shown(Edit()), QStringLiteral("C3 A9 F0 9F 98 80"));
        guitest::TypeOver(Edit(), QStringLiteral("E4B8AD F09F9880"));
        Click(Button(u"HexToChar"));
        QCOMPARE(Shown(Edit()), Q(u"中😀"));
        Click(Button(u"长 度"));
        QVERIFY(!Dialogs().m_messages.empty());
        QVERIFY(Dialogs().m_messages.back().find(u"字节长度（UTF-8，换行符为 \\r\\n 2字节）：\n\t\u3000十进制：7\t") !=
                std::u16string::npos);
        QVERIFY(Dialogs().m_messages.back().find(u"无法表示") == std::u16string::npos);

        // Another encoding: the length says how many characters it cannot hold.
        choose(u"ISO-8859-1");
        Click(Button(u"长 度"));
        QVERIFY(Dialogs().m_messages.back().ends_with(u"十进制：2\t\n\t十六进制：0x2\t\n\t\u3000八进制：02\t\n"
                                                      u"\n无法表示、已记为 \"?\" 的字符：2\n"));
        QCOMPARE(Window().windowTitle(), plainTitle + QStringLiteral(" [ISO-8859-1]"));

        // Back to code page 936: the title and the message are as they always were.
        choose(u"代码页 936 (GBK)");
        QCOMPARE(checkedItem(), Q(u"代码页 936 (GBK)"));
        QCOMPARE(Window().windowTitle(), plainTitle);
        QVERIFY(guitest::ReadFile(config).endsWith("workspace_byte_encoding=windows-936\r\n"));
        Click(Button(u"长 度"));  // 中 two bytes, 😀 one "?" and nothing said of it
        QVERIFY(Dialogs().m_messages.back().ends_with(u"\n字节长度（换行符为 \\r\\n 2字节）：\n\t\u3000十进制：3\t\n"
                                                      u"\t十六进制：0x3\t\n\t\u3000八进制：03\t\n"));
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
