// Recipes in the window: recording page operations and saving them, running a saved recipe as one
// step of the history, a failing step, Cancel in the middle of a recipe, the palette's rows and
// Ctrl+R, and the same bytes as orvitools-cli for the same recipe.

#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <fstream>

#include "GuiTestSupport.h"
#include "app/RecipeActions.h"
#include "app/WorkProgressPanel.h"
#include "util/Utf.h"

using guitest::Counters;
using guitest::Q;
using guitest::Shown;

class RecipeWindowTest : public QObject {
    Q_OBJECT

private:
    guitest::WindowInWorkDir m_window;
    QTemporaryDir m_data;

    QPushButton* Button(const char* name)
    {
        return m_window.Window().findChild<QPushButton*>(QString::fromLatin1(name));
    }
    void Save(const char* name, const std::string& text)
    {
        std::filesystem::create_directories(workspace::RecipeFolder());
        std::ofstream(workspace::SavedRecipePath(util::FromUtf8OrBytes(name))) << text;
    }
    void SetText(const std::u16string& text) { m_window.Window().Edit()->Push(text); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_data.isValid());
        qputenv("XDG_DATA_HOME", m_data.path().toUtf8());
    }
    void init()
    {
        QVERIFY(m_window.Start());
        std::filesystem::remove_all(workspace::RecipeFolder());
    }
    void cleanup() { m_window.Stop(); }

    void recordSaveRunUndo()
    {
        COrviToolsDlg& window = m_window.Window();
        SetText(u"ab 12-34\r\ncd 5-6");
        window.Recipes()->StartRecording();
        Button("RemoveBlanks")->click();
        Button("UpperCase")->click();
        window.findChild<QLineEdit*>(QStringLiteral("pattern"))->setText(QStringLiteral("(\\d+)-(\\d+)"));
        window.findChild<QLineEdit*>(QStringLiteral("format"))->setText(QStringLiteral("$2 $1"));
        Button("RegexReplace")->click();
        Button("ShowLengthStatistics")->click();  // reports only; dropped when a step follows
        Button("AsciiToHex")->click();
        QCOMPARE(Shown(window.Edit()), Q(u"41 42 33 34 20 31 32 0D 0A 43 44 36 20 35"));
        QVERIFY(window.Recipes()->Recording());

        m_window.Dialogs().m_textAnswers = {u"", u"to hex"};  // an empty name is refused first
        window.Recipes()->StopRecording();
        QVERIFY(!window.Recipes()->Recording());
        QCOMPARE(m_window.Dialogs().m_messages.size(), std::size_t{2});  // the length, the refused name
        std::ifstream saved(workspace::SavedRecipePath(u"to hex"));
        const std::string recipe((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
        QCOMPARE(QString::fromStdString(recipe),
                 QStringLiteral("remove-blanks\nupper\nregex-replace '(\\d+)-(\\d+)' '$2 $1'\nascii-hex\n"));

        // Run on a new text: one recorded step, which one undo takes back whole.
        SetText(u"x 1-2");
        const QString countsBefore = Counters(window);
        window.Recipes()->RunSaved(u"to hex");
        QCOMPARE(Shown(window.Edit()), Q(u"58 32 20 31"));
        window.UndoButton()->click();
        QCOMPARE(Shown(window.Edit()), Q(u"x 1-2"));
        window.RedoButton()->click();
        QCOMPARE(Shown(window.Edit()), Q(u"58 32 20 31"));
        QVERIFY(Counters(window) != countsBefore);

        // Ctrl+R runs the recipe again; a page button clicked later is what it repeats next.
        SetText(u"y 3-4");
        window.Keyboard()->RepeatLastOperation();
        QCOMPARE(Shown(window.Edit()), Q(u"59 34 20 33"));
        Button("SwapCase")->click();
        SetText(u"aB");
        window.Keyboard()->RepeatLastOperation();
        QCOMPARE(Shown(window.Edit()), Q(u"Ab"));
    }

    void failingStepLeavesTheText()
    {
        COrviToolsDlg& window = m_window.Window();
        Save("broken", "upper\nregex-replace '(' x\nlower\n");
        SetText(u"abc");
        const QString counts = Counters(window);
        window.Recipes()->RunSaved(u"broken");
        QCOMPARE(Shown(window.Edit()), Q(u"abc"));
        QCOMPARE(Counters(window), counts);
        QCOMPARE(m_window.Dialogs().m_messages.size(), std::size_t{1});
        const QString message = Q(m_window.Dialogs().m_messages.back());
        QVERIFY2(message.contains(Q(u"配方第 2 步（regex-replace）失败")), qPrintable(message));

        // A faulty recipe file is named with its line before anything runs.
        Save("faulty", "upper\nfrobnicate\n");
        window.Recipes()->RunSaved(u"faulty");
        QVERIFY(Q(m_window.Dialogs().m_messages.back()).contains(QStringLiteral("faulty.recipe:2: unknown operation")));
        QCOMPARE(Shown(window.Edit()), Q(u"abc"));
    }

    // Cancel while a later step of the recipe computes: nothing changed, nothing recorded.
    void cancelInTheMiddle()
    {
        COrviToolsDlg& window = m_window.Window();
        Save("slow", "upper\nreverse\nascii-hex\nsplit8\nlower\n");
        std::u16string big;
        for (int line = 0; big.size() < (std::size_t{8} << 20); ++line)
            big += u"line " + std::u16string(1, static_cast<char16_t>(u'a' + line % 26)) + u" 中文\r\n";
        SetText(big);
        const QString counts = Counters(window);

        bool cancelled = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &window, [&] {
            // Past the first step, and still cancellable: the steps' own writes pass no point of
            // no return.
            if (window.IsBusy() && !cancelled && window.ProgressPanel()->CancelButton()->isEnabled() &&
                window.ProgressPanel()->Bar()->value() > window.ProgressPanel()->Bar()->maximum() / 5) {
                window.CancelWork();
                cancelled = true;
            }
        });
        watch.start(1);
        window.Recipes()->RunSaved(u"slow");
        QVERIFY(cancelled);
        QCOMPARE(Counters(window), counts);
        QVERIFY(window.m_workspace.ActiveText() == big);
        QVERIFY(m_window.Dialogs().m_messages.empty());
    }

    void paletteListsSavedRecipes()
    {
        COrviToolsDlg& window = m_window.Window();
        Save("shout", "upper\n");
        app::KeyboardCommands* keyboard = window.Keyboard();
        keyboard->OpenPalette();
        app::CommandPalette* palette = keyboard->Palette();
        QVERIFY(palette->ShownCaptions().contains(QStringLiteral("shout")));
        QVERIFY(palette->ShownCaptions().contains(Q(u"录制配方")));
        QVERIFY(palette->ShownCaptions().contains(Q(u"运行配方...")));

        SetText(u"quiet");
        palette->Filter()->setText(QStringLiteral("shout"));
        QCOMPARE(palette->CurrentEntry()->caption, QStringLiteral("shout"));
        QVERIFY(palette->RunCurrent());
        QTRY_COMPARE(Shown(window.Edit()), QStringLiteral("QUIET"));

        // A recipe saved later is there the next time the palette opens.
        Save("whisper", "lower\n");
        keyboard->OpenPalette();
        QVERIFY(palette->ShownCaptions().contains(QStringLiteral("whisper")));
        palette->close();
    }

    // The same recipe on the same text gives the same bytes in the window and from orvitools-cli.
    void sameBytesAsTheCommandLine()
    {
        COrviToolsDlg& window = m_window.Window();
        const std::string recipe = "reverse\nregex-replace '([a-z]+) (\\d+)' '$2=$1'\nswap-case\nascii-hex\nsplit8\n"
                                   "hex-to-char\njava-string\n";
        Save("mixed", recipe);
        const std::u16string text = u"abc 12 中文\r\n  x 7\r\n\r\nÉté 3 \"q\"\r\n";
        SetText(text);
        window.Recipes()->RunSaved(u"mixed");
        const std::string fromWindow = util::ToUtf8(window.m_workspace.ActiveText());

        const QString input = m_data.filePath(QStringLiteral("input.txt"));
        std::ofstream(input.toStdString(), std::ios::binary) << util::ToUtf8(text);
        QProcess cli;
        cli.start(QStringLiteral(ORVITOOLS_CLI_PATH),
                  {QStringLiteral("--raw"), QStringLiteral("--recipe"),
                   QString::fromStdString(workspace::SavedRecipePath(u"mixed").string()), input});
        QVERIFY(cli.waitForFinished(10000));
        QCOMPARE(cli.exitCode(), 0);
        QCOMPARE(cli.readAllStandardOutput().toStdString(), fromWindow);
        QVERIFY(fromWindow.size() > 40);
    }
};

QTEST_MAIN(RecipeWindowTest)
#include "RecipeWindowTest.moc"
