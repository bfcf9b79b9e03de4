// Running out of memory outside the page buttons: typing, a paste, a drop of text, loading the
// saved text at start and the clipboard, each in the window as the program runs it,
// in a child process whose address space is limited (RLIMIT_AS) just after a big text is in
// place. Each shows the out-of-memory message and leaves the text as it was; none ends the
// program. The program runs this file as the test, and with --child PATH as the window.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "app/OrviToolsApp.h"
#include "tests/AddressSpaceLimit.h"
#include "tests/gui/GuiTestSupport.h"
#include "app/TextBinding.h"
#include "app/WorkspaceEdit.h"
#include "workspace/Protocol.h"

namespace {

// The saved text: 40 M units, 80 MB as the window holds it; a copy of it cannot fit in the room
// the limit leaves.
constexpr int kTextUnits = 40000000;
const QByteArray kLine = QByteArray(99, 'x') + "\n";
const QByteArray kShortLine = QByteArray(7, 'x') + "\n";
// Room above what the window uses once its text is in place: enough for a thread and small
// work, far too little for a copy of the text.
constexpr rlim_t kRoom = rlim_t{48} << 20;

bool LimitAddressSpace(std::size_t bytes)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0)
        return false;
    limit.rlim_cur = bytes;  // the hard limit stays, so the child may lift it again
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

void Report(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// A fingerprint of what the edit control shows, taken without copying it.
std::size_t Fingerprint(const app::WorkspaceEdit* edit)
{
    return std::hash<std::u16string_view>{}(edit->Text()) ^ edit->Text().size();
}

// The child: the window as the program runs it; path names what runs out of memory.
int RunChild(int argc, char** argv, const std::string& path)
{
    guitest::AbortOnQtWarnings();  // its message boxes meet the offscreen platform's notes
    COrviToolsApp app(argc, argv);
    COrviToolsDlg& window = app.MainWindow();
    const bool atLoad = path == "load";
    if (atLoad && !LimitAddressSpace(AddressSpaceInUse() + kRoom))
        return 2;

    // The out-of-memory message is answered (and reported) wherever it comes up.
    bool messageSeen = false;
    QTimer boxes;
    boxes.setInterval(10);
    QObject::connect(&boxes, &QTimer::timeout, &app, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // The message's first line (the box shows its line breaks as its own).
            const std::u16string_view first =
                workspace::kOutOfMemoryMessage.substr(0, workspace::kOutOfMemoryMessage.find(u'\r'));
            if (box->text().contains(app::ToQString(first)) ||
                (atLoad && box->text().contains(QStringLiteral("内存不足"))))
                messageSeen = true;
            box->accept();
        }
    });
    boxes.start();

    QMimeData dropped;
    QTimer step;
    step.setInterval(20);
    int waited = 0;
    QObject::connect(&step, &QTimer::timeout, &app, [&] {
        if (!window.TextLoaded() || window.IsBusy() || QApplication::activeModalWidget())
            return;
        // Start-up's notice comes once the load has ended.
        if (atLoad && !messageSeen && ++waited < 250)
            return;
        step.stop();
        app::WorkspaceEdit* edit = window.Edit();
        if (atLoad) {
            // The file did not load: an empty window, and closing writes nothing.
            Report(messageSeen && edit->Text().empty() ? "ok" : "BAD the load's failure was not said");
            window.close();
            return;
        }
        const std::size_t before = Fingerprint(edit);
        const QString big(kTextUnits, QLatin1Char('y'));
        if (path == "paste")
            QGuiApplication::clipboard()->setText(big);
        if (path == "drop")
            dropped.setText(big);
        edit->setFocus();
        if (!LimitAddressSpace(AddressSpaceInUse() + kRoom)) {
            Report("BAD cannot limit the address space");
            ::_exit(0);
        }
        if (path == "typing") {
            QTest::keyClick(edit, Qt::Key_A);
        } else if (path == "paste") {
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        } else if (path == "drop") {
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(edit->viewport(), &enter);
            QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(edit->viewport(), &drop);
        } else if (path == "wrap") {
            window.findChild<QCheckBox*>(QStringLiteral("wordWrap"))->click();
            QTest::qWait(200);
            while (window.IsBusy())
                QTest::qWait(20);
        } else if (path == "copy") {
            edit->SelectAll();
            QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
        }
        QTest::qWait(200);  // a message box that the step opened comes and is answered
        LimitAddressSpace(RLIM_INFINITY);
        const bool same = Fingerprint(window.Edit()) == before && !window.WrapEdit()->isVisible();
        // A clipboard that takes the text lazily needs no memory, and may say nothing.
        if (!messageSeen && path != "copy")
            Report(same ? "BAD no out-of-memory message" : "BAD no out-of-memory message, and the text changed");
        else if (!same)
            Report("BAD the text changed");
        else
            Report("ok");
        ::_exit(0);
    });
    step.start();
    return app.InitInstance() ? COrviToolsApp::exec() : app.ExitStatus();
}

}  // namespace

class MemoryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void outOfMemoryIsSaidAndChangesNothing_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addRow("typing into the big text") << QStringLiteral("typing");
        QTest::addRow("pasting a big text") << QStringLiteral("paste");
        QTest::addRow("dropping a big text") << QStringLiteral("drop");
        QTest::addRow("copying the big text") << QStringLiteral("copy");
        QTest::addRow("word wrap of the big text") << QStringLiteral("wrap");
        QTest::addRow("loading a saved text too big for memory") << QStringLiteral("load");
    }

    void outOfMemoryIsSaidAndChangesNothing()
    {
        if (kAddressSanitizer)
            QSKIP("the sanitizers reserve far more address space than the limit leaves");
        QFETCH(QString, path);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString textFile = dir.filePath(QStringLiteral("OrviTools_Text.txt"));
        {
            QFile saved(textFile);
            QVERIFY(saved.open(QIODevice::WriteOnly));
            // Word wrap needs room in proportion to the lines: short ones make it need more.
            const QByteArray& line = path == QStringLiteral("wrap") ? kShortLine : kLine;
            for (int i = 0; i < kTextUnits / line.size(); ++i)
                saved.write(line);
        }
        const qint64 savedSize = QFileInfo(textFile).size();

        QProcess child;
        child.setWorkingDirectory(dir.path());
        // Recovery copies go to a state folder of the test's own.
        QTemporaryDir state;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_STATE_HOME"), state.path());
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), path});
        QVERIFY(child.waitForStarted());
        QVERIFY(child.waitForFinished(120000));
        const QByteArray output = child.readAllStandardOutput();
        const QByteArray errors = child.readAllStandardError();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit, errors.constData());
        QCOMPARE(child.exitCode(), 0);
        QVERIFY2(output.contains("ok") && !output.contains("BAD"), (output + errors).constData());
        QCOMPARE(QFileInfo(textFile).size(), savedSize);
    }
};

int main(int argc, char** argv)
{
    if (argc > 2 && std::strcmp(argv[1], "--child") == 0)
        return RunChild(argc, argv, argv[2]);
    QCoreApplication app(argc, argv);
    MemoryTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "MemoryTest.moc"
