#pragma once
// The application: the one QApplication of the run, owning the dialog services and the main
// window.

#include <QApplication>
#include <QTranslator>

#include "app/OrviToolsDlg.h"
#include "app/QtDialogs.h"
#include "app/TerminationWatch.h"

class COrviToolsApp : public QApplication {
public:
    COrviToolsApp(int& argc, char** argv);

    // Runs the main window until it closes; false, as the program ends with the window.
    bool InitInstance();

    COrviToolsDlg& MainWindow() { return m_mainWnd; }

private:
    QTranslator m_qtTranslator;
    app::QtDialogs m_dialogs;
    COrviToolsDlg m_mainWnd;
    app::TerminationWatch m_termination;
};
