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
    // Every event of the run: running out of memory in any of them (a keystroke or a paste into a
    // big text, a drop, a relayout, the clipboard) shows the out-of-memory message instead of
    // ending the program. What ran out has left its state as it was.
    bool notify(QObject* receiver, QEvent* event) override;

    // The process's exit status once the window has closed.
    int ExitStatus() const { return m_mainWnd.ExitStatus(); }

private:
    QTranslator m_qtTranslator;
    app::QtDialogs m_dialogs;
    COrviToolsDlg m_mainWnd;
    app::TerminationWatch m_termination;
};
