// The program with its window: the application object, the document, the main window and, in the update
// mode, the tray icon.
#pragma once

#include <atomic>
#include <functional>

class CMyCommandLineInfo;
struct GeneralOptions;

struct WindowedRun {
    const CMyCommandLineInfo* commandLine = nullptr;
    GeneralOptions* options = nullptr;
    const std::atomic<bool>* stop = nullptr;  // set by SIGINT/SIGTERM
    // Whether the desktop has a system tray for the update mode's icon; empty: ask the desktop.
    std::function<bool()> hasTray;
};

// Creates the application object and runs the program's windows on it (RunWindowedSession). Returns the
// exit status.
int RunWindowedProgram(int& argc, char** argv, const WindowedRun& run);

// The normal mode, or the update mode with a tray icon when the desktop has a system tray (without one,
// the update runs as on the command line), on the application object that exists. Everything after
// opening the portfolio (Update all, the up-to-date question) runs inside the application's event loop,
// so that however a question is answered, the end of the last job ends the update mode.
int RunWindowedSession(const WindowedRun& run);
