#include "app/OrviToolsApp.h"

#include <QLibraryInfo>
#include <QLocale>

#include "app/AppIcon.h"

COrviToolsApp::COrviToolsApp(int& argc, char** argv)
    : QApplication(argc, argv),
      m_mainWnd(m_dialogs),
      m_termination([this](int) { m_mainWnd.EndRunWithoutQuestions(); })
{
    setWindowIcon(app::AppIcon());
    setDesktopFileName(QStringLiteral("orvitools"));
    // Qt's own dialogs (the file dialog) in the user's language where Qt has a translation.
    if (m_qtTranslator.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&m_qtTranslator);
    m_dialogs.SetParentWindow(&m_mainWnd);
    connect(this, &QGuiApplication::commitDataRequest, this, [this] { m_mainWnd.SaveForSessionEnd(); });
}

bool COrviToolsApp::InitInstance()
{
    m_mainWnd.DoModal();
    return false;
}
