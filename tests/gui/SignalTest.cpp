// The signals that ask the program to end (SIGTERM, SIGHUP, SIGINT): the window, running as its
// own process, saves what was typed in the run under the saved text's rules and exits cleanly.
// The program runs this file twice: as the test, and with --child as the window under test.

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "app/OrviToolsApp.h"
#include "app/WorkspaceEdit.h"
#include "tests/gui/GuiTestSupport.h"

namespace {

constexpr char16_t kTyped[] = u"typed in the run 中文";

// The window as the program runs it, with text typed once it is up.
int RunChild(int argc, char** argv)
{
    COrviToolsApp app(argc, argv);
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
    return app.InitInstance() ? COrviToolsApp::exec() : 0;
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
        return RunChild(argc, argv);
    QCoreApplication app(argc, argv);
    SignalTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "SignalTest.moc"
