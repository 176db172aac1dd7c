#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "kit/DesktopPrograms.h"
#include "platform/CrashHandler.h"
#include "platform/Environment.h"
#include "platform/HeapPolicy.h"
#include "platform/KnownFolders.h"
#include "platform/Locale.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/Syslog.h"
#include "platform/TempFiles.h"
#include "platform/ThreadRegistry.h"
#include "resources/Strings.h"
#include "shell/CommandLine.h"
#include "shell/CommandLineModes.h"
#include "shell/Options.h"
#include "shell/ui/SekuroApp.h"

namespace {

std::atomic<bool> g_stopRequested{false};

extern "C" void OnStopSignal(int) { g_stopRequested.store(true); }

void InstallStopHandlers() {
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

extern "C" void OnFileSizeLimit(int) {}

// With SIGXFSZ caught, a write past the file size limit (ulimit -f) fails with EFBIG, which every writer reports as
// the write error it is (a download, a save that keeps the file it would replace), rather than ending the program.
// Caught rather than ignored: a caught signal has its default action again in every program this one starts (the
// search helper, xdg-open and the browser it starts), however it is started.
void KeepRunningPastTheFileSizeLimit() {
    struct sigaction sa {};
    sa.sa_handler = OnFileSizeLimit;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGXFSZ, &sa, nullptr);
}

void StartLogging() {
    const DebugOptions debug = LoadDebugOptions(tw::Registry());
    LogStartupSettings settings;
    settings.logToFile = static_cast<uint32_t>(debug.LogToFile);
    settings.betaLogToFile = static_cast<uint32_t>(debug.BetaLogToFile);
    if (debug.LogToFile != 0 || debug.BetaLogToFile != 0) {
        settings.documentsFolder = tw::DocumentsFolder();
        settings.desktopFolder = tw::DesktopFolder();
    }
    settings.buildDate = __DATE__;
    settings.buildTime = __TIME__;
    settings.module = __FILE__;
    ConfigureStartupLogging(std::move(settings));
}

const char* kUsage =
    "Usage: tickwise [PORTFOLIO]     open the window, with the portfolio if one is named\n"
    "       tickwise -u PORTFOLIO   update every item's quotation, save the portfolio and exit\n"
    "       tickwise -e PORTFOLIO   export the quotations as CSV beside the portfolio and exit\n";

}  // namespace

int main(int argc, char** argv) {
    tw::KeepFreedMemoryForReuse();
    tw::InitUserLocale();
    StartLogging();
    tw::InstallCrashHandler({__DATE__, __TIME__, tw::CrashLogFolder()});
    InstallStopHandlers();
    KeepRunningPastTheFileSizeLimit();
    // Runs killed, or ended before their downloads had cleaned up, leave their pages; on a tmpfs they would hold
    // memory until the machine starts again.
    if (const std::size_t ended = tw::RemoveTempFilesOfEndedRuns())
        LOG_WRITE(LogLevel::Debug, "Removed the temporary files of %zu run(s) that ended before", ended);

    const CMyCommandLineInfo info = CMyCommandLineInfo::Parse(std::vector<std::string>(argv + 1, argv + argc));
    LOG_WRITE(LogLevel::Info, "Loading options...");
    GeneralOptions options;
    LoadOptions(options, tw::Registry());

    CommandLineRun run;
    run.options = &options;
    run.err = &std::cerr;
    run.stop = &g_stopRequested;

    if (!info.m_otherFlags.empty()) {
        // Left to the window toolkit, which ignores what it does not know.
        std::string words;
        for (const std::string& flag : info.m_otherFlags) words += " -" + flag;
        std::fprintf(stderr, "tickwise: ignoring unknown option(s):%s\n", words.c_str());
    }

    int status = 0;
    if (info.m_nMode == CMyCommandLineInfo::exportQuotations) {
        status = RunExportMode(info.m_strFileName, run);
    } else if (!HasDisplay(tw::SystemEnvironment(), info.m_platform)) {
        if (info.m_nMode == CMyCommandLineInfo::update) {
            status = RunUpdateMode(info.m_strFileName, run);
        } else {
            std::fputs(tw::LoadString(61028).c_str(), stderr);
            std::fputs(kUsage, stderr);
            status = 2;
        }
    } else {
        // The update mode shows a tray icon where the desktop has a tray; otherwise it runs as above.
        WindowedRun windowed;
        windowed.commandLine = &info;
        windowed.options = &options;
        windowed.stop = &g_stopRequested;
        status = RunWindowedProgram(argc, argv, windowed);
    }
    LOG_WRITE(LogLevel::Info, "Shutting down application and logging...");
    // The run's temporary files go with it, also those of a download let go above (a stop ends the downloads after
    // a moment, whatever they are doing), whose thread does not reach its own clean-up when the process ends first.
    tw::EndRunTempFolder();
    if (tw::ThreadRegistry::Strays() > 0) {
        // A search that did not stop in time still runs on what it owns; ending here spares it the tear-down
        // of the logger and the other statics it may still reach. The log writes straight to its file.
        std::fflush(nullptr);
        std::_Exit(status);
    }
    Log::Destroy();
    return status;
}
