// Every button of every page, clicked once on a typed (unrecorded) text: what the workspace
// shows afterwards, the two counters, and what was said to the user.

#include <QFile>
#include <QGroupBox>
#include <QRegularExpression>

#include "GuiTestSupport.h"
#include "ops/CodeGen.h"
#include "workspace/Commands.h"

using guitest::Counters;
using guitest::Q;
using guitest::Shown;

namespace {

// The length message for 4 characters and 5 bytes.
const char16_t kLengthOfChineseA[] =
    u"\n字符数（换行符为 \\r\\n 2字符）：\n\t　十进制：4\t\n\t十六进制：0x4\t\n\t　八进制：04\t\n"
    u"\n字节长度（换行符为 \\r\\n 2字节）：\n\t　十进制：5\t\n\t十六进制：0x5\t\n\t　八进制：05\t\n";

}  // namespace

// Drives the real window by mouse with each row of a data table, then compares the edit control,
// the counters and the recorded messages with what the row expects. Each row gets its own work
// folder from init() and its own window inside the test function, so no undo steps, messages or
// queued file answers pass from one row to the next. The window is a local and is gone before
// cleanup() removes the folder. File answers, typed text and page boxes must be in place before
// the click. The remaining tests cover what one table row cannot express: a written file's
// content, the layout and an undo.
class PagesTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<guitest::ScopedWorkDir> m_dir;

private Q_SLOTS:
    // Qt Test calls this before every data row as well as before every plain test, and skips the
    // test function when a check in here fails.
    void init()
    {
        m_dir = std::make_unique<guitest::ScopedWorkDir>();
        QVERIFY(m_dir->IsValid());
        // The header is written beside the chosen file: the fixture is copied into the test's
        // own folder first.
        QVERIFY(QFile::copy(QStringLiteral(ORVITOOLS_TEST_DATA_DIR "/twelve_bytes.bin"),
                            m_dir->FilePath(QStringLiteral("twelve_bytes.bin"))));
    }

    void cleanup() { m_dir.reset(); }

    // The values of a row must follow the order and types of the columns. A plain "2,0" is
    // accepted because Qt Test turns a C string into a QString.
    void button_data()
    {
        // {file} in the texts stands for the full path of the copied fixture.
        QTest::addColumn<int>("page");
        // The caption is how button() finds the button, so renaming one in the window means
        // changing its row here too.
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("typed");
        // Goes into the page's pattern box if it has one; rows for pages without one leave it
        // empty.
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("format");
        // False queues no answer, which a button that asks for a file takes as a cancelled choice.
        QTest::addColumn<bool>("choosesFile");
        // {web} is also filled in at run time, while {guid} asks for a match by form instead of an
        // equal text.
        QTest::addColumn<QString>("shown");
        // Undo steps, then redo steps: "2,0" is the typed text plus the result, with nothing
        // undone.
        QTest::addColumn<QString>("counters");
        // Empty means that no message at all may appear.
        QTest::addColumn<QString>("message");
        const QString none;

        // General page: the typed text and the result each become an undo step.
        QTest::addRow("去空格") << 0 << Q(u"去空格") << Q(u"a b\tc\u3000d") << none << none << false << Q(u"abc\u3000d")
                                << "2,0" << none;
        QTest::addRow("去换行") << 0 << Q(u"去换行") << Q(u"a\r\nb\r\nc") << none << none << false << Q(u"abc") << "2,0"
                                << none;
        QTest::addRow("2分组打散") << 0 << Q(u"2分组打散") << Q(u"0A1B2C3") << none << none << false << Q(u"0A 1B 2C 3")
                                   << "2,0" << none;
        // Twenty digits give groups of 8, 8 and 4; the short last group is kept without padding.
        QTest::addRow("8分组打散") << 0 << Q(u"8分组打散") << Q(u"12345678901234567890") << none << none << false
                                   << Q(u"12345678 90123456 7890") << "2,0" << none;
        // Each line is folded by itself: 01 ^ 02 = 03 and 03 ^ 03 = 00, then A5 ^ 5A = FF.
        QTest::addRow("Hex行XOR") << 0 << Q(u"Hex行XOR") << Q(u"01 02 03\r\nA5 5A") << none << none << false
                                  << Q(u"00\r\nFF") << "2,0" << none;
        // Input line n becomes column n. The first line has no third byte, so two blanks and the
        // separator stand before CC; every cell keeps its trailing space.
        QTest::addRow("Hex行转列") << 0 << Q(u"Hex行转列") << Q(u"0102\r\nAABBCC") << none << none << false
                                   << Q(u"01 AA \r\n02 BB \r\n   CC ") << "2,0" << none;
        // The digest belongs to the fixture's twelve bytes, 00 to 0B, so another fixture needs
        // another value here.
        QTest::addRow("文件MD5") << 0 << Q(u"文件MD5") << Q(u"before") << none << none << true
                                 << Q(u"MD5：50a73d7013e9803e3b20888f8fcafb15\r\n\r\n文件名：{file}") << "2,0" << none;
        // Counters of "0,0" show that a cancelled choice does not record even the typed text as a
        // step.
        QTest::addRow("文件MD5, cancelled")
            << 0 << Q(u"文件MD5") << Q(u"before") << none << none << false << Q(u"before") << "0,0" << none;
        // 1.0 as a 32-bit float is 3F800000, written here with its lowest byte first.
        QTest::addRow("Float字节") << 0 << Q(u"Float字节") << Q(u"1") << none << none << false << Q(u"0000803F")
                                   << "2,0" << none;
        // Four characters because CR and LF count separately; five bytes because 中 takes two, D6
        // D0.
        QTest::addRow("长 度 reports and records nothing") << 0 << Q(u"长 度") << Q(u"中a\r\n") << none << none << false
                                                           << Q(u"中a\r\n") << "0,0" << Q(kLengthOfChineseA);
        // Lines stay in order while each is trimmed and reversed; the blank line and the final
        // line break are dropped.
        QTest::addRow("翻 转") << 0 << Q(u"翻 转") << Q(u"  abc  \r\n\r\nxyz\r\n") << none << none << false
                               << Q(u"cba\r\nzyx") << "2,0" << none;
        QTest::addRow("BinToHex") << 0 << Q(u"BinToHex") << Q(u"01000001 01000010") << none << none << false
                                  << Q(u"41 42") << "2,0" << none;
        QTest::addRow("ASCII(Hex)") << 0 << Q(u"ASCII(Hex)") << Q(u"AB\r\n中") << none << none << false
                                    << Q(u"41 42 0D 0A D6 D0") << "2,0" << none;
        // Spaces between the pairs are optional, and the blank line disappears, leaving one line
        // break.
        QTest::addRow("HexToChar") << 0 << Q(u"HexToChar") << Q(u"41 42\r\n\r\nD6D0") << none << none << false
                                   << Q(u"AB\r\n中") << "2,0" << none;
        // Only the ASCII letters change here: ß does not grow into SS.
        QTest::addRow("大 写") << 0 << Q(u"大 写") << Q(u"straße Ä b") << none << none << false << Q(u"STRAßE Ä B")
                               << "2,0" << none;
        QTest::addRow("小 写") << 0 << Q(u"小 写") << Q(u"ÄB") << none << none << false << Q(u"Äb") << "2,0" << none;
        // Unlike the lower-case row, which leaves Ä alone, the swap does turn À into à; é stays as
        // it is.
        QTest::addRow("大小互换") << 0 << Q(u"大小互换") << Q(u"aÀé Z") << none << none << false << Q(u"Aàé z") << "2,0"
                                  << none;

        // Programmer page.
        QTest::addRow("头文件GUID") << 1 << Q(u"头文件GUID") << Q(u"x") << none << none << false << Q(u"{guid}")
                                    << "2,0" << none;
        QTest::addRow("Bin数据C头文件") << 1 << Q(u"Bin数据C头文件") << Q(u"before") << none << none << true
                                        << Q(u"生成C语言数组头文件 - 成功\r\n\r\n文件名：{file}.h") << "2,0" << none;
        // The break between the lines becomes an escape inside the first literal. The last line
        // has no break in the input, so it gets no escape.
        QTest::addRow("To char[]") << 1 << Q(u"To char[]") << Q(u"ab\r\ncd") << none << none << false
                                   << Q(u"char __str_Array_Varnolite[] = \"ab\\r\\n\"\r\n\t\"cd\"\r\n;") << "2,0"
                                   << none;
        QTest::addRow("To TCHAR[]") << 1 << Q(u"To TCHAR[]") << Q(u"ab\r\ncd") << none << none << false
                                    << Q(u"TCHAR __str_Array_Varnolite[] = TEXT(\"ab\\r\\n\")\r\n\tTEXT(\"cd\")\r\n;")
                                    << "2,0" << none;
        QTest::addRow("To Java String") << 1 << Q(u"To Java String") << Q(u"ab\r\ncd") << none << none << false
                                        << Q(u"String strJavaString_Varnolite = \"ab\\r\\n\"\r\n\t+ \"cd\"\r\n;")
                                        << "2,0" << none;
        QTest::addRow("StringBuffer")
            << 1 << Q(u"StringBuffer") << Q(u"ab\r\ncd") << none << none << false
            << Q(u"String strJavaString_Varnolite = \"\";\r\n{/*Generated by OrviTools From {web}*/\r\n"
                 u"\tStringBuffer __tmpJavaStringBuffer = new StringBuffer();\r\n"
                 u"\t__tmpJavaStringBuffer.append(\"ab\\r\\n\");\r\n\t__tmpJavaStringBuffer.append(\"cd\");\r\n"
                 u"\tstrJavaString_Varnolite = __tmpJavaStringBuffer.toString();\r\n}")
            << "2,0" << none;
        QTest::addRow("SingleLine") << 1 << Q(u"SingleLine") << Q(u"ab\r\ncd") << none << none << false
                                    << Q(u"String strJavaString_Varnolite = \"ab\\r\\ncd\";") << "2,0" << none;

        // Excel page.
        QTest::addRow("数值 | 文本") << 2 << Q(u"数值 | 文本") << Q(u"12 kg\r\n3 g") << none << none << false
                                     << Q(u"12| kg\r\n3| g") << "2,0" << none;

        // Regular expression page.
        QTest::addRow("正则查找 selects and records nothing")
            << 3 << Q(u"正则查找") << Q(u"one two") << Q(u"two") << none << false << Q(u"one two") << "0,0" << none;
        // On ab12 the first group takes ab and the second 12, so $2-$1 gives 12-ab.
        QTest::addRow("正则替换") << 3 << Q(u"正则替换") << Q(u"ab12") << Q(u"([a-z]+)([0-9]+)") << Q(u"$2-$1") << false
                                  << Q(u"12-ab") << "2,0" << none;
        // An unclosed group does not compile: the user gets one message, the text stays and no
        // step is recorded.
        QTest::addRow("正则替换, bad pattern") << 3 << Q(u"正则替换") << Q(u"ab12") << Q(u"(") << none << false
                                               << Q(u"ab12") << "0,0" << Q(commands::kBadPatternMessage);
    }

    void button()
    {
        QFETCH(int, page);
        QFETCH(QString, caption);
        QFETCH(QString, typed);
        QFETCH(QString, pattern);
        QFETCH(QString, format);
        QFETCH(bool, choosesFile);
        QFETCH(QString, shown);
        QFETCH(QString, counters);
        QFETCH(QString, message);
        const QString file = m_dir->FilePath(QStringLiteral("twelve_bytes.bin"));
        // The folder differs from run to run, so the path can be filled in only now. For the
        // header row this yields the path followed by .h.
        shown.replace(QStringLiteral("{file}"), file);
        shown.replace(QStringLiteral("{web}"), Q(ops::kMakerWebAddress));

        guitest::StartedWindow started;
        QVERIFY(started.m_active);
        COrviToolsDlg& window = started.m_window;
        if (choosesFile)
            started.m_dialogs.m_openFileAnswers.push_back(app::ToU16String(file));
        guitest::TypeOver(window.Edit(), typed);
        guitest::ClickTab(window, page);
        QWidget* pageWidget = window.Pages().at(page).pageWindow;
        QVERIFY(pageWidget->isVisible());
        // Pages without such a box give null and are passed over.
        if (auto* patternBox = pageWidget->findChild<QLineEdit*>(QStringLiteral("pattern")))
            patternBox->setText(pattern);
        if (auto* formatBox = pageWidget->findChild<QLineEdit*>(QStringLiteral("format")))
            formatBox->setText(format);

        // The search stays within the row's page, so a button of the same caption elsewhere cannot
        // be clicked by mistake.
        QPushButton* button = guitest::FindButton(pageWidget, caption);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);

        if (shown == QLatin1String("{guid}")) {
            // A new GUID comes with each click, so only its form can be checked: upper-case hex
            // groups of 8, 4, 4, 4 and 12, with underscores between and around them.
            static const QRegularExpression guid(
                QStringLiteral("^_[0-9A-F]{8}_[0-9A-F]{4}_[0-9A-F]{4}_[0-9A-F]{4}_[0-9A-F]{12}_$"));
            QVERIFY2(guid.match(Shown(window.Edit())).hasMatch(), Shown(window.Edit()).toUtf8());
        } else {
            QCOMPARE(Shown(window.Edit()), shown);
        }
        QCOMPARE(Counters(window), counters);
        if (message.isEmpty()) {
            QVERIFY(started.m_dialogs.m_messages.empty());
        } else {
            QCOMPARE(started.m_dialogs.m_messages.size(), std::size_t{1});
            QCOMPARE(Q(started.m_dialogs.m_messages[0]), message);
        }
        // An answer left in the queue would mean that the button never asked for a file.
        QVERIFY(started.m_dialogs.m_openFileAnswers.empty());
        // The page's own controls are never changed by its buttons.
        if (auto* patternBox = pageWidget->findChild<QLineEdit*>(QStringLiteral("pattern")))
            QCOMPARE(patternBox->text(), pattern);
    }

    // The C header lies beside the chosen file and holds its twelve bytes.
    void headerFileIsWrittenBesideTheInput()
    {
        guitest::StartedWindow started;
        QVERIFY(started.m_active);
        const QString file = m_dir->FilePath(QStringLiteral("twelve_bytes.bin"));
        started.m_dialogs.m_openFileAnswers.push_back(app::ToU16String(file));
        guitest::ClickTab(started.m_window, 1);
        QTest::mouseClick(guitest::FindButton(&started.m_window, Q(u"Bin数据C头文件")), Qt::LeftButton);
        // The suffix is added to the whole name, giving twelve_bytes.bin.h, not put in place of
        // .bin.
        const QByteArray header = guitest::ReadFile(file + QStringLiteral(".h"));
        // Ten bytes go on a line and later lines open with the comma, so twelve bytes show both
        // the full line and the wrap. What precedes the array is not compared.
        QVERIFY2(header.contains("unsigned char __Varnolite_data_buffer__[/*12*/] = {\r\n"
                                 "  0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09\r\n"
                                 ", 0x0A, 0x0B\r\n};\r\n\r\n#endif\r\n"),
                 header);
    }

    // The Programmer page's buttons stand inside their group boxes, below the title and clear of
    // the frame's top.
    void programmerButtonsClearTheGroupBoxFrames()
    {
        guitest::StartedWindow started;
        QVERIFY(started.m_active);
        guitest::ClickTab(started.m_window, 1);
        QWidget* page = started.m_window.Pages().at(1).pageWindow;
        const QList<QGroupBox*> groups = page->findChildren<QGroupBox*>();
        QCOMPARE(groups.size(), 2);
        int inside = 0;
        for (const QPushButton* button : page->findChildren<QPushButton*>()) {
            // The group must be the direct parent, because geometry() is relative to the parent
            // and is compared below with the group's own rectangles.
            const auto* group = qobject_cast<const QGroupBox*>(button->parentWidget());
            QVERIFY2(group, qPrintable(button->text()));
            ++inside;
            QVERIFY2(group->rect().contains(button->geometry()), qPrintable(button->text()));
            QVERIFY2(button->geometry().top() >= group->contentsRect().top() + 2, qPrintable(button->text()));
        }
        // Matches the seven Programmer buttons in the table above; without the count, a page with
        // no buttons would pass the loop unnoticed.
        QCOMPARE(inside, 7);
    }

    // The undo after an operation returns to the typed text, with the counters following.
    void undoAfterAnOperationReturnsToTheTypedText()
    {
        guitest::StartedWindow started;
        QVERIFY(started.m_active);
        guitest::TypeOver(started.m_window.Edit(), QStringLiteral("typed"));
        QTest::mouseClick(guitest::FindButton(&started.m_window, Q(u"大 写")), Qt::LeftButton);
        QTest::mouseClick(started.m_window.UndoButton(), Qt::LeftButton);
        QCOMPARE(Shown(started.m_window.Edit()), QStringLiteral("typed"));
        // The operation left "2,0"; undoing it moves one step across to redo, while the typed text
        // remains as a step that can itself be undone.
        QCOMPARE(Counters(started.m_window), QStringLiteral("1,1"));
    }
};

QTEST_MAIN(PagesTest)
#include "PagesTest.moc"
