// The update package: its signature is checked against a key pair made for each test, it is fetched from
// the loopback server (and once over HTTPS), and only a package whose signature holds is unpacked, into a
// private folder, with nothing written anywhere else.
#include "retrieval/UpdatePackage.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/TempFiles.h"
#include "support/ScratchFolder.h"
#include "support/TestBytes.h"
#include "support/TestHttpServer.h"
#include "support/TestSigningKey.h"
#include "support/TestTlsServer.h"
#include "support/TestZip.h"
#include "support/Waits.h"

using namespace std::chrono_literals;
using tw::test::Bytes;
using tw::test::BuildZip;
using tw::test::Deflated;
using tw::test::ScratchFolder;
using tw::test::Stored;
using tw::test::TestHttpServer;
using tw::test::TestResponse;
using tw::test::Text;
using Records = std::vector<std::unique_ptr<DownloadStatusRecord>>;

namespace {

using tw::test::kBound;


using TestKey = tw::test::TestSigningKey;

// Copies the bytes one for one into a string, the form in which TestResponse::Ok takes a body.
std::string AsString(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Each row changes one thing in the good triple of package, signature and key. VerifyUpdatePackage
// must hold for the two good rows only, one with the raw key and one with the DER key, and must
// leave error empty exactly when it holds.
TEST(UpdatePackageSignature, OnlyTheKeysOwnerSignatureOverTheExactBytesHolds) {
    const TestKey key;
    const TestKey other;
    const Bytes package = tw::test::Pattern(5000, 3);
    const Bytes signature = key.Sign(package);
    Bytes tampered = package;
    // Flips the lowest bit of one byte of the 5000-byte package, so the length stays and only the
    // content differs.
    tampered[4321] ^= 0x01;
    Bytes shortSignature = signature;
    // Drops the last byte, so the signature has the wrong length.
    shortSignature.pop_back();

    struct Case {
        const char* what;
        Bytes data;
        Bytes sig;
        std::string publicKey;
        bool holds;
    } cases[] = {
        {"good, raw key", package, signature, key.PublicRaw(), true},
        {"good, DER key", package, signature, key.PublicDer(), true},
        {"another key", package, signature, other.PublicRaw(), false},
        {"signed by another key", package, other.Sign(package), key.PublicRaw(), false},
        {"a tampered byte", tampered, signature, key.PublicRaw(), false},
        {"a short signature", package, shortSignature, key.PublicRaw(), false},
        {"no signature", package, {}, key.PublicRaw(), false},
        {"no key", package, signature, "", false},
        {"a key that is no Base64", package, signature, "not a key!", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_EQ(VerifyUpdatePackage(c.data, c.sig, c.publicKey, error), c.holds) << error;
        EXPECT_EQ(error.empty(), c.holds);
    }
    // IsUsableUpdateKey takes the raw key but not one with its first four characters cut off or
    // one with extra '=' padding.
    EXPECT_TRUE(IsUsableUpdateKey(key.PublicRaw()));
    EXPECT_FALSE(IsUsableUpdateKey(key.PublicRaw().substr(4)));
    EXPECT_FALSE(IsUsableUpdateKey(key.PublicRaw() + "===="));
}

// Each test gets its own temp base, loopback server, signing key, status queue and cancel flag.
// Run calls UpdatePackageDownloadThread on the test's own thread and then drains the queue, so the
// records it returns are all the run reported.
class UpdatePackageDownload : public ::testing::Test {
protected:
    // Clears proxy variables before any request, points temporary files into the scratch folder
    // and clears the global abort flag, which a test may leave set.
    void SetUp() override {
        tw::test::ClearProxyEnvironment();
        tw::SetTempBaseForTesting(m_temp.Path());
        g_bAbortDownloads = false;
    }
    // Puts the global flag and the temp base back, so the next test starts from neither.
    void TearDown() override {
        g_bAbortDownloads = false;
        tw::SetTempBaseForTesting("");
    }

    // Serves `zip` as "/TKW.zip" and its signature by `signer` as "/TKW.zip.sig".
    void Serve(const Bytes& zip, const TestKey& signer) {
        m_server.SetResponse("/TKW.zip", TestResponse::Ok(AsString(zip)));
        m_server.SetResponse("/TKW.zip.sig", TestResponse::Ok(AsString(signer.Sign(zip))));
    }

    // A download-only request whose records go to m_sink with WM_UPDATE_DOWNLOAD_STATUS, which the
    // tests expect on every record.
    std::unique_ptr<CDownloadParam> Request(const std::string& url) {
        auto p = std::make_unique<CDownloadParam>();
        p->m_szURL = url;
        p->m_bDownloadOnly = true;
        p->m_nMessage = WM_UPDATE_DOWNLOAD_STATUS;
        p->m_pSink = m_sink;
        return p;
    }

    // The check a well-served package passes. Sharing m_cancel means storing true reaches a
    // download already running on another thread.
    UpdatePackageCheck Check() const {
        UpdatePackageCheck c;
        c.signatureUrl = m_server.Url("/TKW.zip.sig");
        c.publicKey = m_key.PublicRaw();
        c.requireHttps = false;  // the loopback server speaks plain HTTP
        c.cancel = m_cancel;
        return c;
    }

    Records Run(UpdatePackageCheck check, const std::string& target = "/TKW.zip") {
        UpdatePackageDownloadThread(Request(m_server.Url(target)), std::move(check));
        return Drain();
    }

    // Pops until TryPop gives nothing, keeping the order in which records were queued.
    Records Drain() {
        Records records;
        while (auto r = m_sink->TryPop()) records.push_back(std::move(r));
        return records;
    }

    // Nothing but the private temporary folder was made, and it holds nothing but `allowed` and the run's folder,
    // which is empty.
    void ExpectNothingLeft(const std::set<std::string>& allowed = {}) const {
        // At most one entry lies directly under the scratch base, the user temp folder.
        EXPECT_LE(m_temp.List().size(), 1u);
        std::set<std::string> expected = allowed;
        expected.insert(std::filesystem::path(tw::PrivateTempDir()).filename());
        EXPECT_EQ(m_temp.List(tw::UserTempDir()), expected);
        EXPECT_EQ(m_temp.List(tw::PrivateTempDir()), std::set<std::string>());
    }

    // Only the last record is judged: an error with a message detail that contains messagePart and
    // names no file.
    static void ExpectRefused(const Records& records, const std::string& messagePart) {
        ASSERT_FALSE(records.empty());
        const DownloadStatusRecord& last = *records.back();
        EXPECT_EQ(last.m_nState, DOWNLOAD_ERROR);
        EXPECT_EQ(last.m_nDetail, DownloadDetail::kMessage);
        EXPECT_NE(last.m_szMessage.find(messagePart), std::string::npos) << last.m_szMessage;
        EXPECT_EQ(last.m_szFile, "");
    }

    ScratchFolder m_temp;
    TestHttpServer m_server;
    TestKey m_key;
    // Shared with every request, so records from the download thread land where Drain reads them.
    std::shared_ptr<tw::QueueSink<DownloadStatusRecord>> m_sink = std::make_shared<tw::QueueSink<DownloadStatusRecord>>();
    std::shared_ptr<std::atomic<bool>> m_cancel = std::make_shared<std::atomic<bool>>(false);
};

// A 300 KB stored installer with a small deflated file beside it. Progress is reported in 100 KB
// steps.
TEST_F(UpdatePackageDownload, GoodSignatureUnpacksIntoAPrivateFolderWithProgressEvery100KB) {
    const Bytes setup = tw::test::Pattern(300 * 1024, 9);
    Serve(BuildZip({Stored("SETUP.EXE", setup), Deflated("data/readme.txt", Text("read me"))}), m_key);
    Records records = Run(Check());

    std::vector<int> states;
    for (const auto& r : records) {
        states.push_back(r->m_nState);
        EXPECT_EQ(r->m_nMessage, WM_UPDATE_DOWNLOAD_STATUS);
        EXPECT_EQ(r->m_nJobId, kNoItem);
    }
    EXPECT_EQ(states, (std::vector<int>{DOWNLOAD_INITIALIZED, DOWNLOAD_CONNECTING, DOWNLOAD_CONNECTED, DOWNLOAD_PROGRESS,
                                        DOWNLOAD_PROGRESS, DOWNLOAD_PROGRESS, DOWNLOAD_PROGRESS, DOWNLOAD_FINISHED}));
    // The archive is a little over 300 KB, so progress reads 100, 200 and 300 KB and then a last
    // record where read equals total: four PROGRESS records at indexes 3 to 6.
    EXPECT_EQ(records[3]->m_nKBRead, 100);
    EXPECT_EQ(records[6]->m_nKBRead, records[6]->m_nKBTotal);

    DownloadStatusRecord& done = *records.back();
    EXPECT_EQ(done.m_szURL, m_server.Url("/TKW.zip"));
    // The installer comes back under its lower-case name, although the archive stores SETUP.EXE.
    EXPECT_EQ(std::filesystem::path(done.m_szFile), std::filesystem::path(done.m_szFolder) / "setup.exe");
    EXPECT_EQ(ScratchFolder::Read(done.m_szFile), setup);
    EXPECT_EQ(tw::test::ReadFileText(done.m_szFolder + "/data/readme.txt"), "read me");
    struct stat st {};
    ASSERT_EQ(::stat(done.m_szFolder.c_str(), &st), 0);
    // The unpacked folder is open to its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The installer runs after the program has ended: not in the run's folder, which goes with the run.
    EXPECT_EQ(std::filesystem::path(done.m_szFolder).parent_path(), std::filesystem::path(tw::UserTempDir()));

    // The downloaded archive and signature are gone; the folder goes with the record.
    const std::string folderName = std::filesystem::path(done.m_szFolder).filename();
    // Checked twice: while the record lives, its folder is the one extra entry allowed; after
    // records.clear(), only the empty run folder may remain.
    ExpectNothingLeft({folderName});
    records.clear();
    ExpectNothingLeft();
}

// Each row serves one bad package and must end in a refusal with its message, with no file left
// behind and nothing at outside.
TEST_F(UpdatePackageDownload, UnsignedTamperedOrUnsafePackagesAreRefusedLeavingNothing) {
    const Bytes good = BuildZip({Stored("setup.exe", Text("installer"))});
    Bytes tampered = good;
    // Flips one bit of byte 40, while the signature served stays that of the good bytes.
    tampered[40] ^= 0x20;
    const TestKey stranger;
    const std::string outside = m_temp.File("evil");

    struct Case {
        const char* what;
        Bytes served;
        Bytes signedBytes;
        const TestKey* signer;  // null: no signature on the server
        const char* message;
    } cases[] = {
        {"signed by another key", good, good, &stranger, "signature of the update package does not hold"},
        {"no signature", good, good, nullptr, "carries no signature"},
        {"a tampered byte", tampered, good, &m_key, "signature of the update package does not hold"},
        {"a name with ..", BuildZip({Stored("setup.exe", Text("x")), Stored("../../evil", Text("x"))}), {}, &m_key,
         "Could not unzip downloaded file!"},
        {"an absolute name", BuildZip({Stored("setup.exe", Text("x")), Stored(outside, Text("x"))}), {}, &m_key,
         "Could not unzip downloaded file!"},
        {"no installer", BuildZip({Stored("readme.txt", Text("x"))}), {}, &m_key, "Could not unzip downloaded file!"},
        {"no zip archive", Text("plain text"), {}, &m_key, "Could not unzip downloaded file!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_server.SetResponse("/TKW.zip", TestResponse::Ok(AsString(c.served)));
        // An empty signedBytes means the served bytes themselves are signed, so the unzip rows
        // pass the signature check and fail only when the archive is read.
        const Bytes& signedBytes = c.signedBytes.empty() ? c.served : c.signedBytes;
        // A null signer makes the server answer 404 for the signature.
        m_server.SetResponse("/TKW.zip.sig", c.signer != nullptr ? TestResponse::Ok(AsString(c.signer->Sign(signedBytes)))
                                                                 : TestResponse::Status(404));
        ExpectRefused(Run(Check()), c.message);
        ExpectNothingLeft();
        EXPECT_FALSE(tw::test::FileExists(outside));
    }
}

// Each HTTP error status ends the run with its own detail after exactly one request for the
// package. The signature address is never asked for, because the package fetch already failed.
TEST_F(UpdatePackageDownload, ServerAnswersEndWithTheirDetailAfterOneRequest) {
    m_server.SetResponse("/busy.zip", TestResponse::Status(503));
    m_server.SetResponse("/gone.zip", TestResponse::Status(404));
    m_server.SetResponse("/denied.zip", TestResponse::Status(403));
    const struct {
        const char* target;
        int detail;
    } cases[] = {{"/busy.zip", DownloadDetail::kServerError},
                 {"/gone.zip", DownloadDetail::kFileNotFound},
                 {"/denied.zip", DownloadDetail::kBadRequest}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const Records records = Run(Check(), c.target);
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records.back()->m_nState, DOWNLOAD_ERROR);
        EXPECT_EQ(records.back()->m_nDetail, c.detail);
        EXPECT_EQ(m_server.RequestCount(c.target), 1u);
    }
    EXPECT_EQ(m_server.RequestCount("/TKW.zip.sig"), 0u);
    ExpectNothingLeft();
}

// requireHttps with a plain http address ends with kBadUrl, and an empty key ends with a message;
// the server counts no request for either.
TEST_F(UpdatePackageDownload, PlainHttpOrNoKeyIsRefusedBeforeAnyRequest) {
    Serve(BuildZip({Stored("setup.exe", Text("installer"))}), m_key);
    UpdatePackageCheck https = Check();
    https.requireHttps = true;
    Records records = Run(std::move(https));
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back()->m_nState, DOWNLOAD_ERROR);
    EXPECT_EQ(records.back()->m_nDetail, DownloadDetail::kBadUrl);

    UpdatePackageCheck noKey = Check();
    noKey.publicKey.clear();
    ExpectRefused(Run(std::move(noKey)), "No key to check the update package");
    EXPECT_EQ(m_server.Requests().size(), 0u);
    ExpectNothingLeft();
}

// The package download answers to its own cancel token only.
TEST_F(UpdatePackageDownload, OwnCancelTokenEndsItTheGlobalAbortDoesNot) {
    // The body stops at the gate after 1000 bytes, and WaitForGate returns once the download has
    // reached it, so both flags are set while the transfer is under way.
    TestResponse held = TestResponse::Ok(AsString(BuildZip({Stored("setup.exe", tw::test::Pattern(50000, 1))})));
    held.gate = "body";
    held.gateAfterBytes = 1000;
    m_server.SetResponse("/TKW.zip", held);
    // Signed over empty text rather than the package; the run ends by cancel before the signature
    // comes into it.
    m_server.SetResponse("/TKW.zip.sig", TestResponse::Ok(AsString(m_key.Sign(tw::test::Text("")))));

    std::thread worker([&] { UpdatePackageDownloadThread(Request(m_server.Url("/TKW.zip")), Check()); });
    ASSERT_TRUE(m_server.WaitForGate("body", kBound));
    // The global flag is set first and still set when the second run starts. That run's FINISHED
    // state shows that only m_cancel ends a package download.
    g_bAbortDownloads = true;
    m_cancel->store(true);
    worker.join();
    const Records records = Drain();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back()->m_nState, DOWNLOAD_ABORTED);
    ExpectNothingLeft();

    // With only the global abort set, the download goes on to its end.
    m_cancel->store(false);
    Serve(BuildZip({Stored("setup.exe", Text("installer"))}), m_key);
    const Records finished = Run(Check());
    ASSERT_FALSE(finished.empty());
    EXPECT_EQ(finished.back()->m_nState, DOWNLOAD_FINISHED) << finished.back()->m_szMessage;
}

TEST_F(UpdatePackageDownload, APackageWithoutAFileIsReportedWithTheCause) {
    Serve(BuildZip({Stored("setup.exe", Text("installer"))}), m_key);
    // The new base does not exist, so making the download file fails, and the message carries the
    // system's reason. The base is set back at once for the rest of the test.
    tw::SetTempBaseForTesting(m_temp / "missing");
    ExpectRefused(Run(Check()), "Error: Could not create temporary download file! (No such file or directory)");
    tw::SetTempBaseForTesting(m_temp.Path());
}

TEST_F(UpdatePackageDownload, HttpsWithATrustedCertificate) {
    // The TLS server needs the openssl command, so the test is skipped where it is missing.
    if (!tw::test::TestTlsServer::OpenSslAvailable()) GTEST_SKIP() << "no openssl command";
    tw::test::TestTlsServer tls;
    ASSERT_TRUE(tls.Started()) << tls.Error();
    const Bytes zip = BuildZip({Stored("setup.exe", Text("installer"))});
    tls.AddFile("TKW.zip", AsString(zip));
    tls.AddFile("TKW.zip.sig", AsString(m_key.Sign(zip)));

    UpdatePackageCheck check = Check();
    check.requireHttps = true;
    check.signatureUrl = tls.Url("TKW.zip.sig");
    auto request = Request(tls.Url("TKW.zip"));
    // The server's certificate is trusted only through this CA file. The second run, whose request
    // has no CA file, must fail with a message that names the certificate.
    request->m_options.szCaFile = tls.CertFile();
    UpdatePackageDownloadThread(std::move(request), check);
    Records records = Drain();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back()->m_nState, DOWNLOAD_FINISHED) << records.back()->m_szMessage;
    EXPECT_EQ(tw::test::ReadFileText(records.back()->m_szFile), "installer");

    // Without trust in the certificate nothing is fetched.
    UpdatePackageDownloadThread(Request(tls.Url("TKW.zip")), check);
    records = Drain();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back()->m_nState, DOWNLOAD_ERROR);
    EXPECT_NE(records.back()->m_szMessage.find("certificate"), std::string::npos) << records.back()->m_szMessage;
}

}  // namespace
