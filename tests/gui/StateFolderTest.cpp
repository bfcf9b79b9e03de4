// Where a desktop launch keeps the window's files: the state folder from the environment, made
// when missing and entered; the option taken out of the arguments that Qt sees.

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/StateFolder.h"

namespace {

// Sets (or, with nullopt, unsets) an environment variable for the lifetime of the object.
class ScopedEnvironment {
public:
    // Reads the old value before Set overwrites it; a variable that did not exist leaves m_old
    // empty, which later means unset.
    ScopedEnvironment(const char* name, const std::optional<std::string>& value) : m_name(name)
    {
        // The text is copied into m_old because the pointer from getenv may no longer be valid
        // once the variable is changed.
        if (const char* old = std::getenv(name))
            m_old = old;
        Set(value);
    }
    // Puts back the old value, or removes the variable if there was none, also when a failed
    // QCOMPARE returns early from the test.
    ~ScopedEnvironment() { Set(m_old); }
    // A copy would restore the variable a second time, at the end of its own life.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    // An empty string still sets the variable, to nothing; only nullopt removes it. The tests need
    // both states apart.
    void Set(const std::optional<std::string>& value)
    {
        if (value)
            ::setenv(m_name, value->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

    // Only the pointer is kept, so the name must outlive the object; the callers pass string
    // literals.
    const char* m_name;
    std::optional<std::string> m_old;
};

// Restores the working directory the test changes.
class ScopedWorkingDirectory {
public:
    // Build it before the call that changes the directory, since the path to return to is read
    // here.
    ScopedWorkingDirectory() : m_old(std::filesystem::current_path()) {}
    ~ScopedWorkingDirectory() { std::filesystem::current_path(m_old); }
    ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
    ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

private:
    std::filesystem::path m_old;
};

}  // namespace

// Environment and working directory belong to the whole process, so each row sets them through the
// scoped objects above and leaves nothing behind for the next row.
class StateFolderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // XDG_STATE_HOME when it is an absolute path, else ~/.local/state; "%1" is a temporary folder.
    void stateFolder_data()
    {
        QTest::addColumn<QString>("stateHome");  // "-" unsets it
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("expected");  // "" when there is none
        QTest::addRow("XDG_STATE_HOME set") << "%1/state"
                                            << "%1/home"
                                            << "%1/state/orvitools";
        QTest::addRow("XDG_STATE_HOME unset") << "-"
                                              << "%1/home"
                                              << "%1/home/.local/state/orvitools";
        QTest::addRow("XDG_STATE_HOME empty") << ""
                                              << "%1/home"
                                              << "%1/home/.local/state/orvitools";
        QTest::addRow("XDG_STATE_HOME relative is ignored") << "state"
                                                            << "%1/home"
                                                            << "%1/home/.local/state/orvitools";
        // HOME is the relative "home" here and XDG_STATE_HOME is unset, so neither yields an
        // absolute path and the result is empty.
        QTest::addRow("no absolute folder at all") << "-"
                                                   << "home"
                                                   << "";
    }

    void stateFolder()
    {
        QFETCH(QString, stateHome);
        QFETCH(QString, home);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        // Takes the text by value because replace changes it in place. Text without "%1" comes
        // back as it was, so "state" stays relative and "" stays empty.
        const auto filled = [&dir](QString text) {
            return text.replace(QStringLiteral("%1"), dir.path()).toStdString();
        };
        // "-" stands for unset because the empty string is a case of its own in the table.
        ScopedEnvironment stateHomeVariable(
            "XDG_STATE_HOME", stateHome == QStringLiteral("-") ? std::nullopt : std::optional(filled(stateHome)));
        ScopedEnvironment homeVariable("HOME", filled(home));
        QCOMPARE(QString::fromStdString(app::StateFolder().string()), QString::fromStdString(filled(expected)));
    }

    // The missing folders are made private to the user, and the state folder becomes the working
    // directory; an existing one is entered as it is.
    void enterMakesAndEnters()
    {
        QTemporaryDir dir;
        // Declared after dir, so it is destroyed first: the process leaves the temporary folder
        // before that folder is removed.
        ScopedWorkingDirectory keep;
        // Neither "new" nor "state" exists yet, so the parents have to be made as well as the last
        // folder.
        const std::string stateHome = dir.path().toStdString() + "/new/state";
        ScopedEnvironment stateHomeVariable("XDG_STATE_HOME", stateHome);
        // The first run makes the folders, the second finds them there and must succeed with the
        // same directory.
        for (int run = 0; run < 2; ++run) {
            // An empty string means success; otherwise the string holds the reason.
            QCOMPARE(app::EnterStateFolder(), QString());
            QCOMPARE(std::filesystem::current_path(), std::filesystem::path(stateHome + "/orvitools"));
        }
        struct stat info {};
        QCOMPARE(::stat((stateHome + "/orvitools").c_str(), &info), 0);
        // The mask drops the file type bits from st_mode and keeps the permissions with setuid,
        // setgid and sticky, so 0700 means the owner alone and no special bit.
        QCOMPARE(info.st_mode & 07777, 0700u);
        QCOMPARE(::stat(stateHome.c_str(), &info), 0);
        QCOMPARE(info.st_mode & 07777, 0700u);
    }

    // A file where the folder should be, or no absolute path at all: a reason, and the working
    // directory stays.
    void enterFailsWithReason_data()
    {
        QTest::addColumn<bool>("fileInTheWay");
        QTest::addRow("a file named orvitools") << true;
        QTest::addRow("no HOME nor XDG_STATE_HOME") << false;
    }

    void enterFailsWithReason()
    {
        QFETCH(bool, fileInTheWay);
        QTemporaryDir dir;
        ScopedWorkingDirectory keep;
        const std::filesystem::path before = std::filesystem::current_path();
        // Opening for writing creates the empty file that blocks the folder. In the other row it
        // is never opened, so nothing appears on disk.
        QFile file(dir.filePath(QStringLiteral("orvitools")));
        if (fileInTheWay)
            QVERIFY(file.open(QIODevice::WriteOnly));
        // With the file in the way, the state folder would be "orvitools" inside dir, exactly the
        // path the file occupies. In the other row both variables are unset, so there is no
        // fallback either.
        ScopedEnvironment stateHomeVariable("XDG_STATE_HOME",
                                            fileInTheWay ? std::optional(dir.path().toStdString()) : std::nullopt);
        ScopedEnvironment homeVariable("HOME", fileInTheWay ? std::optional(dir.path().toStdString()) : std::nullopt);
        const QString reason = app::EnterStateFolder();
        QVERIFY(!reason.isEmpty());
        // Only this row has a path to name, and the reason must contain it in full.
        if (fileInTheWay)
            QVERIFY2(reason.contains(dir.filePath(QStringLiteral("orvitools"))), qPrintable(reason));
        QCOMPARE(std::filesystem::current_path(), before);
    }

    // The option is taken out wherever it stands; the other arguments keep their order.
    void takeOption_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<bool>("found");
        QTest::addRow("alone") << QStringList{"orvitools", "--state-folder"} << QStringList{"orvitools"} << true;
        // The option stands at index 3 of six arguments, so "-style" and "fusion" each move down
        // one place and five remain.
        QTest::addRow("among Qt's options")
            << QStringList{"orvitools", "-platform", "offscreen", "--state-folder", "-style", "fusion"}
            << QStringList{"orvitools", "-platform", "offscreen", "-style", "fusion"} << true;
        QTest::addRow("absent") << QStringList{"orvitools", "-platform", "offscreen"}
                                << QStringList{"orvitools", "-platform", "offscreen"} << false;
    }

    void takeOption()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, left);
        QFETCH(bool, found);
        // Owns the bytes that argv points into, so it has to live as long as argv is used.
        std::vector<QByteArray> storage;
        for (const QString& argument : arguments)
            storage.push_back(argument.toUtf8());
        std::vector<char*> argv;
        // Goes by reference: a copy would die at the end of each turn and leave its pointer
        // dangling.
        for (QByteArray& argument : storage)
            argv.push_back(argument.data());
        // Ends the array with a null pointer as main's argv does; argc does not count it.
        argv.push_back(nullptr);
        int argc = static_cast<int>(arguments.size());
        // The call lowers argc when it takes the option out, and the loop below relies on the new
        // value.
        QCOMPARE(app::TakeStateFolderOption(argc, argv.data()), found);
        QStringList got;
        for (int i = 0; i < argc; ++i)
            got << QString::fromUtf8(argv[static_cast<std::size_t>(i)]);
        QCOMPARE(got, left);
        // The closing null must move down with the arguments: when argc goes from 2 to 1, argv[1]
        // has to be null.
        QCOMPARE(argv[static_cast<std::size_t>(argc)], nullptr);
    }
};

QTEST_GUILESS_MAIN(StateFolderTest)
#include "StateFolderTest.moc"
