// orvitools: the toolbox's window.

#include <QMessageBox>

#include "app/OrviToolsApp.h"
#include "app/QtDialogs.h"
#include "app/StateFolder.h"

int main(int argc, char* argv[])
{
    // The working directory changes before the window exists: everything it reads and writes
    // then lives in the state folder.
    QString stateFolderError;
    if (app::TakeStateFolderOption(argc, argv))
        stateFolderError = app::EnterStateFolder();
    COrviToolsApp app(argc, argv);
    if (!stateFolderError.isEmpty()) {
        // Nowhere to keep the text: the window does not open rather than write somewhere else.
        QMessageBox::critical(nullptr, app::ProgramName(), stateFolderError);
        return 1;
    }
    return app.InitInstance() ? COrviToolsApp::exec() : app.ExitStatus();
}
