// The window as it opens: the files it finds in the working directory (none, or a configuration
// and a saved text in their several forms), the page it selects, the title with the version, the
// text it loads as the first undo step, and its layout.

#include <QCheckBox>
#include <QMenu>
#include <QTabBar>

#include <sys/stat.h>

#include "GuiTestSupport.h"
#include "workspace/OperationTable.h"

using guitest::Counters;
using guitest::Q;
using guitest::Shown;

class StartupTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<guitest::ScopedWorkDir> m_dir;

    static QString VisiblePages(const COrviToolsDlg& window)
    {
        QString pages;
        for (const auto& [index, entry] : window.Pages())
            if (entry.pageWindow->isVisible())
                pages += QString::number(index);
        return pages;
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<guitest::ScopedWorkDir>();
        QVERIFY(m_dir->IsValid());
    }

    void cleanup() { m_dir.reset(); }

    // In an empty folder: the first page, an empty workspace, counters 0 and 0, a configuration
    // file holding only the version; closing writes an empty saved-text file.
    void firstRunInAnEmptyFolder()
    {
        guitest::StartedWindow started;
        QVERIFY(started.m_active);
        COrviToolsDlg& window = started.m_window;
        QCOMPARE(window.windowTitle(), Q(u"Varnolite工具箱 [v" ORVITOOLS_VERSION_STRING "]"));
        QCOMPARE(window.Tab()->TabBar()->currentIndex(), 0);
        QCOMPARE(VisiblePages(window), QStringLiteral("0"));
        QVERIFY(window.Edit()->isVisible());
        QVERIFY(!window.WrapEdit()->isVisible());
        QVERIFY(!window.WordWrapCheck()->isChecked());
        QVERIFY(window.Edit()->hasFocus());
        QCOMPARE(Shown(window.Edit()), QString());
        QCOMPARE(Counters(window), QStringLiteral("0,0"));
        QCOMPARE(guitest::ReadFile(QStringLiteral("__OrviTools_config__.cfg")),
                 QByteArray("version=" ORVITOOLS_VERSION_STRING "\r\n"));
        QVERIFY(!QFile::exists(QStringLiteral("OrviTools_Text.txt")));

        QVERIFY(window.close());
        QCOMPARE(guitest::ReadFile(QStringLiteral("OrviTools_Text.txt")), QByteArray());
    }

    // The encoding of the byte-level operations as the configuration file holds it: an older file
    // without the key means code page 936 and stays as it was.
    void storedEncoding_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<QString>("titleEnd");
        QTest::addColumn<QByteArray>("written");
        const QByteArray version = "version=" ORVITOOLS_VERSION_STRING "\r\n";
        QTest::addRow("an older file without the key: code page 936")
            << QByteArray("current_tab_index=1\r\nversion=0.9.0.0\r\n") << Q(u"代码页 936 (GBK)")
            << QStringLiteral(ORVITOOLS_VERSION_STRING "]") << "current_tab_index=1\r\n" + version;
        QTest::addRow("UTF-8 remembered")
            << QByteArray("current_tab_index=1\r\nversion=0.9.0.0\r\nworkspace_byte_encoding=UTF-8\r\n")
            << QStringLiteral("UTF-8") << QStringLiteral(ORVITOOLS_VERSION_STRING "] [UTF-8]")
            << "current_tab_index=1\r\n" + version + "workspace_byte_encoding=UTF-8\r\n";
        QTest::addRow("an alias in another case")
            << QByteArray("workspace_byte_encoding=SJIS\r\n") << QStringLiteral("Shift_JIS")
            << QStringLiteral(ORVITOOLS_VERSION_STRING "] [Shift_JIS]") << version + "workspace_byte_encoding=SJIS\r\n";
        QTest::addRow("a name that is no supported encoding: code page 936")
            << QByteArray("workspace_byte_encoding=klingon\r\n") << Q(u"代码页 936 (GBK)")
            << QStringLiteral(ORVITOOLS_VERSION_STRING "]") << version + "workspace_byte_encoding=klingon\r\n";
    }

    void storedEncoding()
    {
        QFETCH(QByteArray, config);
        QFETCH(QString, checked);
        QFETCH(QString, titleEnd);
        QFETCH(QByteArray, written);
        QVERIFY(guitest::WriteFile(QStringLiteral("__OrviTools_config__.cfg"), config));

        guitest::StartedWindow started;
        QVERIFY(started.m_active);
        COrviToolsDlg& window = started.m_window;
        QVERIFY2(window.windowTitle().endsWith(titleEnd), qPrintable(window.windowTitle()));
        std::unique_ptr<QMenu> menu(window.CreateWindowMenu());
        auto* encodings = menu->findChild<QMenu*>(QStringLiteral("encodingMenu"));
        QVERIFY(encodings);
        QStringList checkedItems;
        for (QAction* action : encodings->actions())
            if (action->isChecked())
                checkedItems << action->text();
        QCOMPARE(checkedItems, QStringList{checked});
        QCOMPARE(guitest::ReadFile(QStringLiteral("__OrviTools_config__.cfg")), written);
    }

    void existingFiles_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QByteArray>("savedText");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("counters");
        QTest::addRow("Excel page stored, text in the old CR CR LF form")
            << QByteArray("current_tab_index=2\r\nversion=0.9.0.0\r\n") << QByteArray("a\r\r\nb") << 2 << Q(u"a\r\nb")
            << "1,0";
        QTest::addRow("bare LF with a final line end")
            << QByteArray("current_tab_index=3\r\n") << QByteArray("a\nb\n") << 3 << Q(u"a\r\nb\r\n") << "1,0";
        QTest::addRow("CR LF, Chinese, empty lines kept")
            << QByteArray("current_tab_index=1\r\n") << QByteArray("中文\r\n\r\n第二行\r\n") << 1
            << Q(u"中文\r\n\r\n第二行\r\n") << "1,0";
        QTest::addRow("an empty saved text records nothing")
            << QByteArray("current_tab_index=0\r\n") << QByteArray() << 0 << QString() << "0,0";
        QTest::addRow("a stored index naming no page selects the first")
            << QByteArray("current_tab_index=7\r\n") << QByteArray("x") << 0 << Q(u"x") << "1,0";
        QTest::addRow("a negative stored index selects the first")
            << QByteArray("current_tab_index=-1\r\n") << QByteArray("x") << 0 << Q(u"x") << "1,0";
    }

    void existingFiles()
    {
        QFETCH(QByteArray, config);
        QFETCH(QByteArray, savedText);
        QFETCH(int, page);
        QFETCH(QString, shown);
        QFETCH(QString, counters);
        QVERIFY(guitest::WriteFile(QStringLiteral("__OrviTools_config__.cfg"), config));
        QVERIFY(guitest::WriteFile(QStringLiteral("OrviTools_Text.txt"), savedText));

        guitest::StartedWindow started;
        QVERIFY(started.m_active);
        COrviToolsDlg& window = started.m_window;
        QCOMPARE(window.Tab()->TabBar()->currentIndex(), page);
        QCOMPARE(VisiblePages(window), QString::number(page));
        QCOMPARE(Shown(window.Edit()), shown);
        QCOMPARE(Counters(window), counters);
        if (!shown.isEmpty())
            QCOMPARE(Q(window.m_workspace.m_undoList.at(0)), shown);
        // The version is written at every start; the stored index is left as it was.
        const QByteArray written = guitest::ReadFile(QStringLiteral("__OrviTools_config__.cfg"));
        QVERIFY2(written.contains("version=" ORVITOOLS_VERSION_STRING "\r\n"), written);
        QVERIFY2(written.contains(config.left(config.indexOf("\r\n") + 2)), written);
    }

    void filesThatDoNotLoadAreSaid_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");  // empty: a FIFO
        QTest::addColumn<QString>("said");
        QTest::addRow("GBK text in a UTF-8 locale")
            << QStringLiteral("OrviTools_Text.txt") << QByteArray("\xD6\xD0\xCE\xC4\n")
            << guitest::Q(u"有 4 处字节不是有效的 UTF-8");
        QTest::addRow("one invalid byte") << QStringLiteral("OrviTools_Text.txt") << QByteArray("ok \xFF ok")
                                          << guitest::Q(u"第一处在第 1 行第 4 列，即文件的第 4 个字节");
        QTest::addRow("a FIFO as the saved text")
            << QStringLiteral("OrviTools_Text.txt") << QByteArray() << guitest::Q(u"是FIFO（命名管道）");
        QTest::addRow("a FIFO as the configuration")
            << QStringLiteral("__OrviTools_config__.cfg") << QByteArray() << guitest::Q(u"是FIFO（命名管道）");
    }

    // A file that does not load exactly is said once the window is up, by name and reason; bytes
    // that do not decode are kept under the name the message gives; a FIFO blocks nothing.
    void filesThatDoNotLoadAreSaid()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, said);
        if (bytes.isEmpty())
            QCOMPARE(::mkfifo(QFile::encodeName(name).constData(), 0600), 0);
        else
            QVERIFY(guitest::WriteFile(name, bytes));
        guitest::StartedWindow started;
        QVERIFY(started.m_active);
        QTRY_COMPARE(started.m_dialogs.m_messages.size(), std::size_t{1});
        const QString message = Q(started.m_dialogs.m_messages[0]);
        QVERIFY2(message.contains(name) && message.contains(said), qPrintable(message));
        if (!bytes.isEmpty()) {
            const QStringList aside = QDir().entryList({QStringLiteral("OrviTools_Text.original-*.txt")}, QDir::Files);
            QCOMPARE(aside.size(), 1);
            QVERIFY2(message.contains(aside.front()), qPrintable(message));
            QCOMPARE(guitest::ReadFile(aside.front()), bytes);
            QVERIFY(Shown(started.m_window.Edit()).contains(QChar(0xFFFD)));
        }
    }

    // A second window in the folder of a running window is told so once it is up.
    void secondWindowInTheSameFolder()
    {
        guitest::StartedWindow first;
        QVERIFY(first.m_active);
        guitest::StartedWindow second;
        QVERIFY(second.m_active);
        QTRY_COMPARE(second.m_dialogs.m_messages.size(), std::size_t{1});
        QVERIFY(first.m_dialogs.m_messages.empty());
    }

    // The saved text comes back as exactly the text that was closed with.
    void savedTextRoundTrip()
    {
        const QString text = Q(u"first\r\n\r\n\t中文 last\r\n");
        {
            guitest::StartedWindow started;
            QVERIFY(started.m_active);
            guitest::TypeOver(started.m_window.Edit(), text);
            QVERIFY(started.m_window.close());
        }
        guitest::StartedWindow again;
        QVERIFY(again.m_active);
        QCOMPARE(Shown(again.m_window.Edit()), text);
        QCOMPARE(Counters(again.m_window), QStringLiteral("1,0"));
    }

    // Closing while the saved text loads: the question says the load is cancelled and the file
    // kept. Yes closes without writing anything; no lets the load finish.
    void closingDuringTheLoad_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addRow("yes: the load is cancelled, the window closes, the file stays") << true;
        QTest::addRow("no: the load goes on") << false;
    }

    void closingDuringTheLoad()
    {
        QFETCH(bool, yes);
        // Big enough that the load is still running when the close comes.
        QByteArray saved = "first line\r\n";
        saved += QByteArray(40 << 20, 'x');
        QVERIFY(guitest::WriteFile(QStringLiteral("OrviTools_Text.txt"), saved));
        workspace::ScriptedDialogs dialogs;
        dialogs.m_yesNoAnswers = {yes};
        COrviToolsDlg window(dialogs);
        bool closedWhileBusy = false;
        QTimer closer;
        closer.setInterval(1);
        connect(&closer, &QTimer::timeout, this, [&] {
            if (window.IsBusy() && !closedWhileBusy) {
                closedWhileBusy = true;
                closer.stop();
                window.close();
            }
        });
        closer.start();
        window.Start();
        QTRY_VERIFY_WITH_TIMEOUT(window.TextLoaded(), 30000);
        QVERIFY(closedWhileBusy);
        QCOMPARE(dialogs.m_questions.size(), std::size_t{1});
        QVERIFY2(Q(dialogs.m_questions[0]).contains(Q(u"取消载入")), qPrintable(Q(dialogs.m_questions[0])));
        if (yes) {
            QTRY_VERIFY(!window.isVisible());
            // Nothing was asked at closing: the empty window had nothing to keep.
            QCOMPARE(dialogs.m_questions.size(), std::size_t{1});
            QCOMPARE(Shown(window.Edit()), QString());
        } else {
            QVERIFY(window.isVisible());
            QCOMPARE(Shown(window.Edit()).size(), saved.size());
        }
        QVERIFY(guitest::ReadFile(QStringLiteral("OrviTools_Text.txt")) == saved);
        QCOMPARE(QDir::current().entryList(QDir::Files),
                 (QStringList{QStringLiteral("__OrviTools_config__.cfg"), QStringLiteral("OrviTools_Text.txt")}));
    }

    // The arrangement of the dialog template: tab strip upper left, history upper right, the
    // workspace below both; minimise and maximise buttons (resizing: WindowTest).
    void layout()
    {
        guitest::StartedWindow started;
        QVERIFY(started.m_active);
        COrviToolsDlg& window = started.m_window;
        QVERIFY(window.windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(window.windowFlags() & Qt::WindowMaximizeButtonHint);

        const QRect tab = window.Tab()->geometry();
        const QRect edit = window.Edit()->geometry();
        QCOMPARE(window.WrapEdit()->geometry(), edit);
        QVERIFY(tab.right() < window.ClearUndoButton()->geometry().left());
        QVERIFY(tab.bottom() < edit.top());
        QVERIFY(window.WordWrapCheck()->geometry().bottom() < edit.top());
        QVERIFY(window.ClearUndoButton()->geometry().right() < window.UndoCounter()->geometry().left());
        QVERIFY(window.RedoCounter()->geometry().right() < window.ClearRedoButton()->geometry().left());
        QVERIFY(window.UndoCounter()->geometry().bottom() < window.UndoButton()->geometry().top());
        QVERIFY(window.UndoCounter()->isReadOnly() && window.RedoCounter()->isReadOnly());
        QVERIFY(window.UndoCounter()->alignment() & Qt::AlignLeft);
        QVERIFY(window.RedoCounter()->alignment() & Qt::AlignRight);
        // The pages' buttons fit inside the page area.
        for (const auto& [index, entry] : window.Pages())
            for (const QPushButton* button : entry.pageWindow->findChildren<QPushButton*>())
                QVERIFY2(entry.pageWindow->rect().contains(button->geometry()), button->text().toUtf8());

        QStringList labels;
        for (int i = 0; i < window.Tab()->TabBar()->count(); ++i)
            labels << window.Tab()->TabBar()->tabText(i);
        // The four pages of the first window first, then the others of the page table.
        QCOMPARE(labels.size(), static_cast<qsizetype>(workspace::PageTable().size()));
        QCOMPARE(labels.mid(0, 4), (QStringList{Q(u"常规"), Q(u"程序员"), QStringLiteral("Excel"), Q(u"正则表达式")}));
    }
};

QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
