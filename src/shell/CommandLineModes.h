// The two modes that run without a window: "-u FILE" updates a portfolio, saves it and exits; "-e FILE"
// writes its quotations as CSV beside it and exits.
#pragma once

#include <atomic>
#include <iosfwd>
#include <string>

struct GeneralOptions;

struct CommandLineRun {
    const GeneralOptions* options = nullptr;
    std::ostream* err = nullptr;              // where messages for the user go (standard error)
    const std::atomic<bool>* stop = nullptr;  // set by SIGINT/SIGTERM: end loading, export or the downloads
};

// Exit status: 0 when the portfolio was loaded and the result written (or, for the export, when it holds no
// quotation to write, which is said instead), 1 otherwise.
int RunExportMode(const std::string& portfolioPath, const CommandLineRun& run);
int RunUpdateMode(const std::string& portfolioPath, const CommandLineRun& run);
