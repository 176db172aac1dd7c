// The program with its window: the application object, the document, the main window and, in the update
// mode, the tray icon.
#pragma once

#include <atomic>

class CMyCommandLineInfo;
struct GeneralOptions;

struct WindowedRun {
    const CMyCommandLineInfo* commandLine = nullptr;
    GeneralOptions* options = nullptr;
    const std::atomic<bool>* stop = nullptr;  // SIGINT/SIGTERM of an update run without a tray
};

// Runs the normal mode, or the update mode with a tray icon when the desktop has a system tray (without
// one, the update runs as on the command line). Returns the exit status.
int RunWindowedProgram(int& argc, char** argv, const WindowedRun& run);
