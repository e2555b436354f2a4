// The program's entry point belongs to the framework: it records the command line and runs the
// application object, as the framework's own WinMain does.
#include "platform/CommandLine.h"
#include "platform/Termination.h"
#include "platform/WinApp.h"

int main(int argc, char** argv) {
    platform::CatchTerminationSignals();
    platform::RecordCommandLine(argc, argv);
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return 1;
    app->InitInstance();
    return app->ExitInstance();
}
