// The main window as a resizable window: where its controls go when it is resized or maximised,
// its minimum size, the size it opens at and remembers in the configuration, and how its
// history controls present themselves (read-only counters, accessible names). Runs on an
// offscreen screen of 1920x1080 pixels (tests/data/offscreen-1920x1080.json), larger than the
// window; the offscreen platform's own screen is 800x800.

#include <QAccessible>
#include <QCheckBox>
#include <QScreen>

#include <optional>

#include "GuiTestSupport.h"
#include "app/DialogUnits.h"
#include "app/WindowLayout.h"

using guitest::Q;

Q_DECLARE_METATYPE(std::optional<workspace::WindowSize>)

namespace {

const QByteArray kVersionLine = "version=" ORVITOOLS_VERSION_STRING "\r\n";
const QString kConfig = QStringLiteral("__OrviTools_config__.cfg");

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

    void resizingGivesTheWorkspaceEveryExtraPixel_data()
    {
        QTest::addColumn<QSize>("growth");
        QTest::addColumn<bool>("toMinimum");
        QTest::addRow("larger") << QSize(300, 200) << false;
        QTest::addRow("wider only") << QSize(250, 0) << false;
        QTest::addRow("the minimum size") << QSize() << true;
    }

    // The edit controls follow all four edges; the page area keeps its place and size at the top
    // left, the history controls theirs at the top right.
    void resizingGivesTheWorkspaceEveryExtraPixel()
    {
        QFETCH(QSize, growth);
        QFETCH(bool, toMinimum);
        guitest::StartedWindow started;
        QVERIFY(started.m_active);
        COrviToolsDlg& window = started.m_window;
        const QSize before = window.size();
        QCOMPARE(before, DefaultSize(window));
        QWidget* const history[] = {window.UndoButton(),   window.RedoButton(),      window.UndoCounter(),
                                    window.RedoCounter(),  window.ClearUndoButton(), window.ClearRedoButton(),
                                    window.WordWrapCheck()};
        std::vector<QRect> historyBefore;
        for (QWidget* control : history)
            historyBefore.push_back(control->geometry());
        const QRect tabBefore = window.Tab()->geometry();
        const QRect editBefore = window.Edit()->geometry();

        const QSize wanted = toMinimum ? window.minimumSize() : before + growth;
        window.resize(wanted);
        QTRY_COMPARE(window.size(), wanted);
        const int dx = wanted.width() - before.width();
        const int dy = wanted.height() - before.height();
        QCOMPARE(window.Edit()->geometry(), editBefore.adjusted(0, 0, dx, dy));
        QCOMPARE(window.WrapEdit()->geometry(), window.Edit()->geometry());
        QCOMPARE(window.Tab()->geometry(), tabBefore);
        for (std::size_t i = 0; i < std::size(history); ++i)
            QCOMPARE(history[i]->geometry(), historyBefore[i].translated(dx, 0));
        QVERIFY(window.Tab()->geometry().right() < window.ClearUndoButton()->geometry().left());
        QVERIFY(window.Edit()->height() > 0);
    }

    // A window that can be maximised, and whose minimum fits a 1366x768 screen with a panel and
    // a title bar.
    void maximisableAndFitsALaptopScreen()
    {
        guitest::StartedWindow started;
        QVERIFY(started.m_active);
        COrviToolsDlg& window = started.m_window;
        QVERIFY(window.windowFlags() & Qt::WindowMaximizeButtonHint);
        QVERIFY(window.minimumSize() != window.maximumSize());
        QVERIFY(window.minimumSize().width() <= 1366 - app::kFrameAllowance.width());
        QVERIFY(window.minimumSize().height() <= 768 - 30 - app::kFrameAllowance.height());

        const int rightMargin = window.width() - window.Edit()->geometry().right();
        const int bottomMargin = window.height() - window.Edit()->geometry().bottom();
        window.showMaximized();
        QTRY_VERIFY(window.isMaximized());
        QTRY_VERIFY(window.width() > DefaultSize(window).width());
        QCOMPARE(window.width() - window.Edit()->geometry().right(), rightMargin);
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
        QTest::addRow("stored size") << std::optional(workspace::WindowSize{1400, 800, false}) << large
                                     << QSize(1400, 800) << QPoint(252, 120);
        QTest::addRow("stored size larger than the screen")
            << std::optional(workspace::WindowSize{3000, 2000, false}) << large << QSize(1904, 1040) << QPoint(0, 0);
        QTest::addRow("stored size below the minimum")
            << std::optional(workspace::WindowSize{300, 200, false}) << large << QSize(1170, 366) << QPoint(367, 337);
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
            QTRY_COMPARE(window.size(), resized);
            if (maximize) {
                window.showMaximized();
                QTRY_VERIFY(window.isMaximized());
                QTRY_VERIFY(window.size() != resized);
            }
            QVERIFY(window.close());
        }
        QCOMPARE(guitest::ReadFile(kConfig), "current_tab_index=1\r\n" + kVersionLine +
                                                 "window_maximized=" + (maximize ? "1" : "0") +
                                                 "\r\nwindow_size=" + SizeText(resized) + "\r\n");

        guitest::StartedWindow again;
        QVERIFY(again.m_active);
        QTRY_COMPARE(again.m_window.isMaximized(), maximize);
        QCOMPARE(maximize ? again.m_window.normalGeometry().size() : again.m_window.size(), resized);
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
};

QTEST_MAIN(WindowTest)
#include "WindowTest.moc"
