// SPDX-License-Identifier: AGPL-3.0-or-later
// The program's entry point belongs to the framework: it records the command line and runs the
// application object, as the framework's own WinMain does.
#include "platform/framework/WinApp.h"
#include "platform/kernel/CommandLine.h"
#include "platform/kernel/Termination.h"

#include <sys/stat.h>

int main(int argc, char** argv) {
    // What the program and its engines make (pictures written by Ghostscript among it) is the
    // user's alone whatever the umask it was started with, as Windows gives a user's own files.
    ::umask(077);
    platform::CatchTerminationSignals();
    platform::RecordCommandLine(argc, argv);
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return 1;
    app->InitInstance();
    return app->ExitInstance();
}

#if defined(__SANITIZE_ADDRESS__)
// Built with AddressSanitizer (scripts/sanitize.sh): a command-line run confines its rasterising
// thread with Landlock, after which the leak checker may no longer stop the process's other
// threads, and would report on stopping them instead. The program's runs are checked for memory
// errors; its leaks are checked in the tests' own processes.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}
#endif
