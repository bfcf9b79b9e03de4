// The edit control's text with its line index: the index after any edit equals the index of
// the edited text built afresh, and the caret steps over CR LF and surrogate pairs whole.

#include <QRandomGenerator>
#include <QTest>

#include "app/EditBuffer.h"
#include "app/TextBinding.h"

namespace {

// Checks the text buffer in two ways: against small tables of offsets worked out by hand, and
// against a second buffer that gets the same text through SetText. The random part reads the line
// starts with LineStarts before and after an edit, then uses the change that Replace reports to
// pair old lines with new ones. Each test function makes its own buffers, so nothing carries over
// from one to the next. The last function checks the two line-break conversions, which need no
// buffer.
std::vector<std::size_t> LineStarts(const app::EditBuffer& buffer)
{
    std::vector<std::size_t> starts;
    for (std::size_t line = 0; line < buffer.LineCount(); ++line)
        starts.push_back(buffer.LineStart(line));
    return starts;
}

// A text made mostly of line-break characters, so that edits split and join CR LF pairs.
std::u16string RandomText(QRandomGenerator& random, int maxLength)
{
    // CR and LF fill four of the eight places, so about half the units are breaks. The surrogate
    // halves are drawn one by one and so turn up alone, in pairs and in the wrong order.
    static constexpr char16_t kUnits[] = {u'\r', u'\n', u'\r', u'\n', u'a', u'b', u'\xD83D', u'\xDE00'};
    // The limit of bounded() is exclusive: the + 1 lets maxLength itself come up, and 0 gives an
    // empty text.
    std::u16string text(static_cast<std::size_t>(random.bounded(maxLength + 1)), u' ');
    for (char16_t& unit : text)
        unit = kUnits[random.bounded(static_cast<int>(std::size(kUnits)))];
    return text;
}

}  // namespace

class EditBufferTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("starts");
        QTest::addColumn<QList<int>>("ends");
        // Even an empty text has one line, from 0 to 0.
        QTest::addRow("empty") << QString() << QList{0} << QList{0};
        // A line's end leaves out its break: the first line is 0 to 2, CR LF takes 2 and 3, and
        // the next line starts at 4.
        QTest::addRow("CR LF") << QStringLiteral("ab\r\ncd") << QList{0, 4} << QList{2, 6};
        QTest::addRow("final CR LF") << QStringLiteral("ab\r\n") << QList{0, 4} << QList{2, 4};
        QTest::addRow("lone CR and LF") << QStringLiteral("a\rb\nc") << QList{0, 2, 4} << QList{1, 3, 5};
        // The first CR is a break of its own because no LF follows it directly; the second pairs
        // with the LF.
        QTest::addRow("CR CR LF") << QStringLiteral("\r\r\n") << QList{0, 1, 3} << QList{0, 1, 3};
        QTest::addRow("LF CR is two breaks") << QStringLiteral("\n\r") << QList{0, 1, 2} << QList{0, 1, 2};
    }

    void lines()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, starts);
        QFETCH(QList<int>, ends);
        app::EditBuffer buffer;
        buffer.SetText(app::ToU16String(text));
        // Checked before the loop, so that the loop asks only for lines that the buffer has.
        QCOMPARE(static_cast<int>(buffer.LineCount()), starts.size());
        for (qsizetype line = 0; line < starts.size(); ++line) {
            QCOMPARE(static_cast<int>(buffer.LineStart(static_cast<std::size_t>(line))), starts[line]);
            QCOMPARE(static_cast<int>(buffer.LineEnd(static_cast<std::size_t>(line))), ends[line]);
            QCOMPARE(buffer.LineOf(static_cast<std::size_t>(starts[line])), static_cast<std::size_t>(line));
        }
    }

    // Thousands of random edits of texts full of CR, LF and surrogate halves: after each one the
    // kept index equals a fresh one, and the reported change covers every line that differs.
    void indexFollowsEveryEdit()
    {
        // The fixed seed repeats the same edits in every run, so the round and edit in a failure
        // message lead back to the same case.
        QRandomGenerator random(20261215);
        for (int round = 0; round < 300; ++round) {
            app::EditBuffer buffer;
            buffer.SetText(RandomText(random, 40));
            for (int edit = 0; edit < 20; ++edit) {
                const std::vector<std::size_t> before = LineStarts(buffer);
                const auto size = static_cast<int>(buffer.Size());
                const auto from = static_cast<std::size_t>(random.bounded(size + 1));
                // With size 10 and from 4, bounded(7) gives 0 to 6, so to lies in 4 to 10. An
                // empty range, a pure insertion, can come up too.
                const auto to = from + static_cast<std::size_t>(random.bounded(size - static_cast<int>(from) + 1));
                const std::u16string with = RandomText(random, 4);
                // Built from a copy before Replace runs, since Replace changes the buffer's text.
                const std::u16string expected = std::u16string(buffer.Text()).replace(from, to - from, with);
                const app::EditBuffer::LineChange change = buffer.Replace(from, to, with);

                app::EditBuffer fresh;
                fresh.SetText(expected);
                const std::vector<std::size_t> after = LineStarts(buffer);
                QVERIFY(buffer.Text() == expected);
                QVERIFY2(after == LineStarts(fresh), qPrintable(QStringLiteral("round %1 edit %2").arg(round).arg(edit)));
                // Lines before the change and after it are the old ones, moved.
                QCOMPARE(after.size() - change.inserted, before.size() - change.removed);
                for (std::size_t i = 0; i < change.first; ++i)
                    QCOMPARE(after[i], before[i]);
                // Signed, because the text may shrink: replacing 3 units by 1 gives -2.
                const auto delta = static_cast<std::ptrdiff_t>(with.size()) - static_cast<std::ptrdiff_t>(to - from);
                for (std::size_t i = change.first + change.removed; i < before.size(); ++i)
                    QCOMPARE(after[i - change.removed + change.inserted],
                             static_cast<std::size_t>(static_cast<std::ptrdiff_t>(before[i]) + delta));
            }
        }
    }

    void caretSteps_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pos");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("next");
        QTest::addColumn<int>("previous");
        // Position 2 lies between CR and LF. The caret goes back to 1, and both steps count from
        // there: on past the LF to 3, back to 0.
        QTest::addRow("inside CR LF") << QStringLiteral("a\r\nb") << 2 << 1 << 3 << 0;
        QTest::addRow("before CR LF") << QStringLiteral("a\r\nb") << 1 << 1 << 3 << 0;
        QTest::addRow("after CR LF") << QStringLiteral("a\r\nb") << 3 << 3 << 4 << 1;
        QTest::addRow("inside a surrogate pair") << app::ToQString(u"a\U0001F600b") << 2 << 1 << 3 << 0;
        // The literal is split because a and b are hex digits: written in one piece, the \x escape
        // would take them in.
        QTest::addRow("a lone high surrogate is one step") << app::ToQString(u"\xD83D" u"ab") << 1 << 1 << 2 << 0;
        // Position 9 is cut to the size, 2; the step on stays there and the step back gives 1.
        QTest::addRow("beyond the end") << QStringLiteral("ab") << 9 << 2 << 2 << 1;
    }

    void caretSteps()
    {
        QFETCH(QString, text);
        QFETCH(int, pos);
        QFETCH(int, caret);
        QFETCH(int, next);
        QFETCH(int, previous);
        app::EditBuffer buffer;
        buffer.SetText(app::ToU16String(text));
        const auto at = static_cast<std::size_t>(pos);
        QCOMPARE(static_cast<int>(buffer.CaretPos(at)), caret);
        QCOMPARE(static_cast<int>(buffer.NextPos(at)), next);
        QCOMPARE(static_cast<int>(buffer.PrevPos(at)), previous);
    }

    void breakConversions()
    {
        // An existing CR LF is not doubled, while the final LF CR counts as two breaks and becomes
        // two pairs.
        QVERIFY(app::WithCrLfBreaks(u"a\nb\rc\r\nd\n\r") == u"a\r\nb\r\nc\r\nd\r\n\r\n");
        // Only the CR LF pair changes here; the lone CR stays.
        QVERIFY(app::WithLfBreaks(u"a\r\nb\rc\n") == u"a\nb\rc\n");
    }
};

QTEST_MAIN(EditBufferTest)
#include "EditBufferTest.moc"
