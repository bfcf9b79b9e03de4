// The workspace edit control: pushing a text in and pulling it back unchanged, what the keys,
// input methods and the mouse do to the text and the caret, its own undo, the clipboard and the
// X primary selection, selections in workspace positions, wrapped rows (by the line-breaking
// rules), a line of three million characters, big changes handed to the window's long work,
// and what assistive technologies read and do through its accessible interface.

#include <QAccessible>
#include <QClipboard>
#include <QFontDatabase>
#include <QInputMethodEvent>
#include <QStyleHints>

#include <thread>

#include "app/SharedTextMimeData.h"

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

QAccessibleTextInterface* TextInterface(app::WorkspaceEdit& edit)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&edit);
    return accessible != nullptr ? accessible->textInterface() : nullptr;
}

// Every row of the control as assistive technologies read it, line by line from the start.
QStringList AccessibleRows(app::WorkspaceEdit& edit)
{
    QAccessibleTextInterface* text = TextInterface(edit);
    QStringList rows;
    int start = 0;
    int end = 0;
    rows << text->textAtOffset(0, QAccessible::LineBoundary, &start, &end);
    while (end < text->characterCount()) {
        rows << text->textAfterOffset(start, QAccessible::LineBoundary, &start, &end);
        if (rows.size() > 1000)
            break;
    }
    return rows;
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

    // A selection on the clipboard is handed over as the control's own text: other programs get
    // it with LF line breaks when they ask; a paste here takes it back as it was.
    void clipboardSharesBigSelections_data()
    {
        QTest::addColumn<std::size_t>("lines");
        QTest::addRow("a few lines: copied at once") << std::size_t{3};
        QTest::addRow("a big selection: shared") << app::SharedTextMimeData::kShareFromUnits / 4;
    }

    void clipboardSharesBigSelections()
    {
        QFETCH(std::size_t, lines);
        std::u16string text;
        for (std::size_t line = 0; line < lines; ++line)
            text += u"ab\r\n";
        text += u"lone\rcr";
        auto edit = MakeEdit(false);
        edit->Push(text);
        edit->SetSelection(1, text.size());
        edit->Copy();
        const auto* data = dynamic_cast<const app::SharedTextMimeData*>(QGuiApplication::clipboard()->mimeData());
        QVERIFY(data);
        const bool shared = data->Range().data() == edit->Text().data() + 1;
        QCOMPARE(shared, text.size() >= app::SharedTextMimeData::kShareFromUnits);
        QString lf = Q(text.substr(1));
        lf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QCOMPARE(QGuiApplication::clipboard()->text(), lf);
        QCOMPARE(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain")), lf.toUtf8());

        // Typing changes the control's text, not what was copied.
        edit->SetSelection(0, 0);
        QTest::keyClicks(edit.get(), QStringLiteral("x"));
        QCOMPARE(QGuiApplication::clipboard()->text(), lf);
        edit->SetSelection(0, edit->Text().size());
        edit->Paste();
        std::u16string back = text.substr(1);
        back.replace(back.size() - 3, 1, u"\r\n");  // the lone CR comes back as a line break
        QVERIFY(edit->Text() == back);
    }

    // Changes that copy or measure many units go to the window's long work (here a thread that
    // the test joins); small ones run at once. Either way the text and the control's own undo
    // come out the same.
    void bigChangesRunAsLongWork_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("runs");
        QTest::addRow("a key on a small text") << QStringLiteral("key-small") << 0;
        QTest::addRow("the first key on a big text that the workspace holds too") << QStringLiteral("key-shared") << 1;
        QTest::addRow("the next key on that text, now its own") << QStringLiteral("key-own") << 0;
        QTest::addRow("a paste of a big text") << QStringLiteral("paste") << 1;
        QTest::addRow("Delete of a big selection") << QStringLiteral("delete") << 1;
        QTest::addRow("a key in a line longer than the limit") << QStringLiteral("key-long-line") << 1;
    }

    void bigChangesRunAsLongWork()
    {
        QFETCH(QString, change);
        QFETCH(int, runs);
        const std::size_t big = app::WorkspaceEdit::kLongChangeUnits;
        const std::u16string line = u"0123456789abcdef\r\n";
        std::u16string text;
        if (change == QStringLiteral("key-long-line"))
            text.assign(big, u'x');
        else
            for (std::size_t units = change == QStringLiteral("key-small") ? 64 : big; text.size() < units;)
                text += line;
        const util::SharedText held(text);  // the workspace's hold on the text
        auto edit = MakeEdit(false);
        edit->show();
        if (change == QStringLiteral("key-long-line"))
            edit->Push(std::u16string_view(text));  // the control's own copy: only the line is long
        else
            edit->Push(held);
        int ran = 0;
        edit->SetLongWorkRunner([&](const std::function<void()>& work) {
            ++ran;
            std::thread worker(work);
            worker.join();
        });
        std::u16string expected = text;
        if (change == QStringLiteral("key-own")) {
            QTest::keyClick(edit.get(), Qt::Key_Y);  // the first key makes the text the control's own
            expected.insert(0, u"y");
            ran = 0;
        }
        if (change == QStringLiteral("paste")) {
            QGuiApplication::clipboard()->setText(
                Q(text.substr(0, big)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
            edit->SetSelection(3, 5);
            edit->Paste();
            expected.replace(3, 2, text.substr(0, big));
        } else if (change == QStringLiteral("delete")) {
            edit->SetSelection(2, text.size() - 2);
            QTest::keyClick(edit.get(), Qt::Key_Delete);
            expected = text.substr(0, 2) + text.substr(text.size() - 2);
        } else {
            const std::size_t at = edit->Caret();
            QTest::keyClick(edit.get(), Qt::Key_X);
            expected.insert(at, u"x");
        }
        QCOMPARE(ran, runs);
        QVERIFY(edit->Text() == expected);
        QCOMPARE(edit->RowCount(), editor::EditBuffer::LineStartsOf(expected).size());
        QVERIFY(held == text);  // the workspace's text is untouched
        QTest::keyClick(edit.get(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(edit->Text() == text);  // typing at one place is one step of the control's undo
    }

    // Keys typed while the first key on a big shared text copies it (long work, the control
    // locked as the window locks it) are kept and applied in order once the copy ends: typing on
    // never loses a key. Before, each was refused with a beep.
    void keysTypedWhileAChangeRunsAreKept()
    {
        std::u16string text;
        while (text.size() < app::WorkspaceEdit::kLongChangeUnits)
            text += u"0123456789abcdef\r\n";
        const util::SharedText held(text);  // the workspace's hold on the text
        auto edit = MakeEdit(false);
        edit->show();
        edit->Push(held);
        int ran = 0;
        edit->SetLongWorkRunner([&](const std::function<void()>& work) {
            ++ran;
            edit->SetLocked(true);
            // The user types on, moves back one character and deletes one, while the copy runs.
            QTest::keyClicks(edit.get(), QStringLiteral("bcdefg"));
            QTest::keyClick(edit.get(), Qt::Key_Left);
            QTest::keyClick(edit.get(), Qt::Key_Backspace);
            QInputMethodEvent committed;
            committed.setCommitString(QStringLiteral("中"));
            QApplication::sendEvent(edit.get(), &committed);
            std::thread worker(work);
            worker.join();
            edit->SetLocked(false);
        });
        QTest::keyClick(edit.get(), Qt::Key_A);
        QCOMPARE(ran, 1);
        QVERIFY(edit->Text() == u"abcde中g" + text);
        QCOMPARE(edit->Caret(), std::size_t{6});
        QVERIFY(held == text);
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

    void keyboardSetsPrimarySelection_data()
    {
        QTest::addColumn<int>("caret");
        QTest::addColumn<QList<Stroke>>("strokes");
        QTest::addColumn<QString>("primary");
        const auto ctrl = Qt::ControlModifier;
        const auto shift = Qt::ShiftModifier;
        QTest::addRow("Shift+Right") << 0 << QList{Key(Qt::Key_Right, shift), Key(Qt::Key_Right, shift)} << Q(u"fi");
        QTest::addRow("Shift+End, with LF breaks as the clipboard has them")
            << 6 << QList{Key(Qt::Key_Down, shift), Key(Qt::Key_End, shift)} << Q(u"line\nsecond 中文");
        QTest::addRow("Shift+Ctrl+Left") << 10 << QList{Key(Qt::Key_Left, ctrl | shift)} << Q(u"line");
        QTest::addRow("Ctrl+A") << 3 << QList{Key(Qt::Key_A, ctrl)} << Q(u"first line\nsecond 中文");
        QTest::addRow("a selection taken back keeps the last one")
            << 0 << QList{Key(Qt::Key_Right, shift), Key(Qt::Key_Left, shift)} << Q(u"f");
    }

    // Selecting with the keyboard offers the selection to middle-click pastes elsewhere, as
    // selecting with the mouse does.
    void keyboardSetsPrimarySelection()
    {
        QFETCH(int, caret);
        QFETCH(QList<Stroke>, strokes);
        QFETCH(QString, primary);
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard->supportsSelection())
            QSKIP("this platform's clipboard has no primary selection (offscreen has none; run on X11 to check)");
        auto edit = MakeEdit(false);
        edit->Push(u"first line\r\nsecond 中文");
        edit->SetSelection(static_cast<std::size_t>(caret), static_cast<std::size_t>(caret));
        clipboard->setText(QStringLiteral("before"), QClipboard::Selection);
        Play(*edit, strokes);
        QCOMPARE(clipboard->text(QClipboard::Selection), primary);
        QCOMPARE(clipboard->text(QClipboard::Clipboard) == primary, false);
    }

    void tripleClick_data()
    {
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("delay");
        QTest::addColumn<int>("moved");
        QTest::addColumn<QString>("selected");
        const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        const int distance = QGuiApplication::styleHints()->mouseDoubleClickDistance();
        QTest::addRow("a line with its line break") << false << 1 << 10 << 0 << Q(u"second line\r\n");
        QTest::addRow("the last line, without one") << false << 2 << 10 << 0 << Q(u"third");
        QTest::addRow("a wrapped line whole, from its second row")
            << true << 1 << 10 << 0 << Q(u"first line of many words that wraps\r\n");
        QTest::addRow("too late: a click") << false << 1 << interval + 50 << 0 << Q(u"");
        QTest::addRow("too far: a click") << false << 1 << 10 << distance + 40 << Q(u"");
    }

    // A third click soon after a double click, where it was, selects the whole line; later or
    // elsewhere it is an ordinary click.
    void tripleClick()
    {
        QFETCH(bool, wrap);
        QFETCH(int, row);
        QFETCH(int, delay);
        QFETCH(int, moved);
        QFETCH(QString, selected);
        auto edit = MakeEdit(wrap, 160);
        edit->Push(u"first line of many words that wraps\r\nsecond line\r\nthird");
        edit->show();
        QWidget* viewport = edit->viewport();
        const int rowHeight = QFontMetrics(edit->font()).lineSpacing();
        const QPoint point(20, row * rowHeight + rowHeight / 2);
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, point);
        QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, point, 10);
        QVERIFY(edit->SelectionStart() != edit->SelectionEnd());  // a word
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, point + QPoint(moved, 0), delay);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, point + QPoint(moved, 0));
        QCOMPARE(Q(edit->SelectedText()), selected);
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

    // Chinese wraps between characters, after Latin words on the same row, and its closing
    // punctuation never starts a row; the rows together are the text.
    void wrappedChinese()
    {
        std::u16string text = u"second line ";
        for (int i = 0; i < 40; ++i)
            text += u"中文中文，中文。";
        text += u"\r\nnext";
        auto edit = MakeEdit(true, 300);
        edit->Push(text);
        edit->show();
        const QStringList rows = AccessibleRows(*edit);
        QVERIFY2(rows.size() > 10, qPrintable(rows.join(u'|')));
        QVERIFY2(rows.first().startsWith(Q(u"second line 中文")), qPrintable(rows.first()));
        for (const QString& row : rows) {
            QVERIFY2(!row.startsWith(u'，') && !row.startsWith(u'。'), qPrintable(row));
            QVERIFY2(row.size() > 1, qPrintable(row));
        }
        QCOMPARE(rows.join(QString()), Q(text));
        QCOMPARE(static_cast<qsizetype>(edit->RowCount()), rows.size());
    }

    // What a screen reader reads: the role and state, the text exactly as held (CR LF breaks,
    // offsets in UTF-16 units), the caret and the selection, after typing and after a selection
    // set from outside.
    void accessibleText()
    {
        auto edit = MakeEdit(false);
        edit->Push(u"first line\r\nsecond \U0001F600中文");
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(edit.get());
        QVERIFY(accessible != nullptr);
        QCOMPARE(accessible->role(), QAccessible::EditableText);
        QVERIFY(accessible->state().multiLine && accessible->state().editable && accessible->state().focusable);
        QVERIFY(!accessible->state().readOnly);
        QVERIFY(accessible->editableTextInterface() != nullptr);
        QAccessibleTextInterface* text = accessible->textInterface();
        QVERIFY(text != nullptr);
        QCOMPARE(accessible->text(QAccessible::Value), Q(u"first line\r\nsecond \U0001F600中文"));
        QCOMPARE(text->characterCount(), 23);
        QCOMPARE(text->text(12, 18), Q(u"second"));
        QCOMPARE(text->text(19, -1), Q(u"\U0001F600中文"));
        QCOMPARE(text->cursorPosition(), 0);
        QCOMPARE(text->selectionCount(), 0);

        edit->SetSelection(12, 18);
        int start = -1;
        int end = -1;
        text->selection(0, &start, &end);
        QCOMPARE(QList({text->selectionCount(), start, end, text->cursorPosition()}), QList({1, 12, 18, 18}));
        edit->SetSelection(18, 12);
        text->selection(0, &start, &end);
        QCOMPARE(QList({text->selectionCount(), start, end, text->cursorPosition()}), QList({1, 12, 18, 12}));

        QTest::keyClicks(edit.get(), QStringLiteral("2nd"));
        QCOMPARE(text->text(0, text->characterCount()), Q(u"first line\r\n2nd \U0001F600中文"));
        QCOMPARE(text->characterCount(), 20);
        QCOMPARE(QList({text->selectionCount(), text->cursorPosition()}), QList({0, 15}));
        QTest::keyClick(edit.get(), Qt::Key_Left, Qt::ShiftModifier);
        text->selection(0, &start, &end);
        QCOMPARE(QList({text->selectionCount(), start, end, text->cursorPosition()}), QList({1, 14, 15, 14}));
    }

    void accessibleBoundaries_data()
    {
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<int>("boundary");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("at");
        QTest::addColumn<int>("atStart");
        QTest::addColumn<QString>("after");
        const int character = QAccessible::CharBoundary;
        const int word = QAccessible::WordBoundary;
        const int line = QAccessible::LineBoundary;
        const int paragraph = QAccessible::ParagraphBoundary;
        // The text: "one two\r\n\U0001F600 three 中文字 four five six seven\r\nend"; with wrap its
        // second line takes the rows "\U0001F600 three 中", "文字 four ", "five six ", "seven".
        QTest::addRow("a character") << false << character << 1 << Q(u"o") << Q(u"n") << 1 << Q(u"e");
        QTest::addRow("a line break is one character")
            << false << character << 8 << Q(u"o") << Q(u"\r\n") << 7 << Q(u"\U0001F600");
        QTest::addRow("a surrogate pair is one character")
            << false << character << 10 << Q(u"\r\n") << Q(u"\U0001F600") << 9 << Q(u" ");
        QTest::addRow("a word") << false << word << 5 << Q(u" ") << Q(u"two") << 4 << Q(u"\r\n");
        QTest::addRow("Chinese as the control's word keys take it")
            << false << word << 19 << Q(u" ") << Q(u"中文字") << 18 << Q(u" ");
        QTest::addRow("a line with its break") << false << line << 3 << Q(u"") << Q(u"one two\r\n") << 0
                                               << Q(u"\U0001F600 three 中文字 four five six seven\r\n");
        QTest::addRow("the last line") << false << line << 44 << Q(u"\U0001F600 three 中文字 four five six seven\r\n")
                                       << Q(u"end") << 43 << Q(u"");
        QTest::addRow("a wrapped row, as it shows")
            << true << line << 20 << Q(u"\U0001F600 three 中") << Q(u"文字 four ") << 19 << Q(u"five six ");
        QTest::addRow("the row that ends a wrapped line, with its break")
            << true << line << 38 << Q(u"five six ") << Q(u"seven\r\n") << 36 << Q(u"end");
        QTest::addRow("a paragraph is the whole line, wrapped or not")
            << true << paragraph << 20 << Q(u"one two\r\n") << Q(u"\U0001F600 three 中文字 four five six seven\r\n")
            << 9 << Q(u"end");
    }

    // The pieces of text around an offset that screen readers read by: characters, words, rows
    // as they show, paragraphs.
    void accessibleBoundaries()
    {
        QFETCH(bool, wrap);
        QFETCH(int, boundary);
        QFETCH(int, offset);
        QFETCH(QString, before);
        QFETCH(QString, at);
        QFETCH(int, atStart);
        QFETCH(QString, after);
        auto edit = MakeEdit(wrap);
        edit->show();
        // Twelve cells a row, and the margins.
        edit->resize(edit->width() - edit->viewport()->width() + 8 +
                         static_cast<int>(12.5 * QFontMetricsF(edit->font()).horizontalAdvance(u'0')),
                     200);
        edit->Push(u"one two\r\n\U0001F600 three 中文字 four five six seven\r\nend");
        QAccessibleTextInterface* text = TextInterface(*edit);
        const auto type = static_cast<QAccessible::TextBoundaryType>(boundary);
        int start = -1;
        int end = -1;
        QCOMPARE(text->textAtOffset(offset, type, &start, &end), at);
        QCOMPARE(start, atStart);
        QCOMPARE(end, atStart + at.size());
        QCOMPARE(text->textBeforeOffset(offset, type, &start, &end), before);
        QCOMPARE(text->text(start, end), before);
        QCOMPARE(text->textAfterOffset(offset, type, &start, &end), after);
        QCOMPARE(text->text(start, end), after);
    }

    // What assistive technologies do: move the caret and the selection, and edit the text, each
    // edit an undo step of the control's own.
    void accessibleActions()
    {
        auto edit = MakeEdit(false);
        edit->show();
        edit->Push(u"ab\r\ncd");
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(edit.get());
        QAccessibleTextInterface* text = accessible->textInterface();
        QAccessibleEditableTextInterface* editable = accessible->editableTextInterface();

        text->setSelection(0, 1, 5);
        QCOMPARE(Q(edit->SelectedText()), Q(u"b\r\nc"));
        text->removeSelection(0);
        QCOMPARE(QList({text->selectionCount(), text->cursorPosition()}), QList({0, 5}));
        text->addSelection(0, 2);
        QCOMPARE(Q(edit->SelectedText()), Q(u"ab"));
        text->setCursorPosition(3);  // inside CR LF: before it
        QCOMPARE(QList({text->selectionCount(), text->cursorPosition()}), QList({0, 2}));

        editable->insertText(2, QStringLiteral("x\ny"));
        QCOMPARE(Q(edit->Text()), Q(u"abx\r\ny\r\ncd"));
        editable->replaceText(0, 2, QStringLiteral("中"));
        editable->deleteText(text->characterCount() - 2, text->characterCount());
        QCOMPARE(Q(edit->Text()), Q(u"中x\r\ny\r\n"));
        QVERIFY(edit->Typed());
        QTest::keyClick(edit.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Q(edit->Text()), Q(u"中x\r\ny\r\ncd"));

        // Where characters are on screen, and which character is at a point.
        for (const int offset : {0, 1, 2, 4, 8}) {
            const QRect rect = text->characterRect(offset);
            QVERIFY2(rect.width() > 0 && rect.height() > 0, QByteArray::number(offset));
            QCOMPARE(text->offsetAtPoint(rect.center() - QPoint(rect.width() / 4, 0)), offset);
        }
        // 中 takes two cells (each rectangle rounded out to whole pixels).
        QVERIFY(qAbs(text->characterRect(0).width() - 2 * text->characterRect(1).width()) <= 2);
        QCOMPARE(text->offsetAtPoint(edit->viewport()->mapToGlobal(QPoint(-5, -5))), -1);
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
