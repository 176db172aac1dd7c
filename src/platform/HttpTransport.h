// Fetching one page by HTTP, HTTPS or from a local "file://" path into a private temporary file.
//
// The body is handled in blocks of at most 1024 bytes: each block is written to the file, reported to the
// progress callback, and followed by the abort and time-out checks. While no data flows (connecting, a
// server that holds its answer) the same checks run every few tens of milliseconds, so neither a stalled
// server nor an abort can keep a transfer alive.
//
// Two bounds apply: connecting and waiting for the answer have their own, never shorter than
// kMinHeadWaitSeconds, so a slow server is not failed by a short time-out meant for the body; the body's
// transfer is bounded by the request's time-out, counted from the moment the answer began to arrive.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

namespace tw {

enum class ProxyMode {
    System,  // libcurl's proxy environment (http_proxy, https_proxy, all_proxy, no_proxy)
    Named,   // HttpRequest::proxy, "host:port", with no bypass list
    Direct,  // no proxy at all
};

// What is known once the answer's head has arrived (for a local file: once it is open).
struct HttpResponseHead {
    long status = 0;                  // 200 for a local file
    std::int64_t contentLength = -1;  // -1 when the server announces none, and for local files
};

// The shortest bound on connecting and waiting for the answer, in seconds.
inline constexpr int kMinHeadWaitSeconds = 30;

struct HttpRequest {
    std::string url;
    ProxyMode proxyMode = ProxyMode::System;
    std::string proxy;  // for ProxyMode::Named, e.g. "proxy.example:8080"
    // The body's transfer ends once the time since the answer began to arrive, rounded to whole seconds,
    // reaches this.
    int timeoutSeconds = 60;
    // Connecting and waiting for the answer end once the time since the start, rounded to whole seconds,
    // reaches the larger of this and `timeoutSeconds`.
    int minHeadWaitSeconds = kMinHeadWaitSeconds;
    const std::atomic<bool>* abort = nullptr;  // set by another thread to end the transfer
    // Called after every block with the bytes received so far and the announced length (-1: none).
    std::function<void(std::int64_t bytes, std::int64_t contentLength)> onProgress;
    // Called once the head has arrived, before any of the body is stored; returning false ends the
    // transfer without a body (HttpOutcome::Declined), e.g. for a status the caller will not read.
    std::function<bool(const HttpResponseHead&)> onResponse;
    // A certificate bundle to trust instead of the system's store (HTTPS only).
    std::string caFile;
    // On failure, keep what was received in HttpResult::tempPath instead of removing it.
    bool keepFileOnFailure = false;
    // Only "https://" addresses, and redirects only to https: anything else ends as HttpOutcome::BadUrl.
    bool httpsOnly = false;
    // A body longer than this, announced or received, ends the transfer as HttpOutcome::Failed;
    // -1: no limit.
    std::int64_t maxBodyBytes = -1;
};

enum class HttpOutcome {
    Completed,       // the whole body is in tempPath (any status; see HttpResult::status)
    Declined,        // onResponse returned false; no file
    NotFound,        // a local file that cannot be opened or is no regular file; `error` tells why
    BadUrl,          // no "scheme://", a scheme other than http, https and file, or a malformed URL
    Failed,          // connection, TLS, redirect or protocol failure; `error` holds the transport's text
    TimedOut,        // the time-out was reached
    Aborted,         // the abort flag was seen
    TempFileFailed,  // no temporary file could be created
    WriteFailed,     // writing the temporary file failed
};

struct HttpResult {
    HttpOutcome outcome = HttpOutcome::Failed;
    long status = 0;                  // status of the final answer after redirects; 0 when none came
    std::int64_t contentLength = -1;  // announced by the final answer; -1 when none
    std::string lastModifiedText;     // the Last-Modified header of the final answer, as sent
    std::time_t lastModified = -1;    // that header parsed; -1 when missing or unreadable
    std::string contentType;          // the Content-Type header of the final answer, as sent
    std::string error;                // why it failed; "" on success
    // The system's error number behind `error` where the cause was the system's (no temporary file, no socket:
    // "Too many open files"), which `error` then names after its own text; 0 otherwise.
    int systemError = 0;
    std::string tempPath;             // the body; "" unless completed (or kept on failure)
    std::int64_t bytesReceived = 0;
    bool localFile = false;  // a "file://" URL

    bool Completed() const { return outcome == HttpOutcome::Completed; }
    bool Aborted() const { return outcome == HttpOutcome::Aborted; }
    bool TimedOut() const { return outcome == HttpOutcome::TimedOut; }
};

// Fetches `request.url`: a GET with "Accept: text/*", "User-Agent: Tickwise" and no-cache headers,
// following at most 10 redirects to http or https URLs, checking HTTPS certificates (name and dates).
// A "file://" URL names the local path written behind "file://". Safe to call from many threads at once.
HttpResult HttpGet(const HttpRequest& request);

// Percent-encodes the bytes that cannot stand in a URL: blanks, control characters and non-ASCII bytes.
// Everything else, "%" included, is left as it is.
std::string EncodeUrlForRequest(std::string_view url);

// The URL without its user information ("user:password@"), fit for logs and messages.
std::string RedactUrl(std::string_view url);

}  // namespace tw
