#include "app/OrviToolsApp.h"

#include "app/AppIcon.h"
#include "workspace/Protocol.h"

#include <new>
#include <stdexcept>

COrviToolsApp::COrviToolsApp(int& argc, char** argv)
    : QApplication(argc, argv), m_mainWnd(m_dialogs), m_termination([this](int) { m_mainWnd.EndRunWithoutQuestions(); })
{
    setWindowIcon(app::AppIcon());
    // The desktop entry's id: the desktop matches the window to its entry and icon by it.
    setDesktopFileName(QStringLiteral("org.orvitools.OrviTools"));
    // Qt's own dialogs (the file dialog) in Chinese, as the window is, whatever the locale.
    app::InstallQtChineseTranslation(m_qtTranslator);
    m_dialogs.SetParentWindow(&m_mainWnd);
    connect(this, &QGuiApplication::commitDataRequest, this, [this] { m_mainWnd.SaveForSessionEnd(); });
}

bool COrviToolsApp::InitInstance()
{
    m_mainWnd.DoModal();
    return false;
}

bool COrviToolsApp::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
        // A size beyond what a string can hold: out of memory as well.
    }
    workspace::ReportOutOfMemory(m_mainWnd, false);
    return true;
}
