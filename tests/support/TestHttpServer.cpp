/*
 * Runs a loopback HTTP server: one accept thread hands each connection to its own Serve thread,
 * which reads request heads, looks up the canned answer by target, records the request and writes
 * the answer through Respond. One mutex guards every piece of shared state: routes, gates,
 * recorded requests, the in-flight count and the stop flag. Any change is announced on one
 * condition variable, which every waiter (WaitForGate, WaitForRequests, Pause, HoldAtGate)
 * rechecks. Sockets are polled in short slices so that threads notice Stop. Stop sets the flag,
 * shuts the client sockets, then joins the accept thread before the client threads.
 */
#include "support/TestHttpServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace tw::test {

namespace {

// A head still without its blank line past this many buffered bytes ends the connection.
constexpr std::size_t kMaxHead = 64 * 1024;
// Upper bound on how long the accept and read loops wait before they recheck m_stopping.
constexpr int kPollMillis = 50;

// Case-insensitive ASCII comparison; the unsigned char cast keeps tolower away from negative
// values.
bool IEquals(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Strips leading spaces and tabs, plus trailing spaces, tabs and CR; " text/html\r" gives
// "text/html", an all-blank value gives "".
std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// Any status not listed gets the reason "Status".
std::string ReasonFor(int status) {
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Parses the head of a request; false when it is no request line.
bool ParseHead(const std::string& head, RecordedRequest& out) {
    // Without a CRLF, pos is npos and the whole head is taken as the request line, with no
    // headers.
    std::size_t pos = head.find("\r\n");
    const std::string line = head.substr(0, pos);
    const auto sp1 = line.find(' ');
    const auto sp2 = line.rfind(' ');
    // The line needs two distinct spaces: "GET /a HTTP/1.1" gives method GET, target /a, version
    // HTTP/1.1. Because the second split uses rfind, a target containing spaces keeps them.
    if (sp1 == std::string::npos || sp2 == sp1) {
        return false;
    }
    out.method = line.substr(0, sp1);
    out.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    out.version = line.substr(sp2 + 1);
    // Walks each line after the request line. Lines without a colon are skipped, and the rest are
    // kept in order, duplicates included.
    while (pos != std::string::npos) {
        const std::size_t start = pos + 2;
        pos = head.find("\r\n", start);
        const std::string h = head.substr(start, pos == std::string::npos ? std::string::npos : pos - start);
        const auto colon = h.find(':');
        if (colon != std::string::npos) {
            out.headers.emplace_back(h.substr(0, colon), Trim(h.substr(colon + 1)));
        }
    }
    return true;
}

}  // namespace

// Headers are searched in arrival order, so the first match wins.
std::optional<std::string> RecordedRequest::Header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (IEquals(key, name)) {
            return value;
        }
    }
    return std::nullopt;
}

TestHttpServer::TestHttpServer() {
    // SOCK_CLOEXEC keeps the socket out of any child process the test starts.
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0) {
        throw std::runtime_error("test server: socket failed");
    }
    const int one = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname reads it back below.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(m_listenFd, 64) != 0 ||
        ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(m_listenFd);
        throw std::runtime_error("test server: cannot listen on 127.0.0.1");
    }
    m_port = ntohs(addr.sin_port);
    // The thread starts only after m_port is set, so Port() and Url() are valid as soon as
    // construction ends.
    m_acceptThread = std::thread([this] { AcceptLoop(); });
}

TestHttpServer::~TestHttpServer() { Stop(); }

// A second call returns here, because the flag is already set and the accept thread has been
// joined.
void TestHttpServer::Stop() {
    std::vector<std::thread> clients;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping && !m_acceptThread.joinable()) {
            return;
        }
        m_stopping = true;
        // shutdown wakes Serve threads blocked in recv or send; each Serve thread closes its own
        // descriptor.
        for (const int fd : m_clientFds) {
            ::shutdown(fd, SHUT_RDWR);
        }
    }
    m_changed.notify_all();
    // The accept thread is joined before the client threads are taken. AcceptLoop checks
    // m_stopping under the same lock before adding a thread, so no thread can be added after the
    // swap.
    if (m_acceptThread.joinable()) {
        m_acceptThread.join();
    }
    {
        std::lock_guard lock(m_mutex);
        clients.swap(m_clientThreads);
    }
    for (auto& t : clients) {
        t.join();
    }
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
    }
}

std::string TestHttpServer::Url(const std::string& target) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + target;
}

void TestHttpServer::SetResponse(const std::string& target, TestResponse response) {
    SetSequence(target, {std::move(response)});
}

void TestHttpServer::SetSequence(const std::string& target, std::vector<TestResponse> responses) {
    std::lock_guard lock(m_mutex);
    // Replaces any earlier sequence for the target and starts it again from its first answer.
    m_routes[target] = Route{std::move(responses), 0};
}

void TestHttpServer::OpenGate(const std::string& gate) {
    {
        std::lock_guard lock(m_mutex);
        m_gatesOpen[gate] = true;
    }
    m_changed.notify_all();
}

bool TestHttpServer::WaitForGate(const std::string& gate, std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    // wait_for returns the predicate's value: true once an answer is held at the gate, false on
    // timeout.
    return m_changed.wait_for(lock, timeout, [&] { return m_gatesHeld[gate] > 0; });
}

bool TestHttpServer::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    // Counts all requests since the server started, whatever their target.
    return m_changed.wait_for(lock, timeout, [&] { return m_requests.size() >= count; });
}

std::vector<RecordedRequest> TestHttpServer::Requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::size_t TestHttpServer::RequestCount(const std::string& target) const {
    std::lock_guard lock(m_mutex);
    return static_cast<std::size_t>(std::count_if(m_requests.begin(), m_requests.end(),
                                                  [&](const RecordedRequest& r) { return r.target == target; }));
}

int TestHttpServer::InFlight() const {
    std::lock_guard lock(m_mutex);
    return m_inFlight;
}

int TestHttpServer::MaxInFlight() const {
    std::lock_guard lock(m_mutex);
    return m_maxInFlight;
}

void TestHttpServer::AcceptLoop() {
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping) {
                return;
            }
        }
        pollfd p{m_listenFd, POLLIN, 0};
        // A timeout or a poll error just loops back to recheck the stop flag.
        if (::poll(&p, 1, kPollMillis) <= 0) {
            continue;
        }
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        // Heads and bodies go out in separate writes; without this each answer waits for a delayed ACK.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // m_stopping is rechecked under the lock Stop sets it with. A connection accepted during
        // Stop is closed instead of served, and its thread is never created.
        std::lock_guard lock(m_mutex);
        if (m_stopping) {
            ::close(fd);
            return;
        }
        m_clientFds.push_back(fd);
        m_clientThreads.emplace_back([this, fd] { Serve(fd); });
    }
}

bool TestHttpServer::Pause(std::chrono::milliseconds d) {
    std::unique_lock lock(m_mutex);
    // wait_for returns true when stopping, so this yields true after the full delay and false when
    // the server stops.
    return !m_changed.wait_for(lock, d, [&] { return m_stopping; });
}

// The held count is raised and announced so that WaitForGate wakes. The wait ends when the gate
// opens or the server stops. No shown code closes a gate again, so an opened gate also lets later
// answers through.
bool TestHttpServer::HoldAtGate(const std::string& gate) {
    std::unique_lock lock(m_mutex);
    ++m_gatesHeld[gate];
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_stopping || m_gatesOpen[gate]; });
    --m_gatesHeld[gate];
    return !m_stopping;
}

// MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE. EINTR is
// retried, and a zero-byte send counts as failure.
bool TestHttpServer::SendAll(int fd, const std::string& data) {
    std::size_t off = 0;
    while (off < data.size()) {
        const ssize_t n = ::send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        off += static_cast<std::size_t>(n);
    }
    return true;
}

// Returns a copy of the chosen answer, so the lock is not needed while it is sent.
TestResponse TestHttpServer::Lookup(const std::string& target) {
    std::lock_guard lock(m_mutex);
    auto it = m_routes.find(target);
    if (it == m_routes.end() && target.find("://") != std::string::npos) {
        // A proxy's request: "http://host[:port]/path" also matches the route of "/path".
        const auto slash = target.find('/', target.find("://") + 3);
        it = m_routes.find(slash == std::string::npos ? std::string("/") : target.substr(slash));
    }
    if (it == m_routes.end() || it->second.responses.empty()) {
        return TestResponse::Status(404, "not found");
    }
    Route& route = it->second;
    // The index stops at the last answer: with answers {A, B}, requests get A, B, B, B.
    const TestResponse& r = route.responses[std::min(route.next, route.responses.size() - 1)];
    ++route.next;
    return r;
}

// The answer goes out in order: delay, gate before the head, head, body pieces, chunk trailer. Any
// failure or cut returns false, which makes Serve close the connection.
bool TestHttpServer::Respond(int fd, const RecordedRequest& request, const TestResponse& r,
                             const std::function<void()>& beforeLastBytes) {
    // The answer stops counting as in flight just before its last bytes go out: a client that has all
    // of it may start its next transfer at once, and must not be counted twice.
    const auto sendLast = [&](const std::string& data) {
        beforeLastBytes();
        return SendAll(fd, data);
    };
    if (r.delay.count() > 0 && !Pause(r.delay)) {
        return false;
    }
    // This gate sits before the status line only when no byte offset is given; otherwise it is
    // held inside the body loop.
    if (!r.gate.empty() && !r.gateAfterBytes && !HoldAtGate(r.gate)) {
        return false;
    }
    // The connection closes after this answer when the client sent "Connection: close" or spoke
    // HTTP/1.0.
    const bool clientCloses = request.Header("Connection").value_or("") == "close" || request.version == "HTTP/1.0";
    // A close-delimited body has no other end marker, so the connection must close.
    const bool closeAfter = clientCloses || r.framing == TestResponse::Framing::CloseDelimited;
    std::string head = "HTTP/1.1 " + std::to_string(r.status) + " " + (r.reason.empty() ? ReasonFor(r.status) : r.reason) + "\r\n";
    for (const auto& [k, v] : r.headers) {
        head += k + ": " + v + "\r\n";
    }
    switch (r.framing) {
    case TestResponse::Framing::ContentLength:
        head += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
        break;
    case TestResponse::Framing::Chunked:
        head += "Transfer-Encoding: chunked\r\n";
        break;
    case TestResponse::Framing::CloseDelimited:
        break;
    }
    if (closeAfter) {
        head += "Connection: close\r\n";
    }
    head += "\r\n";
    // With an empty, unchunked body the head is the final write, so the in-flight count must end
    // before it.
    const bool headIsLast = r.body.empty() && r.framing != TestResponse::Framing::Chunked;
    if (!(headIsLast ? sendLast(head) : SendAll(fd, head))) {
        return false;
    }
    // A pieceSize of 0 sends the whole body as one piece; the floor of 1 keeps the piece size
    // nonzero.
    const std::size_t piece = r.pieceSize == 0 ? std::max<std::size_t>(r.body.size(), 1) : r.pieceSize;
    std::size_t sent = 0;
    while (sent < r.body.size()) {
        // Example: a 10-byte body in pieces of 4 with gateAfterBytes 6 goes out as 4, 2, hold, 4.
        // With dropAfterBytes 5 instead it goes out as 4, 1, cut.
        std::size_t n = std::min(piece, r.body.size() - sent);
        // Stop a piece short at the gate and at the cut, so that both fall exactly where asked.
        if (r.gateAfterBytes && sent < *r.gateAfterBytes) {
            n = std::min(n, *r.gateAfterBytes - sent);
        }
        if (r.dropAfterBytes) {
            // The inner min keeps the subtraction from underflowing once sent has reached the cut.
            // A cut at 0 sends no body at all.
            n = std::min(n, *r.dropAfterBytes - std::min(sent, *r.dropAfterBytes));
        }
        if (n > 0) {
            std::string out = r.body.substr(sent, n);
            if (r.framing == TestResponse::Framing::Chunked) {
                char size[32];
                // The chunk size is hex: a 300-byte piece is prefixed "12c\r\n".
                std::snprintf(size, sizeof size, "%zx\r\n", n);
                out = size + out + "\r\n";
            }
            // A chunked body always ends with its terminating chunk, so none of its pieces is the
            // final write.
            const bool isLast = sent + n == r.body.size() && r.framing != TestResponse::Framing::Chunked;
            if (!(isLast ? sendLast(out) : SendAll(fd, out))) {
                return false;
            }
            sent += n;
        }
        // Returning false makes Serve close the socket, so the client sees fewer bytes than
        // announced.
        if (r.dropAfterBytes && sent >= *r.dropAfterBytes) {
            return false;
        }
        // The clamp above makes sent land exactly on gateAfterBytes, so this equality is reached.
        if (r.gateAfterBytes && sent == *r.gateAfterBytes && !HoldAtGate(r.gate)) {
            return false;
        }
        // The delay applies only between pieces, never after the last one.
        if (sent < r.body.size() && r.pieceDelay.count() > 0 && !Pause(r.pieceDelay)) {
            return false;
        }
    }
    // The terminating zero chunk is the final write of a chunked answer.
    if (r.framing == TestResponse::Framing::Chunked && !sendLast("0\r\n\r\n")) {
        return false;
    }
    return !closeAfter;
}

// buffer carries bytes received past one request into the next pass, so pipelined requests on one
// connection are served in turn.
void TestHttpServer::Serve(int fd) {
    std::string buffer;
    bool keepOpen = true;
    while (keepOpen) {
        // Read one request head (and skip a body it may announce).
        std::size_t end;
        while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
            {
                std::lock_guard lock(m_mutex);
                if (m_stopping) {
                    keepOpen = false;
                    break;
                }
            }
            if (buffer.size() > kMaxHead) {
                keepOpen = false;
                break;
            }
            pollfd p{fd, POLLIN, 0};
            // A timeout loops back so the stop flag and the head limit are rechecked.
            if (::poll(&p, 1, kPollMillis) <= 0) {
                continue;
            }
            char chunk[4096];
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            // Zero means the peer closed the connection; a negative value is a read error.
            if (n <= 0) {
                keepOpen = false;
                break;
            }
            buffer.append(chunk, static_cast<std::size_t>(n));
        }
        if (!keepOpen) {
            break;
        }
        RecordedRequest request;
        // An unparseable head ends the connection without any answer.
        const bool parsed = ParseHead(buffer.substr(0, end), request);
        // Drops the head together with its four-byte blank line.
        buffer.erase(0, end + 4);
        if (!parsed) {
            break;
        }
        // A missing Content-Length counts as 0, and only bytes already buffered are discarded as
        // body.
        const std::size_t bodyLength = std::strtoul(request.Header("Content-Length").value_or("0").c_str(), nullptr, 10);
        buffer.erase(0, std::min(bodyLength, buffer.size()));

        // The route advances before the request is recorded. Recording and the in-flight increment
        // share one lock so that waiters see both together.
        const TestResponse response = Lookup(request.target);
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(request);
            ++m_inFlight;
            m_maxInFlight = std::max(m_maxInFlight, m_inFlight);
        }
        m_changed.notify_all();
        bool counted = true;
        // Idempotent through counted. Respond calls it just before the last bytes, and the call
        // after Respond covers failures and cuts where no last bytes went out.
        const auto endFlight = [&] {
            if (!counted) return;
            counted = false;
            {
                std::lock_guard lock(m_mutex);
                --m_inFlight;
            }
            m_changed.notify_all();
        };
        keepOpen = Respond(fd, request, response, endFlight);
        endFlight();
    }
    // The descriptor is removed and closed under the lock, so Stop never shuts down a number that
    // has already been closed.
    std::lock_guard lock(m_mutex);
    m_clientFds.erase(std::remove(m_clientFds.begin(), m_clientFds.end(), fd), m_clientFds.end());
    ::close(fd);
}

// Removes both lowercase and uppercase spellings of each proxy variable, so no spelling is left
// set.
void ClearProxyEnvironment() {
    for (const char* v : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy",
                          "NO_PROXY"}) {
        unsetenv(v);
    }
}

}  // namespace tw::test
