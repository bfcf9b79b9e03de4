// The workspace edit control: pushing a text in and pulling it back, and selections in
// workspace positions (CR LF counting two) against the control's own positions.

#include <QTextCursor>

#include "GuiTestSupport.h"

using guitest::Q;

class WorkspaceEditTest : public QObject {
    Q_OBJECT

private:
    // Marks the control as typed in without changing its text: a character typed and erased.
    static void TypeAndErase(app::WorkspaceEdit& edit)
    {
        edit.moveCursor(QTextCursor::End);
        QTest::keyClick(&edit, Qt::Key_Z);
        QTest::keyClick(&edit, Qt::Key_Backspace);
    }

    static QString Pulled(const app::WorkspaceEdit& edit)
    {
        std::u16string field = u"stale";
        edit.Pull(field);
        return Q(field);
    }

private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addRow("empty") << Q(u"");
        QTest::addRow("two lines") << Q(u"a\r\nb");
        QTest::addRow("final line break and empty lines") << Q(u"\r\na\r\n\r\n\r\nb\r\n");
        QTest::addRow("only line breaks") << Q(u"\r\n\r\n");
        QTest::addRow("tabs") << Q(u"\ta\t\tb\t");
        QTest::addRow("outside the BMP") << Q(u"x\U0001F600y\U00020000");
        QTest::addRow("ideographic space") << Q(u"模\u3000式");
        QTest::addRow("vertical tab, form feed, escape") << Q(u"a\vb\fc\x1b" u"d");
        QTest::addRow("NUL") << Q(std::u16string_view(u"a\0b\r\n\0", 6));
        QTest::addRow("line separator U+2028") << Q(u"a\u2028b");
        QTest::addRow("no-break space") << Q(u"a\u00A0b");
        QTest::addRow("leading byte-order mark") << Q(u"\uFEFFtext");
        QTest::addRow("Chinese") << Q(u"中文\r\n第二行");
    }

    // Any text whose line breaks are CR LF comes back unchanged, whether or not the user typed
    // in the control since it was pushed.
    void roundTrip()
    {
        QFETCH(QString, text);
        app::WorkspaceEdit edit(false, nullptr);
        edit.Push(app::ToU16String(text));
        QCOMPARE(Pulled(edit), text);

        TypeAndErase(edit);
        QVERIFY(edit.document()->isModified());
        QCOMPARE(Pulled(edit), text);
    }

    void breaksTheControlCannotKeep_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("afterTyping");
        QTest::addRow("lone CR") << Q(u"a\rb") << 2 << Q(u"a\r\nb");
        QTest::addRow("lone LF") << Q(u"a\nb") << 2 << Q(u"a\r\nb");
        QTest::addRow("CR CR LF") << Q(u"a\r\r\nb") << 3 << Q(u"a\r\n\r\nb");
        QTest::addRow("paragraph separator U+2029") << Q(u"a\u2029b") << 2 << Q(u"a\r\nb");
    }

    // A lone CR or LF (or U+2029) shows as a line break. Until the user types, the workspace
    // keeps it exactly; after typing, the text is read from the control and it is CR LF.
    void breaksTheControlCannotKeep()
    {
        QFETCH(QString, text);
        QFETCH(int, lines);
        QFETCH(QString, afterTyping);
        app::WorkspaceEdit edit(false, nullptr);
        edit.Push(app::ToU16String(text));
        QCOMPARE(edit.document()->blockCount(), lines);
        QCOMPARE(Pulled(edit), text);

        TypeAndErase(edit);
        QCOMPARE(Pulled(edit), afterTyping);
    }

    void typedLineBreakIsCrLf()
    {
        app::WorkspaceEdit edit(false, nullptr);
        QTest::keyClicks(&edit, QStringLiteral("ab"));
        QTest::keyClick(&edit, Qt::Key_Return);
        QTest::keyClicks(&edit, QStringLiteral("cd"));
        QCOMPARE(Pulled(edit), Q(u"ab\r\ncd"));
    }

    void selection_data()
    {
        // The text: a b CR LF c d CR LF CR LF e f, 12 units; in the control a b | c d | | e f, 9 positions.
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("controlStart");
        QTest::addColumn<int>("controlEnd");
        QTest::addColumn<int>("readStart");
        QTest::addColumn<int>("readEnd");
        QTest::addRow("first line") << 0 << 2 << 0 << 2 << 0 << 2;
        QTest::addRow("second line") << 4 << 6 << 3 << 5 << 4 << 6;
        QTest::addRow("after an empty line") << 10 << 12 << 7 << 9 << 10 << 12;
        QTest::addRow("a line break") << 2 << 4 << 2 << 3 << 2 << 4;
        QTest::addRow("across two line breaks") << 5 << 11 << 4 << 8 << 5 << 11;
        QTest::addRow("the CR alone shows the whole line break") << 2 << 3 << 2 << 3 << 2 << 3;
        QTest::addRow("the LF alone shows the whole line break") << 3 << 4 << 2 << 3 << 3 << 4;
        QTest::addRow("a caret inside a line break stands before it") << 3 << 3 << 2 << 2 << 3 << 3;
        QTest::addRow("backwards") << 6 << 4 << 3 << 5 << 4 << 6;
        QTest::addRow("beyond the end") << 20 << 25 << 9 << 9 << 12 << 12;
        QTest::addRow("caret at the start") << 0 << 0 << 0 << 0 << 0 << 0;
    }

    // SetSelection takes workspace positions, the control shows the same characters, and the
    // selection reads back in workspace positions.
    void selection()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, controlStart);
        QFETCH(int, controlEnd);
        QFETCH(int, readStart);
        QFETCH(int, readEnd);
        app::WorkspaceEdit edit(false, nullptr);
        edit.Push(u"ab\r\ncd\r\n\r\nef");
        edit.SetSelection(static_cast<std::size_t>(start), static_cast<std::size_t>(end));
        QCOMPARE(edit.textCursor().selectionStart(), controlStart);
        QCOMPARE(edit.textCursor().selectionEnd(), controlEnd);
        QCOMPARE(static_cast<int>(edit.SelectionStart()), readStart);
        QCOMPARE(static_cast<int>(edit.SelectionEnd()), readEnd);
    }

    // Once the user moves the caret, the selection is read from the control.
    void selectionChangedByTheUser()
    {
        app::WorkspaceEdit edit(false, nullptr);
        edit.Push(u"ab\r\ncd");
        edit.SetSelection(3, 4);
        QTextCursor cursor = edit.textCursor();
        cursor.setPosition(4);
        edit.setTextCursor(cursor);
        QCOMPARE(static_cast<int>(edit.SelectionStart()), 5);
        QCOMPARE(static_cast<int>(edit.SelectionEnd()), 5);
    }

    // Selections made by the user after typing read back against the typed text.
    void selectionAfterTyping()
    {
        app::WorkspaceEdit edit(false, nullptr);
        edit.Push(u"ab");
        edit.moveCursor(QTextCursor::End);
        QTest::keyClick(&edit, Qt::Key_Return);
        QTest::keyClicks(&edit, QStringLiteral("cd"));
        QTextCursor cursor = edit.textCursor();
        cursor.setPosition(3);
        cursor.setPosition(5, QTextCursor::KeepAnchor);
        edit.setTextCursor(cursor);
        QCOMPARE(static_cast<int>(edit.SelectionStart()), 4);
        QCOMPARE(static_cast<int>(edit.SelectionEnd()), 6);
    }

    void selectAll()
    {
        app::WorkspaceEdit edit(false, nullptr);
        edit.Push(u"ab\r\ncd");
        edit.SelectAll();
        QCOMPARE(edit.textCursor().selectedText(), Q(u"ab\u2029cd"));
        QCOMPARE(static_cast<int>(edit.SelectionStart()), 0);
        QCOMPARE(static_cast<int>(edit.SelectionEnd()), 6);
    }

    // Pushing the text the control already shows leaves the caret alone; a new text resets it.
    void pushingTheSameTextKeepsTheSelection()
    {
        app::WorkspaceEdit edit(false, nullptr);
        edit.Push(u"hello world");
        edit.SetSelection(6, 11);
        edit.Push(u"hello world");
        QCOMPARE(edit.textCursor().selectedText(), QStringLiteral("world"));
        edit.Push(u"other");
        QVERIFY(!edit.textCursor().hasSelection());
        QCOMPARE(guitest::Shown(&edit), QStringLiteral("other"));
    }

    // Typed text replaced by a push of the text that was pushed before is shown again.
    void pushAfterTypingShowsThePushedText()
    {
        app::WorkspaceEdit edit(false, nullptr);
        edit.Push(u"same");
        QTest::keyClicks(&edit, QStringLiteral("typed"));
        edit.Push(u"same");
        QCOMPARE(guitest::Shown(&edit), QStringLiteral("same"));
    }
};

QTEST_MAIN(WorkspaceEditTest)
#include "WorkspaceEditTest.moc"
