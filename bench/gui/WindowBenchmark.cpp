// The window with big texts: start-up with a saved text, one click of Upper case and of
// ASCII(Hex), Undo, switching word wrap and Ctrl+A, on a 1 MB and a 10 MB workspace, each against
// the bare cost of putting the same result text into an empty edit control of the window's kind
// (and, for comparison, into a QPlainTextEdit). Then the long line that ASCII(Hex) of 1 MB makes:
// going to its end, scrolling along it and typing there, with and without wrap.
//
// Every measurement is one QBENCHMARK_ONCE (the actions change the window, so a second run would
// measure something else). The summary at the end puts each action beside its bare cost:
// goal, at most 1.5 times. Run the Release build:
//   QT_QPA_PLATFORM=offscreen orvitools_window_bench
//
// With --big it measures instead every step on one big text (200 MB by default) beside
// orvitools-cli, one line per step (BigTextBenchmark.cpp says more):
//   orvitools_window_bench --big [--size-mb N] [--step-timeout SECONDS] [--cli PATH] [--only NAME,...]

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/OrviToolsDlg.h"
#include "app/TextBinding.h"
#include "app/WorkspaceEdit.h"
#include "bench/Inputs.h"
#include "bench/gui/BigTextBenchmark.h"
#include "ops/HexOps.h"
#include "ops/TextOps.h"
#include "tests/support/HeadlessWindow.h"
#include "workspace/MainWindowCore.h"
#include "workspace/SavedText.h"

namespace {

// The workspace sizes, in UTF-16 units: about 1 MB and 10 MB of text.
constexpr std::size_t kOneMb = std::size_t{1} << 20;
constexpr std::size_t kTenMb = std::size_t{10} << 20;
constexpr double kGoal = 1.5;
// What "no visible lag" means for scrolling and typing: a frame or a few.
constexpr double kLagMs = 100.0;

const std::u16string& Text(std::size_t units)
{
    return bench::Input(bench::InputKind::MixedText, units * sizeof(char16_t));
}

// Lets the window finish what the action started: pending events, then a full paint.
void Settle(QWidget* top)
{
    QCoreApplication::processEvents();
    top->repaint();
}

// The button of the window (or one of its pages) with that caption.
QAbstractButton* Button(QWidget* root, const char16_t* caption)
{
    const QString text = app::ToQString(caption);
    const auto buttons = root->findChildren<QAbstractButton*>();
    for (QAbstractButton* button : buttons)
        if (button->text() == text)
            return button;
    return nullptr;
}

struct Row {
    double windowMs = -1;
    double bareMs = -1;
    double plainTextEditMs = -1;
};

// Measurements by action and size, for the summary.
std::map<QString, Row>& Results()
{
    static std::map<QString, Row> results;
    return results;
}

// Times the action once (QBENCHMARK_ONCE reports it too) including the paint that follows it.
template <class Action> double TimeOnce(QWidget* top, Action action)
{
    double ms = 0;
    QBENCHMARK_ONCE
    {
        QElapsedTimer timer;
        timer.start();
        action();
        Settle(top);
        ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    }
    return ms;
}

// The bare cost: a fresh, shown, empty edit control of the window's kind and edit size gets
// the text; the same with Qt's QPlainTextEdit, for comparison.
struct Bare {
    double editMs = -1;
    double plainTextEditMs = -1;
};
Bare TimeBare(const std::u16string& text, bool wrap)
{
    Bare bare;
    {
        QWidget top;
        auto* edit = new app::WorkspaceEdit(wrap, &top);
        auto* layout = new QVBoxLayout(&top);
        layout->addWidget(edit);
        top.resize(1000, 500);
        top.show();
        Settle(&top);
        bare.editMs = TimeOnce(&top, [&] { edit->Push(text); });
    }
    QWidget top;
    auto* edit = new QPlainTextEdit(&top);
    edit->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    auto* layout = new QVBoxLayout(&top);
    layout->addWidget(edit);
    top.resize(1000, 500);
    top.show();
    Settle(&top);
    bare.plainTextEditMs = TimeOnce(&top, [&] { edit->setPlainText(app::ToQString(text)); });
    return bare;
}

}  // namespace

class WindowBenchmark : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previousDir;
    workspace::ScriptedDialogs m_dialogs;
    std::unique_ptr<COrviToolsDlg> m_window;

    // A started window whose workspace holds text, as after start-up with that saved text.
    void StartWindow(const std::u16string& text)
    {
        QVERIFY(workspace::SaveSavedText(workspace::kTextFileName, text, nullptr));
        m_window = std::make_unique<COrviToolsDlg>(m_dialogs);
        m_window->OnInitDialog();
        m_window->show();
        Settle(m_window.get());
    }

    void Record(const QString& what, double windowMs, Bare bare = {})
    {
        Row& row = Results()[what];
        row.windowMs = windowMs;
        row.bareMs = bare.editMs;
        row.plainTextEditMs = bare.plainTextEditMs;
    }

    // The window after ASCII(Hex) of 1 MB, at the end of its one long line, with or without wrap.
    app::WorkspaceEdit* StartAtLongLineEnd(bool wrap)
    {
        StartWindow(Text(kOneMb));
        QTest::mouseClick(Button(m_window.get(), u"ASCII(Hex)"), Qt::LeftButton);
        if (wrap)
            QTest::mouseClick(m_window->WordWrapCheck(), Qt::LeftButton);
        Settle(m_window.get());
        app::WorkspaceEdit* edit = wrap ? m_window->WrapEdit() : m_window->Edit();
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
        Settle(m_window.get());
        return edit;
    }

    static void Sizes()
    {
        QTest::addColumn<qulonglong>("units");
        QTest::addRow("1 MB") << qulonglong{kOneMb};
        QTest::addRow("10 MB") << qulonglong{kTenMb};
    }

    static QString Key(const char* action)
    {
        return QString::fromLatin1(action) + QLatin1Char(' ') + QString::fromLatin1(QTest::currentDataTag());
    }

    void ClickOnce(const char* action, const char16_t* caption, const std::u16string& result)
    {
        QFETCH(qulonglong, units);
        StartWindow(Text(units));
        QAbstractButton* button = Button(m_window.get(), caption);
        QVERIFY(button);
        const double window = TimeOnce(m_window.get(), [&] { QTest::mouseClick(button, Qt::LeftButton); });
        QCOMPARE(m_window->m_workspace.ActiveText().size(), result.size());
        Record(Key(action), window, TimeBare(result, false));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Build the inputs before anything is timed.
        Text(kOneMb);
        Text(kTenMb);
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_previousDir = QDir::currentPath();
        QDir::setCurrent(m_dir->path());
    }

    void cleanup()
    {
        m_window.reset();
        QDir::setCurrent(m_previousDir);
        m_dir.reset();
    }

    void startup_data() { Sizes(); }
    void startup()
    {
        QFETCH(qulonglong, units);
        const std::u16string& text = Text(units);
        QVERIFY(workspace::SaveSavedText(workspace::kTextFileName, text, nullptr));
        QWidget* shown = nullptr;
        const double window = [&] {
            double ms = 0;
            QBENCHMARK_ONCE
            {
                QElapsedTimer timer;
                timer.start();
                m_window = std::make_unique<COrviToolsDlg>(m_dialogs);
                m_window->OnInitDialog();
                m_window->show();
                Settle(m_window.get());
                ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            }
            shown = m_window.get();
            return ms;
        }();
        QVERIFY(shown);
        QCOMPARE(m_window->m_workspace.ActiveText().size(), text.size());
        Record(Key("start-up"), window, TimeBare(text, false));
    }

    void upperCaseClick_data() { Sizes(); }
    void upperCaseClick()
    {
        QFETCH(qulonglong, units);
        ClickOnce("upper case", u"大 写", ops::UpperCase(Text(units)));
    }

    void asciiHexClick_data() { Sizes(); }
    void asciiHexClick()
    {
        QFETCH(qulonglong, units);
        ClickOnce("ASCII(Hex)", u"ASCII(Hex)", ops::AsciiToHex(Text(units)));
    }

    void undo_data() { Sizes(); }
    void undo()
    {
        QFETCH(qulonglong, units);
        const std::u16string& text = Text(units);
        StartWindow(text);
        QTest::mouseClick(Button(m_window.get(), u"大 写"), Qt::LeftButton);
        Settle(m_window.get());
        const double window =
            TimeOnce(m_window.get(), [&] { QTest::mouseClick(m_window->UndoButton(), Qt::LeftButton); });
        QVERIFY(m_window->m_workspace.ActiveText() == text);
        Record(Key("undo"), window, TimeBare(text, false));
    }

    void wordWrapOn_data() { Sizes(); }
    void wordWrapOn()
    {
        QFETCH(qulonglong, units);
        const std::u16string& text = Text(units);
        StartWindow(text);
        const double window =
            TimeOnce(m_window.get(), [&] { QTest::mouseClick(m_window->WordWrapCheck(), Qt::LeftButton); });
        QVERIFY(m_window->m_workspace.m_wordWrap);
        Record(Key("word wrap on"), window, TimeBare(text, true));
    }

    void wordWrapOff_data() { Sizes(); }
    void wordWrapOff()
    {
        QFETCH(qulonglong, units);
        const std::u16string& text = Text(units);
        StartWindow(text);
        QTest::mouseClick(m_window->WordWrapCheck(), Qt::LeftButton);
        Settle(m_window.get());
        const double window =
            TimeOnce(m_window.get(), [&] { QTest::mouseClick(m_window->WordWrapCheck(), Qt::LeftButton); });
        QVERIFY(!m_window->m_workspace.m_wordWrap);
        Record(Key("word wrap off"), window, TimeBare(text, false));
    }

    void selectAll_data() { Sizes(); }
    void selectAll()
    {
        QFETCH(qulonglong, units);
        const std::u16string& text = Text(units);
        StartWindow(text);
        app::WorkspaceEdit* edit = m_window->Edit();
        const double window = TimeOnce(m_window.get(), [&] { QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier); });
        QCOMPARE(edit->SelectionEnd() - edit->SelectionStart(), edit->Text().size());
        Record(Key("Ctrl+A"), window, TimeBare(text, false));
    }

    // The one long line of ASCII(Hex) of 1 MB: to its end, along it, and a character typed there.
    void longLineToItsEnd()
    {
        StartWindow(Text(kOneMb));
        QTest::mouseClick(Button(m_window.get(), u"ASCII(Hex)"), Qt::LeftButton);
        Settle(m_window.get());
        app::WorkspaceEdit* edit = m_window->Edit();
        edit->setFocus();
        const double window =
            TimeOnce(m_window.get(), [&] { QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier); });
        QCOMPARE(edit->Caret(), edit->Text().size());
        Record(QStringLiteral("long line: to its end"), window);
    }

    void longLineScrollAlong()
    {
        app::WorkspaceEdit* edit = StartAtLongLineEnd(false);
        QScrollBar* bar = edit->horizontalScrollBar();
        const double window = TimeOnce(m_window.get(), [&] { bar->setValue(bar->maximum() / 2); });
        QVERIFY(bar->value() > 0);
        Record(QStringLiteral("long line: scroll to its middle"), window);
    }

    void longLineTyping_data()
    {
        QTest::addColumn<bool>("wrap");
        QTest::addRow("no wrap") << false;
        QTest::addRow("wrap") << true;
    }
    void longLineTyping()
    {
        QFETCH(bool, wrap);
        app::WorkspaceEdit* edit = StartAtLongLineEnd(wrap);
        const std::size_t before = edit->Text().size();
        const double window = TimeOnce(m_window.get(), [&] { QTest::keyClick(edit, Qt::Key_X); });
        QCOMPARE(edit->Text().size(), before + 1);
        Record(QStringLiteral("long line: typing at its end, ") + QString::fromLatin1(QTest::currentDataTag()), window);
    }

    void longLineTypingInTheMiddle()
    {
        app::WorkspaceEdit* edit = StartAtLongLineEnd(false);
        edit->SetSelection(edit->Text().size() / 2, edit->Text().size() / 2);
        Settle(m_window.get());
        const std::size_t before = edit->Text().size();
        const double window = TimeOnce(m_window.get(), [&] { QTest::keyClick(edit, Qt::Key_X); });
        QCOMPARE(edit->Text().size(), before + 1);
        Record(QStringLiteral("long line: typing in its middle"), window);
    }

    void cleanupTestCase()
    {
        std::printf("\n%-38s %12s %10s %7s %6s  %-6s %s\n", "action", "window (ms)", "bare (ms)", "ratio", "goal",
                    "result", "QPlainTextEdit bare (ms)");
        for (const auto& [what, row] : Results()) {
            if (row.bareMs > 0) {
                const double ratio = row.windowMs / row.bareMs;
                std::printf("%-38s %12.1f %10.1f %7.2f %6s  %-6s %.1f\n", qPrintable(what), row.windowMs, row.bareMs,
                            ratio, "<=1.5", ratio <= kGoal ? "PASS" : "MISS", row.plainTextEditMs);
            } else {
                std::printf("%-38s %12.1f %10s %7s %6s  %s\n", qPrintable(what), row.windowMs, "-", "-", "<100ms",
                            row.windowMs <= kLagMs ? "PASS" : "MISS");
            }
        }
    }
};

int main(int argc, char** argv)
{
    if (bench::IsMeasureChild(argc, argv))
        return bench::MeasureChild(argc, argv);
    // Offscreen unless a platform is asked for; a UTF-8 locale for the saved text.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("LC_ALL"))
        qputenv("LC_ALL", "C.UTF-8");
    std::string error;
    const std::optional<bench::BigTextOptions> big = bench::ParseBigTextOptions(argc, argv, error);
    if (!error.empty()) {
        std::fprintf(stderr, "orvitools_window_bench: %s\n", error.c_str());
        return 2;
    }
    QApplication application(argc, argv);
    if (big)
        return bench::RunBigTextBenchmark(*big);
    WindowBenchmark benchmark;
    return QTest::qExec(&benchmark, argc, argv);
}

#include "WindowBenchmark.moc"
