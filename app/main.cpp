// orvitools: the toolbox's window.

#include <QMessageBox>

#include <csignal>
#include <memory>
#include <optional>

#include "app/CommandLine.h"
#include "app/OrviToolsApp.h"
#include "app/QtDialogs.h"
#include "app/StateFolder.h"

int main(int argc, char* argv[])
{
    // A file size limit (ulimit -f) makes a save fail with EFBIG, which the window reports and
    // survives, instead of a SIGXFSZ that ends the program with the text unsaved.
    std::signal(SIGXFSZ, SIG_IGN);
    // The desktop entry's option first, so that the rest is only ours and Qt's.
    const bool inStateFolder = app::TakeStateFolderOption(argc, argv);
    // --help, --version and a wrong command line end here: no display, no window, no file.
    if (const std::optional<int> status = app::HandleCommandLine(argc, argv))
        return *status;
    // The working directory changes before the window exists: everything it reads and writes
    // then lives in the state folder.
    QString stateFolderError;
    if (inStateFolder)
        stateFolderError = app::EnterStateFolder();
    std::unique_ptr<COrviToolsApp> application;
    {
        const app::DisplayStartGuard guard;
        application = std::make_unique<COrviToolsApp>(argc, argv);
    }
    if (!stateFolderError.isEmpty()) {
        // Nowhere to keep the text: the window does not open rather than write somewhere else.
        QMessageBox::critical(nullptr, app::ProgramName(), stateFolderError);
        return 1;
    }
    return application->InitInstance() ? COrviToolsApp::exec() : application->ExitStatus();
}
