// The operation table walked in the window: every row's button stands on its page with its
// caption, object name and description, every button of every page is a row, and the row's
// palette entry names it as the row does and runs the row's command (what the table's runner,
// and so orvitools-cli, gives for the same text). Built twice: on the program's table, and on the
// table with the test page and rows of tests/data/dummy-table (ORVITOOLS_DUMMY_TABLE), which must
// show up in the window with no other edit. (orvitools-cli, its help, completions and manual page:
// tests/OperationTableTest.cpp.)

#include <QAccessible>
#include <QLayout>
#include <QTreeWidget>

#include <set>

#include "GuiTestSupport.h"
#include "app/CommandPage.h"
#include "app/CommandPalette.h"
#include "util/Pinyin.h"
#include "util/Utf.h"
#include "workspace/Operations.h"

using guitest::Q;

namespace {

const workspace::OperationInfo& RowNamed(const QString& name)
{
    return *workspace::FindOperation(name.toStdString());
}

// The row's button on its own page; null when it is not there.
QPushButton* ButtonOf(COrviToolsDlg& window, const workspace::OperationInfo& row)
{
    const auto page = window.Pages().find(workspace::PageIndex(row.page));
    return page == window.Pages().end()
               ? nullptr
               : page->second.pageWindow->findChild<QPushButton*>(QString::fromLatin1(row.button));
}

// The index of the palette's row of button; -1 when it has none.
int PaletteRowOf(const app::CommandPalette& palette, const QAbstractButton* button)
{
    const std::vector<app::PaletteEntry>& entries = palette.Entries();
    for (std::size_t row = 0; row < entries.size(); ++row)
        if (entries[row].button == button)
            return static_cast<int>(row);
    return -1;
}

}  // namespace

class OperationListTest : public QObject {
    Q_OBJECT

private:
    guitest::WindowInWorkDir m_window;

    COrviToolsDlg& Window() { return m_window.Window(); }

    void rows_data()
    {
        QTest::addColumn<QString>("operation");
        for (const workspace::OperationInfo& row : workspace::Operations())
            QTest::addRow("%s", std::string(row.name).c_str()) << QString::fromLatin1(row.name);
    }

private Q_SLOTS:
    void init()
    {
        guitest::FailOnQtWarnings();
        QVERIFY(m_window.Start());
    }
    void cleanup() { m_window.Stop(); }

    void buttonStandsOnItsPage_data() { rows_data(); }
    void buttonStandsOnItsPage()
    {
        QFETCH(QString, operation);
        const workspace::OperationInfo& row = RowNamed(operation);
        const int index = workspace::PageIndex(row.page);
        QVERIFY(Window().Pages().count(index) == 1);
        const QWidget* page = Window().Pages().at(index).pageWindow;
        QCOMPARE(page->objectName(), QString::fromLatin1(row.page));
        QCOMPARE(Window().Tab()->TabBar()->tabText(index), app::Caption(workspace::PageTable()[std::size_t(index)]));

        QCOMPARE(Window().findChildren<QPushButton*>(QString::fromLatin1(row.button)).size(), 1);
        QPushButton* button = ButtonOf(Window(), row);
        QVERIFY2(button, row.button.data());
        QCOMPARE(button->text(), app::Caption(row));
        QCOMPARE(button->text(), QString::fromUtf8(row.caption));  // no translation is loaded
        QCOMPARE(button->toolTip(), app::Description(row));
        QCOMPARE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Description), app::Description(row));
    }

    void everyButtonIsARow()
    {
        std::set<QString> buttons;
        for (const auto& [index, entry] : Window().Pages())
            for (const QPushButton* button : entry.pageWindow->findChildren<QPushButton*>()) {
                const workspace::OperationInfo* row =
                    workspace::FindOperationOfButton(button->objectName().toStdString());
                QVERIFY2(row, qPrintable(button->objectName()));
                QCOMPARE(workspace::PageIndex(row->page), index);
                buttons.insert(button->objectName());
            }
        QCOMPARE(buttons.size(), workspace::Operations().size());
        QCOMPARE(Window().Tab()->TabBar()->count(), static_cast<int>(workspace::PageTable().size()));
    }

    // The palette names the row's button as the row does, and running its entry runs the row's
    // command: the workspace (or the message) shows what the table's runner gives.
    void paletteEntryRunsTheRow_data() { rows_data(); }
    void paletteEntryRunsTheRow()
    {
        QFETCH(QString, operation);
        const workspace::OperationInfo& row = RowNamed(operation);
        app::CommandPalette* palette = Window().Keyboard()->Palette();
        const int paletteRow = PaletteRowOf(*palette, ButtonOf(Window(), row));
        QVERIFY(paletteRow >= 0);
        const app::PaletteEntry& entry = palette->Entries()[std::size_t(paletteRow)];
        QCOMPARE(entry.caption, app::Caption(row));
        QCOMPARE(entry.english, QString::fromLatin1(row.name));
        QCOMPARE(entry.pinyin, QString::fromLatin1(row.pinyin));
        QCOMPARE(entry.page, app::Caption(workspace::PageTable()[std::size_t(workspace::PageIndex(row.page))]));
        QCOMPARE(entry.initials, row.initials.empty() ? Q(util::PinyinInitials(util::FromUtf8OrBytes(row.caption)))
                                                      : QString::fromLatin1(row.initials));

        // What the page's boxes give (a pattern) is not the palette's to give.
        if (row.argumentCount > 0 && row.kind != workspace::OperationKind::File)
            return;
        const std::u16string text = u"ab 12 中\r\n3F 4a\r\n\r\n0101 x.5";
        std::vector<std::u16string> arguments;
        if (row.kind == workspace::OperationKind::File) {
            const QString picked = QDir::current().filePath(QStringLiteral("picked.bin"));
            QVERIFY(guitest::WriteFile(picked, "twelve bytes"));
            arguments.push_back(app::ToU16String(picked));
            m_window.Dialogs().m_openFileAnswers.push_back(arguments.back());
        }
        const workspace::RunResult expected = workspace::RunOperation(row, arguments, text);
        guitest::TypeOver(guitest::ActiveEdit(Window()), Q(text));

        palette->Open();
        palette->List()->setCurrentItem(palette->List()->topLevelItem(paletteRow));
        QVERIFY(palette->RunCurrent());
        if (row.kind == workspace::OperationKind::Report) {
            QTRY_COMPARE(m_window.Dialogs().m_messages.size(), std::size_t{1});
            QCOMPARE(Q(m_window.Dialogs().m_messages[0]), Q(expected.output));
        } else if (expected.status == workspace::RunResult::Status::Failed) {
            // Refused (the sample is no JSON): the window says why and keeps the text.
            QTRY_COMPARE(m_window.Dialogs().m_messages.size(), std::size_t{1});
            QCOMPARE(guitest::Shown(guitest::ActiveEdit(Window())), Q(text));
        } else if (workspace::RunOperation(row, arguments, text).output == expected.output) {
            QTRY_COMPARE(guitest::Shown(guitest::ActiveEdit(Window())), Q(expected.output));
        } else {
            // Made afresh each time (a GUID): the same length.
            QTRY_VERIFY(guitest::Shown(guitest::ActiveEdit(Window())) != Q(text));
            QCOMPARE(guitest::Shown(guitest::ActiveEdit(Window())).size(), Q(expected.output).size());
        }
    }

#ifdef ORVITOOLS_DUMMY_TABLE
    // The test page: its tab after the others, its buttons in table order, of one width, flowing
    // into more rows when narrow; its index stored and taken back like the others'.
    void dummyPageFlowsItsButtons()
    {
        const int dummy = workspace::PageIndex("dummyPage");
        QCOMPARE(Window().Tab()->TabBar()->count(), dummy + 1);
        QCOMPARE(Window().Tab()->TabBar()->tabText(dummy), Q(u"试验页"));
        auto* page = dynamic_cast<app::FlowingPage*>(Window().Pages().at(dummy).pageWindow);
        QVERIFY(page);
        QCOMPARE(page->objectName(), QStringLiteral("dummyPage"));

        Window().Tab()->TabBar()->setCurrentIndex(dummy);
        QTRY_VERIFY(page->isVisible());
        const auto* brackets = page->findChild<QPushButton*>(QStringLiteral("DummyBrackets"));
        const auto* encodingName = page->findChild<QPushButton*>(QStringLiteral("DummyEncodingName"));
        QVERIFY(brackets && encodingName);
        QCOMPARE(brackets->width(), encodingName->width());
        QCOMPARE(brackets->y(), encodingName->y());
        QVERIFY(brackets->x() < encodingName->x());
        // Too narrow for both, the page takes a second row.
        QVERIFY(page->layout()->heightForWidth(brackets->width() + encodingName->width() / 2) >
                page->layout()->heightForWidth(page->width()));
        // The tab strip keeps every tab within reach at the window's least width.
        Window().resize(Window().minimumSize());
        QTRY_COMPARE(Window().size(), Window().minimumSize());
        QTRY_VERIFY(Window().Tab()->TabBar()->minimumSizeHint().width() <= Window().Tab()->width());

        QVERIFY(guitest::ReadFile(QString::fromUtf16(workspace::kConfigFileName))
                    .contains("current_tab_index=" + QByteArray::number(dummy) + "\r\n"));
        // Ctrl+PageDown goes round from the last page to the first.
        Window().ShowNextPage(1);
        QCOMPARE(Window().Tab()->TabBar()->currentIndex(), 0);
    }

    void dummyPageIsShownAtStartWhenStored()
    {
        m_window.Stop();
        guitest::ScopedWorkDir dir;
        const int dummy = workspace::PageIndex("dummyPage");
        QVERIFY(guitest::WriteFile(QString::fromUtf16(workspace::kConfigFileName),
                                   "current_tab_index=" + QByteArray::number(dummy) + "\r\n"));
        guitest::StartedWindow started;
        QVERIFY(started.m_active);
        QCOMPARE(started.m_window.Tab()->TabBar()->currentIndex(), dummy);
        QVERIFY(started.m_window.Pages().at(dummy).pageWindow->isVisible());
        QVERIFY(!started.m_window.Pages().at(0).pageWindow->isVisible());
    }

    // Initials given in the row, not those of the caption, find it in the palette.
    void dummyRowIsFoundInThePaletteByItsInitials()
    {
        QTest::keyClick(guitest::ActiveEdit(Window()), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        app::CommandPalette* palette = Window().Keyboard()->Palette();
        QTRY_VERIFY(palette->isVisible());
        QTest::keyClicks(palette->Filter(), QStringLiteral("csbm"));
        QCOMPARE(palette->ShownCaptions(), QStringList{Q(u"试验编码名称")});
        QTest::keyClick(palette->Filter(), Qt::Key_Escape);
    }
#endif
};

QTEST_MAIN(OperationListTest)
#include "OperationListTest.moc"
