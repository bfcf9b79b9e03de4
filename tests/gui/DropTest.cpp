// Drag and drop onto the window: a file dropped on 文件MD5 or on the C header button runs it as
// choosing the file does; text dropped in the edit control lands at the drop point; a file dropped
// on the edit control becomes one history step, or is refused with a message and changes nothing.

#include <QDir>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QRegularExpression>
#include <QUrl>

#include "GuiTestSupport.h"

using guitest::Counters;
using guitest::Q;
using guitest::Shown;

namespace {

const QString kDropped = QStringLiteral(ORVITOOLS_TEST_DATA_DIR "/dropped/");
// Left in the scripted dialog's queue: a drop must not ask for a file.
const std::u16string kNotAsked = u"<the open-file dialog was asked>";

QMimeData* Files(const QStringList& paths)
{
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.push_back(QUrl::fromLocalFile(path));
    mime->setUrls(urls);
    return mime;
}

// A drag carried onto target at pos and dropped there, as the platform delivers it: enter, move,
// drop (or leave, when the target does not take it). True when the target took it. What the drop
// starts runs once the drop has ended; the events it posted are processed before returning.
bool DragAndDrop(QWidget* target, const QMimeData& mime, QPoint pos, bool* acceptedOnEnter = nullptr,
                 bool* downWhileHovering = nullptr)
{
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(pos, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (acceptedOnEnter)
        *acceptedOnEnter = enter.isAccepted();
    if (downWhileHovering)
        if (auto* button = qobject_cast<QPushButton*>(target))
            *downWhileHovering = button->isDown();
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(pos, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    if (!move.isAccepted()) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(target, &leave);
        return false;
    }
    QDropEvent drop(QPointF(pos), actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QCoreApplication::processEvents();
    return drop.isAccepted();
}

// Where text position pos shows in the edit control's viewport (a point just right of the caret
// there, which drops at pos).
QPoint PointOf(app::WorkspaceEdit* edit, std::size_t pos)
{
    edit->SetSelection(pos, pos);
    const QWidget* widget = edit;  // the query is public on QWidget
    const QRect caret = widget->inputMethodQuery(Qt::ImCursorRectangle).toRect().translated(-edit->viewport()->pos());
    return caret.topLeft() + QPoint(1, caret.height() / 2);
}

// The C header without its guard's time, which differs between two runs.
QByteArray WithoutTime(QByteArray header)
{
    static const QRegularExpression guardTime(QStringLiteral("__H_[0-9]+"));
    return QString::fromLatin1(header).replace(guardTime, QStringLiteral("__H_T")).toLatin1();
}

}  // namespace

class DropTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<guitest::ScopedWorkDir> m_dir;

    QPushButton* ShowButton(COrviToolsDlg& window, int page, const QString& caption)
    {
        guitest::ClickTab(window, page);
        return guitest::FindButton(window.Pages().at(page).pageWindow, caption);
    }

    // A file of the test's folder: the C header is written beside its input.
    QString CopiedFixture() const
    {
        const QString file = m_dir->FilePath(QStringLiteral("twelve_bytes.bin"));
        QFile::copy(QStringLiteral(ORVITOOLS_TEST_DATA_DIR "/twelve_bytes.bin"), file);
        return file;
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<guitest::ScopedWorkDir>();
        QVERIFY(m_dir->IsValid());
    }

    void cleanup() { m_dir.reset(); }

    void fileOnButton_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("caption");
        QTest::addRow("文件MD5") << 0 << Q(u"文件MD5");
        QTest::addRow("Bin数据C头文件") << 1 << Q(u"Bin数据C头文件");
    }

    // The same text, counters, messages and header as when the file is chosen in the dialog.
    void fileOnButton()
    {
        QFETCH(int, page);
        QFETCH(QString, caption);
        const QString file = CopiedFixture();
        QVERIFY(QFile::exists(file));
        const QString headerName = file + QStringLiteral(".h");

        QString chosenText;
        QString chosenCounters;
        std::vector<std::u16string> chosenMessages;
        {
            guitest::StartedWindow chosen;
            QVERIFY(chosen.m_active);
            guitest::TypeOver(chosen.m_window.Edit(), QStringLiteral("typed"));
            chosen.m_dialogs.m_openFileAnswers.push_back(app::ToU16String(file));
            QTest::mouseClick(ShowButton(chosen.m_window, page, caption), Qt::LeftButton);
            chosenText = Shown(chosen.m_window.Edit());
            chosenCounters = Counters(chosen.m_window);
            chosenMessages = chosen.m_dialogs.m_messages;
        }
        const QByteArray chosenHeader = guitest::ReadFile(headerName);
        QFile::remove(headerName);

        guitest::StartedWindow dropped;
        QVERIFY(dropped.m_active);
        guitest::TypeOver(dropped.m_window.Edit(), QStringLiteral("typed"));
        dropped.m_dialogs.m_openFileAnswers.push_back(kNotAsked);
        QPushButton* button = ShowButton(dropped.m_window, page, caption);
        const std::unique_ptr<QMimeData> mime(Files({file}));
        bool downWhileHovering = false;
        QVERIFY(DragAndDrop(button, *mime, button->rect().center(), nullptr, &downWhileHovering));
        QVERIFY(downWhileHovering);
        QVERIFY(!button->isDown());

        QCOMPARE(Shown(dropped.m_window.Edit()), chosenText);
        QVERIFY(chosenText.contains(file));
        QCOMPARE(Counters(dropped.m_window), chosenCounters);
        QVERIFY(dropped.m_dialogs.m_messages == chosenMessages);
        QCOMPARE(WithoutTime(guitest::ReadFile(headerName)), WithoutTime(chosenHeader));
        QCOMPARE(dropped.m_dialogs.m_openFileAnswers.size(), std::size_t{1});  // nothing asked
    }

    void dragNotTakenByButton_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addRow("two files") << QStringLiteral("two files");
        QTest::addRow("a folder") << QStringLiteral("folder");
        QTest::addRow("a web address") << QStringLiteral("web");
        QTest::addRow("text") << QStringLiteral("text");
    }

    // The cursor says no, the button does not look taken, and nothing runs.
    void dragNotTakenByButton()
    {
        QFETCH(QString, what);
        const QString file = CopiedFixture();
        std::unique_ptr<QMimeData> mime;
        if (what == QLatin1String("two files")) {
            mime.reset(Files({file, kDropped + QStringLiteral("empty.txt")}));
        } else if (what == QLatin1String("folder")) {
            mime.reset(Files({kDropped}));
        } else if (what == QLatin1String("web")) {
            mime = std::make_unique<QMimeData>();
            mime->setUrls({QUrl(QStringLiteral("https://example.com/file.bin"))});
        } else {
            mime = std::make_unique<QMimeData>();
            mime->setText(file);
        }

        guitest::StartedWindow started;
        QVERIFY(started.m_active);
        guitest::TypeOver(started.m_window.Edit(), QStringLiteral("typed"));
        started.m_dialogs.m_openFileAnswers.push_back(kNotAsked);
        QPushButton* button = ShowButton(started.m_window, 0, Q(u"文件MD5"));
        bool accepted = true;
        bool down = true;
        QVERIFY(!DragAndDrop(button, *mime, button->rect().center(), &accepted, &down));
        QVERIFY(!accepted);
        QVERIFY(!down);
        QCOMPARE(Shown(started.m_window.Edit()), QStringLiteral("typed"));
        QCOMPARE(Counters(started.m_window), QStringLiteral("0,0"));
        QCOMPARE(started.m_dialogs.m_openFileAnswers.size(), std::size_t{1});
    }

    void textAtDropPoint_data()
    {
        QTest::addColumn<QString>("dropped");
        QTest::addColumn<bool>("webAddress");
        QTest::addColumn<int>("pos");
        QTest::addColumn<QString>("shown");
        QTest::addRow("LF becomes CR LF")
            << QStringLiteral("dear\nold ") << false << 6 << QStringLiteral("hello dear\r\nold world\r\n中文");
        QTest::addRow("at the end of a line")
            << QStringLiteral("!") << false << 11 << QStringLiteral("hello world!\r\n中文");
        QTest::addRow("between wide characters") << Q(u"和") << false << 14 << Q(u"hello world\r\n中和文");
        QTest::addRow("a web address is text") << QStringLiteral("https://example.com/") << true << 0
                                               << QStringLiteral("https://example.com/hello world\r\n中文");
    }

    // Inserted at the drop point as typing is: one step of the control's own undo, nothing in the
    // window's history.
    void textAtDropPoint()
    {
        QFETCH(QString, dropped);
        QFETCH(bool, webAddress);
        QFETCH(int, pos);
        QFETCH(QString, shown);
        QVERIFY(guitest::WriteFile(QStringLiteral("OrviTools_Text.txt"), "hello world\n中文"));
        guitest::StartedWindow started;
        QVERIFY(started.m_active);
        app::WorkspaceEdit* edit = started.m_window.Edit();
        const QString before = Shown(edit);

        QMimeData mime;
        mime.setText(dropped);
        if (webAddress)
            mime.setUrls({QUrl(dropped)});
        QVERIFY(DragAndDrop(edit->viewport(), mime, PointOf(edit, static_cast<std::size_t>(pos))));
        QCOMPARE(Shown(edit), shown);
        QCOMPARE(Q(edit->SelectedText()), QString(dropped).replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
        QCOMPARE(Counters(started.m_window), QStringLiteral("1,0"));

        edit->Undo();
        QCOMPARE(Shown(edit), before);
    }

    // A selection moved within the control, or copied with Ctrl: one step of the control's undo.
    void selectionMovedOrCopied_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("pos");
        QTest::addColumn<bool>("copy");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("selected");
        QTest::addRow("moved forward") << 0 << 4 << 8 << false << QStringLiteral("two one three") << "one ";
        QTest::addRow("moved back") << 8 << 13 << 0 << false << QStringLiteral("threeone two ") << "three";
        QTest::addRow("onto itself: nothing moves")
            << 4 << 8 << 6 << false << QStringLiteral("one two three") << "two ";
        QTest::addRow("copied") << 4 << 7 << 13 << true << QStringLiteral("one two threetwo") << "two";
        QTest::addRow("copied into itself") << 0 << 3 << 1 << true << QStringLiteral("oonene two three") << "one";
    }

    void selectionMovedOrCopied()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, pos);
        QFETCH(bool, copy);
        QFETCH(QString, shown);
        QFETCH(QString, selected);
        app::WorkspaceEdit edit(false, nullptr);
        edit.Push(u"one two three");
        edit.SetSelection(static_cast<std::size_t>(start), static_cast<std::size_t>(end));
        edit.DropSelection(static_cast<std::size_t>(pos), copy);
        QCOMPARE(Shown(&edit), shown);
        QCOMPARE(Q(edit.SelectedText()), selected);
        edit.Undo();
        QCOMPARE(Shown(&edit), QStringLiteral("one two three"));
        QCOMPARE(edit.SelectionStart(), static_cast<std::size_t>(start));
        QCOMPARE(edit.SelectionEnd(), static_cast<std::size_t>(end));
    }

    // One history step, as a page operation records it: the text before (typed, not yet
    // recorded), then the file's text; Undo brings the text before back.
    void fileOnEditIsOneHistoryStep()
    {
        QVERIFY(guitest::WriteFile(QStringLiteral("OrviTools_Text.txt"), "saved"));
        guitest::StartedWindow started;
        QVERIFY(started.m_active);
        COrviToolsDlg& window = started.m_window;
        guitest::TypeOver(window.Edit(), QStringLiteral("typed"));
        const std::unique_ptr<QMimeData> mime(Files({kDropped + QStringLiteral("lf-and-crlf.txt")}));
        bool accepted = false;
        QVERIFY(DragAndDrop(window.Edit()->viewport(), *mime, QPoint(5, 5), &accepted));
        QVERIFY(accepted);
        QCOMPARE(Shown(window.Edit()), Q(u"first line\r\nsecond 中文\r\n\r\nlast"));
        QCOMPARE(Counters(window), QStringLiteral("3,0"));
        QVERIFY(started.m_dialogs.m_messages.empty());

        QTest::mouseClick(window.UndoButton(), Qt::LeftButton);
        QCOMPARE(Shown(window.Edit()), QStringLiteral("typed"));
        QCOMPARE(Counters(window), QStringLiteral("2,1"));
    }

    // A UTF-8 file with a stray byte, or with a line in GBK, dropped on the workspace: UTF-8 with
    // U+FFFD, as orvitools-cli detect-encoding names it; the title says UTF-8, and a message the
    // first fault's line and column.
    void mostlyUtf8FileOnEditIsUtf8_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("firstLine");
        QTest::addColumn<QString>("said");
        QTest::addRow("a stray byte") << QStringLiteral("stray-byte-utf8.txt") << Q(u"第一行：中文的文字")
                                      << Q(u"有 1 处字节不是有效的 UTF-8，第一处在第 2 行第 7 列");
        QTest::addRow("a line in GBK") << QStringLiteral("mixed-gbk-utf8.txt") << Q(u"这是用 UTF-8 写的第一行文字。")
                                       << Q(u"有 10 处字节不是有效的 UTF-8，第一处在第 3 行第 1 列");
    }

    void mostlyUtf8FileOnEditIsUtf8()
    {
        QFETCH(QString, file);
        QFETCH(QString, firstLine);
        QFETCH(QString, said);
        guitest::StartedWindow started;
        QVERIFY(started.m_active);
        COrviToolsDlg& window = started.m_window;
        const std::unique_ptr<QMimeData> mime(Files({kDropped + file}));
        QVERIFY(DragAndDrop(window.Edit()->viewport(), *mime, QPoint(5, 5)));
        QVERIFY(Shown(window.Edit()).startsWith(firstLine + QStringLiteral("\r\n")));
        QVERIFY(Shown(window.Edit()).contains(QChar(0xFFFD)));
        QVERIFY2(window.windowTitle().contains(file + QStringLiteral(" (UTF-8, LF)")),
                 qPrintable(window.windowTitle()));
        QCOMPARE(started.m_dialogs.m_messages.size(), std::size_t{1});
        QVERIFY2(Q(started.m_dialogs.m_messages[0]).contains(said), qPrintable(Q(started.m_dialogs.m_messages[0])));
    }

    void refusedFileOnEdit_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason");
        QTest::addRow("bytes that do not decode")
            << kDropped + QStringLiteral("no-plausible-encoding.txt") << Q(u"内容无法按原样解码（看不出是哪一种编码）");
        QTest::addRow("NUL bytes") << kDropped + QStringLiteral("nul-bytes.bin") << Q(u"不是文本文件（含有 NUL 字节）");
        QTest::addRow("a folder") << kDropped << Q(u"不是普通文件（文件夹）");
    }

    // The message names the file and the reason; text, typing and counters stay as they were.
    void refusedFileOnEdit()
    {
        QFETCH(QString, file);
        QFETCH(QString, reason);
        QVERIFY(guitest::WriteFile(QStringLiteral("OrviTools_Text.txt"), "saved"));
        guitest::StartedWindow started;
        QVERIFY(started.m_active);
        COrviToolsDlg& window = started.m_window;
        guitest::TypeOver(window.Edit(), QStringLiteral("typed"));
        const std::unique_ptr<QMimeData> mime(Files({file}));
        QVERIFY(DragAndDrop(window.Edit()->viewport(), *mime, QPoint(5, 5)));

        QCOMPARE(started.m_dialogs.m_messages.size(), std::size_t{1});
        const QString message = Q(started.m_dialogs.m_messages[0]);
        QVERIFY2(message.startsWith(Q(u"载入文件 - 失败\r\n\r\n文件名：") + QUrl::fromLocalFile(file).toLocalFile()),
                 qPrintable(message));
        QVERIFY2(message.contains(Q(u"原因：") + reason), qPrintable(message));
        QCOMPARE(Shown(window.Edit()), QStringLiteral("typed"));
        QCOMPARE(Counters(window), QStringLiteral("1,0"));
        QTest::mouseClick(window.UndoButton(), Qt::LeftButton);
        QCOMPARE(Shown(window.Edit()), QStringLiteral("saved"));
    }

    // Several files at once are not taken, and are not text for the control either.
    void severalFilesNotTakenByEdit()
    {
        guitest::StartedWindow started;
        QVERIFY(started.m_active);
        COrviToolsDlg& window = started.m_window;
        guitest::TypeOver(window.Edit(), QStringLiteral("typed"));
        const std::unique_ptr<QMimeData> mime(
            Files({kDropped + QStringLiteral("empty.txt"), kDropped + QStringLiteral("utf8-bom.txt")}));
        mime->setText(QStringLiteral("two paths"));
        bool accepted = true;
        QVERIFY(!DragAndDrop(window.Edit()->viewport(), *mime, QPoint(5, 5), &accepted));
        QVERIFY(!accepted);
        QCOMPARE(Shown(window.Edit()), QStringLiteral("typed"));
        QVERIFY(started.m_dialogs.m_messages.empty());
    }

    // While long work runs no drag is taken, a file's nor a text's; then both are again.
    void nothingTakenWhileBusy()
    {
        bool busy = true;
        QStringList dropped;
        app::WorkspaceEdit edit(false, nullptr);
        new app::FileDropTarget(edit.viewport(), {[&busy] { return busy; },
                                                  [](const QString&) { return true; },
                                                  [&dropped](const QString& path) { dropped.push_back(path); },
                                                  {}});
        QMimeData text;
        text.setText(QStringLiteral("x"));
        const std::unique_ptr<QMimeData> file(Files({kDropped + QStringLiteral("empty.txt")}));
        QVERIFY(!DragAndDrop(edit.viewport(), text, QPoint(5, 5)));
        QVERIFY(!DragAndDrop(edit.viewport(), *file, QPoint(5, 5)));
        QCOMPARE(Shown(&edit), QString());
        QVERIFY(dropped.isEmpty());

        busy = false;
        QVERIFY(DragAndDrop(edit.viewport(), text, QPoint(5, 5)));
        QVERIFY(DragAndDrop(edit.viewport(), *file, QPoint(5, 5)));
        QCOMPARE(Shown(&edit), QStringLiteral("x"));
        QCOMPARE(dropped, QStringList{kDropped + QStringLiteral("empty.txt")});
    }
};

QTEST_MAIN(DropTest)
#include "DropTest.moc"
