// The signals that ask the program to end (SIGTERM, SIGHUP, SIGINT): the window, running as its
// own process, saves what was typed in the run under the saved text's rules and exits cleanly.
// The program runs this file twice: as the test, and with --child as the window under test.

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>

#include "app/OrviToolsApp.h"
#include "app/WorkspaceEdit.h"
#include "tests/gui/GuiTestSupport.h"
#include "workspace/Recovery.h"

namespace {

constexpr char16_t kTyped[] = u"typed in the run 中文";

constexpr uid_t kNobody = 65534;

// The window as the program runs it, with text typed once it is up. A message box start-up
// shows is written to standard output ("notice: ...") and left open.
int RunChild(int argc, char** argv, bool asNobody)
{
    const bool untyped = argc > 2 && std::strcmp(argv[2], "--untyped") == 0;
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
    QObject::connect(&typing, &QTimer::timeout, &app, [&app, &typing, untyped] {
        if (!app.MainWindow().TextLoaded() || app.MainWindow().IsBusy())
            return;
        typing.stop();
        if (!untyped) {
            app::WorkspaceEdit* edit = app.MainWindow().Edit();
            edit->SelectAll();
            edit->InsertText(kTyped);
        }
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

// A 64 KB tmpfs mounted over a folder for as long as the object lives: a disk that fills up.
class ScopedTmpfs {
public:
    explicit ScopedTmpfs(const QByteArray& folder) : m_folder(folder)
    {
        m_mounted = ::mount("tmpfs", folder.constData(), "tmpfs", 0, "size=64k") == 0;
    }
    ~ScopedTmpfs()
    {
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    ScopedTmpfs(const ScopedTmpfs&) = delete;
    ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;
    bool Mounted() const { return m_mounted; }

private:
    QByteArray m_folder;
    bool m_mounted = false;
};

// Writes a file until the disk is full.
void FillUp(const QString& path)
{
    QFile filler(path);
    if (!filler.open(QIODevice::WriteOnly))
        return;
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size() && filler.flush()) {}
}

// The recovery copies under the state folder.
QStringList RecoveryCopies(const QString& stateFolder)
{
    QStringList copies;
    QDirIterator it(stateFolder, {QStringLiteral("*.recovery")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        copies << it.next();
    return copies;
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

    // Text typed in a folder where the saved text cannot be written (read-only, full, removed),
    // then a signal: the save fails, so the recovery copy is written at once (before its usual
    // two seconds) and kept, and standard error says where it is; the run ends with status 1 and
    // the folder is as it was. With nothing typed, nothing is lost and nothing is said (status 0).
    void unwritableTextGoesToTheRecoveryCopy_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<bool>("typed");
        for (const char* cause : {"read-only folder", "full folder", "removed folder"}) {
            QTest::addRow("SIGTERM, %s", cause) << SIGTERM << QString::fromLatin1(cause) << true;
            QTest::addRow("SIGHUP, %s", cause) << SIGHUP << QString::fromLatin1(cause) << true;
        }
        QTest::addRow("SIGTERM, read-only folder, nothing typed")
            << SIGTERM << QStringLiteral("read-only folder") << false;
    }

    void unwritableTextGoesToTheRecoveryCopy()
    {
        QFETCH(int, signalNumber);
        QFETCH(QString, cause);
        QFETCH(bool, typed);
        const bool readOnly = cause == QStringLiteral("read-only folder");
        const bool full = cause == QStringLiteral("full folder");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray folder = QFile::encodeName(dir.path());
        std::optional<ScopedTmpfs> tmpfs;
        if (full) {
            tmpfs.emplace(folder);
            if (!tmpfs->Mounted())
                QSKIP("a full folder is a 64 KB tmpfs, and mounting one needs root (CAP_SYS_ADMIN)");
        }
        const QString textFile = dir.filePath(QStringLiteral("OrviTools_Text.txt"));
        QVERIFY(guitest::WriteFile(textFile, "saved before"));
        if (full)
            FillUp(dir.filePath(QStringLiteral("filler")));
        if (readOnly) {
            // Readable and enterable by everyone, writable by no one but root (who runs the child
            // as nobody).
            QCOMPARE(::chmod(folder.constData(), 0555), 0);
            QCOMPARE(::chmod(QFile::encodeName(textFile).constData(), 0644), 0);
            // The user's own file in a folder the user may not write.
            if (::geteuid() == 0)
                QCOMPARE(::chown(QFile::encodeName(textFile).constData(), kNobody, kNobody), 0);
        }

        // Recovery copies go to a state folder of the test's own, which nobody may write.
        QTemporaryDir state;
        QCOMPARE(::chmod(QFile::encodeName(state.path()).constData(), 0777), 0);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_STATE_HOME"), state.path());
        // A runtime folder owned by the child's user: Qt warns of one owned by another.
        QTemporaryDir runtime;
        if (readOnly && ::geteuid() == 0)
            QCOMPARE(::chown(QFile::encodeName(runtime.path()).constData(), kNobody, kNobody), 0);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());

        QProcess child;
        child.setProcessEnvironment(environment);
        child.setWorkingDirectory(dir.path());
        QStringList arguments{readOnly ? QStringLiteral("--child-as-nobody") : QStringLiteral("--child")};
        if (!typed)
            arguments << QStringLiteral("--untyped");
        child.start(QCoreApplication::applicationFilePath(), arguments);
        QVERIFY(child.waitForStarted());
        QByteArray output;
        QElapsedTimer waited;
        waited.start();
        while (!(output.contains("ready") && (!readOnly || output.contains("notice"))) &&
               child.state() == QProcess::Running && waited.elapsed() < 20000) {
            child.waitForReadyRead(100);
            output += child.readAllStandardOutput();
        }
        QVERIFY2(output.contains("ready"), child.readAllStandardError().constData());
        if (readOnly) {
            QCOMPARE(output.count("notice: "), 1);
            QVERIFY2(output.contains(QString::fromUtf16(u"无法在当前文件夹中创建文件").toUtf8()), output.constData());
        }
        if (cause == QStringLiteral("removed folder"))
            QVERIFY(QDir(dir.path()).removeRecursively());
        QCOMPARE(::kill(static_cast<pid_t>(child.processId()), signalNumber), 0);
        QVERIFY(child.waitForFinished(20000));
        const QByteArray errors = child.readAllStandardError();
        ::chmod(folder.constData(), 0700);
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        const QStringList copies = RecoveryCopies(state.path());
        if (!typed) {
            QCOMPARE(child.exitCode(), 0);
            QVERIFY2(errors.isEmpty(), errors.constData());
            QCOMPARE(ReadAll(textFile), QByteArray("saved before"));
            QVERIFY(copies.isEmpty());
            return;
        }
        QCOMPARE(child.exitCode(), 1);
        QVERIFY2(errors.contains(QString::fromUtf16(u"orvitools: 无法保存工作区的文本").toUtf8()), errors.constData());
        const char16_t* reason = readOnly ? u"权限不够" : full ? u"设备上没有空间" : u"没有那个文件或目录";
        QVERIFY2(errors.contains(QString::fromUtf16(reason).toUtf8()), errors.constData());
        QCOMPARE(copies.size(), 1);
        QVERIFY2(errors.contains(QString::fromUtf16(u"文本保留在恢复副本 ").toUtf8() + QFile::encodeName(copies[0])),
                 errors.constData());
        workspace::LeftCopy copy(copies[0].toStdString(), std::string(), -1);
        workspace::ReadRecoveryCopy(copy);
        QCOMPARE(copy.status, workspace::LeftCopy::Status::Read);
        QCOMPARE(guitest::Q(copy.text), guitest::Q(kTyped));
        if (cause != QStringLiteral("removed folder")) {
            QCOMPARE(ReadAll(textFile), QByteArray("saved before"));
            QStringList expected{QStringLiteral("OrviTools_Text.txt")};
            if (full)
                expected << QStringLiteral("filler");
            QCOMPARE(QDir(dir.path())
                         .entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name),
                     expected);
        }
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
