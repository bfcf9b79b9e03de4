// The page 行与格式 in the window: where it stands, each of its buttons as one step of the history
// (also one after another), on a selection with 仅处理选中内容, and invalid JSON, which changes
// nothing and says where it goes wrong.

#include <QCheckBox>
#include <QTabBar>

#include "GuiTestSupport.h"
#include "app/StatusLine.h"
#include "workspace/OperationTable.h"

using guitest::Counters;
using guitest::Q;
using guitest::Shown;

namespace {

// Looked up by name, so the tests follow the page if its position changes. init() stops on a
// negative result before any test uses it as an index into Pages().
int LinesPage()
{
    return workspace::PageIndex("linesAndFormatsPage");
}

}  // namespace

// Every test row gets its own work folder and window from init(), so the history counters start at
// zero and 仅处理选中内容 has to be ticked anew by each test that needs it. The tests type into the
// active edit, click a real button, then compare the text, the counters and the messages.
// Counters() reads as undo steps, a comma, then redo steps.
class LinesPageTest : public QObject {
    Q_OBJECT

private:
    // Declared before the window, so that even plain member destruction takes the window down
    // while its folder still exists.
    std::unique_ptr<guitest::ScopedWorkDir> m_dir;
    std::unique_ptr<guitest::StartedWindow> m_started;

    COrviToolsDlg& Window() { return m_started->m_window; }
    app::WorkspaceEdit* Edit() { return guitest::ActiveEdit(Window()); }
    // The search starts at this page's window, so a caption is looked for among this page's
    // buttons. When the button is missing, QVERIFY2 records the failure and leaves this helper;
    // the calling test does not return with it.
    void Click(const char16_t* caption)
    {
        QPushButton* button = guitest::FindButton(Window().Pages().at(LinesPage()).pageWindow, Q(caption));
        QVERIFY2(button, qPrintable(Q(caption)));
        QTest::mouseClick(button, Qt::LeftButton);
    }

private Q_SLOTS:
    void init()
    {
        // The folder has to exist before the window starts, and cleanup() undoes the two in
        // reverse order.
        m_dir = std::make_unique<guitest::ScopedWorkDir>();
        QVERIFY(m_dir->IsValid());
        m_started = std::make_unique<guitest::StartedWindow>();
        QVERIFY(m_started->m_active);
        QVERIFY(LinesPage() >= 0);
        guitest::ClickTab(Window(), LinesPage());
    }

    void cleanup()
    {
        m_started.reset();
        m_dir.reset();
    }

    // The page comes after the four pages of the first window, with its label.
    void pageStandsAfterTheFirstFour()
    {
        QVERIFY(LinesPage() >= 4);
        QCOMPARE(Window().findChild<QTabBar*>()->tabText(LinesPage()), Q(u"行与格式"));
        QVERIFY(Window().Pages().at(LinesPage()).pageWindow->isVisible());
    }

    // Each button on a typed text: the typed text and the result are one step each, and undo
    // gives the typed text back.
    void button_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        const auto row = [](const char16_t* caption, std::u16string_view typed, std::u16string_view shown) {
            QTest::addRow("%s", qPrintable(Q(caption))) << Q(caption) << Q(typed) << Q(shown);
        };
        // The order is by character code, not by alphabet: B (0x42), a (0x61), b (0x62), then 中.
        // The line break at the end stays at the end and does not become an empty first line.
        row(u"排序", u"b\r\n中\r\na\r\nB\r\n", u"B\r\na\r\nb\r\n中\r\n");
        // Digits compare as numbers, so 2 comes before 10. File2 and file2 differ only in case,
        // and the lower-case one goes first although it was typed second.
        row(u"自然排序", u"file10\r\nFile2\r\nfile2", u"file2\r\nFile2\r\nfile10");
        // A line counts by the number it starts with, so "10 b" is 10 and follows 9. The line x
        // has no number and lands between -1.5 and 9, where zero would be.
        row(u"数值排序", u"10 b\r\n9\r\n-1.5\r\nx", u"-1.5\r\nx\r\n9\r\n10 b");
        row(u"行倒序", u"1\r\n2\r\n\r\n3\r\n", u"3\r\n\r\n2\r\n1\r\n");
        // The first of equal lines stays in its place, and the single empty line is kept like any
        // other.
        row(u"删除重复行", u"a\r\nb\r\na\r\n\r\nb\r\n", u"a\r\nb\r\n\r\n");
        row(u"camelCase", u"XMLHttpRequest\r\nuser-name id", u"xmlHttpRequest\r\nuserNameId");
        row(u"PascalCase", u"XMLHttpRequest\r\nuser-name id", u"XmlHttpRequest\r\nUserNameId");
        row(u"snake_case", u"XMLHttpRequest\r\nuser-name id", u"xml_http_request\r\nuser_name_id");
        row(u"CONSTANT_CASE", u"XMLHttpRequest\r\nuser-name id", u"XML_HTTP_REQUEST\r\nUSER_NAME_ID");
        row(u"kebab-case", u"XMLHttpRequest\r\nuser-name id", u"xml-http-request\r\nuser-name-id");
        row(u"JSON 格式化", u"{\"a\":[1.50,\"\\u00e9\"],\"b\":{}}",
            u"{\r\n    \"a\": [\r\n        1.50,\r\n        \"\\u00e9\"\r\n    ],\r\n    \"b\": {}\r\n}");
        row(u"JSON 压缩", u"{\r\n    \"a\" : [ 1 , 2 ]\r\n}\r\n", u"{\"a\":[1,2]}\r\n");
    }

    void button()
    {
        QFETCH(QString, caption);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        guitest::TypeOver(Edit(), typed);
        // The data column holds a QString while Click() takes char16_t; the pointer from utf16()
        // is zero-terminated and stays valid because caption is not changed meanwhile.
        Click(reinterpret_cast<const char16_t*>(caption.utf16()));
        QCOMPARE(Shown(Edit()), shown);
        // Two steps to undo, the typed text and the result, and none to redo.
        QCOMPARE(Counters(Window()), QStringLiteral("2,0"));
        QVERIFY(m_started->m_dialogs.m_messages.empty());
        QCOMPARE(Window().Status()->OutcomeText(), caption + Q(u"：完成"));
        QTest::mouseClick(Window().UndoButton(), Qt::LeftButton);
        QCOMPARE(Shown(Edit()), typed);
        QCOMPARE(Counters(Window()), QStringLiteral("1,1"));
    }

    // One button after another on the same text: each click is one step, and undo walks back
    // through every result.
    void buttonsOneAfterAnotherAreAStepEach()
    {
        // Each row works on the result of the row above, so the order matters: snake_case, for
        // example, gets UserName from PascalCase, not the typed user_name.
        const struct {
            const char16_t* caption;
            const char16_t* shown;
        } steps[] = {
            {u"删除重复行", u"user_name\r\nXMLHttpRequest\r\nid\r\n"},
            {u"排序", u"XMLHttpRequest\r\nid\r\nuser_name\r\n"},
            {u"行倒序", u"user_name\r\nid\r\nXMLHttpRequest\r\n"},
            {u"camelCase", u"userName\r\nid\r\nxmlHttpRequest\r\n"},
            {u"PascalCase", u"UserName\r\nId\r\nXmlHttpRequest\r\n"},
            {u"snake_case", u"user_name\r\nid\r\nxml_http_request\r\n"},
            {u"CONSTANT_CASE", u"USER_NAME\r\nID\r\nXML_HTTP_REQUEST\r\n"},
            {u"kebab-case", u"user-name\r\nid\r\nxml-http-request\r\n"},
            {u"自然排序", u"id\r\nuser-name\r\nxml-http-request\r\n"},
        };
        const QString typed = Q(u"user_name\r\nXMLHttpRequest\r\nuser_name\r\nid\r\n");
        guitest::TypeOver(Edit(), typed);
        int recorded = 1;  // the typed text, recorded by the first click
        for (const auto& step : steps) {
            Click(step.caption);
            QCOMPARE(Shown(Edit()), Q(step.shown));
            QCOMPARE(Counters(Window()), QStringLiteral("%1,0").arg(++recorded));
        }
        // Starts one before the last row, whose result is already on screen. The eight undos here
        // end at the first row's result, and the ninth, after the loop, brings back the typed
        // text.
        for (auto step = std::rbegin(steps) + 1; step != std::rend(steps); ++step) {
            QTest::mouseClick(Window().UndoButton(), Qt::LeftButton);
            QCOMPARE(Shown(Edit()), Q(step->shown));
        }
        QTest::mouseClick(Window().UndoButton(), Qt::LeftButton);
        QCOMPARE(Shown(Edit()), typed);
        QCOMPARE(Counters(Window()), QStringLiteral("1,%1").arg(recorded - 1));
    }

    // With 仅处理选中内容 only the selection changes, as one step, and stays selected.
    void onSelection_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("after");
        const auto row = [](const char* name, const char16_t* caption, std::u16string_view before, int start, int end,
                            std::u16string_view after) {
            QTest::addRow("%s", name) << Q(caption) << Q(before) << start << end << Q(after);
        };
        // Offsets count UTF-16 units with \r\n as two: c stands at 6 and the selection ends at 13,
        // just after a, without its line break. The next row does include the last break, from 3
        // to 12.
        row("sort the middle lines", u"排序", u"keep\r\nc\r\nb\r\na\r\nkeep", 6, 13, u"keep\r\na\r\nb\r\nc\r\nkeep");
        row("reverse the middle lines", u"行倒序", u"z\r\n1\r\n2\r\n3\r\na", 3, 12, u"z\r\n3\r\n2\r\n1\r\na");
        row("a name inside code", u"snake_case", u"int userName = 0;", 4, 12, u"int user_name = 0;");
        // The selection runs from 13 back to 4, so start is greater than end.
        row("a name selected backwards", u"camelCase", u"int user_name = 0;", 13, 4, u"int userName = 0;");
        row("JSON inside code", u"JSON 压缩", u"var a = { \"k\" : [ 1 ] };", 8, 23, u"var a = {\"k\":[1]};");
    }

    void onSelection()
    {
        QFETCH(QString, caption);
        QFETCH(QString, before);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, after);
        Window().SelectionOnlyCheck()->click();
        QVERIFY(Window().SelectionOnly());
        guitest::TypeOver(Edit(), before);
        Edit()->SetSelection(static_cast<std::size_t>(start), static_cast<std::size_t>(end));
        Click(reinterpret_cast<const char16_t*>(caption.utf16()));

        QCOMPARE(Shown(Edit()), after);
        QCOMPARE(Counters(Window()), QStringLiteral("2,0"));
        // The text behind the selection does not change, so its length gives the new end. For "a
        // name inside code" 17 - 12 leaves 5, and the result's 18 units less 5 put the end at 13,
        // one further for the added underscore.
        const std::size_t tail = static_cast<std::size_t>(before.size() - std::max(start, end));
        QCOMPARE(Edit()->SelectionStart(), static_cast<std::size_t>(std::min(start, end)));
        QCOMPARE(Edit()->SelectionEnd(), static_cast<std::size_t>(after.size()) - tail);

        QTest::mouseClick(Window().UndoButton(), Qt::LeftButton);
        QCOMPARE(Shown(Edit()), before);
        QCOMPARE(Counters(Window()), QStringLiteral("1,1"));
    }

    // Invalid JSON changes nothing, records nothing, and says where, as the status line counts
    // lines and columns: in the whole text when only a selection was taken.
    void invalidJsonSaysWhere_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("outcome");
        QTest::addRow("no colon") << Q(u"JSON 格式化") << Q(u"{\r\n\"a\" 1}") << 0 << 0
                                  << Q(u"第 2 行第 5 列：键的后面应为冒号 :") << Q(u"JSON 有误（第 2 行第 5 列）");
        QTest::addRow("trailing comma") << Q(u"JSON 压缩") << Q(u"[1,\r\n 2,\r\n]") << 0 << 0
                                        << Q(u"第 2 行第 3 列：最后一项的后面不能有逗号")
                                        << Q(u"JSON 有误（第 2 行第 3 列）");
        QTest::addRow("in a selection") << Q(u"JSON 压缩") << Q(u"one\r\nx = {'k': 1};") << 9 << 17
                                        << Q(u"第 2 行第 6 列：字符串和键须用双引号括起，不能用单引号")
                                        << Q(u"JSON 有误（第 2 行第 6 列）");
    }

    void invalidJsonSaysWhere()
    {
        QFETCH(QString, caption);
        QFETCH(QString, typed);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, message);
        QFETCH(QString, outcome);
        // Rows with equal offsets select nothing and leave the box unticked, so the button takes
        // the whole text.
        if (start != end) {
            Window().SelectionOnlyCheck()->click();
            QVERIFY(Window().SelectionOnly());
        }
        guitest::TypeOver(Edit(), typed);
        Edit()->SetSelection(static_cast<std::size_t>(start), static_cast<std::size_t>(end));
        Click(reinterpret_cast<const char16_t*>(caption.utf16()));

        QCOMPARE(Shown(Edit()), typed);
        // Not even the typed text is recorded, unlike a successful click, which records it as the
        // first step.
        QCOMPARE(Counters(Window()), QStringLiteral("0,0"));
        // Checked before the element is read, since a failed QCOMPARE returns from the test here.
        QCOMPARE(m_started->m_dialogs.m_messages.size(), std::size_t{1});
        QCOMPARE(Q(m_started->m_dialogs.m_messages[0]), message);
        QCOMPARE(Window().Status()->OutcomeText(), outcome);
    }
};

// Supplies main(). The class has Q_OBJECT in a .cpp file, so its moc output is included below,
// after the full class definition.
QTEST_MAIN(LinesPageTest)
#include "LinesPageTest.moc"
