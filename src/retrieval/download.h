// The worker thread behind every quotation and page download: it fetches one page (HTTP, HTTPS or a
// local file), stepping back over earlier dates when a dated page does not exist, then either hands the
// page and its converted forms to the receiver or serves the request's extraction jobs one by one. It
// reports every step through the request's sink and touches nothing else of the program.
#pragma once

#include <chrono>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "platform/HttpTransport.h"
#include "platform/ThreadRegistry.h"
#include "retrieval/DownloadRecords.h"

// How often a thread that waits (for a transfer slot or for another job) looks at the abort request.
inline constexpr std::chrono::milliseconds kDownloadWaitSlice{3000};
// The pause before another attempt at a server that answered 500 to 599.
inline constexpr std::chrono::milliseconds kDownloadRetryPause{500};
// Attempts at a server that answers 500 to 599, and the dates tried for a dated page that is missing.
inline constexpr int kDownloadAttempts = 3;
inline constexpr int kDownloadDates = 4;
// The time-out of a page download asked for by a dialog, in seconds.
inline constexpr std::uint32_t kPageDownloadTimeout = 300;

// Told by a download when it begins and ends waiting for the jobs of other requests (an exchange rate):
// the pool of workers that serves it lets another worker run meanwhile, so the jobs waited for are served
// however few its workers are.
class DownloadWaits {
public:
    virtual void BeginWaitForOthers() = 0;
    virtual void EndWaitForOthers() = 0;

protected:
    ~DownloadWaits() = default;
};

// The thread procedure: runs the request to its end and frees it. Every job of the request receives
// exactly one final record, and the events of every job are set by the time it returns. `waits`, when
// given, hears of every wait for other requests' jobs.
void QuotationDownloadThread(std::unique_ptr<CDownloadParam> param, DownloadWaits* waits = nullptr);

// Starts QuotationDownloadThread with `param` on a thread owned by `threads`. Where no thread can be
// started, the request ends at once with the cause (EndUnstartedDownload).
void StartQuotationDownload(tw::ThreadRegistry& threads, std::unique_ptr<CDownloadParam> param);

// The records of a request that no thread could take (too many threads or too little memory): every job
// ends with DOWNLOAD_ERROR and `cause`, the system's words for the failure; the jobs' events are set when
// the request goes.
void EndUnstartedDownload(CDownloadParam& param, const std::string& cause);
// The system's words for why a thread (or the memory for it) could not be had.
std::string ThreadStartFailure(const std::exception& failure);

// The parts of a download URL: "http", "https" or "file"; for http and https the server (without user
// information), the port (0 when the URL names none) and the object (path and query, "/" at least); for a
// file the object is the local path.
struct DownloadUrlParts {
    std::string service;
    std::string server;
    int port = 0;
    std::string object;
};

// Splits `url`; false when it does not split or its service is none of the three.
bool SplitDownloadUrl(std::string_view url, DownloadUrlParts& parts);

// A request for `url` through the proxy of `options`, trusting its certificates, ending after `timeout`
// seconds.
tw::HttpRequest MakeDownloadHttpRequest(const DownloadOptions& options, const std::string& url, std::uint32_t timeout);
