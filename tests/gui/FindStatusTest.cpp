// The find bar, the status line and 仅处理选中内容 in the window: finding, counting, stepping
// round the ends and highlighting on a text with many matches and on a big one (with Cancel);
// the status line after caret moves, selections and operations; every page operation on a
// selection, then 撤销.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>

#include "GuiTestSupport.h"
#include "app/FindBar.h"
#include "app/StatusLine.h"
#include "app/WorkProgressPanel.h"
#include "ops/CodeGen.h"
#include "ops/HexOps.h"
#include "workspace/TextFind.h"

using guitest::Counters;
using guitest::Q;
using guitest::Shown;

namespace {

// 200 lines of "foo Foo FOO bar": 600 matches of foo in any case.
QString ManyMatches()
{
    QString text;
    for (int line = 0; line < 200; ++line)
        text += QStringLiteral("foo Foo FOO bar\r\n");
    return text;
}

// The two options are set before the text, so that they already hold when the new text reaches the
// bar.
void Search(COrviToolsDlg& window, const QString& text, bool regex, bool matchCase)
{
    app::FindBar* bar = window.Find();
    bar->RegexCheck()->setChecked(regex);
    bar->CaseCheck()->setChecked(matchCase);
    bar->Field()->setText(text);
}

}  // namespace

// Qt Test runs init() and cleanup() around each data row, so every row gets a new window in an
// empty folder and no find text, selection or undo step is left from the row before.
class FindStatusTest : public QObject {
    Q_OBJECT

private:
    guitest::WindowInWorkDir m_started;
    COrviToolsDlg& Window() { return m_started.Window(); }
    // Asked anew at each use, because the visible control can be either of the window's two edit
    // controls.
    app::WorkspaceEdit* Edit() { return guitest::ActiveEdit(Window()); }

    void OpenFindBar()
    {
        QTest::keyClick(&Window(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(Window().Find()->isVisible());
        QVERIFY(Window().Find()->Field()->hasFocus());
    }

private Q_SLOTS:
    // When this check fails, Qt Test skips the test function, so no test works on a window that
    // did not start.
    void init() { QVERIFY(m_started.Start()); }
    void cleanup() { m_started.Stop(); }

    void countsAndHighlightsEveryMatch_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("regex");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("note");
        // Three spellings on each of 200 lines make 600 matches; with case matched, one spelling
        // is left and the count is 200.
        QTest::addRow("plain, any case") << "foo" << false << false << Q(u"共 600 个") << QString();
        QTest::addRow("plain, case matched") << "Foo" << false << true << Q(u"共 200 个") << QString();
        // The ^ must match at the start of each line and not only at the start of the text, or the
        // count would be 1.
        QTest::addRow("pattern at line starts") << "^foo" << true << true << Q(u"共 200 个") << QString();
        QTest::addRow("pattern, any case") << "f[o]+\\b" << true << false << Q(u"共 600 个") << QString();
        QTest::addRow("nothing found") << "baz" << false << false << Q(u"共 0 个") << Q(u"未找到");
        // A bad pattern leaves the count empty, which sets it apart from a good pattern with no
        // match, counted as 0.
        QTest::addRow("bad pattern") << "(foo" << true << false << QString() << Q(u"表达式有误");
    }

    void countsAndHighlightsEveryMatch()
    {
        QFETCH(QString, query);
        QFETCH(bool, regex);
        QFETCH(bool, matchCase);
        QFETCH(QString, count);
        QFETCH(QString, note);
        guitest::TypeOver(Edit(), ManyMatches());
        OpenFindBar();
        Search(Window(), query, regex, matchCase);
        app::FindBar* bar = Window().Find();
        // Waits for the count, running the event loop meanwhile; the checks below read their
        // values once and rely on this wait.
        QTRY_COMPARE(bar->CountLabel()->text(), count);
        QCOMPARE(bar->NoteLabel()->text(), note);
        QCOMPARE(Edit()->Highlights(), bar->Matches());
        // The count splits at its spaces into three parts, and the middle one is the number: 600
        // from the first row. An empty count stands for no highlights at all.
        QCOMPARE(Edit()->Highlights().size(),
                 static_cast<std::size_t>(count.isEmpty() ? 0 : count.split(u' ')[1].toInt()));
        // Highlighting must leave the text itself as it was.
        QCOMPARE(Shown(Edit()), ManyMatches());
    }

    void stepsRoundTheEnds()
    {
        guitest::TypeOver(Edit(), ManyMatches());
        // Puts the caret before the first match, so that the first F3 finds the one at 0.
        Edit()->SetSelection(0, 0);
        OpenFindBar();
        Search(Window(), QStringLiteral("foo"), false, false);
        app::FindBar* bar = Window().Find();
        // Behind the start of the last FOO come 9 units: FOO, a space, bar and CR LF. The text has
        // 200 lines of 17 units, 3400 in all, so the match starts at 3391.
        const auto last = static_cast<std::size_t>(ManyMatches().size() - 9);  // the last FOO

        struct Key {
            Qt::KeyboardModifiers modifiers;
            std::size_t start;
            QString count;
            QString note;
        };
        // The steps go on, on, back, back past the start to match 600, then on past the end to
        // match 1. Only the two steps that pass an end show a note; the others must clear it.
        const Key keys[] = {
            {Qt::NoModifier, 0, Q(u"第 1 / 600 个"), QString()},
            {Qt::NoModifier, 4, Q(u"第 2 / 600 个"), QString()},
            {Qt::ShiftModifier, 0, Q(u"第 1 / 600 个"), QString()},
            {Qt::ShiftModifier, last, Q(u"第 600 / 600 个"), Q(workspace::WrapNote(false))},
            {Qt::NoModifier, 0, Q(u"第 1 / 600 个"), Q(workspace::WrapNote(true))},
        };
        // Each step starts from the selection the one before it left, so the order of the keys
        // matters.
        for (const Key& key : keys) {
            QTest::keyClick(&Window(), Qt::Key_F3, key.modifiers);
            QCOMPARE(Edit()->SelectionStart(), key.start);
            QCOMPARE(Edit()->SelectionEnd(), key.start + 3);
            QCOMPARE(bar->CountLabel()->text(), key.count);
            QCOMPARE(bar->NoteLabel()->text(), key.note);
        }
        // Enter in the field steps on, Shift+Enter back; neither reaches the window.
        QTest::keyClick(bar->Field(), Qt::Key_Return);
        // The loop ended on the match at 0, so one step on lands at 4.
        QCOMPARE(Edit()->SelectionStart(), std::size_t{4});
        QTest::keyClick(bar->Field(), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(Edit()->SelectionStart(), std::size_t{0});
        QVERIFY(Window().isVisible());

        // Typing changes the text: the old places are gone; the next step searches again.
        Edit()->SetSelection(0, 0);
        Edit()->InsertText(u"foo ");
        // The highlights are checked before the next F3, because that search fills them again.
        QVERIFY(Edit()->Highlights().empty());
        QTest::keyClick(&Window(), Qt::Key_F3);
        // The inserted foo is match 1 and the caret stands behind it at 4, so the step takes the
        // old first match, now number 2 of 601.
        QCOMPARE(bar->CountLabel()->text(), Q(u"第 2 / 601 个"));

        // Escape closes the bar: no highlights, the focus back in the workspace.
        QTest::keyClick(bar->Field(), Qt::Key_Escape);
        QVERIFY(!bar->isVisible());
        QVERIFY(Edit()->Highlights().empty());
        QVERIFY(Edit()->hasFocus());
    }

    // A big text is searched as long work: the window paints, shows progress and takes Cancel.
    void bigTextAsLongWork_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("regex");
        QTest::addColumn<bool>("cancel");
        // 4000 lines of 300 units: more than is searched as the user types.
        QTest::addRow("plain, found") << QString(299, u'a') + QStringLiteral("x") << "x" << false << false;
        // Each start position takes long: the search is still running when Cancel comes.
        QTest::addRow("slow pattern, cancelled") << QString(299, u'a') + QStringLiteral("x") << "a*a*y" << true << true;
    }

    void bigTextAsLongWork()
    {
        QFETCH(QString, line);
        QFETCH(QString, query);
        QFETCH(bool, regex);
        QFETCH(bool, cancel);
        QString text;
        // 4000 lines of 302 units with their breaks make 1208000 units.
        for (int i = 0; i < 4000; ++i)
            text += line + QStringLiteral("\r\n");
        Edit()->Push(app::ToU16String(text));
        // A caret away from 0 shows that a cancelled search leaves the selection alone.
        Edit()->SetSelection(5, 5);
        OpenFindBar();
        Search(Window(), query, regex, true);
        app::FindBar* bar = Window().Find();
        // The search must wait for F3, or the key press below would find its work already done.
        QVERIFY(bar->Matches().empty());  // not searched as typed

        bool sawBusy = false;
        // The F3 key press returns only when the search has ended, so Cancel has to come from a
        // timer that fires in the event loop run by the search.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &Window(), [&] {
            if (Window().IsBusy()) {
                sawBusy = true;
                if (cancel)
                    Window().CancelWork();
            }
        });
        watch.start(20);
        QTest::keyClick(&Window(), Qt::Key_F3);
        watch.stop();
        // Holds for both rows: whether it ended or was cancelled, the work is over when the key
        // press returns.
        QVERIFY(!Window().IsBusy());
        if (cancel) {
            // Asked only of the cancelled row: the plain search may end between two ticks of the
            // 20 ms timer and never be seen busy.
            QVERIFY(sawBusy);
            QCOMPARE(bar->NoteLabel()->text(), Q(u"已取消"));
            QVERIFY(Edit()->Highlights().empty());
            QCOMPARE(Edit()->SelectionStart(), std::size_t{5});
        } else {
            QCOMPARE(bar->CountLabel()->text(), Q(u"第 1 / 4000 个"));
            // The first x stands behind 299 letters a, and each line has just one x, hence 4000
            // matches.
            QCOMPARE(Edit()->SelectionStart(), std::size_t{299});
            QCOMPARE(Edit()->Highlights().size(), std::size_t{4000});
        }
        QCOMPARE(Shown(Edit()), text);
    }

    void statusLineFollowsCaretAndSelection_data()
    {
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("selection");
        // The text: "ab\r\n中文x\r\n" (code page 936: two bytes for each Chinese character).
        QTest::addRow("start") << 0 << 0 << Q(u"行 1，列 1") << QString();
        // The second line starts at 4, so position 5 is behind its first character: column 2.
        QTest::addRow("second line") << 5 << 5 << Q(u"行 2，列 2") << QString();
        QTest::addRow("last, empty line") << 9 << 9 << Q(u"行 3，列 1") << QString();
        // Two Chinese characters of two bytes each make 4 bytes. The place shown is that of the
        // caret, at the end of the selection.
        QTest::addRow("Chinese selected") << 4 << 6 << Q(u"行 2，列 3") << Q(u"选中 2 字符，4 字节");
        QTest::addRow("selected backwards across a break") << 7 << 0 << Q(u"行 1，列 1") << Q(u"选中 7 字符，9 字节");
    }

    void statusLineFollowsCaretAndSelection()
    {
        QFETCH(int, anchor);
        QFETCH(int, caret);
        QFETCH(QString, place);
        QFETCH(QString, selection);
        guitest::TypeOver(Edit(), Q(u"ab\r\n中文x\r\n"));
        Edit()->SetSelection(static_cast<std::size_t>(anchor), static_cast<std::size_t>(caret));
        app::StatusLine* status = Window().Status();
        status->UpdateNow();
        QCOMPARE(status->CaretText(), place);
        QCOMPARE(status->SelectionText(), selection);
        // The breaks count as characters: 2 + 2 + 3 + 2 = 9. The final CR LF opens a third, empty
        // line.
        QCOMPARE(status->TotalText(), Q(u"共 9 字符，3 行"));
        QCOMPARE(status->EncodingText(), QStringLiteral("windows-936"));
        QCOMPARE(status->LineBreaksText(), QStringLiteral("CRLF"));
    }

    void statusLineShowsEncodingBreaksAndBigSelections()
    {
        app::StatusLine* status = Window().Status();
        Edit()->Push(u"中\nx\r\n");
        Edit()->SelectAll();
        Window().OnChooseEncoding(util::Encoding::Utf8);
        status->UpdateNow();
        QCOMPARE(status->EncodingText(), QStringLiteral("UTF-8"));
        // In UTF-8 the Chinese character takes 3 bytes, and LF, x, CR and LF one each: 5
        // characters, 7 bytes.
        QCOMPARE(status->SelectionText(), Q(u"选中 5 字符，7 字节"));
        // The text holds one lone LF and one CR LF, so neither kind can be named alone.
        QCOMPARE(status->LineBreaksText(), Q(u"混合换行"));

        // A big text and selection are counted off the GUI thread; "…" until then.
        const std::u16string big(std::size_t{3} << 20, u'a');
        Edit()->Push(big);
        Edit()->SelectAll();
        status->UpdateNow();
        // Read straight after UpdateNow, before the event loop runs again; the waiting checks
        // below let the counts arrive.
        QCOMPARE(status->TotalText(), QStringLiteral("…"));
        // 3 times 2 to the 20th is 3145728. A letter a is one byte, so the selection has as many
        // bytes as characters.
        QTRY_COMPARE(status->TotalText(), Q(u"共 3145728 字符，1 行"));
        QTRY_COMPARE(status->SelectionText(), Q(u"选中 3145728 字符，3145728 字节"));
        QCOMPARE(status->LineBreaksText(), Q(u"无换行"));
    }

    // A key typed while a big text is being counted changes the text in place: the count lets go
    // of the text first instead of making the keystroke copy all of it.
    void keystrokeDuringCountDoesNotCopyTheText()
    {
        app::StatusLine* status = Window().Status();
        std::u16string lines;
        // 2 to the 19th lines of 64 units make 33554432 units, enough for the count to be still
        // running when the next key comes.
        for (int line = 0; line < (1 << 19); ++line)
            lines += u"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghij\r\n";  // 64 units
        Edit()->Push(lines);
        // One unit is selected so that the key replaces it: the text does not grow, and growth
        // gives no reason for new storage.
        Edit()->SetSelection(0, 1);
        QTest::keyClick(Edit(), Qt::Key_B);  // the first change may copy: the history holds the text
        Edit()->SetSelection(1, 2);
        status->UpdateNow();  // the totals of the changed text: counted off the GUI thread, for long
        // Without a count still running at this point, the address check below would prove
        // nothing.
        QVERIFY(status->Counting());
        // The address of the text's storage: if it is the same after the key press, the text was
        // changed in place.
        const char16_t* before = Edit()->Buffer().Text().data();
        QTest::keyClick(Edit(), Qt::Key_C);  // overwrites one unit: the text keeps its size
        QCOMPARE(Edit()->Buffer().Text().data(), before);
        // The text began with abc: b over the first unit gave bbc, and c over the second gives
        // bcc.
        QCOMPARE(Edit()->Buffer().Text().substr(0, 3), u"bcc");
        // Letting go of the text must not lose the count: the totals still arrive. The final break
        // adds an empty line to the 524288.
        QTRY_COMPARE(status->TotalText(), Q(u"共 33554432 字符，524289 行"));
    }

    void statusLineSaysHowOperationsEnded_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("outcome");
        // The text is "foo bo", with an o at 1, 2 and 5: three places.
        QTest::addRow("replace counts") << "o" << Q(u"正则替换") << Q(u"替换了 3 处");
        QTest::addRow("replace, bad pattern") << "(" << Q(u"正则替换") << Q(u"表达式有误");
        QTest::addRow("find") << "o" << Q(u"正则查找") << Q(u"找到了");
        // The beep is not heard everywhere: the status line says it too.
        QTest::addRow("find, no match") << "z" << Q(u"正则查找") << Q(u"未找到");
        QTest::addRow("find, bad pattern") << "(" << Q(u"正则查找") << Q(u"表达式有误");
    }

    void statusLineSaysHowOperationsEnded()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, button);
        QFETCH(QString, outcome);
        guitest::TypeOver(Edit(), QStringLiteral("foo bo"));
        guitest::ClickTab(Window(), 3);
        Window().Pages().at(3).pageWindow->findChild<QLineEdit*>(QStringLiteral("pattern"))->setText(pattern);
        // Only a replacement with a bad pattern brings up a modal box. The closer is set before
        // the click, because the click does not return while the box is open.
        if (button == Q(u"正则替换") && pattern == QStringLiteral("("))
            guitest::WhenModalIsUp(&Window(), [](QWidget* box) { box->close(); });
        guitest::FindButton(&Window(), button)->click();
        QCOMPARE(Window().Status()->OutcomeText(), outcome);

        guitest::ClickTab(Window(), 0);
        // A second operation on another page shows that the new outcome takes the place of the old
        // one.
        guitest::FindButton(&Window(), Q(u"大 写"))->click();
        QCOMPARE(Window().Status()->OutcomeText(), Q(u"大 写：完成"));
    }

    void operationOnSelection_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("undone");  // the starting text as recorded
        // Makes one row. When undone is left out, undo is expected to bring back before unchanged.
        const auto row = [](const char* name, int page, const char16_t* caption, std::u16string_view before, int start,
                            int end, std::u16string_view after, std::u16string_view undone = {}) {
            QTest::addRow("%s", name) << page << Q(caption) << Q(before) << start << end << Q(after)
                                      << Q(undone.empty() ? before : undone);
        };
        row("去空格", 0, u"去空格", u"a b c d", 2, 5, u"a bc d");
        row("去换行", 0, u"去换行", u"a\r\nb\r\nc", 0, 4, u"ab\r\nc");
        row("2分组打散", 0, u"2分组打散", u"id=414243;", 3, 9, u"id=41 42 43;");
        row("8分组打散", 0, u"8分组打散", u"[4142434445464748]", 1, 17, u"[41424344 45464748]");
        // The selected " 01 02" first becomes 0102, then 01 XOR 02 gives 03. Undo goes back to the
        // text without the spaces, hence the separate undone value.
        row("Hex行XOR (spaces of the selection deleted first)", 0, u"Hex行XOR", u"x 01 02 y", 1, 7, u"x03 y",
            u"x0102 y");
        // The expected text is built with the program's own conversion, so this row checks where
        // the result is put, not the conversion itself.
        const std::u16string columns = u"k\r\n" + ops::HexLinesToColumns(u"0102") + u"\r\nk";
        row("Hex行转列", 0, u"Hex行转列", u"k\r\n0102\r\nk", 3, 7, columns);
        // 1.5 as a 32-bit float is 3FC00000; its bytes, lowest first, are 00 00 C0 3F.
        row("Float字节", 0, u"Float字节", u"f = 1.5;", 4, 7, u"f = 0000C03F;");
        // Each selected line is reversed by itself, and the break between the two stays where it
        // was.
        row("翻 转", 0, u"翻 转", u"x\r\nab\r\ncd\r\ny", 3, 9, u"x\r\nba\r\ndc\r\ny");
        row("BinToHex", 0, u"BinToHex", u"b01000001b", 1, 9, u"b41b");
        row("ASCII(Hex)", 0, u"ASCII(Hex)", u"<AB>", 1, 3, u"<41 42>");
        row("HexToChar", 0, u"HexToChar", u"<41 42>", 1, 6, u"<AB>", u"<4142>");
        row("大 写", 0, u"大 写", u"ab cd ef", 3, 5, u"ab CD ef");
        // The start lies behind the end, so the caret is at the front of the selection; the
        // operation must treat it like a forward one.
        row("小 写, selected backwards", 0, u"小 写", u"AB CD EF", 5, 3, u"AB cd EF");
        row("大小互换", 0, u"大小互换", u"aB cD", 0, 2, u"Ab cD");
        row("To char[]", 1, u"To char[]", u"1ab2", 1, 3, u"1char __str_Array_Varnolite[] = \"ab\";2");
        row("To TCHAR[]", 1, u"To TCHAR[]", u"1ab2", 1, 3, u"1TCHAR __str_Array_Varnolite[] = TEXT(\"ab\");2");
        row("To Java String", 1, u"To Java String", u"1ab2", 1, 3, u"1String strJavaString_Varnolite = \"ab\";2");
        const std::u16string buffer = u"1" + ops::MakeStringLiteral(u"ab", ops::LiteralKind::JavaStringBuffer) + u"2";
        row("StringBuffer", 1, u"StringBuffer", u"1ab2", 1, 3, buffer);
        const std::u16string single = u"1" + ops::MakeStringLiteral(u"ab", ops::LiteralKind::JavaSingleLine) + u"2";
        row("SingleLine", 1, u"SingleLine", u"1ab2", 1, 3, single);
        row("数值 | 文本", 2, u"数值 | 文本", u"12ab 3m", 0, 4, u"12|ab 3m");
        // Only the two letters inside 2 to 5 get brackets; the matches on either side stay.
        row("正则替换", 3, u"正则替换", u"a a a a", 2, 5, u"a [a] [a] a");
    }

    void operationOnSelection()
    {
        QFETCH(int, page);
        QFETCH(QString, caption);
        QFETCH(QString, before);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, after);
        QFETCH(QString, undone);
        Window().SelectionOnlyCheck()->click();
        QVERIFY(Window().SelectionOnly());
        guitest::TypeOver(Edit(), before);
        Edit()->SetSelection(static_cast<std::size_t>(start), static_cast<std::size_t>(end));
        guitest::ClickTab(Window(), page);
        // Only the regex page needs input of its own. In the format, $& stands for the whole
        // match, so a becomes [a].
        if (page == 3) {
            QWidget* regexPage = Window().Pages().at(3).pageWindow;
            regexPage->findChild<QLineEdit*>(QStringLiteral("pattern"))->setText(QStringLiteral("a"));
            regexPage->findChild<QLineEdit*>(QStringLiteral("format"))->setText(QStringLiteral("[$&]"));
        }
        guitest::FindButton(&Window(), caption)->click();

        QCOMPARE(Shown(Edit()), after);
        // Two steps can be undone, the typed text and the operation. Rows whose spaces are deleted
        // first have no extra step for that.
        QCOMPARE(Counters(Window()), QStringLiteral("2,0"));
        // The result is selected: everything from the selection's start up to the untouched tail.
        const std::size_t tail = static_cast<std::size_t>(before.size() - std::max(start, end));
        QCOMPARE(Edit()->SelectionStart(), static_cast<std::size_t>(std::min(start, end)));
        QCOMPARE(Edit()->SelectionEnd(), static_cast<std::size_t>(after.size()) - tail);

        Window().UndoButton()->click();
        QCOMPARE(Shown(Edit()), undone);
        // The undone operation moves from the undo count to the redo count, and the typed text
        // stays undoable.
        QCOMPARE(Counters(Window()), QStringLiteral("1,1"));
    }

    // The choice is kept in the configuration for the next run.
    void selectionOnlyIsRemembered()
    {
        // The working folder is new, so this is the state without a kept choice.
        QVERIFY(!Window().SelectionOnlyCheck()->isChecked());
        Window().SelectionOnlyCheck()->click();
        // Read right after the click, so the choice must be written at once and not when the
        // window closes.
        QVERIFY(guitest::ReadFile(QStringLiteral("__OrviTools_config__.cfg")).contains("workspace_selection_only=1"));
        workspace::ScriptedDialogs dialogs;
        // A second window in the same folder stands for the next run. It is only initialised, not
        // shown, since the check box must already be set by then.
        COrviToolsDlg next(dialogs);
        next.OnInitDialog();
        QVERIFY(next.SelectionOnlyCheck()->isChecked());
        QVERIFY(next.SelectionOnly());
    }
};

// Makes the program's main(). The .moc file is included below because the class with Q_OBJECT is
// defined in this source file.
QTEST_MAIN(FindStatusTest)
#include "FindStatusTest.moc"
