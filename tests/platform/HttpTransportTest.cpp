#include <gtest/gtest.h>

#include "platform/HttpTransport.h"
#include "platform/TempFiles.h"
#include "support/DescriptorLimit.h"
#include "support/ScratchFolder.h"
#include "support/TestHttpServer.h"
#include "support/TestTlsServer.h"
#include "support/Waits.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using tw::HttpOutcome;
using tw::HttpRequest;
using tw::HttpResult;
using tw::test::ScratchFolder;
using tw::test::TestHttpServer;
using tw::test::TestResponse;

namespace {

// Long enough for any loaded machine; a transfer that is still running then is a hang.
using tw::test::kBound;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Pattern(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        s[i] = static_cast<char>('a' + (i * 7 + i / 1000) % 26);
    }
    return s;
}

class HttpTransport : public ::testing::Test {
protected:
    void SetUp() override {
        tw::test::ClearProxyEnvironment();
        tw::SetTempBaseForTesting(m_base.Path());
    }
    void TearDown() override {
        // Every transfer settled its file: removed, or handed to the test, which removes it.
        EXPECT_TRUE(ScratchFolder::Entries(tw::PrivateTempDir()).empty());
        tw::SetTempBaseForTesting("");
    }

    HttpRequest Request(const std::string& target) const {
        HttpRequest r;
        r.url = m_server.Url(target);
        r.timeoutSeconds = 30;
        return r;
    }

    // The body of a completed transfer; its file is removed.
    static std::string TakeBody(HttpResult& result) {
        EXPECT_NE(result.tempPath, "");
        std::string body = ReadFile(result.tempPath);
        EXPECT_TRUE(tw::RemoveTempFile(result.tempPath));
        result.tempPath.clear();
        return body;
    }

    // Runs the transfer on its own thread; the result must come within kBound.
    static HttpResult GetBounded(std::future<HttpResult>& f) {
        if (f.wait_for(kBound) != std::future_status::ready) {
            ADD_FAILURE() << "the transfer did not end";
            std::abort();  // a running transfer cannot be left behind safely
        }
        return f.get();
    }

    ScratchFolder m_base;
    TestHttpServer m_server;
};

TEST_F(HttpTransport, SendsItsHeadersAndReportsTheAnswer) {
    TestResponse page = TestResponse::Ok("<html>quote 12,34</html>");
    page.headers.emplace_back("Last-Modified", "Wed, 21 Oct 2015 07:28:00 GMT");
    page.headers.emplace_back("Content-Type", "text/html; charset=ISO-8859-1");
    m_server.SetResponse("/quote?id=1", page);

    HttpResult r = tw::HttpGet(Request("/quote?id=1"));
    ASSERT_EQ(r.outcome, HttpOutcome::Completed) << r.error;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.contentLength, 24);
    EXPECT_EQ(r.bytesReceived, 24);
    EXPECT_EQ(r.lastModifiedText, "Wed, 21 Oct 2015 07:28:00 GMT");
    EXPECT_EQ(r.lastModified, 1445412480);
    EXPECT_EQ(r.contentType, "text/html; charset=ISO-8859-1");
    EXPECT_EQ(TakeBody(r), "<html>quote 12,34</html>");

    const auto requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& q = requests[0];
    EXPECT_EQ(q.method, "GET");
    EXPECT_EQ(q.target, "/quote?id=1");
    EXPECT_EQ(q.Header("Accept"), "text/*");
    EXPECT_EQ(q.Header("User-Agent"), "Tickwise");
    EXPECT_EQ(q.Header("Cache-Control"), "no-cache");
    EXPECT_EQ(q.Header("Pragma"), "no-cache");
}

// However the server frames and paces the body, it arrives whole, block by block.
TEST_F(HttpTransport, BodyArrivesIntactInBlocks) {
    using Framing = TestResponse::Framing;
    struct Case {
        const char* what;
        Framing framing;
        std::size_t size;
        std::size_t piece;
        std::int64_t announced;
    };
    const Case cases[] = {
        {"content length", Framing::ContentLength, 200'000, 0, 200'000},
        {"slow pieces", Framing::ContentLength, 50'000, 3'001, 50'000},
        {"chunked", Framing::Chunked, 100'000, 7'777, -1},
        {"no content length", Framing::CloseDelimited, 100'000, 4'096, -1},
        {"empty", Framing::ContentLength, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = std::string("/body/") + std::to_string(&c - cases);
        TestResponse resp = TestResponse::Ok(Pattern(c.size));
        resp.framing = c.framing;
        resp.pieceSize = c.piece;
        if (c.piece != 0) {
            resp.pieceDelay = 1ms;
        }
        m_server.SetResponse(target, resp);

        std::vector<std::int64_t> progress;
        bool lengthSeen = true;
        HttpRequest req = Request(target);
        req.onProgress = [&](std::int64_t bytes, std::int64_t length) {
            progress.push_back(bytes);
            lengthSeen = lengthSeen && length == c.announced;
        };
        HttpResult r = tw::HttpGet(req);
        ASSERT_EQ(r.outcome, HttpOutcome::Completed) << r.error;
        EXPECT_EQ(r.contentLength, c.announced);
        EXPECT_EQ(r.bytesReceived, static_cast<std::int64_t>(c.size));
        EXPECT_TRUE(TakeBody(r) == resp.body);
        EXPECT_TRUE(lengthSeen);
        EXPECT_GE(progress.size(), (c.size + 1023) / 1024);
        std::int64_t before = 0;
        for (const std::int64_t bytes : progress) {
            EXPECT_GT(bytes, before);
            EXPECT_LE(bytes - before, 1024);
            before = bytes;
        }
        EXPECT_EQ(before, static_cast<std::int64_t>(c.size));
    }
}

// Error statuses are the caller's to judge (it retries 5xx and steps back on 404): they come back as
// statuses, and a caller that declines the body gets no file at all.
TEST_F(HttpTransport, ErrorStatusesAreReturnedNotRetried) {
    m_server.SetResponse("/missing-here", TestResponse::Status(404, "no such page"));
    m_server.SetSequence("/busy", {TestResponse::Status(503, "busy"), TestResponse::Status(503, "busy"),
                                   TestResponse::Ok("at last")});

    HttpResult missing = tw::HttpGet(Request("/missing-here"));
    ASSERT_EQ(missing.outcome, HttpOutcome::Completed) << missing.error;
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(TakeBody(missing), "no such page");

    HttpRequest busy = Request("/busy");
    std::vector<long> heads;
    busy.onResponse = [&](const tw::HttpResponseHead& head) {
        heads.push_back(head.status);
        return head.status < 300;
    };
    for (const long expected : {503L, 503L}) {
        HttpResult r = tw::HttpGet(busy);
        EXPECT_EQ(r.outcome, HttpOutcome::Declined);
        EXPECT_EQ(r.status, expected);
        EXPECT_EQ(r.tempPath, "");
    }
    HttpResult ok = tw::HttpGet(busy);
    ASSERT_EQ(ok.outcome, HttpOutcome::Completed) << ok.error;
    EXPECT_EQ(TakeBody(ok), "at last");
    EXPECT_EQ(heads, (std::vector<long>{503, 503, 200}));
    EXPECT_EQ(m_server.RequestCount("/busy"), 3u);
}

// A server that stops answering cannot hold a transfer past its time-out, before or during the body.
TEST_F(HttpTransport, StalledServerEndsAtTheTimeOut) {
    const std::optional<std::size_t> gatePoints[] = {std::nullopt, 5'000};
    for (const auto& gateAt : gatePoints) {
        SCOPED_TRACE(gateAt ? "stalled in the body" : "stalled before the head");
        const std::string gate = gateAt ? "body" : "head";
        TestResponse held = TestResponse::Ok(Pattern(20'000));
        held.gate = gate;
        held.gateAfterBytes = gateAt;
        m_server.SetResponse("/held-" + gate, held);

        HttpRequest req = Request("/held-" + gate);
        req.timeoutSeconds = 1;
        req.minHeadWaitSeconds = 2;
        auto f = std::async(std::launch::async, [req] { return tw::HttpGet(req); });
        HttpResult r = GetBounded(f);
        EXPECT_EQ(r.outcome, HttpOutcome::TimedOut);
        EXPECT_TRUE(r.TimedOut());
        EXPECT_EQ(r.tempPath, "");
        EXPECT_EQ(r.bytesReceived, static_cast<std::int64_t>(gateAt.value_or(0)));
        m_server.OpenGate(gate);
    }
}

// The time-out bounds the body; a server that takes longer than that to begin its answer is waited for
// up to the longer bound of connecting and waiting.
TEST_F(HttpTransport, ASlowAnswerIsNotCutByTheBodyTimeOut) {
    TestResponse slow = TestResponse::Ok("<p>Price: 12,50</p>");
    slow.delay = std::chrono::milliseconds(2'000);
    m_server.SetResponse("/slow", slow);

    HttpRequest req = Request("/slow");
    req.timeoutSeconds = 1;
    req.minHeadWaitSeconds = 5;
    auto f = std::async(std::launch::async, [req] { return tw::HttpGet(req); });
    HttpResult r = GetBounded(f);
    ASSERT_EQ(r.outcome, HttpOutcome::Completed) << r.error;
    EXPECT_EQ(TakeBody(r), "<p>Price: 12,50</p>");
}

TEST_F(HttpTransport, AbortEndsTheTransfer) {
    // Seen at the next block: the rest of a body that is already here is not read.
    m_server.SetResponse("/big", TestResponse::Ok(Pattern(300'000)));
    std::atomic<bool> abort{false};
    HttpRequest now = Request("/big");
    now.abort = &abort;
    now.onProgress = [&](std::int64_t, std::int64_t) { abort = true; };
    HttpResult r = tw::HttpGet(now);
    EXPECT_EQ(r.outcome, HttpOutcome::Aborted);
    EXPECT_EQ(r.bytesReceived, 1024);
    EXPECT_EQ(r.tempPath, "");

    // Seen while the server holds the rest back; a caller may keep what came.
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "removed");
        const std::string gate = keep ? "keep" : "drop";
        TestResponse slow = TestResponse::Ok(Pattern(20'000));
        slow.gate = gate;
        slow.gateAfterBytes = 3'000;
        m_server.SetResponse("/held-" + gate, slow);

        std::atomic<bool> stop{false};
        std::promise<void> firstPart;
        HttpRequest req = Request("/held-" + gate);
        req.abort = &stop;
        req.keepFileOnFailure = keep;
        req.onProgress = [&](std::int64_t bytes, std::int64_t) {
            if (bytes == 3'000) {
                firstPart.set_value();
            }
        };
        auto f = std::async(std::launch::async, [req] { return tw::HttpGet(req); });
        ASSERT_EQ(firstPart.get_future().wait_for(kBound), std::future_status::ready);
        ASSERT_TRUE(m_server.WaitForGate(gate, kBound));
        stop = true;
        HttpResult held = GetBounded(f);
        EXPECT_TRUE(held.Aborted());
        EXPECT_EQ(held.bytesReceived, 3'000);
        if (keep) {
            EXPECT_TRUE(TakeBody(held) == Pattern(3'000));
        } else {
            EXPECT_EQ(held.tempPath, "");
        }
        m_server.OpenGate(gate);
    }
}

TEST_F(HttpTransport, BrokenTransfersAreErrors) {
    using Framing = TestResponse::Framing;
    TestResponse dropped = TestResponse::Ok(Pattern(10'000));
    dropped.dropAfterBytes = 3'000;
    m_server.SetResponse("/dropped", dropped);
    dropped.framing = Framing::Chunked;
    m_server.SetResponse("/dropped-chunked", dropped);

    TestHttpServer gone;
    const std::string closedPort = gone.Url("/");
    gone.Stop();

    for (const std::string& url : {m_server.Url("/dropped"), m_server.Url("/dropped-chunked"), closedPort}) {
        SCOPED_TRACE(url);
        HttpRequest req;
        req.url = url;
        HttpResult r = tw::HttpGet(req);
        EXPECT_EQ(r.outcome, HttpOutcome::Failed);
        EXPECT_NE(r.error, "");
        EXPECT_EQ(r.tempPath, "");
    }
}

// Redirects are followed to http and https only, and at most 10 of them.
TEST_F(HttpTransport, Redirects) {
    for (int i = 0; i < 11; ++i) {
        m_server.SetResponse("/hop" + std::to_string(i), TestResponse::Redirect("/hop" + std::to_string(i + 1)));
    }
    m_server.SetResponse("/hop11", TestResponse::Ok("arrived"));
    m_server.SetResponse("/to-absolute", TestResponse::Redirect(m_server.Url("/hop10"), 301));
    m_server.SetResponse("/to-ftp", TestResponse::Redirect("ftp://127.0.0.1/page"));
    m_server.SetResponse("/to-file", TestResponse::Redirect("file:///etc/passwd"));

    struct Case {
        const char* start;
        bool ok;
    };
    const Case cases[] = {
        {"/to-absolute", true},  // 2 redirects
        {"/hop1", true},         // 10 redirects
        {"/hop0", false},        // 11 redirects
        {"/to-ftp", false},
        {"/to-file", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        HttpResult r = tw::HttpGet(Request(c.start));
        if (c.ok) {
            ASSERT_EQ(r.outcome, HttpOutcome::Completed) << r.error;
            EXPECT_EQ(r.status, 200);
            EXPECT_EQ(TakeBody(r), "arrived");
        } else {
            EXPECT_EQ(r.outcome, HttpOutcome::Failed);
            EXPECT_NE(r.error, "");
        }
    }
}

// A proxy receives the absolute form of the request, whether it is named or comes from the environment.
TEST_F(HttpTransport, ProxyGetsAbsoluteFormRequests) {
    m_server.SetResponse("http://quotes.example/page?id=7", TestResponse::Ok("via proxy"));
    const std::string proxy = "127.0.0.1:" + std::to_string(m_server.Port());
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named ? "named" : "system");
        HttpRequest req;
        req.url = "http://quotes.example/page?id=7";
        if (named) {
            req.proxyMode = tw::ProxyMode::Named;
            req.proxy = proxy;
            setenv("no_proxy", "quotes.example", 1);  // a named proxy has no bypass list
        } else {
            setenv("http_proxy", ("http://" + proxy).c_str(), 1);
        }
        HttpResult r = tw::HttpGet(req);
        unsetenv("http_proxy");
        unsetenv("no_proxy");
        ASSERT_EQ(r.outcome, HttpOutcome::Completed) << r.error;
        EXPECT_EQ(TakeBody(r), "via proxy");
    }
    const auto requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& q : requests) {
        EXPECT_EQ(q.target, "http://quotes.example/page?id=7");
        EXPECT_EQ(q.Header("Host"), "quotes.example");
        EXPECT_EQ(q.Header("User-Agent"), "Tickwise");
    }
}

TEST_F(HttpTransport, LocalFiles) {
    ScratchFolder pages;
    const std::string content = Pattern(5'000);
    std::ofstream(pages / "page 1.html", std::ios::binary) << content;
    ASSERT_EQ(mkfifo((pages / "fifo").c_str(), 0600), 0);

    std::vector<std::int64_t> progress;
    HttpRequest req;
    req.url = "file://" + pages.File("page 1.html");  // the path is taken as written, blank and all
    req.onProgress = [&](std::int64_t bytes, std::int64_t length) {
        progress.push_back(bytes);
        EXPECT_EQ(length, -1);
    };
    HttpResult r = tw::HttpGet(req);
    ASSERT_EQ(r.outcome, HttpOutcome::Completed) << r.error;
    EXPECT_TRUE(r.localFile);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(TakeBody(r), content);
    EXPECT_EQ(progress, (std::vector<std::int64_t>{1024, 2048, 3072, 4096, 5000}));

    struct Case {
        std::string path;
        const char* error;
    };
    const Case missing[] = {
        {pages / "none.html", "No such file or directory"},
        {pages.Path(), "Is a directory"},
        {pages / "fifo", "Not a regular file"},  // must not wait for a writer
    };
    for (const Case& c : missing) {
        SCOPED_TRACE(c.path);
        req.url = "FILE://" + c.path;
        HttpResult m = tw::HttpGet(req);
        EXPECT_EQ(m.outcome, HttpOutcome::NotFound);
        EXPECT_EQ(m.error, c.error);
        EXPECT_EQ(m.tempPath, "");
    }
}

TEST_F(HttpTransport, UrlsAreEncodedJustBeforeTheRequest) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://h/a b", "http://h/a%20b"},
        {"http://h/k\xC3\xA4se?q=\x01\x7F", "http://h/k%C3%A4se?q=%01%7F"},
        {"http://h/already%20done?a=1&b=[x]", "http://h/already%20done?a=1&b=[x]"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(tw::EncodeUrlForRequest(in), out);
    }

    m_server.SetResponse("/a%20b/k%C3%A4se?name=S%20P%20500", TestResponse::Ok("found"));
    HttpRequest req = Request("/a b/k\xC3\xA4se?name=S P 500");
    HttpResult r = tw::HttpGet(req);
    ASSERT_EQ(r.outcome, HttpOutcome::Completed) << r.error;
    EXPECT_EQ(TakeBody(r), "found");
}

TEST_F(HttpTransport, UnusableUrls) {
    for (const char* url : {"", "quotes.example/page", "ftp://127.0.0.1/page", "gopher://127.0.0.1/",
                            "http://127.0.0.1:99999/", "http://[::1/page"}) {
        SCOPED_TRACE(url);
        HttpRequest req;
        req.url = url;
        HttpResult r = tw::HttpGet(req);
        EXPECT_EQ(r.outcome, HttpOutcome::BadUrl);
        EXPECT_NE(r.error, "");
    }
    EXPECT_EQ(m_server.Requests().size(), 0u);
}

TEST_F(HttpTransport, RedactUrlDropsTheUserInformation) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://user:secret@quotes.example/p?a=b@c", "http://quotes.example/p?a=b@c"},
        {"https://a@b:c@quotes.example:8443/", "https://quotes.example:8443/"},
        {"http://quotes.example/p@1", "http://quotes.example/p@1"},
        {"file:///home/u/page.html", "file:///home/u/page.html"},
        {"no url", "no url"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(tw::RedactUrl(in), out);
    }
}

TEST_F(HttpTransport, NoTemporaryFileMeansNoTransfer) {
    m_server.SetResponse("/page", TestResponse::Ok("body"));
    tw::SetTempBaseForTesting(m_base / "missing");
    HttpResult r = tw::HttpGet(Request("/page"));
    EXPECT_EQ(r.outcome, HttpOutcome::TempFileFailed);
    EXPECT_EQ(r.error, "Could not create temporary download file! (No such file or directory)");
    EXPECT_EQ(r.systemError, ENOENT);
    tw::SetTempBaseForTesting(m_base.Path());
}

// A program out of descriptors (a low ulimit -n) says so where it could not connect or make the page's file, after
// the text of what failed.
TEST_F(HttpTransport, AFailureForWantOfDescriptorsNamesItsCause) {
    m_server.SetResponse("/page", TestResponse::Ok("body"));
    const ScratchFolder pages;
    tw::test::WriteFileText(pages.File("page.html"), "body");
    ASSERT_NE(tw::PrivateTempDir(), "");
    struct Case {
        std::string url;
        int spare;  // descriptors left: none for the connection, one for a local file but not its copy
        HttpOutcome outcome;
        const char* text;
    };
    const Case cases[] = {
        {m_server.Url("/page"), 0, HttpOutcome::Failed, "Couldn't connect to server (Too many open files)"},
        {"file://" + pages.File("page.html"), 1, HttpOutcome::TempFileFailed,
         "Could not create temporary download file! (Too many open files)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        HttpRequest request = Request("/page");
        request.url = c.url;
        HttpResult r;
        {
            const tw::test::DescriptorLimit limit(c.spare);
            ASSERT_TRUE(limit.Lowered());
            r = tw::HttpGet(request);
        }
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_TRUE(r.error.ends_with(c.text)) << r.error;
        EXPECT_EQ(r.systemError, EMFILE);
        EXPECT_EQ(r.tempPath, "");
    }
    EXPECT_EQ(m_server.Requests().size(), 0u);
}

// Transfers on many threads at once share nothing: each gets its own page.
TEST_F(HttpTransport, ConcurrentTransfers) {
    constexpr int kThreads = 8;
    for (int i = 0; i < kThreads; ++i) {
        TestResponse held = TestResponse::Ok("page " + std::to_string(i) + Pattern(10'000));
        held.gate = "all";
        m_server.SetResponse("/p" + std::to_string(i), held);
    }
    std::vector<std::future<HttpResult>> results;
    for (int i = 0; i < kThreads; ++i) {
        HttpRequest req = Request("/p" + std::to_string(i));
        results.push_back(std::async(std::launch::async, [req] { return tw::HttpGet(req); }));
    }
    ASSERT_TRUE(m_server.WaitForRequests(kThreads, kBound));
    EXPECT_EQ(m_server.InFlight(), kThreads);
    m_server.OpenGate("all");
    for (int i = 0; i < kThreads; ++i) {
        HttpResult r = GetBounded(results[i]);
        ASSERT_EQ(r.outcome, HttpOutcome::Completed) << r.error;
        EXPECT_EQ(TakeBody(r), "page " + std::to_string(i) + Pattern(10'000));
    }
    EXPECT_EQ(m_server.MaxInFlight(), kThreads);
}

// Certificates are checked against the trusted store: name and issuer both matter.
TEST_F(HttpTransport, HttpsChecksCertificates) {
    if (!tw::test::TestTlsServer::OpenSslAvailable()) {
        GTEST_SKIP() << "no openssl command";
    }
    tw::test::TestTlsServer server;
    ASSERT_TRUE(server.Started()) << server.Error();
    tw::test::TestTlsServer otherName("localhost");
    ASSERT_TRUE(otherName.Started()) << otherName.Error();
    server.AddFile("page.html", "secure quote");
    otherName.AddFile("page.html", "secure quote");

    struct Case {
        const char* what;
        std::string url;
        std::string caFile;
        bool ok;
    };
    const Case cases[] = {
        {"self-signed, not trusted", server.Url("page.html"), "", false},
        {"trusted", server.Url("page.html"), server.CertFile(), true},
        {"trusted, made for another name", otherName.Url("page.html"), otherName.CertFile(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HttpRequest req;
        req.url = c.url;
        req.caFile = c.caFile;
        req.timeoutSeconds = 20;
        HttpResult r = tw::HttpGet(req);
        if (c.ok) {
            ASSERT_EQ(r.outcome, HttpOutcome::Completed) << r.error;
            EXPECT_EQ(r.status, 200);
            EXPECT_EQ(TakeBody(r), "secure quote");
        } else {
            EXPECT_EQ(r.outcome, HttpOutcome::Failed);
            EXPECT_NE(r.error.find("certificate"), std::string::npos) << r.error;
        }
    }
}

// A body past the caller's limit ends the transfer, whether its length was announced or not.
TEST_F(HttpTransport, BodyLongerThanTheLimitFails) {
    TestResponse chunked = TestResponse::Ok(Pattern(5000));
    chunked.framing = TestResponse::Framing::Chunked;
    chunked.pieceSize = 1000;
    m_server.SetResponse("/announced", TestResponse::Ok(Pattern(5000)));
    m_server.SetResponse("/chunked", chunked);
    m_server.SetResponse("/fits", TestResponse::Ok(Pattern(4096)));
    for (const char* target : {"/announced", "/chunked"}) {
        SCOPED_TRACE(target);
        HttpRequest req = Request(target);
        req.maxBodyBytes = 4096;
        const HttpResult r = tw::HttpGet(req);
        EXPECT_EQ(r.outcome, HttpOutcome::Failed);
        EXPECT_NE(r.error.find("longer than 4096 bytes"), std::string::npos) << r.error;
        EXPECT_EQ(r.tempPath, "");
    }
    HttpRequest req = Request("/fits");
    req.maxBodyBytes = 4096;
    HttpResult r = tw::HttpGet(req);
    ASSERT_EQ(r.outcome, HttpOutcome::Completed) << r.error;
    EXPECT_EQ(TakeBody(r).size(), 4096u);
}

// An https-only request never goes out over plain http or to a local file.
TEST_F(HttpTransport, HttpsOnlyRefusesOtherSchemesUntouched) {
    m_server.SetResponse("/page", TestResponse::Ok("plain"));
    for (const std::string& url : {m_server.Url("/page"), std::string("file:///etc/hostname"),
                                   std::string("ftp://127.0.0.1/x")}) {
        SCOPED_TRACE(url);
        HttpRequest req;
        req.url = url;
        req.httpsOnly = true;
        const HttpResult r = tw::HttpGet(req);
        EXPECT_EQ(r.outcome, HttpOutcome::BadUrl);
        EXPECT_NE(r.error.find("Only https"), std::string::npos) << r.error;
    }
    EXPECT_EQ(m_server.RequestCount("/page"), 0u);
}

}  // namespace
