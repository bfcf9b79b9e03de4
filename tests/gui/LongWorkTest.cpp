// Long work in the window: it runs on a worker thread while the window keeps painting; after a
// moment a progress strip with Cancel appears; Cancel and Escape stop it and leave the text, the
// history and the counters as they were; closing while it runs asks first. The work here is a
// real command through the window (pull, record, compute, write, push) whose computing step
// stops at a latch that the test opens: the test looks at the window while the work is held
// there, and nothing depends on how long anything takes.

#include <sys/resource.h>
#include <unistd.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "GuiTestSupport.h"
#include "app/GuiThread.h"
#include "app/WorkProgressPanel.h"
#include "util/Progress.h"
#include "workspace/Protocol.h"

using namespace guitest;

namespace {

constexpr char16_t kBefore[] = u"line one\r\nline two";
constexpr char16_t kResult[] = u"THE RESULT";

// Where the test holds the work. The computing step reports a quarter done, runs whenHeld on the
// GUI thread (as the worker's calls into the window run) and waits until the test opens the
// latch; a cancel ends the wait with util::Cancelled, as a long loop's progress check does.
class Latch {
public:
    void Open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    void Wait()
    {
        std::unique_lock lock(m_mutex);
        while (!m_open) {
            util::CheckCancelled();
            // The cancel comes through the work's flag, which no one notifies: looked at often.
            m_changed.wait_for(lock, std::chrono::milliseconds(1));
        }
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

// A command whose computing step stops at latch (after telling the GUI thread through whenHeld),
// then gives kResult. Without whenHeld it does not stop.
workspace::Outcome HeldCommand(COrviToolsDlg& window, Latch* latch = nullptr, std::function<void()> whenHeld = {})
{
    return workspace::RunCommand(window, workspace::Variant::Full,
                                 [&](std::u16string_view) -> std::optional<std::u16string> {
                                     util::CheckProgress(1, 4);
                                     if (latch) {
                                         app::RunOnGuiThread(&window, whenHeld);
                                         latch->Wait();
                                     }
                                     util::CheckProgress(4, 4);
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

// The address space in use now, for a limit that leaves no room for a thread's stack.
std::size_t AddressSpaceInUse()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::size_t>(::sysconf(_SC_PAGE_SIZE));
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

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
        bool typedWhileBusy = true;
        Latch latch;
        std::optional<workspace::Outcome> outcome;
        window.RunLongWork([&] {
            outcome = HeldCommand(window, &latch, [&] {
                // The strip comes once the work has lasted a moment.
                QTRY_VERIFY(window.ProgressPanel()->isVisible());
                seen = Look(window);
                window.Edit()->InsertText(u"typed");  // refused: the text is being read
                typedWhileBusy = Shown(window.Edit()) != before.text;
                if (byEscape)
                    QTest::keyClick(&window, Qt::Key_Escape);
                else
                    window.ProgressPanel()->CancelButton()->click();
            });
        });

        QVERIFY(seen.busy);
        QVERIFY(seen.panelShown);
        QVERIFY(!seen.pagesEnabled);
        QVERIFY(!seen.undoEnabled);
        QVERIFY(seen.editLocked);
        QVERIFY(!typedWhileBusy);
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
        window.RunLongWork([&] { outcome = HeldCommand(window); });
        QCOMPARE(outcome, std::optional(workspace::Outcome::Done));
        QCOMPARE(Shown(window.Edit()), Q(kResult));
        QCOMPARE(Counters(window), QStringLiteral("2,0"));
    }

    // A real page operation on a big text, cancelled as soon as the window's loop turns while it
    // works: the button's click ends with the text, the history and the counters as they were.
    void cancelledPageOperation()
    {
        COrviToolsDlg& window = m_window.Window();
        window.Edit()->Push(BigText(std::size_t{24} << 20));
        const State before = StateOf(window);

        bool cancelled = false;
        QTimer::singleShot(0, &window, [&] {
            cancelled = window.IsBusy();
            window.CancelWork();
        });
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
        struct CountShows : QObject {
            int shows = 0;
            bool eventFilter(QObject*, QEvent* event) override
            {
                shows += event->type() == QEvent::Show ? 1 : 0;
                return false;
            }
        } count;
        window.ProgressPanel()->installEventFilter(&count);
        window.RunLongWork([&] { HeldCommand(window); });
        QCOMPARE(count.shows, 0);
        QCOMPARE(Shown(window.Edit()), Q(kResult));
    }

    void progressShowsHowFar()
    {
        COrviToolsDlg& window = m_window.Window();
        int held = -1;
        int max = -1;
        Latch latch;
        window.RunLongWork([&] {
            HeldCommand(window, &latch, [&] {
                QTRY_VERIFY(window.ProgressPanel()->isVisible());
                held = window.ProgressPanel()->Bar()->value();
                max = window.ProgressPanel()->Bar()->maximum();
                window.CancelWork();
            });
        });
        QCOMPARE(held * 4, max);  // the quarter the work reported before the latch
    }

    // Ctrl+A while work runs selects all of the control on screen, in either wrap mode, and
    // changes nothing else.
    void selectAllWhileWorkRuns_data()
    {
        QTest::addColumn<bool>("wrap");
        QTest::addRow("without wrap") << false;
        QTest::addRow("with wrap") << true;
    }

    void selectAllWhileWorkRuns()
    {
        QFETCH(bool, wrap);
        COrviToolsDlg& window = m_window.Window();
        if (wrap)
            window.WordWrapCheck()->click();
        TypeOver(ActiveEdit(window), Q(kBefore));
        app::WorkspaceEdit* shown = ActiveEdit(window);
        shown->SetSelection(0, 0);
        std::pair<std::size_t, std::size_t> selected;
        Latch latch;
        window.RunLongWork([&] {
            HeldCommand(window, &latch, [&] {
                QTest::keyClick(shown, Qt::Key_A, Qt::ControlModifier);
                selected = {shown->SelectionStart(), shown->SelectionEnd()};
                latch.Open();
            });
        });
        QCOMPARE(selected, std::make_pair(std::size_t{0}, std::u16string_view(kBefore).size()));
        QCOMPARE(Shown(shown), Q(kResult));
    }

    // When no thread can be started, the work runs on the window's thread: it ends as it would
    // have, and the window is not left busy or pointing at the finished work's progress.
    void workWithoutAThread()
    {
        if (kSanitized)
            QSKIP("the sanitizers need their own address space beyond any limit");
        COrviToolsDlg& window = m_window.Window();
        TypeOver(window.Edit(), Q(kBefore));
        std::optional<workspace::Outcome> outcome;
        rlimit before{};
        QCOMPARE(::getrlimit(RLIMIT_AS, &before), 0);
        rlimit lowered = before;
        lowered.rlim_cur = AddressSpaceInUse() + (std::size_t{2} << 20);  // less than a thread's stack
        QCOMPARE(::setrlimit(RLIMIT_AS, &lowered), 0);
        window.RunLongWork([&] { outcome = HeldCommand(window); });
        ::setrlimit(RLIMIT_AS, &before);
        QCOMPARE(outcome, std::optional(workspace::Outcome::Done));
        QCOMPARE(Shown(window.Edit()), Q(kResult));
        const DuringWork after = Look(window);
        QVERIFY(!after.busy);
        QVERIFY(!after.panelShown);
        QVERIFY(after.pagesEnabled);
        QVERIFY(!after.editLocked);
        window.CancelWork();  // nothing runs: nothing to cancel, nothing touched
        window.RunLongWork([&] { outcome = HeldCommand(window); });
        QCOMPARE(Counters(window), QStringLiteral("2,0"));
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
        Latch latch;
        window.RunLongWork([&] {
            HeldCommand(window, &latch, [&] {
                window.close();
                latch.Open();  // with yes, the cancel has come first
            });
        });
        QCOMPARE(m_window.Dialogs().m_questions.size(), std::size_t{1});
        QVERIFY(m_window.Dialogs().m_questions.front().find(u"正在处理") != std::u16string::npos);

        // The close that waited for the work comes right after it.
        if (answer) {
            QTRY_VERIFY(!window.isVisible());
            QCOMPARE(ReadFile(QStringLiteral("OrviTools_Text.txt")), QString::fromUtf16(kBefore).toUtf8());
        } else {
            QCoreApplication::processEvents();
            QVERIFY(window.isVisible());
            QCOMPARE(Shown(window.Edit()), Q(kResult));
        }
    }
};

QTEST_MAIN(LongWorkTest)
#include "LongWorkTest.moc"
