// Recovery after a crash: the window, running as its own process with its own state folder, has
// text typed (or an operation's result) when it is killed with SIGKILL; the next window started
// in that folder offers the text back, and after the answer never again. The program runs this
// file twice: as the test, and with --child as the window that is killed.

#include <QCoreApplication>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "app/OrviToolsApp.h"
#include "app/RecoverySaver.h"
#include "app/StatusLine.h"
#include "tests/gui/GuiTestSupport.h"
#include "workspace/Recovery.h"

namespace {

constexpr char16_t kSaved[] = u"saved before";
constexpr char16_t kTyped[] = u"typed after 中文";

// The window as the program runs it. Once the saved text is loaded it types kTyped over it, then
// clicks the page button named by the second argument (if any), and says "copied" once the
// recovery copy holds the result; then it waits to be killed.
int RunChild(int argc, char** argv)
{
    const QString button = argc > 2 ? QString::fromUtf8(argv[2]) : QString();
    COrviToolsApp app(argc, argv);
    COrviToolsDlg& window = app.MainWindow();
    QTimer steps;
    steps.setInterval(10);
    bool typed = false;
    QObject::connect(&steps, &QTimer::timeout, &app, [&] {
        if (!window.TextLoaded() || window.IsBusy() || !window.Recovery())
            return;
        if (!typed) {
            typed = true;
            guitest::TypeOver(window.Edit(), guitest::Q(kTyped));
            if (!button.isEmpty())
                guitest::FindButton(&window, button)->click();
            return;
        }
        if (window.Recovery()->UpToDate()) {
            steps.stop();
            std::fputs("copied\n", stdout);
            std::fflush(stdout);
        }
    });
    steps.start();
    return app.InitInstance() ? COrviToolsApp::exec() : 0;
}

// Waits until the window has loaded its text and offered what it found.
bool WaitForStartUp(COrviToolsDlg& window)
{
    return QTest::qWaitFor([&] { return window.TextLoaded() && !window.IsBusy(); }, 20000);
}

}  // namespace

class RecoveryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void offeredBackAfterKill_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("recovered");
        QTest::addRow("typed text") << QString() << guitest::Q(kTyped);
        QTest::addRow("an operation's result (大写)") << guitest::Q(u"大 写") << guitest::Q(kTyped).toUpper();
    }

    void offeredBackAfterKill()
    {
        QFETCH(QString, button);
        QFETCH(QString, recovered);
        guitest::ScopedWorkDir work;
        QVERIFY(work.IsValid());
        QTemporaryDir state;
        QVERIFY(state.isValid());
        QVERIFY(guitest::WriteFile(work.FilePath(QStringLiteral("OrviTools_Text.txt")), guitest::Q(kSaved).toUtf8()));

        QProcess child;
        child.setWorkingDirectory(QDir::currentPath());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_STATE_HOME"), state.path());
        child.setProcessEnvironment(environment);
        QStringList arguments{QStringLiteral("--child")};
        if (!button.isEmpty())
            arguments << button;
        QVERIFY2(guitest::StartChildUntil(child, arguments, "copied"), child.readAllStandardError().constData());
        QCOMPARE(::kill(static_cast<pid_t>(child.processId()), SIGKILL), 0);
        QVERIFY(child.waitForFinished(20000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(guitest::ReadFile(work.FilePath(QStringLiteral("OrviTools_Text.txt"))), guitest::Q(kSaved).toUtf8());

        const std::filesystem::path folder = workspace::RecoveryFolder(
            std::filesystem::path(state.path().toStdString()) / "orvitools", QDir::currentPath().toStdString());
        {
            // The next start offers the copy; 恢复 brings the text back as one step.
            workspace::ScriptedDialogs dialogs;
            dialogs.m_choiceAnswers = {0};
            COrviToolsDlg window(dialogs);
            window.SetRecoveryFolder(folder);
            window.Start();
            QVERIFY(WaitForStartUp(window));
            QCOMPARE(dialogs.m_questions.size(), std::size_t{1});
            QCOMPARE(guitest::Shown(window.Edit()), recovered);
            QCOMPARE(guitest::Counters(window), QStringLiteral("2,0"));
            window.UndoButton()->click();
            QVERIFY(QTest::qWaitFor([&] { return !window.IsBusy(); }, 20000));
            QCOMPARE(guitest::Shown(window.Edit()), guitest::Q(kSaved));
            window.RedoButton()->click();
            QVERIFY(QTest::qWaitFor([&] { return !window.IsBusy(); }, 20000));
            window.OnCancel();
            QVERIFY(!window.isVisible());
        }
        QCOMPARE(guitest::ReadFile(work.FilePath(QStringLiteral("OrviTools_Text.txt"))), recovered.toUtf8());
        {
            // Answered once: never offered again.
            workspace::ScriptedDialogs dialogs;
            COrviToolsDlg window(dialogs);
            window.SetRecoveryFolder(folder);
            window.Start();
            QVERIFY(WaitForStartUp(window));
            QVERIFY(dialogs.m_questions.empty());
            QVERIFY(dialogs.m_messages.empty());
        }
        QVERIFY(!std::filesystem::exists(folder) || std::filesystem::is_empty(folder));
    }

    // Copies that cannot be written (the state folder replaced by a file: no room for a copy, as
    // on a full disk) are said in the window once, in the status line and a box, however often
    // the copy is tried again; when a copy is written again, that is said too.
    void failingCopiesAreSaidOnceAndWhenTheyWorkAgain()
    {
        guitest::ScopedWorkDir work;
        QVERIFY(work.IsValid());
        QTemporaryDir state;
        QVERIFY(state.isValid());
        const std::filesystem::path folder = std::filesystem::path(state.path().toStdString()) / "recovery" / "here";
        workspace::ScriptedDialogs dialogs;
        COrviToolsDlg window(dialogs);
        window.SetRecoveryFolder(folder);
        window.Start();
        QVERIFY(WaitForStartUp(window));
        QVERIFY(window.Recovery() && window.Recovery()->Error().empty());
        dialogs.m_messages.clear();

        const std::filesystem::path away = folder.string() + ".away";
        std::filesystem::rename(folder, away);
        QVERIFY(guitest::WriteFile(QString::fromStdString(folder.string()), "a file where the folder was"));
        const auto typeAndWaitForTry = [&](const QString& text) {
            const int tried = window.Recovery()->Stats().failed + window.Recovery()->Stats().written;
            guitest::TypeOver(window.Edit(), text);
            return QTest::qWaitFor(
                [&] { return window.Recovery()->Stats().failed + window.Recovery()->Stats().written > tried; }, 20000);
        };
        QVERIFY(typeAndWaitForTry(QStringLiteral("first")));
        QTRY_COMPARE(dialogs.m_messages.size(), std::size_t{1});
        QVERIFY2(guitest::Q(dialogs.m_messages[0]).contains(guitest::Q(u"无法保存恢复副本")),
                 qPrintable(guitest::Q(dialogs.m_messages[0])));
        QVERIFY2(guitest::Q(dialogs.m_messages[0]).contains(guitest::Q(u"不是目录")),
                 qPrintable(guitest::Q(dialogs.m_messages[0])));
        QVERIFY(window.Status()->OutcomeText().startsWith(guitest::Q(u"恢复副本无法保存")));
        QVERIFY(typeAndWaitForTry(QStringLiteral("second")));
        QCOMPARE(window.Recovery()->Stats().failed, 2);
        QTest::qWait(50);
        QCOMPARE(dialogs.m_messages.size(), std::size_t{1});  // said once

        std::filesystem::remove(folder);
        std::filesystem::rename(away, folder);
        QVERIFY(typeAndWaitForTry(QStringLiteral("third")));
        QVERIFY(window.Recovery()->UpToDate());
        QTRY_COMPARE(dialogs.m_messages.size(), std::size_t{2});
        QCOMPARE(guitest::Q(dialogs.m_messages[1]),
                 guitest::Q(u"恢复副本又能保存了：如果程序意外退出，文本可以恢复。"));
        QCOMPARE(window.Status()->OutcomeText(), guitest::Q(u"恢复副本又能保存了"));
        window.OnCancel();
    }

    // A closing save that fails (here the working folder was removed) and that the user closes
    // anyway: the recovery copy is brought up to date and kept, so the next start offers the
    // text. Before, closing deleted it with the window.
    void closingWithoutTheTextKeepsTheCopy()
    {
        QTemporaryDir state;
        QVERIFY(state.isValid());
        const std::filesystem::path folder = std::filesystem::path(state.path().toStdString()) / "recovery" / "here";
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work.path()));
        workspace::ScriptedDialogs dialogs;
        {
            COrviToolsDlg window(dialogs);
            window.SetRecoveryFolder(folder);
            window.Start();
            QVERIFY(WaitForStartUp(window));
            guitest::TypeOver(window.Edit(), guitest::Q(kTyped));
            QVERIFY(QDir(work.path()).removeRecursively());
            dialogs.m_yesNoAnswers = {true};  // close without the text
            window.close();
            QTRY_VERIFY(!window.isVisible());
        }
        QDir::setCurrent(previous);
        QCOMPARE(dialogs.m_questions.size(), std::size_t{1});
        QVERIFY2(guitest::Q(dialogs.m_questions[0]).contains(guitest::Q(u"无法将文本保存到文件")),
                 qPrintable(guitest::Q(dialogs.m_questions[0])));
        std::vector<workspace::LeftCopy> copies = workspace::ClaimLeftCopies(folder);
        QCOMPARE(copies.size(), std::size_t{1});
        QCOMPARE(guitest::Q(copies[0].text), guitest::Q(kTyped));
    }
};

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0)
        return RunChild(argc, argv);
    QApplication app(argc, argv);
    RecoveryTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "RecoveryTest.moc"
