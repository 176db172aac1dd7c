/*
 * Fetches one URL into a temporary file, either through libcurl for http and https or by reading a
 * local regular file for file URLs. HttpGet picks the scheme and hands one Transfer to FetchHttp
 * or FetchFile. The Transfer holds the request, the result being filled in, the two clocks and the
 * open file. For HTTP, the header callback gathers Last-Modified and Content-Type into a
 * CurlContext, the write callback runs OnHead once and then OnData, and the progress callback and
 * the polling loop both call CheckQuiet. Every path ends in one call to Transfer::Finish.
 */
#include "platform/HttpTransport.h"

#include "platform/TempFiles.h"
#include "platform/TextTools.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw {

namespace {

// This is both the read buffer of a local file and the slice OnData cuts libcurl's data into, so
// progress and the abort and time-out checks come at least every 1024 stored bytes.
constexpr std::size_t kBlockSize = 1024;
constexpr long kMaxRedirects = 10;
constexpr int kPollMillis = 50;                   // how often a quiet transfer looks at abort and time-out
constexpr std::size_t kMaxHeaderValue = 200;      // longer Last-Modified and Content-Type values are ignored

const char* const kTempFileError = "Could not create temporary download file!";

using Clock = std::chrono::steady_clock;

// call_once makes curl_global_init run a single time even when several threads enter HttpGet at
// once.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

enum class Scheme { None, Http, File };

// The service of `url` and the position right behind its "://".
Scheme SchemeOf(std::string_view url, std::size_t& rest) {
    const std::size_t sep = url.find("://");
    if (sep == std::string_view::npos || sep == 0) {
        return Scheme::None;
    }
    const std::string_view scheme = url.substr(0, sep);
    rest = sep + 3;
    if (IEquals(scheme, "http") || IEquals(scheme, "https")) {
        return Scheme::Http;
    }
    if (IEquals(scheme, "file")) {
        return Scheme::File;
    }
    return Scheme::None;
}

// These deleters let unique_ptr release libcurl handles on every early return of FetchHttp.
struct CurlEasyDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct CurlMultiDeleter {
    void operator()(CURLM* h) const { curl_multi_cleanup(h); }
};
struct CurlSlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct CurlUrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// The state of one transfer, shared by the libcurl callbacks and the local-file reader.
class Transfer {
public:
    // The request and result are held by reference, so both must outlive the Transfer. m_start is
    // taken here, so the wait for the head also counts the time spent parsing the URL and setting
    // up the handles.
    Transfer(const HttpRequest& request, HttpResult& result)
        : m_request(request), m_result(result), m_start(Clock::now()) {}

    // Why the transfer was ended from our side; Completed while nothing ended it.
    HttpOutcome stop = HttpOutcome::Completed;
    // OnHead sets this flag. Once set, TimeIsUp uses the body bound, and ReceiveBody and FetchHttp
    // skip OnHead.
    bool headSeen = false;

    bool AbortRequested() const {
        return m_request.abort != nullptr && m_request.abort->load(std::memory_order_relaxed);
    }

    // Before the answer arrives the wait for it has its own, longer bound; then the body has the time-out.
    bool TimeIsUp() const {
        // With timeoutSeconds 10 and minHeadWaitSeconds 30, the head may take 30 s from the start,
        // and then the body may take 10 s from m_headAt. Because llround rounds, 9.5 s already
        // counts as 10. A zero or negative time-out gives a body bound of 0, which the first check
        // after the head meets.
        const int timeout = std::max(m_request.timeoutSeconds, 0);
        const int bound = headSeen ? timeout : std::max(timeout, m_request.minHeadWaitSeconds);
        const double elapsed = std::chrono::duration<double>(Clock::now() - (headSeen ? m_headAt : m_start)).count();
        return std::llround(elapsed) >= bound;
    }

    // The abort and time-out checks of a quiet moment; true when the transfer must end.
    bool CheckQuiet() {
        // A reason already set is kept, so the first cause recorded is the one reported.
        if (stop != HttpOutcome::Completed) {
            return true;
        }
        if (AbortRequested()) {
            stop = HttpOutcome::Aborted;
        } else if (TimeIsUp()) {
            stop = HttpOutcome::TimedOut;
        }
        return stop != HttpOutcome::Completed;
    }

    // The head has arrived: let the caller look at it, then open the file for the body.
    bool OnHead(long status, std::int64_t contentLength) {
        // The flag and m_headAt are set before onResponse runs, so a declined or failed head still
        // counts as seen.
        headSeen = true;
        m_headAt = Clock::now();
        m_result.status = status;
        m_result.contentLength = contentLength;
        if (m_request.onResponse && !m_request.onResponse(HttpResponseHead{status, contentLength})) {
            stop = HttpOutcome::Declined;
            return false;
        }
        if (AbortRequested()) {
            stop = HttpOutcome::Aborted;
            return false;
        }
        // An unannounced length (-1) never passes a non-negative limit, so such a body is bounded
        // only by OnBlock's check.
        if (TooLong(contentLength)) {
            return false;
        }
        std::string path;
        m_file = CreateTempFile(path);
        if (!m_file) {
            m_result.systemError = errno;
            m_result.error = std::string(kTempFileError) + " (" + ErrnoText(m_result.systemError) + ")";
            stop = HttpOutcome::TempFileFailed;
            return false;
        }
        m_result.tempPath = path;
        return true;
    }

    // One block of the body: stored, reported, then the abort and time-out checks.
    bool OnBlock(const char* data, std::size_t size) {
        while (size > 0) {
            // Partial writes are continued, and EINTR is retried. A write that stores nothing
            // without an error is reported as ENOSPC.
            const ssize_t n = ::write(m_file.Get(), data, size);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                m_result.error = ErrnoText(n < 0 ? errno : ENOSPC);
                stop = HttpOutcome::WriteFailed;
                return false;
            }
            data += n;
            size -= static_cast<std::size_t>(n);
            m_result.bytesReceived += n;
        }
        // The limit is checked after the block is written. With maxBodyBytes 1000 and a 1024-byte
        // block, the file holds 1024 bytes when the transfer fails.
        if (TooLong(m_result.bytesReceived)) {
            return false;
        }
        if (m_request.onProgress) {
            m_request.onProgress(m_result.bytesReceived, m_result.contentLength);
        }
        return !CheckQuiet();
    }

    // Cuts what arrived into blocks; false when the transfer must end.
    bool OnData(const char* data, std::size_t size) {
        // For a 2500-byte delivery, OnBlock is called with 1024, 1024 and 452 bytes.
        for (std::size_t off = 0; off < size; off += kBlockSize) {
            if (!OnBlock(data + off, std::min(kBlockSize, size - off))) {
                return false;
            }
        }
        return true;
    }

    // Closes the file; a failure at this point is a failed write too.
    bool CloseFile() {
        // When OnHead never opened a file, there is nothing to close and this counts as success.
        if (m_file && !m_file.Close()) {
            m_result.error = ErrnoText(errno);
            stop = HttpOutcome::WriteFailed;
            return false;
        }
        return true;
    }

    // Settles the result: a failed transfer loses its file unless the caller keeps it.
    void Finish(HttpOutcome outcome) {
        // Resetting closes a file still open on a failure path before it is removed.
        m_file.Reset();
        m_result.outcome = outcome;
        if (outcome != HttpOutcome::Completed && !m_request.keepFileOnFailure) {
            RemoveTempFile(m_result.tempPath);
            m_result.tempPath.clear();
        }
    }

private:
    // Ends the transfer when `bytes` pass the caller's limit.
    bool TooLong(std::int64_t bytes) {
        // A negative maxBodyBytes turns the limit off.
        if (m_request.maxBodyBytes < 0 || bytes <= m_request.maxBodyBytes) {
            return false;
        }
        m_result.error = "The answer is longer than " + std::to_string(m_request.maxBodyBytes) + " bytes";
        stop = HttpOutcome::Failed;
        return true;
    }

    const HttpRequest& m_request;
    HttpResult& m_result;
    Clock::time_point m_start;
    Clock::time_point m_headAt;
    UniqueFd m_file;
};

// --- libcurl callbacks ---

struct CurlContext {
    Transfer* transfer = nullptr;
    // ReceiveBody needs the easy handle to read the status and announced length when the first
    // body bytes arrive.
    CURL* easy = nullptr;
    std::string lastModified;  // of the answer being received
    std::string contentType;
    int socketError = 0;  // why the last socket could not be opened; 0 when it could
};

// The value of a header line "Name: value" without surrounding blanks, when the line names `name`.
bool HeaderValue(std::string_view line, std::string_view name, std::string_view& value) {
    // The name is compared without regard to case. For example, "content-type:  text/html\r\n"
    // gives "text/html", and a value of blanks only gives an empty view.
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || !IEquals(line.substr(0, colon), name)) return false;
    value = line.substr(colon + 1);
    const auto first = value.find_first_not_of(" \t");
    const auto last = value.find_last_not_of(" \t\r\n");
    value = first == std::string_view::npos ? std::string_view() : value.substr(first, last - first + 1);
    return true;
}

// libcurl calls this for body data. A return other than `total` makes libcurl end the transfer
// with a write error, and `stop` then names the real cause.
size_t ReceiveBody(char* data, size_t size, size_t nmemb, void* userdata) {
    auto* ctx = static_cast<CurlContext*>(userdata);
    const size_t total = size * nmemb;
    Transfer& t = *ctx->transfer;
    if (!t.headSeen) {
        long status = 0;
        curl_off_t length = -1;
        curl_easy_getinfo(ctx->easy, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(ctx->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (!t.OnHead(status, length)) {
            return 0;  // anything short of `total` ends the transfer
        }
    }
    return t.OnData(data, total) ? total : 0;
}

size_t HeaderCallback(char* data, size_t size, size_t nmemb, void* userdata) {
    auto* ctx = static_cast<CurlContext*>(userdata);
    const size_t total = size * nmemb;
    std::string_view line(data, total);
    std::string_view value;
    if (line.size() >= 5 && line.substr(0, 5) == "HTTP/") {
        // A new answer begins (after a redirect or a proxy's CONNECT).
        ctx->lastModified.clear();
        ctx->contentType.clear();
    } else if (HeaderValue(line, "Last-Modified", value)) {
        // If a header repeats, the last acceptable value wins. An over-long value is dropped,
        // leaving whatever an earlier line of the same answer set.
        if (value.size() <= kMaxHeaderValue) ctx->lastModified.assign(value);
    } else if (HeaderValue(line, "Content-Type", value)) {
        if (value.size() <= kMaxHeaderValue) ctx->contentType.assign(value);
    }
    // Returning the full size always lets header lines pass, so header parsing never ends a
    // transfer.
    return total;
}

// Opens a connection's socket as the library would, keeping why it could not: the library says only that it could
// not connect, where the cause may be the process's want of descriptors.
curl_socket_t OpenSocket(void* userdata, curlsocktype, curl_sockaddr* address) {
    auto* ctx = static_cast<CurlContext*>(userdata);
    // The socket uses the family, type and protocol libcurl passes in, so only the error capture
    // differs from libcurl's own opening.
    const int fd = ::socket(address->family, address->socktype, address->protocol);
    ctx->socketError = fd < 0 ? errno : 0;
    return fd < 0 ? CURL_SOCKET_BAD : fd;
}

int XferInfoCallback(void* userdata, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A nonzero return makes libcurl abort the transfer. CheckQuiet has then recorded in `stop`
    // why.
    return static_cast<CurlContext*>(userdata)->transfer->CheckQuiet() ? 1 : 0;
}

std::string CurlErrorText(CURLcode code, const char* buffer) {
    // libcurl's error buffer usually holds a more specific text than the generic text for the
    // code.
    return buffer[0] != '\0' ? std::string(buffer) : std::string(curl_easy_strerror(code));
}

void FetchHttp(const HttpRequest& request, HttpResult& result, Transfer& transfer) {
    GlobalInit();
    const std::string url = EncodeUrlForRequest(request.url);
    {
        // This handle only validates the URL. It is freed at the end of the block.
        std::unique_ptr<CURLU, CurlUrlDeleter> parsed(curl_url());
        if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
            result.error = "The URL is malformed: " + RedactUrl(url);
            transfer.Finish(HttpOutcome::BadUrl);
            return;
        }
    }

    std::unique_ptr<CURL, CurlEasyDeleter> easy(curl_easy_init());
    std::unique_ptr<CURLM, CurlMultiDeleter> multi(curl_multi_init());
    if (!easy || !multi) {
        result.error = "Cannot start a transfer";
        transfer.Finish(HttpOutcome::Failed);
        return;
    }
    CURL* h = easy.get();
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // libcurl is given pointers to this stack object. That is sound only because the transfer is
    // removed from the multi handle before the function returns.
    CurlContext ctx{&transfer, h, {}, {}, 0};

    // The list is built by hand so that a failed append can free the entries appended so far.
    curl_slist* raw = nullptr;
    for (const char* header : {"Accept: text/*", "Cache-Control: no-cache", "Pragma: no-cache"}) {
        curl_slist* next = curl_slist_append(raw, header);
        if (next == nullptr) {
            curl_slist_free_all(raw);
            result.error = "Out of memory";
            transfer.Finish(HttpOutcome::Failed);
            return;
        }
        raw = next;
    }
    std::unique_ptr<curl_slist, CurlSlistDeleter> headers(raw);

    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    // NOSIGNAL keeps libcurl from using signals, which a multi-threaded caller cannot allow.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    const char* protocols = request.httpsOnly ? "https" : "http,https";
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, protocols);
    // Redirects are restricted too, so httpsOnly cannot be left through a redirect to http.
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, "Tickwise");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.caFile.empty()) {
        curl_easy_setopt(h, CURLOPT_CAINFO, request.caFile.c_str());
        // Clearing CAPATH makes the given bundle the only source of trusted certificates.
        curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
    }
    switch (request.proxyMode) {
    case ProxyMode::System:
        break;  // libcurl reads the proxy environment itself
    case ProxyMode::Named:
        curl_easy_setopt(h, CURLOPT_PROXY, request.proxy.c_str());
        // An empty NOPROXY keeps no_proxy from the environment from bypassing the named proxy.
        curl_easy_setopt(h, CURLOPT_NOPROXY, "");
        break;
    case ProxyMode::Direct:
        // An empty proxy string turns off the proxies libcurl would take from the environment.
        curl_easy_setopt(h, CURLOPT_PROXY, "");
        break;
    }
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &ReceiveBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &ctx);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &HeaderCallback);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &ctx);
    // libcurl calls the xferinfo callback only while progress reporting is on.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &XferInfoCallback);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &ctx);
    curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, &OpenSocket);
    curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, &ctx);

    // A private multi handle lets this thread wait in short slices and look at abort and time-out.
    if (curl_multi_add_handle(multi.get(), h) != CURLM_OK) {
        result.error = "Cannot start a transfer";
        transfer.Finish(HttpOutcome::Failed);
        return;
    }
    CURLcode code = CURLE_OK;
    bool done = false;
    while (!done) {
        int running = 0;
        const CURLMcode mc = curl_multi_perform(multi.get(), &running);
        if (mc != CURLM_OK) {
            result.error = curl_multi_strerror(mc);
            // Setting a failure code here routes the loop's exit to the failure branch. Because
            // `error` is already set, it is not overwritten there.
            code = CURLE_FAILED_INIT;
            break;
        }
        int queued = 0;
        // Every queued message is read, but only the completion of this handle counts.
        while (CURLMsg* msg = curl_multi_info_read(multi.get(), &queued)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == h) {
                code = msg->data.result;
                done = true;
            }
        }
        if (done || transfer.CheckQuiet()) {
            break;
        }
        // This waits up to kPollMillis or until a socket is ready, then loops back to perform and
        // the checks.
        curl_multi_poll(multi.get(), nullptr, 0, kPollMillis, nullptr);
    }
    // The easy handle is detached before the unique_ptrs free the multi and easy handles.
    curl_multi_remove_handle(multi.get(), h);

    // The headers are copied even when the transfer fails. curl_getdate gives -1 for a date it
    // cannot read.
    result.contentType = ctx.contentType;
    if (!ctx.lastModified.empty()) {
        result.lastModifiedText = ctx.lastModified;
        result.lastModified = curl_getdate(ctx.lastModified.c_str(), nullptr);
    }
    // A transfer ended by a callback also carries a libcurl error. Checking `stop` first reports
    // the real reason instead of that error.
    if (transfer.stop != HttpOutcome::Completed) {
        transfer.Finish(transfer.stop);
        return;
    }
    if (!done || code != CURLE_OK) {
        if (result.error.empty()) {
            result.error = CurlErrorText(code, errorBuffer);
            // A failed connect with a recorded socket error gains the system's text, for example
            // when the process has no descriptors left.
            if (code == CURLE_COULDNT_CONNECT && ctx.socketError != 0) {
                result.systemError = ctx.socketError;
                result.error += " (" + ErrnoText(ctx.socketError) + ")";
            }
        }
        transfer.Finish(HttpOutcome::Failed);
        return;
    }
    if (!transfer.headSeen) {  // an answer without a body still gets its (empty) file
        long status = 0;
        curl_off_t length = -1;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (!transfer.OnHead(status, length)) {
            transfer.Finish(transfer.stop);
            return;
        }
    }
    transfer.Finish(transfer.CloseFile() ? HttpOutcome::Completed : transfer.stop);
}

void FetchFile(const HttpRequest& request, std::size_t pathStart, HttpResult& result, Transfer& transfer) {
    result.localFile = true;
    const std::string path = request.url.substr(pathStart);
    // Non-blocking, so that a FIFO cannot hold the open; only regular files are read.
    UniqueFd in(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!in) {
        result.error = ErrnoText(errno);
        transfer.Finish(HttpOutcome::NotFound);
        return;
    }
    struct stat st {};
    if (::fstat(in.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        result.error = S_ISDIR(st.st_mode) ? ErrnoText(EISDIR) : "Not a regular file";
        transfer.Finish(HttpOutcome::NotFound);
        return;
    }
    // A local file gets status 200 and no announced length, so onResponse still sees a head, and
    // maxBodyBytes is applied per block.
    if (!transfer.OnHead(200, -1)) {
        transfer.Finish(transfer.stop);
        return;
    }
    char block[kBlockSize];
    for (;;) {
        const ssize_t n = ::read(in.Get(), block, sizeof block);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            result.error = ErrnoText(errno);
            transfer.Finish(HttpOutcome::Failed);
            return;
        }
        if (n == 0) {
            break;
        }
        // The read size is already at most kBlockSize, so OnBlock is called directly rather than
        // through OnData.
        if (!transfer.OnBlock(block, static_cast<std::size_t>(n))) {
            transfer.Finish(transfer.stop);
            return;
        }
    }
    transfer.Finish(transfer.CloseFile() ? HttpOutcome::Completed : transfer.stop);
}

}  // namespace

HttpResult HttpGet(const HttpRequest& request) {
    HttpResult result;
    Transfer transfer(request, result);
    std::size_t rest = 0;
    const Scheme scheme = SchemeOf(request.url, rest);
    // When the scheme is None, `rest` stays 0, the compared prefix is empty, and the check fails.
    // This way, file URLs and unknown schemes are both refused under httpsOnly.
    if (request.httpsOnly && (scheme != Scheme::Http || !IEquals(request.url.substr(0, rest), "https://"))) {
        result.error = "Only https addresses are accepted: " + RedactUrl(request.url);
        transfer.Finish(HttpOutcome::BadUrl);
        return result;
    }
    switch (scheme) {
    case Scheme::Http:
        FetchHttp(request, result, transfer);
        break;
    case Scheme::File:
        FetchFile(request, rest, result, transfer);
        break;
    case Scheme::None:
        result.error = "Unsupported URL: " + RedactUrl(request.url);
        transfer.Finish(HttpOutcome::BadUrl);
        break;
    }
    return result;
}

// Each byte outside 0x21 to 0x7E becomes %XX. A space becomes "%20", and a UTF-8 "é" (0xC3 0xA9)
// becomes "%C3%A9". Existing escapes pass unchanged.
std::string EncodeUrlForRequest(std::string_view url) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(url.size());
    for (const char c : url) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b >= 0x7F) {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

std::string RedactUrl(std::string_view url) {
    const std::size_t sep = url.find("://");
    if (sep == std::string_view::npos) {
        return std::string(url);
    }
    const std::size_t start = sep + 3;
    std::size_t end = url.find_first_of("/?#", start);
    if (end == std::string_view::npos) {
        end = url.size();
    }
    const std::size_t at = url.substr(start, end - start).rfind('@');
    if (at == std::string_view::npos) {
        return std::string(url);
    }
    std::string out(url.substr(0, start));
    out += url.substr(start + at + 1);
    return out;
}

}  // namespace tw
