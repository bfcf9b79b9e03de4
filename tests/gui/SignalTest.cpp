// The signals that ask the program to end (SIGTERM, SIGHUP, SIGINT): the window, running as its
// own process, saves what was typed in the run under the saved text's rules and exits cleanly.
// The program runs this file twice: as the test, and with --child as the window under test.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "app/OrviToolsApp.h"
#include "app/WorkspaceEdit.h"
#include "tests/gui/GuiTestSupport.h"

namespace {

constexpr char16_t kTyped[] = u"typed in the run 中文";

constexpr uid_t kNobody = 65534;

// The window as the program runs it, with text typed once it is up. A message box start-up
// shows is written to standard output ("notice: ...") and left open.
int RunChild(int argc, char** argv, bool asNobody)
{
    // Root writes into any folder: the run that must find its folder read-only runs as nobody.
    if (asNobody && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
        return 3;
    guitest::AbortOnQtWarnings();  // its message boxes meet the offscreen platform's notes
    COrviToolsApp app(argc, argv);
    QTimer notices;
    notices.setInterval(10);
    QObject::connect(&notices, &QTimer::timeout, &app, [&notices] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            notices.stop();
            std::printf("notice: %s\n", box->text().toUtf8().constData());
            std::fflush(stdout);
        }
    });
    notices.start();
    // Typed once the window has loaded the saved text.
    QTimer typing;
    typing.setInterval(10);
    QObject::connect(&typing, &QTimer::timeout, &app, [&app, &typing] {
        if (!app.MainWindow().TextLoaded() || app.MainWindow().IsBusy())
            return;
        typing.stop();
        app::WorkspaceEdit* edit = app.MainWindow().Edit();
        edit->SelectAll();
        edit->InsertText(kTyped);
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
    });
    typing.start();
    return app.InitInstance() ? COrviToolsApp::exec() : app.ExitStatus();
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

}  // namespace

class SignalTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void savesAndExits_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<QByteArray>("onDiskBefore");  // written while the window runs; empty: none
        QTest::addColumn<bool>("fifo");
        QTest::addRow("SIGTERM") << SIGTERM << QByteArray() << false;
        QTest::addRow("SIGHUP") << SIGHUP << QByteArray() << false;
        QTest::addRow("SIGINT") << SIGINT << QByteArray() << false;
        QTest::addRow("SIGTERM after another program changed the file: ours goes beside")
            << SIGTERM << QByteArray("theirs") << false;
        QTest::addRow("SIGTERM with a FIFO at the file's name: ours goes beside") << SIGTERM << QByteArray() << true;
    }

    // A folder the window may not write: start-up says so once, and a signal's save that can
    // write neither the file nor beside it says so on standard error and exits with 1; the
    // folder is as it was.
    void unwritableFolderIsSaidAndTheLossReported_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addRow("SIGTERM") << SIGTERM;
        QTest::addRow("SIGHUP") << SIGHUP;
    }

    void unwritableFolderIsSaidAndTheLossReported()
    {
        QFETCH(int, signalNumber);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString textFile = dir.filePath(QStringLiteral("OrviTools_Text.txt"));
        {
            QFile saved(textFile);
            QVERIFY(saved.open(QIODevice::WriteOnly));
            saved.write("saved before");
        }
        // Readable and enterable by everyone, writable by no one but root (who runs the child
        // as nobody).
        const QByteArray folder = QFile::encodeName(dir.path());
        QCOMPARE(::chmod(folder.constData(), 0555), 0);
        QCOMPARE(::chmod(QFile::encodeName(textFile).constData(), 0644), 0);

        // Recovery copies go to a state folder of the test's own, which nobody may write.
        QTemporaryDir state;
        QCOMPARE(::chmod(QFile::encodeName(state.path()).constData(), 0777), 0);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_STATE_HOME"), state.path());
        // A runtime folder owned by the child's user: Qt warns of one owned by another.
        QTemporaryDir runtime;
        if (::geteuid() == 0)
            QCOMPARE(::chown(QFile::encodeName(runtime.path()).constData(), kNobody, kNobody), 0);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());

        QProcess child;
        child.setProcessEnvironment(environment);
        child.setWorkingDirectory(dir.path());
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child-as-nobody")});
        QVERIFY(child.waitForStarted());
        QByteArray output;
        QElapsedTimer waited;
        waited.start();
        while (!(output.contains("ready") && output.contains("notice")) && child.state() == QProcess::Running &&
               waited.elapsed() < 20000) {
            child.waitForReadyRead(100);
            output += child.readAllStandardOutput();
        }
        QVERIFY2(output.contains("ready"), child.readAllStandardError().constData());
        QCOMPARE(output.count("notice: "), 1);
        QVERIFY2(output.contains(QString::fromUtf16(u"无法在当前文件夹中创建文件").toUtf8()), output.constData());
        QCOMPARE(::kill(static_cast<pid_t>(child.processId()), signalNumber), 0);
        QVERIFY(child.waitForFinished(20000));
        const QByteArray errors = child.readAllStandardError();
        ::chmod(folder.constData(), 0700);
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 1);
        QVERIFY2(errors.contains(QString::fromUtf16(u"orvitools: 无法保存工作区的文本").toUtf8()), errors.constData());
        QVERIFY2(errors.contains("Permission denied"), errors.constData());
        QCOMPARE(ReadAll(textFile), QByteArray("saved before"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                 QStringList{QStringLiteral("OrviTools_Text.txt")});
    }

    void savesAndExits()
    {
        QFETCH(int, signalNumber);
        QFETCH(QByteArray, onDiskBefore);
        QFETCH(bool, fifo);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString textFile = dir.filePath(QStringLiteral("OrviTools_Text.txt"));
        if (fifo)
            QCOMPARE(::mkfifo(QFile::encodeName(textFile).constData(), 0600), 0);

        QProcess child;
        child.setWorkingDirectory(dir.path());
        QVERIFY2(guitest::StartChildUntil(child, {QStringLiteral("--child")}, "ready"),
                 child.readAllStandardError().constData());
        if (!onDiskBefore.isEmpty()) {
            QFile other(textFile);
            QVERIFY(other.open(QIODevice::WriteOnly));
            other.write(onDiskBefore);
        }
        QCOMPARE(::kill(static_cast<pid_t>(child.processId()), signalNumber), 0);
        QVERIFY(child.waitForFinished(20000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);

        const QByteArray typed = QString::fromUtf16(kTyped).toUtf8();
        const QStringList beside =
            QDir(dir.path()).entryList({QStringLiteral("OrviTools_Text.saved-*.txt")}, QDir::Files);
        if (onDiskBefore.isEmpty() && !fifo) {
            QCOMPARE(ReadAll(textFile), typed);
            QVERIFY(beside.isEmpty());
        } else {
            QCOMPARE(beside.size(), 1);
            QCOMPARE(ReadAll(dir.filePath(beside.front())), typed);
            if (fifo)
                QVERIFY(QFileInfo(textFile).isFile() == false);
            else
                QCOMPARE(ReadAll(textFile), onDiskBefore);
        }
    }
};

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0)
        return RunChild(argc, argv, false);
    if (argc > 1 && std::strcmp(argv[1], "--child-as-nobody") == 0)
        return RunChild(argc, argv, true);
    QCoreApplication app(argc, argv);
    SignalTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "SignalTest.moc"
