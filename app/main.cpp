// orvitools: the toolbox's window.

#include "app/OrviToolsApp.h"

int main(int argc, char* argv[])
{
    COrviToolsApp app(argc, argv);
    return app.InitInstance() ? COrviToolsApp::exec() : 0;
}
