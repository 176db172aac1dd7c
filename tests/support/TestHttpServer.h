// A scripted HTTP/1.1 server on 127.0.0.1 for tests: canned answers per request target, recorded
// requests, a count of the answers in flight, gates that hold an answer until the test opens them,
// slow, chunked, close-delimited and broken bodies, and absolute-form requests as a proxy sees them.
// Every connection has its own thread; the destructor opens all gates, cuts all connections and joins.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tw::test {

struct TestResponse {
    enum class Framing {
        ContentLength,   // "Content-Length" announces the body
        CloseDelimited,  // no length: the body ends when the connection closes
        Chunked,         // "Transfer-Encoding: chunked", one chunk per piece
    };

    int status = 200;
    std::string reason;  // "" picks a usual one for the status
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    Framing framing = Framing::ContentLength;

    std::chrono::milliseconds delay{0};  // before the status line
    std::size_t pieceSize = 0;           // the body goes out in pieces of this size (0: in one go)
    std::chrono::milliseconds pieceDelay{0};
    // A gate holds the answer until OpenGate(gate): before the status line, or after `gateAfterBytes`
    // bytes of the body.
    std::string gate;
    std::optional<std::size_t> gateAfterBytes;
    // The connection is cut after this many bytes of the body (the full length is still announced).
    std::optional<std::size_t> dropAfterBytes;

    static TestResponse Ok(std::string body) {
        TestResponse r;
        r.body = std::move(body);
        return r;
    }
    static TestResponse Status(int status, std::string body = {}) {
        TestResponse r;
        r.status = status;
        r.body = std::move(body);
        return r;
    }
    static TestResponse Redirect(const std::string& location, int status = 302) {
        TestResponse r;
        r.status = status;
        r.headers.emplace_back("Location", location);
        r.body = "moved";
        return r;
    }
};

struct RecordedRequest {
    std::string method;
    std::string target;  // as sent: "/path?query", or "http://host/path" when sent to a proxy
    std::string version;
    std::vector<std::pair<std::string, std::string>> headers;

    // The value of the first header of that name (any case); nullopt when absent.
    std::optional<std::string> Header(const std::string& name) const;
};

class TestHttpServer {
public:
    TestHttpServer();
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    int Port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by `target`.
    std::string Url(const std::string& target) const;

    // The answer for a request target (path and query, as sent). Absolute-form requests are matched on
    // their whole target first, then on their path and query. Unknown targets get 404.
    void SetResponse(const std::string& target, TestResponse response);
    // Answers in turn for repeated requests of one target; the last one repeats.
    void SetSequence(const std::string& target, std::vector<TestResponse> responses);

    void OpenGate(const std::string& gate);
    // Waits until some answer is held at `gate`; false when that did not happen within `timeout`.
    bool WaitForGate(const std::string& gate, std::chrono::milliseconds timeout);
    // Waits until `count` requests have arrived in all.
    bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout);

    std::vector<RecordedRequest> Requests() const;
    std::size_t RequestCount(const std::string& target) const;
    // Answers being produced right now: from the arrival of the request until just before the last
    // bytes of its answer go out.
    int InFlight() const;
    int MaxInFlight() const;  // the most at any one time
    // Opens every gate, cuts every connection and joins the threads; the destructor does it too.
    void Stop();

private:
    struct Route {
        std::vector<TestResponse> responses;
        std::size_t next = 0;
    };

    void AcceptLoop();
    void Serve(int fd);
    bool SendAll(int fd, const std::string& data);
    // Waits `d` unless the server stops; false when it stops.
    bool Pause(std::chrono::milliseconds d);
    // Holds at `gate` until it opens; false when the server stops first.
    bool HoldAtGate(const std::string& gate);
    TestResponse Lookup(const std::string& target);
    // Sends one answer; false when the connection must close afterwards.
    bool Respond(int fd, const RecordedRequest& request, const TestResponse& response,
                 const std::function<void()>& beforeLastBytes);

    int m_listenFd = -1;
    int m_port = 0;
    std::thread m_acceptThread;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopping = false;
    std::map<std::string, Route> m_routes;
    std::map<std::string, bool> m_gatesOpen;
    std::map<std::string, int> m_gatesHeld;
    std::vector<RecordedRequest> m_requests;
    std::vector<int> m_clientFds;
    std::vector<std::thread> m_clientThreads;
    int m_inFlight = 0;
    int m_maxInFlight = 0;
};

// Unsets the proxy variables of the machine running the tests, so that no proxy catches loopback requests.
void ClearProxyEnvironment();

}  // namespace tw::test
