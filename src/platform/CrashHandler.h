// The crash report: a fatal signal (or an exception that no handler catches) appends a plain-text report
// to "TKW_crash.log" (build, time, exception code and name, fault address as module and offset, registers,
// call stack), writes it to standard error too, and then lets the previous handler or the default action
// end the process, so the process still dies by its signal.
//
// The handler runs on an alternate signal stack, so a stack overflow is reported as well, and uses only
// async-signal-safe calls: the report is formatted into fixed buffers and written with write(2).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/Environment.h"

namespace tw {

inline constexpr const char* kCrashLogName = "TKW_crash.log";

// What the start-up hands to the crash handler.
struct CrashHandlerSettings {
    std::string buildDate;  // __DATE__ of the program
    std::string buildTime;  // __TIME__ of the program
    // The folder of "TKW_crash.log" (created when missing); "" writes the report to standard error only.
    std::string logFolder;
};

// Beside the program's other data, never beside the executable: $XDG_STATE_HOME/tickwise, else
// ~/.local/state/tickwise; "" when the home folder is unknown.
std::string CrashLogFolder(const EnvLookup& env = SystemEnvironment());

// Installs the handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP and SIGABRT and the terminate
// handler, keeping the ones installed before for chaining, and gives the calling thread an alternate
// signal stack. A second call only takes the new settings. Returns false when the log folder cannot be
// made (the handlers are installed all the same and report to standard error).
bool InstallCrashHandler(const CrashHandlerSettings& settings);

// The full path of the crash log in use; "" when there is none.
std::string CrashLogPath();

// An alternate signal stack for the calling thread while it lives: without one, an overflow of that
// thread's stack leaves no room to run the handler and the process dies without a report.
class CrashAltStack {
public:
    CrashAltStack();
    ~CrashAltStack();
    CrashAltStack(const CrashAltStack&) = delete;
    CrashAltStack& operator=(const CrashAltStack&) = delete;

private:
    void* m_base = nullptr;
    std::size_t m_size = 0;
    bool m_installed = false;
};

}  // namespace tw
