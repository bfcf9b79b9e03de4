// The main window as a resizable window: where its controls go when it is resized or maximised,
// its minimum size (at twice the scale too), the size and place it opens at and remembers in the
// configuration, the line numbers it remembers, and how its controls present themselves
// (read-only counters, accessible names and descriptions, the palette in the accessible tree). Runs on an
// offscreen screen of 1920x1080 pixels (tests/data/offscreen-1920x1080.json), larger than the
// window; the offscreen platform's own screen is 800x800.

#include <QAccessible>
#include <QCheckBox>
#include <QScreen>

#include <functional>
#include <optional>
#include <vector>

#include "GuiTestSupport.h"
#include "app/CommandPalette.h"
#include "app/DialogUnits.h"
#include "app/WindowLayout.h"

using guitest::Q;

Q_DECLARE_METATYPE(std::optional<workspace::WindowSize>)

namespace {

const QByteArray kVersionLine = "version=" ORVITOOLS_VERSION_STRING "\r\n";
const QString kConfig = QStringLiteral("__OrviTools_config__.cfg");
const QPoint kPlace(200, 150);

QSize DefaultSize(const QWidget& window)
{
    return app::DialogUnits(window.font()).Size(632, 411);
}

QByteArray SizeText(QSize size)
{
    return QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height());
}

}  // namespace

class WindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<guitest::ScopedWorkDir> m_dir;

public:
    // Before the application starts: the window's sizes depend on the screen, so the test makes
    // its own, whatever the environment says.
    static void initMain()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" ORVITOOLS_TEST_DATA_DIR "/offscreen-1920x1080.json");
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<guitest::ScopedWorkDir>();
        QVERIFY(m_dir->IsValid());
    }

    void cleanup() { m_dir.reset(); }

    void resizingGivesTheRoomToTheWorkspaceAndThePages_data()
    {
        QTest::addColumn<QSize>("growth");
        QTest::addColumn<bool>("toMinimum");
        QTest::addRow("larger") << QSize(300, 200) << false;
        QTest::addRow("wider only") << QSize(250, 0) << false;
        QTest::addRow("the minimum size") << QSize() << true;
    }

    // The workspace keeps its margins to the window's edges and takes the height the top leaves;
    // the tab strip takes the width beside the history corner (no empty band), and the corner
    // stays at the right edge.
    void resizingGivesTheRoomToTheWorkspaceAndThePages()
    {
        QFETCH(QSize, growth);
        QFETCH(bool, toMinimum);
        guitest::StartedWindow started;
        QVERIFY(started.m_active);
        COrviToolsDlg& window = started.m_window;
        QCOMPARE(window.size(), DefaultSize(window));
        const QRect editBefore = window.Edit()->geometry();
        const int rightMargin = window.width() - editBefore.right();
        const int bottomMargin = window.height() - editBefore.bottom();
        const int cornerMargin = window.width() - window.ClearRedoButton()->geometry().right();

        const QSize wanted = toMinimum ? window.minimumSize() : window.size() + growth;
        window.resize(wanted);
        QTRY_COMPARE(window.size(), wanted);
        QTRY_COMPARE(window.width() - window.Edit()->geometry().right(), rightMargin);
        QCOMPARE(window.height() - window.Edit()->geometry().bottom(), bottomMargin);
        QCOMPARE(window.Edit()->geometry().left(), editBefore.left());
        QCOMPARE(window.width() - window.ClearRedoButton()->geometry().right(), cornerMargin);
        QCOMPARE(window.Tab()->geometry().left(), editBefore.left());
        const int gap = window.ClearUndoButton()->geometry().left() - window.Tab()->geometry().right();
        QVERIFY2(gap > 0 && gap < window.ClearUndoButton()->width() * 2, qPrintable(QString::number(gap)));
        QVERIFY(window.Tab()->geometry().bottom() < window.Edit()->geometry().top());
        QVERIFY(window.WordWrapCheck()->geometry().bottom() < window.Edit()->geometry().top());
    }

    // The minimum fits half of a 1920x1080 screen, and (run with QT_SCALE_FACTOR=2) a 1920x1080
    // screen at twice the scale; there every page shows all its buttons in the page area, none
    // over another, and the workspace keeps some lines.
    void minimumSizeFitsAndShowsEveryControl()
    {
        guitest::StartedWindow started;
        QVERIFY(started.m_active);
        COrviToolsDlg& window = started.m_window;
        const bool doubled = qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("2");
        QCOMPARE(window.devicePixelRatio(), doubled ? 2.0 : 1.0);
        const QSize screen = window.screen()->availableGeometry().size();
        QCOMPARE(screen, doubled ? QSize(960, 540) : QSize(1920, 1080));
        // Half the screen at 1x; the whole logical screen at 2x, less a panel and the frame.
        const QSize room =
            doubled ? screen - QSize(0, 30) - app::kFrameAllowance : QSize(960, 600) - app::kFrameAllowance;
        QVERIFY2(window.minimumSize().width() <= room.width() && window.minimumSize().height() <= room.height(),
                 SizeText(window.minimumSize()));

        window.resize(window.minimumSize());
        QTRY_COMPARE(window.size(), window.minimumSize());
        for (const auto& [index, entry] : window.Pages()) {
            guitest::ClickTab(window, index);
            QWidget* page = entry.pageWindow;
            QTRY_VERIFY(page->isVisible());
            const QRect area = window.Tab()->PageArea()->rect();
            std::vector<QRect> placed;
            for (QPushButton* button : page->findChildren<QPushButton*>()) {
                const QRect rect(button->mapTo(window.Tab()->PageArea(), QPoint(0, 0)), button->size());
                QVERIFY2(area.contains(rect), qPrintable(button->text()));
                for (const QRect& other : placed)
                    QVERIFY2(!other.intersects(rect), qPrintable(button->text()));
                placed.push_back(rect);
            }
        }
        for (QWidget* control : std::initializer_list<QWidget*>{
                 window.UndoButton(), window.RedoButton(), window.ClearUndoButton(), window.ClearRedoButton(),
                 window.UndoCounter(), window.RedoCounter(), window.WordWrapCheck(), window.LineNumbersCheck()})
            QVERIFY2(window.rect().contains(control->geometry()), qPrintable(control->objectName()));
        QVERIFY(window.Edit()->geometry().height() >= 3 * window.Edit()->fontMetrics().height());
    }

    // A window that can be maximised; maximised, the workspace keeps its margins.
    void maximisable()
    {
        guitest::StartedWindow started;
        QVERIFY(started.m_active);
        COrviToolsDlg& window = started.m_window;
        QVERIFY(window.windowFlags() & Qt::WindowMaximizeButtonHint);
        QVERIFY(window.minimumSize() != window.maximumSize());

        const int rightMargin = window.width() - window.Edit()->geometry().right();
        const int bottomMargin = window.height() - window.Edit()->geometry().bottom();
        window.showMaximized();
        QTRY_VERIFY(window.isMaximized());
        QTRY_VERIFY(window.width() > DefaultSize(window).width());
        QTRY_COMPARE(window.width() - window.Edit()->geometry().right(), rightMargin);
        QCOMPARE(window.height() - window.Edit()->geometry().bottom(), bottomMargin);
    }

    void openingSize_data()
    {
        QTest::addColumn<std::optional<workspace::WindowSize>>("stored");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("position");
        const std::optional<workspace::WindowSize> none;
        const QRect laptop(0, 0, 1366, 738);  // 1366x768 with a panel of 30 pixels at the bottom
        const QRect large(0, 0, 1920, 1080);
        QTest::addRow("default size, laptop with a panel: lower, title bar on screen")
            << none << laptop << QSize(1170, 698) << QPoint(90, 0);
        QTest::addRow("default size, panel at the top")
            << none << QRect(0, 30, 1366, 738) << QSize(1170, 698) << QPoint(90, 30);
        QTest::addRow("default size, large screen: centred") << none << large << QSize(1170, 719) << QPoint(367, 160);
        QTest::addRow("stored size") << std::optional(workspace::WindowSize{1400, 800, false, {}}) << large
                                     << QSize(1400, 800) << QPoint(252, 120);
        QTest::addRow("stored size larger than the screen")
            << std::optional(workspace::WindowSize{3000, 2000, false, {}}) << large << QSize(1904, 1040)
            << QPoint(0, 0);
        QTest::addRow("stored size below the minimum") << std::optional(workspace::WindowSize{300, 200, false, {}})
                                                       << large << QSize(1170, 366) << QPoint(367, 337);
        QTest::addRow("screen smaller than the minimum")
            << none << QRect(0, 0, 1024, 600) << QSize(1170, 560) << QPoint(0, 0);
    }

    void openingSize()
    {
        QFETCH(std::optional<workspace::WindowSize>, stored);
        QFETCH(QRect, available);
        QFETCH(QSize, size);
        QFETCH(QPoint, position);
        const QSize opened = app::OpeningSize(QSize(1170, 719), QSize(1170, 366), stored, available);
        QCOMPARE(opened, size);
        QCOMPARE(app::OpeningPosition(opened, available), position);
    }

    void positionOnScreens_data()
    {
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<bool>("taken");
        QTest::addRow("within the screen") << QPoint(100, 50) << true;
        QTest::addRow("on the second screen, right of the first") << QPoint(2000, 100) << true;
        QTest::addRow("mostly left of the screen, title bar end still on it") << QPoint(-1100, 10) << true;
        QTest::addRow("title bar above the screen") << QPoint(100, -30) << false;
        QTest::addRow("beyond every screen") << QPoint(5000, 100) << false;
        QTest::addRow("in the gap below the smaller second screen") << QPoint(2000, 900) << false;
    }

    // A remembered place is taken only if the title bar is on a screen, to be taken and moved.
    void positionOnScreens()
    {
        QFETCH(QPoint, position);
        QFETCH(bool, taken);
        const std::vector<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 800)};
        QCOMPARE(app::PositionOnScreens(position, QSize(1170, 719), screens), taken);
    }

    void storedSize_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QSize>("size");  // empty: the default size
        QTest::addColumn<bool>("maximized");
        QTest::addRow("an older file without the key: the default size")
            << QByteArray("current_tab_index=1\r\nversion=0.9\r\n") << QSize() << false;
        QTest::addRow("a stored size") << QByteArray("window_maximized=0\r\nwindow_size=1400x800\r\n")
                                       << QSize(1400, 800) << false;
        QTest::addRow("a value that is no size: the default size")
            << QByteArray("window_size=wide\r\n") << QSize() << false;
        QTest::addRow("maximised") << QByteArray("window_maximized=1\r\nwindow_size=1300x700\r\n") << QSize(1300, 700)
                                   << true;
    }

    void storedSize()
    {
        QFETCH(QByteArray, config);
        QFETCH(QSize, size);
        QFETCH(bool, maximized);
        QVERIFY(guitest::WriteFile(kConfig, config));
        guitest::StartedWindow started;
        QVERIFY(started.m_active);
        COrviToolsDlg& window = started.m_window;
        const QSize expected = size.isEmpty() ? DefaultSize(window) : size;
        QTRY_COMPARE(window.isMaximized(), maximized);
        QCOMPARE(maximized ? window.normalGeometry().size() : window.size(), expected);
    }

    void sizeIsRememberedForTheNextRun_data()
    {
        QTest::addColumn<bool>("maximize");
        QTest::addRow("resized") << false;
        QTest::addRow("maximised: the size it goes back to") << true;
    }

    // Closing stores the size under keys of its own, after the older ones; the next window opens
    // at it.
    void sizeIsRememberedForTheNextRun()
    {
        QFETCH(bool, maximize);
        QVERIFY(guitest::WriteFile(kConfig, "current_tab_index=1\r\nversion=0.9\r\n"));
        QSize resized;
        {
            guitest::StartedWindow started;
            QVERIFY(started.m_active);
            COrviToolsDlg& window = started.m_window;
            resized = window.size() + QSize(130, -60);
            window.resize(resized);
            window.move(kPlace);
            QTRY_COMPARE(window.size(), resized);
            QTRY_COMPARE(window.pos(), kPlace);
            if (maximize) {
                window.showMaximized();
                QTRY_VERIFY(window.isMaximized());
                QTRY_VERIFY(window.size() != resized);
            }
            QVERIFY(window.close());
        }
        QCOMPARE(guitest::ReadFile(kConfig),
                 "current_tab_index=1\r\n" + kVersionLine + "window_maximized=" + (maximize ? "1" : "0") +
                     "\r\nwindow_position=200x150\r\nwindow_size=" + SizeText(resized) + "\r\n");

        guitest::StartedWindow again;
        QVERIFY(again.m_active);
        QTRY_COMPARE(again.m_window.isMaximized(), maximize);
        QCOMPARE(maximize ? again.m_window.normalGeometry().size() : again.m_window.size(), resized);
        QCOMPARE(maximize ? again.m_window.normalGeometry().topLeft() : again.m_window.pos(), kPlace);
    }

    // The counters look read-only: the window's colour behind their digits.
    void countersLookReadOnly()
    {
        guitest::StartedWindow started;
        QVERIFY(started.m_active);
        for (const QLineEdit* counter : {started.m_window.UndoCounter(), started.m_window.RedoCounter()}) {
            QVERIFY(counter->isReadOnly());
            QCOMPARE(counter->palette().color(QPalette::Base), started.m_window.palette().color(QPalette::Window));
        }
    }

    void accessibleNames_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::addRow("undo counter") << "undoCounter" << Q(u"撤销次数") << Q(u"撤销缓冲区中可以撤销的步数");
        QTest::addRow("redo counter") << "redoCounter" << Q(u"恢复次数") << Q(u"恢复缓冲区中可以恢复的步数");
        QTest::addRow("clear undo") << "clearUndo" << Q(u"清空撤销缓冲区")
                                    << Q(u"清空撤销缓冲区中的所有步骤，清空前会询问");
        QTest::addRow("clear redo") << "clearRedo" << Q(u"清空恢复缓冲区")
                                    << Q(u"清空恢复缓冲区中的所有步骤，清空前会询问");
        const QString workspaceHelp =
            Q(u"各页的按钮处理这里的文本，结果写回这里；Tab 输入制表符，Shift+Tab 或 F6 离开工作区");
        QTest::addRow("the workspace") << "edit" << Q(u"工作区")
                                       << Q(u"要处理的全部文本，不自动换行。") + workspaceHelp;
        QTest::addRow("the workspace with wrap")
            << "wrapEdit" << Q(u"工作区") << Q(u"要处理的全部文本，自动换行。") + workspaceHelp;
        QTest::addRow("a page button") << "UpperCase" << Q(u"大 写") << Q(u"把英文字母全部转成大写");
    }

    // What a screen reader says for the counters and the two "X" buttons.
    void accessibleNames()
    {
        QFETCH(QString, control);
        QFETCH(QString, name);
        QFETCH(QString, description);
        guitest::StartedWindow started;
        QVERIFY(started.m_active);
        auto* widget = started.m_window.findChild<QWidget*>(control);
        QVERIFY(widget);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), name);
        QCOMPARE(accessible->text(QAccessible::Description), description);
    }

    // Every page button says what it does, to assistive technologies and as its tooltip.
    void everyPageButtonIsDescribed()
    {
        guitest::StartedWindow started;
        QVERIFY(started.m_active);
        int buttons = 0;
        for (const auto& [index, entry] : started.m_window.Pages()) {
            for (QPushButton* button : entry.pageWindow->findChildren<QPushButton*>()) {
                QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
                QVERIFY(accessible);
                QVERIFY2(!accessible->text(QAccessible::Description).isEmpty(), qPrintable(button->text()));
                QCOMPARE(button->toolTip(), accessible->text(QAccessible::Description));
                ++buttons;
            }
        }
        QVERIFY(buttons > 0);
    }

    // The command palette, once open, is part of the window's accessible tree.
    void paletteIsInTheAccessibleTree()
    {
        guitest::StartedWindow started;
        QVERIFY(started.m_active);
        started.m_window.Keyboard()->OpenPalette();
        QWidget* palette = started.m_window.Keyboard()->Palette();
        QTRY_VERIFY(palette->isVisible());
        std::function<bool(QAccessibleInterface*)> holds = [&](QAccessibleInterface* node) {
            if (node->object() == palette)
                return true;
            for (int child = 0; child < node->childCount(); ++child)
                if (QAccessibleInterface* inner = node->child(child); inner && holds(inner))
                    return true;
            return false;
        };
        QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&started.m_window);
        QVERIFY(root);
        QVERIFY(holds(root));
        QCOMPARE(QAccessible::queryAccessibleInterface(palette)->text(QAccessible::Name), Q(u"命令面板"));
    }

    // Line numbers: off at first; the check box turns them on in both edit controls, and the
    // next window starts with them as they were left.
    void lineNumbersAreRemembered()
    {
        {
            guitest::StartedWindow started;
            QVERIFY(started.m_active);
            COrviToolsDlg& window = started.m_window;
            QVERIFY(!window.LineNumbersCheck()->isChecked());
            QVERIFY(!window.Edit()->LineNumbers());
            const int viewportWidth = window.Edit()->viewport()->width();
            QTest::mouseClick(window.LineNumbersCheck(), Qt::LeftButton);
            QVERIFY(window.Edit()->LineNumbers());
            QVERIFY(window.WrapEdit()->LineNumbers());
            // The numbers take room beside the text, not over it.
            QCOMPARE(window.Edit()->viewport()->width(), viewportWidth - window.Edit()->LineNumberWidth());
            QVERIFY(window.Edit()->LineNumberWidth() > 0);
            QVERIFY(guitest::ReadFile(kConfig).contains("workspace_line_numbers=1\r\n"));
            QVERIFY(window.close());
        }
        guitest::StartedWindow again;
        QVERIFY(again.m_active);
        QVERIFY(again.m_window.LineNumbersCheck()->isChecked());
        QVERIFY(again.m_window.Edit()->LineNumbers());
        QTest::mouseClick(again.m_window.LineNumbersCheck(), Qt::LeftButton);
        QVERIFY(!again.m_window.Edit()->LineNumbers());
        QVERIFY(!again.m_window.WrapEdit()->LineNumbers());
        QVERIFY(guitest::ReadFile(kConfig).contains("workspace_line_numbers=0\r\n"));
    }
};

QTEST_MAIN(WindowTest)
#include "WindowTest.moc"
