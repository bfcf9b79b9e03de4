// Long work in the window: it runs on a worker thread while the window keeps painting; after a
// moment a progress strip with Cancel appears; Cancel and Escape stop it and leave the text, the
// history and the counters as they were; closing while it runs asks first. The work here is a
// real command through the window (pull, record, compute, write, push), with a computing step
// that takes as long as the test needs.

#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "GuiTestSupport.h"
#include "app/WorkProgressPanel.h"
#include "util/Progress.h"
#include "workspace/Protocol.h"

using namespace guitest;

namespace {

constexpr char16_t kBefore[] = u"line one\r\nline two";
constexpr char16_t kResult[] = u"THE RESULT";

// A command whose computing step reports progress for about steps milliseconds, then gives
// kResult; a cancel stops it at its next check.
workspace::Outcome SlowCommand(COrviToolsDlg& window, int steps)
{
    return workspace::RunCommand(
        window, workspace::Variant::Full, [steps](std::u16string_view) -> std::optional<std::u16string> {
            for (int step = 0; step < steps; ++step) {
                util::CheckProgress(static_cast<std::uint64_t>(step), static_cast<std::uint64_t>(steps));
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return std::u16string(kResult);
        });
}

// Lines of text, Chinese included, of at least units UTF-16 units.
std::u16string BigText(std::size_t units)
{
    std::u16string big;
    for (int line = 0; big.size() < units; ++line)
        big += u"line " + std::u16string(1, static_cast<char16_t>(u'a' + line % 26)) + u" 中文\r\n";
    return big;
}

// What the window shows and holds, to compare before and after.
struct State {
    QString text;
    QString counters;
    std::size_t undo = 0;
    std::size_t redo = 0;
    bool operator==(const State&) const = default;
};

State StateOf(COrviToolsDlg& window)
{
    return {Shown(ActiveEdit(window)), Counters(window), window.m_workspace.m_undoList.size(),
            window.m_workspace.m_redoList.size()};
}

// While the work runs: whether the window keeps the controls that start work disabled.
struct DuringWork {
    bool busy = false;
    bool panelShown = false;
    bool pagesEnabled = true;
    bool undoEnabled = true;
    bool editLocked = false;
};

DuringWork Look(COrviToolsDlg& window)
{
    DuringWork seen;
    seen.busy = window.IsBusy();
    seen.panelShown = window.ProgressPanel()->isVisible();
    seen.pagesEnabled = window.Pages().at(0).pageWindow->isEnabled();
    seen.undoEnabled = window.UndoButton()->isEnabled();
    seen.editLocked = window.Edit()->Locked();
    return seen;
}

}  // namespace

class LongWorkTest : public QObject {
    Q_OBJECT

private:
    WindowInWorkDir m_window;

private Q_SLOTS:
    void init() { QVERIFY(m_window.Start()); }
    void cleanup() { m_window.Stop(); }

    void cancelRestoresEverything_data()
    {
        QTest::addColumn<bool>("byEscape");
        QTest::addRow("the Cancel button") << false;
        QTest::addRow("Escape") << true;
    }

    void cancelRestoresEverything()
    {
        QFETCH(bool, byEscape);
        COrviToolsDlg& window = m_window.Window();
        TypeOver(window.Edit(), Q(kBefore));
        window.UndoButton()->click();  // records the typed text: one undo step
        const State before = StateOf(window);

        DuringWork seen;
        int typedWhileBusy = -1;
        QTimer::singleShot(app::WorkProgressPanel::kShowDelayMs + 300, &window, [&] {
            seen = Look(window);
            window.Edit()->InsertText(u"typed");  // refused: the text is being read
            typedWhileBusy = Shown(window.Edit()) == before.text ? 0 : 1;
            if (byEscape)
                QTest::keyClick(&window, Qt::Key_Escape);
            else
                window.ProgressPanel()->CancelButton()->click();
        });
        std::optional<workspace::Outcome> outcome;
        window.RunLongWork([&] { outcome = SlowCommand(window, 20000); });

        QVERIFY(seen.busy);
        QVERIFY(seen.panelShown);
        QVERIFY(!seen.pagesEnabled);
        QVERIFY(!seen.undoEnabled);
        QVERIFY(seen.editLocked);
        QCOMPARE(typedWhileBusy, 0);
        QVERIFY(!outcome.has_value());  // the command was stopped, not finished
        QCOMPARE(StateOf(window), before);
        QCOMPARE(window.m_workspace.m_undoList.back(), std::u16string(kBefore));
        // Everything is back to normal.
        const DuringWork after = Look(window);
        QVERIFY(!after.busy);
        QVERIFY(!after.panelShown);
        QVERIFY(after.pagesEnabled);
        QVERIFY(after.undoEnabled);
        QVERIFY(!after.editLocked);
        // And the next work runs to its end.
        window.RunLongWork([&] { outcome = SlowCommand(window, 5); });
        QCOMPARE(outcome, std::optional(workspace::Outcome::Done));
        QCOMPARE(Shown(window.Edit()), Q(kResult));
        QCOMPARE(Counters(window), QStringLiteral("2,0"));
    }

    // A real page operation on a big text, cancelled while it computes: the button's click ends
    // with the text, the history and the counters as they were.
    void cancelledPageOperation()
    {
        COrviToolsDlg& window = m_window.Window();
        window.Edit()->Push(BigText(std::size_t{24} << 20));
        const State before = StateOf(window);

        bool cancelled = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &window, [&] {
            if (window.IsBusy() && !cancelled && window.ProgressPanel()->CancelButton()->isEnabled()) {
                window.CancelWork();
                cancelled = true;
            }
        });
        watch.start(1);
        QPushButton* asciiHex = FindButton(&window, QStringLiteral("ASCII(Hex)"));
        QVERIFY(asciiHex);
        asciiHex->click();
        QVERIFY(cancelled);
        QCOMPARE(StateOf(window), before);
        QVERIFY(window.m_workspace.m_undoList.empty());
        QVERIFY(m_window.Dialogs().m_messages.empty());
    }

    void quickWorkShowsNoProgress()
    {
        COrviToolsDlg& window = m_window.Window();
        bool everShown = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &window,
                         [&] { everShown = everShown || window.ProgressPanel()->isVisible(); });
        watch.start(5);
        window.RunLongWork([&] { SlowCommand(window, 20); });
        QVERIFY(!everShown);
        QCOMPARE(Shown(window.Edit()), Q(kResult));
    }

    void progressShowsHowFar()
    {
        COrviToolsDlg& window = m_window.Window();
        int first = -1;
        int later = -1;
        QTimer::singleShot(app::WorkProgressPanel::kShowDelayMs + 200, &window,
                           [&] { first = window.ProgressPanel()->Bar()->value(); });
        QTimer::singleShot(app::WorkProgressPanel::kShowDelayMs + 900, &window, [&] {
            later = window.ProgressPanel()->Bar()->value();
            window.CancelWork();
        });
        window.RunLongWork([&] { SlowCommand(window, 20000); });
        QVERIFY2(first > 0, qPrintable(QString::number(first)));
        QVERIFY2(later > first, qPrintable(QStringLiteral("%1 then %2").arg(first).arg(later)));
    }

    // A page operation on a big text says which button runs, and its bar only moves forward
    // through all its passes (ASCII(Hex) counts the bytes, then converts them).
    void progressNamesTheButtonAndOnlyMovesForward()
    {
        COrviToolsDlg& window = m_window.Window();
        window.Edit()->Push(BigText(std::size_t{12} << 20));

        QString said;
        std::vector<int> values;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &window, [&] {
            if (!window.ProgressPanel()->isVisible())
                return;
            said = window.ProgressPanel()->Text();
            if (window.ProgressPanel()->Bar()->maximum() > 0)
                values.push_back(window.ProgressPanel()->Bar()->value());
        });
        watch.start(5);
        QPushButton* asciiHex = FindButton(&window, QStringLiteral("ASCII(Hex)"));
        QVERIFY(asciiHex);
        asciiHex->click();
        watch.stop();
        QCOMPARE(said, Q(u"ASCII(Hex)…"));
        QVERIFY(values.size() > 1);
        QStringList seen;
        for (const int value : values)
            seen << QString::number(value);
        QVERIFY2(std::is_sorted(values.begin(), values.end()), qPrintable(seen.join(QLatin1Char(' '))));
        QCOMPARE(Counters(window), QStringLiteral("2,0"));
    }

    void progressHiddenWhileTheUserIsAsked_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addRow("the result box of 长 度") << Q(u"长 度");
        QTest::addRow("the file dialog of 文件MD5") << Q(u"文件MD5");
    }

    // While the work waits for the user's answer, the strip (with its Cancel) is not shown, even
    // when the answer takes longer than the strip's delay.
    void progressHiddenWhileTheUserIsAsked()
    {
        QFETCH(QString, button);
        COrviToolsDlg& window = m_window.Window();
        TypeOver(window.Edit(), Q(kBefore));
        bool asked = false;
        bool shownWhileAsked = false;
        m_window.Dialogs().m_whileUp = [&] {
            asked = true;
            QElapsedTimer waited;
            waited.start();
            while (waited.elapsed() < app::WorkProgressPanel::kShowDelayMs + 300) {
                QTest::qWait(10);
                shownWhileAsked = shownWhileAsked || window.ProgressPanel()->isVisible();
            }
        };
        QPushButton* target = FindButton(&window, button);
        QVERIFY(target);
        target->click();
        m_window.Dialogs().m_whileUp = nullptr;
        QVERIFY(asked);
        QVERIFY(!shownWhileAsked);
        QVERIFY(!window.IsBusy());
    }

    void closingWhileWorkRunsAsks_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addRow("yes: the work is cancelled, then the window saves and closes") << true;
        QTest::addRow("no: the work goes on to its end and the window stays") << false;
    }

    void closingWhileWorkRunsAsks()
    {
        QFETCH(bool, answer);
        COrviToolsDlg& window = m_window.Window();
        TypeOver(window.Edit(), Q(kBefore));
        m_window.Dialogs().m_yesNoAnswers.push_back(answer);
        QTimer::singleShot(100, &window, [&] { window.close(); });
        window.RunLongWork([&] { SlowCommand(window, answer ? 20000 : 600); });
        QCOMPARE(m_window.Dialogs().m_questions.size(), std::size_t{1});
        QVERIFY(m_window.Dialogs().m_questions.front().find(u"正在处理") != std::u16string::npos);

        // The close that waited for the work comes right after it.
        QTest::qWait(50);
        if (answer) {
            QVERIFY(!window.isVisible());
            QCOMPARE(ReadFile(QStringLiteral("OrviTools_Text.txt")), QString::fromUtf16(kBefore).toUtf8());
        } else {
            QVERIFY(window.isVisible());
            QCOMPARE(Shown(window.Edit()), Q(kResult));
        }
    }
};

QTEST_MAIN(LongWorkTest)
#include "LongWorkTest.moc"
