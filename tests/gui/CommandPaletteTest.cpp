// The keyboard's way to the pages: the command palette (its rows, the filter, running a row
// exactly as clicking its button), Ctrl+R repeating the last page operation, and F1 and the
// workspace's context menu opening About.

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <QTreeWidget>

#include <set>

#include "GuiTestSupport.h"
#include "app/CommandPalette.h"
#include "workspace/OperationTable.h"

using guitest::Counters;
using guitest::Q;
using guitest::Shown;

namespace {

QStringList Names(const std::vector<QAbstractButton*>& buttons)
{
    QStringList names;
    for (const QAbstractButton* button : buttons)
        names << button->objectName();
    return names;
}

// The page that holds the button, and the button.
std::pair<int, QPushButton*> PageButton(COrviToolsDlg& window, const QString& name)
{
    for (const auto& [index, entry] : window.Pages())
        if (auto* button = entry.pageWindow->findChild<QPushButton*>(name))
            return {index, button};
    return {-1, nullptr};
}

}  // namespace

class CommandPaletteTest : public QObject {
    Q_OBJECT

private:
    guitest::WindowInWorkDir m_window;

    COrviToolsDlg& Window() { return m_window.Window(); }
    app::WorkspaceEdit* Edit() { return guitest::ActiveEdit(Window()); }
    app::CommandPalette* Palette() { return Window().Keyboard()->Palette(); }

    // Opens the palette from the workspace with Ctrl+Shift+P and types the filter.
    void OpenPalette(const QString& filter)
    {
        Edit()->setFocus();
        QTest::keyClick(Edit(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(Palette()->isVisible());
        // Chinese arrives as an input method commits it; the rest as keys.
        bool ascii = true;
        for (const QChar c : filter)
            ascii = ascii && c.unicode() < 128;
        if (ascii)
            QTest::keyClicks(Palette()->Filter(), filter);
        else
            Palette()->Filter()->insert(filter);
    }

private Q_SLOTS:
    void init()
    {
        guitest::FailOnQtWarnings();
        QVERIFY(m_window.Start());
    }
    void cleanup() { m_window.Stop(); }

    // The palette lists every page button once, each a row of the operation table.
    void paletteListsEveryButtonOnce()
    {
        std::set<QString> buttons;
        for (const auto& [index, entry] : Window().Pages())
            for (const QPushButton* button : entry.pageWindow->findChildren<QPushButton*>())
                buttons.insert(button->objectName());
        std::set<QString> rows;
        for (const workspace::OperationInfo& operation : workspace::Operations())
            rows.insert(QString::fromLatin1(operation.button));
        QCOMPARE(rows, buttons);
        QCOMPARE(Palette()->ShownButtons().size(), buttons.size());
    }

    void filter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("shown");
        QTest::addRow("pinyin") << "daxie" << QStringList{"UpperCase"};
        QTest::addRow("pinyin in other case") << "DaXie" << QStringList{"UpperCase"};
        // 大 写, 大小互换 and 行倒序 (hdx).
        QTest::addRow("pinyin initials") << "dx" << QStringList{"UpperCase", "SwapCase", "ReverseLineOrder"};
        QTest::addRow("pinyin initials with Latin letters") << "wjmd5" << QStringList{"ShowFileMD5"};
        QTest::addRow("pinyin initials of a Programmer button") << "sjct" << QStringList{"BinToCHeader"};
        QTest::addRow("caption without its space") << Q(u"大写") << QStringList{"UpperCase"};
        QTest::addRow("caption with its space: every word") << Q(u"大 写") << QStringList{"UpperCase"};
        QTest::addRow("English alias") << "java-string" << QStringList{"ToJavaString", "ToJavaStringBuffer"};
        QTest::addRow("two words") << "java single" << QStringList{"ToJavaSingleLine"};
        QTest::addRow("a page's label") << Q(u"正则") << QStringList{"RegexFind", "RegexReplace"};
        QTest::addRow("nothing matches") << "qqq" << QStringList{};
    }

    void filter()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, shown);
        OpenPalette(filter);
        QCOMPARE(Names(Palette()->ShownButtons()), shown);
        QCOMPARE(Palette()->CurrentButton() ? Palette()->CurrentButton()->objectName() : QString(), shown.value(0));
        // Enter with nothing shown keeps the palette open and runs nothing.
        if (shown.isEmpty()) {
            QTest::keyClick(Palette()->Filter(), Qt::Key_Return);
            QVERIFY(Palette()->isVisible());
            QCOMPARE(Counters(Window()), QStringLiteral("0,0"));
        }
        QTest::keyClick(Palette()->Filter(), Qt::Key_Escape);
        QTRY_VERIFY(!Palette()->isVisible());
    }

    // The row whose caption or alias begins with the filter is the one Enter runs, even when
    // rows that only contain it come first.
    void enterRunsTheRowThatBeginsWithTheFilter()
    {
        guitest::TypeOver(Edit(), QStringLiteral("abc"));
        OpenPalette(QStringLiteral("da"));
        QVERIFY(Names(Palette()->ShownButtons()).indexOf(QStringLiteral("UpperCase")) > 0);
        QCOMPARE(Palette()->CurrentButton()->objectName(), QStringLiteral("UpperCase"));
        QTest::keyClick(Palette()->Filter(), Qt::Key_Down);
        QCOMPARE(Palette()->CurrentButton()->objectName(), QStringLiteral("SwapCase"));
        QTest::keyClick(Palette()->Filter(), Qt::Key_Up);
        QTest::keyClick(Palette()->Filter(), Qt::Key_Return);
        QTRY_VERIFY(!Palette()->isVisible());
        QCoreApplication::processEvents();  // the palette clicks the button once it has closed
        QCOMPARE(Shown(Edit()), QStringLiteral("ABC"));
    }

    void runningARowIsClickingItsButton_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("text");
        QTest::addRow("upper case by pinyin") << "daxie"
                                              << "UpperCase" << Q(u"ab 中 cd");
        QTest::addRow("reverse by caption") << Q(u"翻转") << "ReverseLines" << Q(u"one\r\ntwo");
        QTest::addRow("the length message by English") << "length"
                                                       << "ShowLengthStatistics" << Q(u"ab中");
        QTest::addRow("a button of the Programmer page") << "char-array"
                                                         << "ToCharArray" << QStringLiteral("say \"hi\"\r\nbye");
        QTest::addRow("the Excel page") << "shuzhi"
                                        << "ExcelSplit" << QStringLiteral("3.14 m\r\n2kg");
    }

    // The same text, the same counters and the same messages as a click on the button on its
    // page; the page shown and the configuration file stay as they were.
    void runningARowIsClickingItsButton()
    {
        QFETCH(QString, filter);
        QFETCH(QString, button);
        QFETCH(QString, text);
        guitest::TypeOver(Edit(), text);
        const QByteArray config = guitest::ReadFile(QStringLiteral("__OrviTools_config__.cfg"));
        OpenPalette(filter);
        QCOMPARE(Palette()->CurrentButton()->objectName(), button);
        QTest::keyClick(Palette()->Filter(), Qt::Key_Return);
        QTRY_VERIFY(!Palette()->isVisible());
        QCoreApplication::processEvents();  // the palette clicks the button once it has closed
        QCOMPARE(Window().Tab()->TabBar()->currentIndex(), 0);
        QVERIFY(Window().Pages().at(0).pageWindow->isVisible());
        QCOMPARE(guitest::ReadFile(QStringLiteral("__OrviTools_config__.cfg")), config);
        QCOMPARE(Window().Keyboard()->LastOperation()->objectName(), button);

        guitest::ScopedWorkDir otherDir;
        guitest::StartedWindow clicked;
        QVERIFY(clicked.m_active);
        guitest::TypeOver(guitest::ActiveEdit(clicked.m_window), text);
        const auto [page, pageButton] = PageButton(clicked.m_window, button);
        QVERIFY(pageButton);
        guitest::ClickTab(clicked.m_window, page);
        QTest::mouseClick(pageButton, Qt::LeftButton);

        QCOMPARE(Shown(Edit()), Shown(guitest::ActiveEdit(clicked.m_window)));
        QCOMPARE(Counters(Window()), Counters(clicked.m_window));
        QCOMPARE(m_window.Dialogs().m_messages, clicked.m_dialogs.m_messages);
    }

    void shortcutsOpenThePalette_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addRow("Ctrl+Shift+P") << int(Qt::Key_P) << int(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::addRow("Ctrl+K") << int(Qt::Key_K) << int(Qt::ControlModifier);
    }

    // From the workspace or a button; Escape closes the palette and the focus goes back.
    void shortcutsOpenThePalette()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        for (QWidget* focus : {static_cast<QWidget*>(Edit()), static_cast<QWidget*>(Window().UndoButton())}) {
            focus->setFocus();
            QTest::keyClick(focus, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            QTRY_VERIFY(Palette()->isVisible());
            QVERIFY(Palette()->Filter()->hasFocus());
            QVERIFY(Palette()->Filter()->text().isEmpty());
            QTest::keyClick(Palette()->Filter(), Qt::Key_Escape);
            QTRY_VERIFY(!Palette()->isVisible());
            QTRY_VERIFY(focus->hasFocus());
        }
        QCOMPARE(Counters(Window()), QStringLiteral("0,0"));
    }

    // A button's shortcut stands beside its row.
    void shortcutShownBesideItsRow()
    {
        auto [page, upper] = PageButton(Window(), QStringLiteral("UpperCase"));
        QVERIFY(upper);
        upper->setShortcut(QKeySequence(Qt::ALT | Qt::Key_U));
        OpenPalette(QString());
        const std::vector<QAbstractButton*> rows = Palette()->ShownButtons();
        for (std::size_t row = 0; row < rows.size(); ++row)
            QCOMPARE(Palette()->List()->topLevelItem(int(row))->text(2),
                     rows[row] == upper ? QStringLiteral("Alt+U") : QString());
    }

    // Ctrl+R clicks the page button clicked last, by mouse or by the palette; a beep before any.
    void ctrlRRepeatsTheLastPageOperation()
    {
        guitest::TypeOver(Edit(), QStringLiteral("abc"));
        QTest::keyClick(Edit(), Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(m_window.Dialogs().m_beeps, 1);
        QCOMPARE(Shown(Edit()), QStringLiteral("abc"));
        QCOMPARE(Counters(Window()), QStringLiteral("0,0"));

        QTest::mouseClick(PageButton(Window(), QStringLiteral("UpperCase")).second, Qt::LeftButton);
        guitest::TypeOver(Edit(), QStringLiteral("xyz"));
        QTest::keyClick(Edit(), Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(Shown(Edit()), QStringLiteral("XYZ"));
        QCOMPARE(Counters(Window()), QStringLiteral("4,0"));

        OpenPalette(QStringLiteral("xiaoxie"));
        QTest::keyClick(Palette()->Filter(), Qt::Key_Return);
        QTRY_VERIFY(!Palette()->isVisible());
        QCoreApplication::processEvents();  // the palette clicks the button once it has closed
        guitest::TypeOver(Edit(), QStringLiteral("MnO"));
        QTest::keyClick(Window().UndoButton(), Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(Shown(Edit()), QStringLiteral("mno"));
        QCOMPARE(m_window.Dialogs().m_beeps, 1);
    }

    // F1 opens the About box wherever the focus is in the window.
    void f1OpensAbout()
    {
        for (QWidget* focus : {static_cast<QWidget*>(Edit()), static_cast<QWidget*>(Window().RedoButton())}) {
            // The offscreen platform does not give the window back its activation when a box closes.
            Window().activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&Window()));
            focus->setFocus();
            bool aboutShown = false;
            QObject scope;  // the wait for the box ends with this round
            guitest::WhenModalIsUp(&scope, [&aboutShown](QWidget* modal) {
                auto* about = qobject_cast<QDialog*>(modal);
                if (about && about->windowTitle() == Q(u"关于 OrviTools")) {
                    aboutShown = true;
                    about->accept();
                }
            });
            QTest::keyClick(focus, Qt::Key_F1);
            QVERIFY(aboutShown);
        }
    }

    // The workspace's context menu ends with the palette, Ctrl+R and About, each with its key.
    void workspaceMenuOffersAbout()
    {
        QStringList items;
        QList<QAction*> actions;
        QObject scope;  // a menu that never came leaves no timer behind
        QTimer::singleShot(50, &scope, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* action : menu->actions())
                    items << action->text() + QLatin1Char('|') + action->shortcut().toString();
                actions = menu->actions();
                menu->close();
            }
        });
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), Edit()->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(Edit(), &event);
        QVERIFY(items.size() >= 3);
        QCOMPARE(items.mid(items.size() - 3),
                 (QStringList{Q(u"命令面板(&P)...|Ctrl+Shift+P"), Q(u"重复上次操作(&R)|Ctrl+R"),
                              Q(u"关于 OrviTools(&A)...|F1")}));
        QCOMPARE(actions.last(), Window().AboutAction());
    }
};

QTEST_MAIN(CommandPaletteTest)
#include "CommandPaletteTest.moc"
