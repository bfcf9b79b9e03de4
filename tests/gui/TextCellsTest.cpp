// Where characters stand on the edit control's grid: cell widths, tab stops, hitting a column,
// and where wrapped rows break.

#include <QTest>

#include "app/TextBinding.h"
#include "app/TextCells.h"

// Positions count UTF-16 units and columns count cells; the rows are chosen so that the two
// differ.
class TextCellsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void columns_data()
    {
        QTest::addColumn<QString>("row");
        // One entry more than the row has units, as the end has a column too.
        QTest::addColumn<QList<int>>("columns");  // the column of every position, and the end
        QTest::addRow("ASCII") << QStringLiteral("ab") << QList{0, 1, 2};
        // The tab at column 1 runs to 8, "b" takes 8, the tab at 9 runs to 16, and the next one,
        // already on a stop, takes a full eight cells to 24.
        QTest::addRow("tabs run to the next multiple of eight")
            << QStringLiteral("a\tb\t\tc") << QList{0, 1, 8, 9, 16, 24, 25};
        QTest::addRow("wide Chinese, fullwidth and ideographic space")
            << app::ToQString(u"中Ａ\u3000x") << QList{0, 2, 4, 6, 7};
        QTest::addRow("a combining mark takes no cell") << app::ToQString(u"e\u0301x") << QList{0, 1, 1, 2};
        // The position between the two surrogates gives column 2, the same as the end of the
        // character.
        QTest::addRow("a wide character beyond the BMP is one character of two cells")
            << app::ToQString(u"\U00020000x") << QList{0, 2, 2, 3};
    }

    void columns()
    {
        QFETCH(QString, row);
        QFETCH(QList<int>, columns);
        const std::u16string text = app::ToU16String(row);
        for (qsizetype pos = 0; pos < columns.size(); ++pos)
            QCOMPARE(static_cast<int>(app::ColumnOf(text, 0, static_cast<std::size_t>(pos))), columns[pos]);
        QCOMPARE(static_cast<int>(app::RowCells(text, 0, text.size())), columns.back());
    }

    void posAtColumn_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<double>("column");
        QTest::addColumn<int>("pos");
        // The middle of "b" is 1.5, so 1.4 goes to the position before it and 1.6 to the one
        // after.
        QTest::addRow("left half of a cell") << QStringLiteral("abc") << 1.4 << 1;
        QTest::addRow("right half goes to the next") << QStringLiteral("abc") << 1.6 << 2;
        QTest::addRow("before the row") << QStringLiteral("abc") << -3.0 << 0;
        QTest::addRow("past the end") << QStringLiteral("abc") << 40.0 << 3;
        QTest::addRow("inside a wide character, left") << app::ToQString(u"中文") << 2.9 << 1;
        QTest::addRow("inside a wide character, right") << app::ToQString(u"中文") << 3.1 << 2;
        // Column 2.5 is in the left half of the second character, which starts at position 2
        // because the first takes two units.
        QTest::addRow("never inside a surrogate pair") << app::ToQString(u"\U00020000\U00020000") << 2.5 << 2;
        // The tab covers columns 0 to 8 with its middle at 4, so 5.0 goes behind it.
        QTest::addRow("inside a tab") << QStringLiteral("\tx") << 5.0 << 1;
    }

    void posAtColumn()
    {
        QFETCH(QString, row);
        QFETCH(double, column);
        QFETCH(int, pos);
        const std::u16string text = app::ToU16String(row);
        QCOMPARE(static_cast<int>(app::PosAtColumn(text, 0, text.size(), column)), pos);
    }

    void wrap_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("cells");
        // The position at which each row starts; the first is 0.
        QTest::addColumn<QList<int>>("rows");
        QTest::addRow("fits") << QStringLiteral("abc def") << 7 << QList{0};
        // "abc def g" would fill the nine cells, but the break goes back to just after the blank,
        // at 8.
        QTest::addRow("after the last blank that fits") << QStringLiteral("abc def ghi") << 9 << QList{0, 8};
        QTest::addRow("no blank: anywhere") << QStringLiteral("abcdefgh") << 3 << QList{0, 3, 6};
        // "abc" fills the row; the mark at 3 needs no cell, so the next row starts at 4.
        QTest::addRow("a combining mark after a full row stays on it")
            << app::ToQString(u"abc\u0301de") << 3 << QList{0, 4};
        QTest::addRow("a wide character does not split") << app::ToQString(u"a中文") << 2 << QList{0, 1, 2};
        QTest::addRow("a row holds at least one character") << app::ToQString(u"中文") << 1 << QList{0, 1};
        // The blank at 3 opens the second row, but " def" needs four cells, so the row breaks
        // right after the blank, at 4.
        QTest::addRow("the blank that does not fit starts the next row")
            << QStringLiteral("abc def") << 3 << QList{0, 3, 4};
        // The first two characters take four cells and a third would reach six, so the row ends
        // after the blank.
        QTest::addRow("ideographic space is a blank") << app::ToQString(u"中\u3000文字") << 5 << QList{0, 2};
    }

    void wrap()
    {
        QFETCH(QString, line);
        QFETCH(int, cells);
        QFETCH(QList<int>, rows);
        const std::u16string text = app::ToU16String(line);
        const std::vector<std::size_t> starts = app::WrapRows(text, 0, text.size(), static_cast<std::size_t>(cells));
        QCOMPARE(QList<int>(starts.begin(), starts.end()), rows);
        // The count comes from a separate function and must agree with the rows WrapRows returns.
        QCOMPARE(static_cast<int>(app::WrapRowCount(text, 0, text.size(), static_cast<std::size_t>(cells))), rows.size());
    }
};

QTEST_MAIN(TextCellsTest)
#include "TextCellsTest.moc"
