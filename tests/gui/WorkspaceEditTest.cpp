// The workspace edit control: pushing a text in and pulling it back unchanged, what the keys,
// input methods and the mouse do to the text and the caret, its own undo, the clipboard,
// selections in workspace positions, wrapped rows, and a line of three million characters.

#include <QClipboard>
#include <QFontDatabase>
#include <QInputMethodEvent>

#include "GuiTestSupport.h"

using guitest::Q;

namespace {

// One key press of a scripted typing session: a key with modifiers, or text typed as it stands.
struct Stroke {
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QString text;
};
Stroke Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return {key, modifiers, {}};
}
Stroke Type(const QString& text)
{
    return {Qt::Key_unknown, Qt::NoModifier, text};
}

void Play(app::WorkspaceEdit& edit, const QList<Stroke>& strokes)
{
    for (const Stroke& stroke : strokes) {
        if (stroke.text.isEmpty())
            QTest::keyClick(&edit, stroke.key, stroke.modifiers);
        else
            QTest::keyClicks(&edit, stroke.text);
    }
}

// One event from an input method: the text it is composing, and the text it commits.
struct Composition {
    QString preedit;
    QString commit;
};

void Compose(app::WorkspaceEdit& edit, const Composition& composition)
{
    QInputMethodEvent event(composition.preedit, {});
    event.setCommitString(composition.commit);
    QCoreApplication::sendEvent(&edit, &event);
}

QVariant Query(const app::WorkspaceEdit& edit, Qt::InputMethodQuery query)
{
    return static_cast<const QWidget&>(edit).inputMethodQuery(query);
}

}  // namespace

Q_DECLARE_METATYPE(QList<Stroke>)
Q_DECLARE_METATYPE(QList<Composition>)

class WorkspaceEditTest : public QObject {
    Q_OBJECT

private:
    static QString Pulled(const app::WorkspaceEdit& edit)
    {
        std::u16string field = u"stale";
        edit.Pull(field);
        return Q(field);
    }

    // A control as the window makes it: fixed-pitch face, the window's size.
    static std::unique_ptr<app::WorkspaceEdit> MakeEdit(bool wrap, int width = 400)
    {
        auto edit = std::make_unique<app::WorkspaceEdit>(wrap, nullptr);
        edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        edit->resize(width, 200);
        return edit;
    }

private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rows");
        QTest::addRow("empty") << Q(u"") << 1;
        QTest::addRow("two lines") << Q(u"a\r\nb") << 2;
        QTest::addRow("final line break and empty lines") << Q(u"\r\na\r\n\r\n\r\nb\r\n") << 6;
        QTest::addRow("tabs") << Q(u"\ta\t\tb\t") << 1;
        QTest::addRow("outside the BMP") << Q(u"x\U0001F600y\U00020000") << 1;
        QTest::addRow("a lone surrogate") << Q(u"a\xD800"
                                               u"b")
                                          << 1;
        QTest::addRow("vertical tab, form feed, escape") << Q(u"a\vb\fc\x1b"
                                                              u"d")
                                                         << 1;
        QTest::addRow("NUL") << Q(std::u16string_view(u"a\0b\r\n\0", 6)) << 2;
        QTest::addRow("lone CR") << Q(u"a\rb") << 2;
        QTest::addRow("lone LF") << Q(u"a\nb") << 2;
        QTest::addRow("CR CR LF") << Q(u"a\r\r\nb") << 3;
        QTest::addRow("LF CR") << Q(u"a\n\rb") << 3;
        QTest::addRow("separators U+2028 and U+2029 are characters") << Q(u"a\u2028b\u2029c") << 1;
        QTest::addRow("byte-order mark and no-break space") << Q(u"\uFEFFa\u00A0b") << 1;
        QTest::addRow("Chinese") << Q(u"中文\r\n第二行") << 2;
    }

    // Every text comes back exactly, before and after the user types (a character typed and
    // erased); lone CR and LF show as line breaks and stay what they are.
    void roundTrip()
    {
        QFETCH(QString, text);
        QFETCH(int, rows);
        auto edit = MakeEdit(false);
        edit->Push(app::ToU16String(text));
        QCOMPARE(Pulled(*edit), text);
        QCOMPARE(edit->RowCount(), static_cast<std::size_t>(rows));
        QVERIFY(!edit->Typed());

        QTest::keyClick(edit.get(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(edit.get(), Qt::Key_Z);
        QTest::keyClick(edit.get(), Qt::Key_Backspace);
        QVERIFY(edit->Typed());
        QCOMPARE(Pulled(*edit), text);
    }

    void keys_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QList<Stroke>>("strokes");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("caretAfter");
        QTest::addColumn<int>("anchorAfter");
        const auto ctrl = Qt::ControlModifier;
        const auto shift = Qt::ShiftModifier;
        QTest::addRow("typing and Enter")
            << Q(u"") << 0 << QList{Type("ab"), Key(Qt::Key_Return), Type("cd")} << Q(u"ab\r\ncd") << 6 << 6;
        QTest::addRow("Shift+Enter is an ordinary line break")
            << Q(u"ab") << 1 << QList{Key(Qt::Key_Return, shift)} << Q(u"a\r\nb") << 3 << 3;
        QTest::addRow("Tab types a tab") << Q(u"ab") << 1 << QList{Key(Qt::Key_Tab)} << Q(u"a\tb") << 2 << 2;
        QTest::addRow("Backspace takes a whole CR LF")
            << Q(u"ab\r\ncd") << 4 << QList{Key(Qt::Key_Backspace)} << Q(u"abcd") << 2 << 2;
        QTest::addRow("Delete takes a whole CR LF")
            << Q(u"ab\r\ncd") << 2 << QList{Key(Qt::Key_Delete)} << Q(u"abcd") << 2 << 2;
        QTest::addRow("Backspace takes a whole surrogate pair")
            << Q(u"a\U0001F600b") << 3 << QList{Key(Qt::Key_Backspace)} << Q(u"ab") << 1 << 1;
        QTest::addRow("Backspace takes CR LF, then the character before it")
            << Q(u"a\r\nb") << 3 << QList{Key(Qt::Key_Backspace), Key(Qt::Key_Backspace)} << Q(u"b") << 0 << 0;
        QTest::addRow("Left steps over CR LF in one")
            << Q(u"ab\r\ncd") << 4 << QList{Key(Qt::Key_Left)} << Q(u"ab\r\ncd") << 2 << 2;
        QTest::addRow("Shift+Right selects a surrogate pair whole")
            << Q(u"\U0001F600x") << 0 << QList{Key(Qt::Key_Right, shift)} << Q(u"\U0001F600x") << 2 << 0;
        QTest::addRow("typing replaces the selection")
            << Q(u"hello") << 0 << QList{Key(Qt::Key_Right, shift), Key(Qt::Key_Right, shift), Type("J")} << Q(u"Jllo")
            << 1 << 1;
        QTest::addRow("Ctrl+Backspace deletes a word")
            << Q(u"one two") << 7 << QList{Key(Qt::Key_Backspace, ctrl)} << Q(u"one ") << 4 << 4;
        QTest::addRow("Ctrl+Right goes to the next word")
            << Q(u"one two") << 0 << QList{Key(Qt::Key_Right, ctrl)} << Q(u"one two") << 4 << 4;
        QTest::addRow("Down and Down keep the column over a short line")
            << Q(u"abcd\r\nx\r\nabcd") << 3 << QList{Key(Qt::Key_Down), Key(Qt::Key_Down)} << Q(u"abcd\r\nx\r\nabcd")
            << 12 << 12;
        QTest::addRow("Down counts wide characters as two columns")
            << Q(u"中文ab\r\nabcdefgh") << 3 << QList{Key(Qt::Key_Down)} << Q(u"中文ab\r\nabcdefgh") << 11 << 11;
        QTest::addRow("Up on the first line goes to the start")
            << Q(u"abc\r\nd") << 2 << QList{Key(Qt::Key_Up)} << Q(u"abc\r\nd") << 0 << 0;
        QTest::addRow("Home and Shift+End select the line")
            << Q(u"ab\r\ncde\r\nf") << 5 << QList{Key(Qt::Key_Home), Key(Qt::Key_End, shift)} << Q(u"ab\r\ncde\r\nf")
            << 7 << 4;
        QTest::addRow("Ctrl+Shift+Home selects to the start")
            << Q(u"ab\r\ncd") << 5 << QList{Key(Qt::Key_Home, ctrl | shift)} << Q(u"ab\r\ncd") << 0 << 5;
        QTest::addRow("Ctrl+Z undoes the typing, Ctrl+Y redoes it")
            << Q(u"x") << 1 << QList{Type("abc"), Key(Qt::Key_Z, ctrl), Key(Qt::Key_Y, ctrl)} << Q(u"xabc") << 4 << 4;
        QTest::addRow("Ctrl+Z undoes a run of Backspaces at once")
            << Q(u"hello") << 5
            << QList{Key(Qt::Key_Backspace), Key(Qt::Key_Backspace), Key(Qt::Key_Backspace), Key(Qt::Key_Z, ctrl)}
            << Q(u"hello") << 5 << 5;
        QTest::addRow("Ctrl+Z undoes a deleted selection")
            << Q(u"hello") << 0 << QList{Key(Qt::Key_End, shift), Key(Qt::Key_Delete), Key(Qt::Key_Z, ctrl)}
            << Q(u"hello") << 5 << 0;
        QTest::addRow("Escape changes nothing") << Q(u"ab") << 1 << QList{Key(Qt::Key_Escape)} << Q(u"ab") << 1 << 1;
    }

    void keys()
    {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(QList<Stroke>, strokes);
        QFETCH(QString, after);
        QFETCH(int, caretAfter);
        QFETCH(int, anchorAfter);
        for (const bool wrap : {false, true}) {
            auto edit = MakeEdit(wrap);
            edit->Push(app::ToU16String(text));
            edit->SetSelection(static_cast<std::size_t>(caret), static_cast<std::size_t>(caret));
            Play(*edit, strokes);
            const QByteArray where = wrap ? "with wrap" : "without wrap";
            QVERIFY2(Q(edit->Text()) == after, where + ": " + Q(edit->Text()).toUtf8());
            QVERIFY2(edit->Caret() == static_cast<std::size_t>(caretAfter), where);
            const std::size_t anchor =
                edit->Caret() == edit->SelectionEnd() ? edit->SelectionStart() : edit->SelectionEnd();
            QVERIFY2(anchor == static_cast<std::size_t>(anchorAfter), where);
        }
    }

    void inputMethod_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QList<Composition>>("events");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("caretAfter");
        QTest::addColumn<QString>("preeditAfter");
        QTest::addColumn<QString>("afterUndo");
        QTest::addRow("a pre-edit shows at the caret and types nothing")
            << Q(u"ab") << 1 << 1 << QList<Composition>{{Q(u"zhong"), {}}} << Q(u"ab") << 1 << Q(u"zhong") << Q(u"ab");
        QTest::addRow("a commit types at the caret and ends the pre-edit")
            << Q(u"ab") << 1 << 1 << QList<Composition>{{Q(u"z"), {}}, {Q(u"zh"), {}}, {{}, Q(u"中")}} << Q(u"a中b")
            << 2 << Q(u"") << Q(u"ab");
        QTest::addRow("commits in a row are one undo step")
            << Q(u"x") << 1 << 1 << QList<Composition>{{{}, Q(u"中")}, {{}, Q(u"文")}, {{}, Q(u"字")}} << Q(u"x中文字")
            << 4 << Q(u"") << Q(u"x");
        QTest::addRow("a commit and the next pre-edit in one event")
            << Q(u"") << 0 << 0 << QList<Composition>{{Q(u"wen"), Q(u"中")}} << Q(u"中") << 1 << Q(u"wen") << Q(u"");
        QTest::addRow("a commit replaces the selection, undo brings it back")
            << Q(u"hello world") << 11 << 6 << QList<Composition>{{Q(u"shi"), {}}, {{}, Q(u"世界")}} << Q(u"hello 世界")
            << 8 << Q(u"") << Q(u"hello world");
        QTest::addRow("a commit's line breaks become CR LF")
            << Q(u"") << 0 << 0 << QList<Composition>{{{}, Q(u"a\nb\rc")}} << Q(u"a\r\nb\r\nc") << 7 << Q(u"")
            << Q(u"");
        QTest::addRow("a commit beyond the BMP") << Q(u"x") << 1 << 1 << QList<Composition>{{{}, Q(u"\U00020000")}}
                                                 << Q(u"x\U00020000") << 3 << Q(u"") << Q(u"x");
        QTest::addRow("a cancelled pre-edit leaves nothing")
            << Q(u"ab") << 2 << 2 << QList<Composition>{{Q(u"zh"), {}}, {{}, {}}} << Q(u"ab") << 2 << Q(u"")
            << Q(u"ab");
    }

    // Input methods are how most of our users type Chinese: the text being composed shows at the
    // caret without changing the text, and what the input method commits is typed there, over the
    // selection, as one undo step with the typing around it.
    void inputMethod()
    {
        QFETCH(QString, text);
        QFETCH(int, anchor);
        QFETCH(int, caret);
        QFETCH(QList<Composition>, events);
        QFETCH(QString, after);
        QFETCH(int, caretAfter);
        QFETCH(QString, preeditAfter);
        QFETCH(QString, afterUndo);
        for (const bool wrap : {false, true}) {
            auto edit = MakeEdit(wrap);
            edit->show();
            edit->Push(app::ToU16String(text));
            edit->SetSelection(static_cast<std::size_t>(anchor), static_cast<std::size_t>(caret));
            for (const Composition& event : events)
                Compose(*edit, event);
            const QByteArray where = wrap ? "with wrap" : "without wrap";
            QVERIFY2(Q(edit->Text()) == after, where + ": " + Q(edit->Text()).toUtf8());
            QVERIFY2(edit->Caret() == static_cast<std::size_t>(caretAfter), where);
            QVERIFY2(edit->Preedit() == preeditAfter, where);
            QVERIFY2(edit->Typed() == (after != text), where);
            edit->grab();  // drawing the pre-edit at the caret
            QTest::keyClick(edit.get(), Qt::Key_Z, Qt::ControlModifier);
            QVERIFY2(Q(edit->Text()) == afterUndo, where + ": " + Q(edit->Text()).toUtf8());
        }
    }

    // A commit and the keys typed around it run together into one undo step.
    void inputMethodAndKeysAreOneRun()
    {
        auto edit = MakeEdit(false);
        edit->Push(u"start ");
        edit->SetSelection(6, 6);
        QTest::keyClicks(edit.get(), QStringLiteral("ab"));
        Compose(*edit, {{}, Q(u"中文")});
        QTest::keyClicks(edit.get(), QStringLiteral("cd"));
        QCOMPARE(Q(edit->Text()), Q(u"start ab中文cd"));
        QTest::keyClick(edit.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Q(edit->Text()), Q(u"start "));
        QCOMPARE(edit->Caret(), std::size_t{6});
        QTest::keyClick(edit.get(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(Q(edit->Text()), Q(u"start ab中文cd"));
    }

    // What the input method is told: the caret's line around the caret, the caret and the anchor
    // within it, and the selection.
    void inputMethodQuery()
    {
        auto edit = MakeEdit(false);
        edit->Push(u"first\r\nsecond line\r\nthird");
        edit->SetSelection(7, 13);
        QCOMPARE(Query(*edit, Qt::ImEnabled).toBool(), true);
        QCOMPARE(Query(*edit, Qt::ImSurroundingText).toString(), Q(u"second line"));
        QCOMPARE(Query(*edit, Qt::ImCursorPosition).toInt(), 6);
        QCOMPARE(Query(*edit, Qt::ImAnchorPosition).toInt(), 0);
        QCOMPARE(Query(*edit, Qt::ImCurrentSelection).toString(), Q(u"second"));

        Compose(*edit, {{}, Q(u"第二")});
        QCOMPARE(Query(*edit, Qt::ImSurroundingText).toString(), Q(u"第二 line"));
        QCOMPARE(Query(*edit, Qt::ImCursorPosition).toInt(), 2);
        QCOMPARE(Query(*edit, Qt::ImAnchorPosition).toInt(), 2);
        QCOMPARE(Query(*edit, Qt::ImCurrentSelection).toString(), Q(u""));
    }

    void selection_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("readStart");
        QTest::addColumn<int>("readEnd");
        QTest::addColumn<QString>("selected");
        QTest::addRow("second line") << 4 << 6 << 4 << 6 << Q(u"cd");
        QTest::addRow("across two line breaks") << 5 << 11 << 5 << 11 << Q(u"d\r\n\r\ne");
        QTest::addRow("the CR alone") << 2 << 3 << 2 << 3 << Q(u"\r");
        QTest::addRow("a caret inside a line break stays there") << 3 << 3 << 3 << 3 << Q(u"");
        QTest::addRow("backwards") << 6 << 4 << 4 << 6 << Q(u"cd");
        QTest::addRow("beyond the end") << 20 << 25 << 12 << 12 << Q(u"");
    }

    // A selection set from outside reads back exactly as it was given (inside a CR LF too), so
    // Find goes on from exactly the end of its match.
    void selection()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, readStart);
        QFETCH(int, readEnd);
        QFETCH(QString, selected);
        auto edit = MakeEdit(false);
        edit->Push(u"ab\r\ncd\r\n\r\nef");
        edit->SetSelection(static_cast<std::size_t>(start), static_cast<std::size_t>(end));
        QCOMPARE(static_cast<int>(edit->SelectionStart()), readStart);
        QCOMPARE(static_cast<int>(edit->SelectionEnd()), readEnd);
        QCOMPARE(Q(edit->SelectedText()), selected);
        edit->grab();  // drawing a selection that ends inside a line break
    }

    // Pushing the text the control already shows leaves the caret and the typing history alone;
    // a new text, or the pushed text again after typing, resets both.
    void push()
    {
        auto edit = MakeEdit(false);
        edit->Push(u"hello world");
        edit->SetSelection(6, 11);
        edit->Push(u"hello world");
        QCOMPARE(Q(edit->SelectedText()), QStringLiteral("world"));
        edit->Push(u"other");
        QCOMPARE(edit->SelectionStart(), std::size_t{0});
        QCOMPARE(edit->SelectionEnd(), std::size_t{0});

        QTest::keyClicks(edit.get(), QStringLiteral("typed "));
        edit->Push(u"other");
        QCOMPARE(Q(edit->Text()), QStringLiteral("other"));
        QVERIFY(!edit->Typed());
        QTest::keyClick(edit.get(), Qt::Key_Z, Qt::ControlModifier);  // nothing left to undo
        QCOMPARE(Q(edit->Text()), QStringLiteral("other"));
    }

    // The clipboard holds LF line breaks, as other programs expect; a paste becomes CR LF.
    void clipboard()
    {
        auto edit = MakeEdit(false);
        edit->Push(u"ab\r\ncd");
        edit->SelectAll();
        edit->Copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("ab\ncd"));

        QGuiApplication::clipboard()->setText(QStringLiteral("x\ny\r\nz\r"));
        edit->SetSelection(2, 2);
        edit->Paste();
        QCOMPARE(Q(edit->Text()), Q(u"abx\r\ny\r\nz\r\n\r\ncd"));

        edit->SetSelection(0, 2);
        edit->Cut();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("ab"));
        QCOMPARE(Q(edit->Text()), Q(u"x\r\ny\r\nz\r\n\r\ncd"));
    }

    // A click puts the caret where it points; Shift+click and a drag select; a double click
    // selects a word.
    void mouse()
    {
        auto edit = MakeEdit(false);
        edit->Push(u"first line\r\nsecond line\r\nthird");
        edit->show();
        QWidget* viewport = edit->viewport();
        const int rowHeight = QFontMetrics(edit->font()).lineSpacing();
        const QPoint secondRowEnd(viewport->width() - 5, rowHeight + rowHeight / 2);
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, secondRowEnd);
        QCOMPARE(edit->Caret(), std::size_t{23});
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, QPoint(1, rowHeight / 2));
        QCOMPARE(Q(edit->SelectedText()), Q(u"first line\r\nsecond line"));
        QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(1, 2 * rowHeight + rowHeight / 2));
        QCOMPARE(Q(edit->SelectedText()), QStringLiteral("third"));
    }

    // With wrap, a long line takes several rows, broken after a blank where there is one; the
    // text itself does not change, and a narrower control takes more rows.
    void wrappedRows()
    {
        const std::u16string line = u"alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi";
        auto edit = MakeEdit(true, 200);
        edit->Push(line + u"\r\n" + line);  // while hidden, as the window pushes it
        edit->show();
        const std::size_t rows = edit->RowCount();
        QVERIFY2(rows >= 6 && rows % 2 == 0, QByteArray::number(qulonglong(rows)));
        edit->resize(400, 200);
        QVERIFY(edit->RowCount() < rows);
        QCOMPARE(Q(edit->Text()), Q(line + u"\r\n" + line));

        // The caret moves down row by row through the wrapped line, then to the next line.
        edit->SetSelection(0, 0);
        std::size_t previous = 0;
        for (std::size_t row = 1; row < edit->RowCount() / 2; ++row) {
            QTest::keyClick(edit.get(), Qt::Key_Down);
            QVERIFY(edit->Caret() > previous && edit->Caret() < line.size());
            previous = edit->Caret();
        }
        QTest::keyClick(edit.get(), Qt::Key_Down);
        QVERIFY(edit->Caret() > line.size());
        edit->grab();
    }

    // A hex dump of a megabyte is one line of three million characters: the control takes it,
    // moves to its end and types there, with or without wrap (the speed is measured in the
    // window benchmark).
    void oneVeryLongLine()
    {
        std::u16string text;
        text.reserve(3'000'000);
        for (int i = 0; i < 1'000'000; ++i)
            text += u"4F ";
        for (const bool wrap : {false, true}) {
            auto edit = MakeEdit(wrap);
            edit->show();
            edit->Push(text);
            QTest::keyClick(edit.get(), Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(edit.get(), QStringLiteral("end"));
            QCOMPARE(edit->Text().size(), text.size() + 3);
            QCOMPARE(Q(edit->Text().substr(text.size() - 3)), QStringLiteral("4F end"));
            edit->grab();
            QTest::keyClick(edit.get(), Qt::Key_Home, Qt::ControlModifier);
            QTest::keyClick(edit.get(), Qt::Key_Delete);
            QCOMPARE(edit->Text().substr(0, 3), std::u16string(u"F 4"));
        }
    }
};

QTEST_MAIN(WorkspaceEditTest)
#include "WorkspaceEditTest.moc"
