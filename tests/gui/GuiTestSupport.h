#pragma once
// Shared pieces of the window tests: a fresh working directory per test, the window started as
// the program starts it (with scripted dialogs), and reading what the widgets show.

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string_view>

#include "app/OrviToolsDlg.h"
#include "app/TabControl.h"
#include "app/TextBinding.h"
#include "app/WorkspaceEdit.h"
#include "tests/ScopedFileSizeLimit.h"
#include "tests/support/HeadlessWindow.h"

namespace guitest {

// What the offscreen platform says where a desktop one would act: menus grab the keyboard, a
// dialog raises itself or passes its size hints on. Every other Qt warning is a fault.
inline const QRegularExpression& OffscreenPlatformNotes()
{
    static const QRegularExpression notes(
        QStringLiteral(R"(^This plugin does not support (grabbing the keyboard|raise\(\)|propagateSizeHints\(\)))"));
    return notes;
}

// Every Qt warning but the offscreen platform's notes fails the test function that made it
// (QT_FATAL_WARNINGS would end the program on those notes too). Call it in init().
inline void FailOnQtWarnings()
{
    QTest::failOnWarning(
        QRegularExpression(QStringLiteral("^(?!") + OffscreenPlatformNotes().pattern().mid(1) + QStringLiteral(")")));
}

// The same rule in a window run as a child process of a test: any other warning ends it with an
// abort, as QT_FATAL_WARNINGS would. Call it before the application is made.
inline void AbortOnQtWarnings()
{
    qunsetenv("QT_FATAL_WARNINGS");
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        if (type == QtFatalMsg ||
            ((type == QtWarningMsg || type == QtCriticalMsg) && !OffscreenPlatformNotes().match(message).hasMatch()))
            std::abort();
    });
}

inline QString Q(std::u16string_view text)
{
    return app::ToQString(text);
}

// The test's own empty working directory; the previous one is restored afterwards.
class ScopedWorkDir {
public:
    ScopedWorkDir() : m_previous(QDir::currentPath()) { QDir::setCurrent(m_dir.path()); }
    ~ScopedWorkDir() { QDir::setCurrent(m_previous); }
    ScopedWorkDir(const ScopedWorkDir&) = delete;
    ScopedWorkDir& operator=(const ScopedWorkDir&) = delete;

    bool IsValid() const { return m_dir.isValid() && QDir::currentPath() == QDir(m_dir.path()).canonicalPath(); }
    QString FilePath(const QString& name) const { return QDir(m_dir.path()).filePath(name); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

inline QByteArray ReadFile(const QString& name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

inline bool WriteFile(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The window as the program starts it: start-up run, shown and active.
class StartedWindow {
public:
    StartedWindow() : m_window(m_dialogs)
    {
        m_window.OnInitDialog();
        m_window.show();
        m_active = QTest::qWaitForWindowActive(&m_window);
    }

    workspace::ScriptedDialogs m_dialogs;
    COrviToolsDlg m_window;
    bool m_active = false;
};

// Runs answer on the modal dialog once it is up (a modal box blocks in its own event loop),
// looking every 10 ms. The looking ends with scope, so that an answer whose box never came
// cannot run later, in another test, on the variables it captured.
inline void WhenModalIsUp(QObject* scope, std::function<void(QWidget*)> answer)
{
    auto* timer = new QTimer(scope);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer = std::move(answer)] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            answer(modal);
        }
    });
    timer->start();
}

// A started window in a fresh working folder, for a test class's init() and cleanup(). The
// folder is checked before the window starts, so that a window never writes into another one.
class WindowInWorkDir {
public:
    // False when the folder or the window could not be had.
    bool Start()
    {
        m_dir = std::make_unique<ScopedWorkDir>();
        if (!m_dir->IsValid())
            return false;
        m_started = std::make_unique<StartedWindow>();
        return m_started->m_active;
    }
    // The window goes first, then its folder.
    void Stop()
    {
        m_started.reset();
        m_dir.reset();
    }

    COrviToolsDlg& Window() { return m_started->m_window; }
    workspace::ScriptedDialogs& Dialogs() { return m_started->m_dialogs; }

private:
    std::unique_ptr<ScopedWorkDir> m_dir;
    std::unique_ptr<StartedWindow> m_started;
};

// The visible workspace edit control.
inline app::WorkspaceEdit* ActiveEdit(COrviToolsDlg& window)
{
    return window.WrapEdit()->isVisible() ? window.WrapEdit() : window.Edit();
}

// What an edit control shows, as workspace text (line breaks CR LF).
inline QString Shown(const app::WorkspaceEdit* edit)
{
    return Q(edit->Text());
}

// Typing (or pasting) text over the whole content of the edit control.
inline void TypeOver(app::WorkspaceEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->SelectAll();
    edit->InsertText(app::ToU16String(text));
}

inline QString Counters(const COrviToolsDlg& window)
{
    return window.UndoCounter()->text() + QLatin1Char(',') + window.RedoCounter()->text();
}

inline QPushButton* FindButton(QWidget* root, const QString& caption)
{
    const auto buttons = root->findChildren<QPushButton*>();
    for (QPushButton* button : buttons)
        if (button->text() == caption)
            return button;
    return nullptr;
}

// Starts this test program once more as child (set up by the caller: working directory,
// environment) with arguments, and waits up to 30 s for it to write marker on standard output.
// False when it did not; the child's standard error then says why.
inline bool StartChildUntil(QProcess& child, const QStringList& arguments, const QByteArray& marker)
{
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForStarted())
        return false;
    QByteArray output;
    QElapsedTimer waited;
    waited.start();
    while (!output.contains(marker) && child.state() == QProcess::Running && waited.elapsed() < 30000) {
        child.waitForReadyRead(100);
        output += child.readAllStandardOutput();
    }
    return output.contains(marker);
}

// Selects a page the way the user does: a click on its tab.
inline void ClickTab(COrviToolsDlg& window, int index)
{
    QTabBar* bar = window.Tab()->TabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
}

}  // namespace guitest
