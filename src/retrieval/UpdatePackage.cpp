/*
 * Downloads an update package and its detached signature into temporary files, checks the Ed25519
 * signature with OpenSSL against the configured public key, and unpacks the package into a private
 * temporary folder. StartUpdatePackageDownload hands the request to a registry thread, which runs
 * PackageRun::Run. Run checks the URL and key, fetches the package and then the signature, reads
 * both files back, verifies them and unpacks the package. Every step posts a status record through
 * the request's CDownloadParam, and every path through Run ends with a single final record:
 * aborted, error or finished. The two downloaded files are held by ScopedTempFile members for as
 * long as the run lives.
 */
#include "retrieval/UpdatePackage.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/HttpTransport.h"
#include "platform/Log.h"
#include "platform/SafeFile.h"
#include "platform/TempFiles.h"
#include "platform/TextTools.h"
#include "platform/Zip.h"
#include "retrieval/download.h"

namespace {

// A decoded key of exactly this many bytes is taken as a raw Ed25519 key; any other length is
// parsed as DER.
constexpr std::size_t kEd25519KeySize = 32;
constexpr const char* kUnzipFailed = "Error: Could not unzip downloaded file!";

// The deleters let unique_ptr free the OpenSSL objects on every early return.
struct PkeyDeleter {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxDeleter {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyDeleter>;

// Strict Base64: whole groups of four, padding only at the end, nothing else in the text.
std::optional<std::vector<unsigned char>> DecodeBase64(std::string_view text) {
    // Over 4096 characters is refused, so the result is at most 3072 bytes and the int cast below
    // cannot overflow.
    if (text.empty() || text.size() % 4 != 0 || text.size() > 4096) return std::nullopt;
    // Padding may only fill the last one or two places. For "QQ==", firstPad is 2, which equals
    // size - 2, so it passes. For "Q=Q=", firstPad is 1, so it is refused.
    const std::size_t firstPad = text.find('=');
    if (firstPad != std::string_view::npos &&
        (firstPad < text.size() - 2 || text.find_first_not_of('=', firstPad) != std::string_view::npos)) {
        return std::nullopt;
    }
    // With no padding, substr(0, npos) checks the whole text.
    for (const char c : text.substr(0, firstPad)) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '/') return std::nullopt;
    }
    // EVP_DecodeBlock writes 3 bytes for every group of 4 characters, padded groups included.
    std::vector<unsigned char> out(text.size() / 4 * 3);
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock counts the padding as zero bytes, so one byte is dropped per '='. For
    // "QQ==", n is 3 and pads is 2, which leaves 1 byte.
    const std::size_t pads = firstPad == std::string_view::npos ? 0 : text.size() - firstPad;
    out.resize(static_cast<std::size_t>(n) - pads);
    return out;
}

// Returns null for anything that does not decode to an Ed25519 public key.
Pkey LoadKey(std::string_view publicKey) {
    const auto bytes = DecodeBase64(publicKey);
    if (!bytes) return nullptr;
    if (bytes->size() == kEd25519KeySize) {
        return Pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes->data(), bytes->size()));
    }
    // d2i_PUBKEY advances p. Requiring it to end exactly at the buffer's end refuses bytes
    // trailing the DER structure, and the base id check refuses any other key type.
    const unsigned char* p = bytes->data();
    Pkey key(d2i_PUBKEY(nullptr, &p, static_cast<long>(bytes->size())));
    if (!key || p != bytes->data() + bytes->size() || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519) {
        return nullptr;
    }
    return key;
}

// One run of the package download, from the first record to the last.
class PackageRun {
public:
    // Only references are kept: UpdatePackageDownloadThread keeps the param and the check on its
    // own frame for the whole run.
    PackageRun(CDownloadParam& param, UpdatePackageCheck& check) : m_p(param), m_check(check) {}
    void Run();

private:
    // How one fetch ended; when it did not complete, its final record is posted already.
    enum class Fetched { Body, Ended };

    // A null cancel pointer means the run cannot be cancelled.
    bool Cancelled() const { return m_check.cancel && m_check.cancel->load(); }
    Fetched FetchPackage();
    Fetched FetchSignature();
    tw::HttpRequest MakeRequest(const std::string& url, std::int64_t maxBytes) const;
    void Fail(const std::string& message);
    void PostStatusError(long status);

    CDownloadParam& m_p;
    UpdatePackageCheck& m_check;
    // Empty until Run has split the URL.
    std::string m_object;  // for the log
    // A completed fetch's temporary file is adopted here, so it is released with the run whatever
    // way the run ends.
    tw::ScopedTempFile m_package;
    tw::ScopedTempFile m_signature;
};

tw::HttpRequest PackageRun::MakeRequest(const std::string& url, std::int64_t maxBytes) const {
    // A download of exactly the time-out is none: only the second after it ends the transfer.
    tw::HttpRequest request = MakeDownloadHttpRequest(m_p.m_options, url, kUpdatePackageTimeout + 1);
    // The transport polls the receiver's own flag, and the shared_ptr in the check keeps that flag
    // alive.
    request.abort = m_check.cancel.get();
    request.httpsOnly = m_check.requireHttps;
    // Bodies longer than this limit are cut off by the transport rather than written.
    request.maxBodyBytes = maxBytes;
    return request;
}

// Logs the message and posts it as the final error record, cut to kDownloadMessageMax.
void PackageRun::Fail(const std::string& message) {
    LOG_WRITE(LogLevel::Error, "Update package '%s': %s", m_object.c_str(), message.c_str());
    m_p.PostStatus(DOWNLOAD_ERROR, DownloadDetail::kMessage, CutDownloadText(message, kDownloadMessageMax), 0, 0);
}

// Examples: 404 posts kFileNotFound, 403 posts kBadRequest and 503 posts kServerError. A 302 falls
// through to the text "HTTP 302", since onResponse declines every status from 300 up.
void PackageRun::PostStatusError(long status) {
    if (status == 404) {
        m_p.PostStatus(DOWNLOAD_ERROR, DownloadDetail::kFileNotFound, {}, 0, 0);
    } else if (status >= 400 && status <= 499) {
        m_p.PostStatus(DOWNLOAD_ERROR, DownloadDetail::kBadRequest, {}, 0, 0);
    } else if (status >= 500 && status <= 599) {
        m_p.PostStatus(DOWNLOAD_ERROR, DownloadDetail::kServerError, {}, 0, 0);
    } else {
        m_p.PostStatus(DOWNLOAD_ERROR, DownloadDetail::kMessage, "HTTP " + std::to_string(status), 0, 0);
    }
}

PackageRun::Fetched PackageRun::FetchPackage() {
    tw::HttpRequest request = MakeRequest(m_p.m_szURL, kUpdatePackageMaxBytes);
    // The callbacks run inside the transport's C library: nothing may be thrown through it.
    bool cancelledAtConnect = false;
    bool failed = false;
    // Returning false declines the transfer, so a redirect is not followed and ends in
    // PostStatusError.
    request.onResponse = [&](const tw::HttpResponseHead& head) {
        if (head.status >= 300) return false;
        try {
            m_p.PostStatus(DOWNLOAD_CONNECTED, 0, {}, 0, 0);
        } catch (...) {
            // Exceptions cannot cross the transport's C code, so this flag carries the failure out
            // and it is rethrown once HttpGet has returned.
            failed = true;
            return false;
        }
        if (Cancelled()) {
            cancelledAtConnect = true;
            return false;
        }
        LOG_WRITE(LogLevel::Debug, "Connected to '%s', starting download of '%s'...",
                  tw::RedactUrl(m_p.m_szURL).c_str(), m_object.c_str());
        return true;
    };
    // One record at every whole step passed, whatever sizes the data arrives in.
    std::int64_t nextReport = kUpdatePackageProgressStep;
    request.onProgress = [&](std::int64_t bytes, std::int64_t length) {
        if (failed || bytes < nextReport) return;
        // Example with a step of 102400: a callback at 250000 bytes posts one record and moves the
        // next report to (2 + 1) * 102400 = 307200.
        nextReport = (bytes / kUpdatePackageProgressStep + 1) * kUpdatePackageProgressStep;
        try {
            m_p.PostStatus(DOWNLOAD_PROGRESS, 0, {}, WholeKilobytes(bytes), WholeKilobytes(length));
        } catch (...) {
            failed = true;
        }
    };
    tw::HttpResult r = tw::HttpGet(request);
    // Adopted before the rethrow below, so the file is released even when the run fails here.
    if (r.Completed()) m_package = tw::ScopedTempFile(r.tempPath);
    if (failed) throw std::runtime_error("Could not report the download's progress");

    switch (r.outcome) {
    case tw::HttpOutcome::Completed:
        // The step records skip the last part of the body, so the full total is posted once more.
        m_p.PostStatus(DOWNLOAD_PROGRESS, 0, {}, WholeKilobytes(r.bytesReceived), WholeKilobytes(r.contentLength));
        // A cancel that arrives after the body completes still ends the run before the signature
        // is fetched.
        if (Cancelled()) {
            m_p.PostStatus(DOWNLOAD_ABORTED, 0, {}, 0, 0);
            return Fetched::Ended;
        }
        LOG_WRITE(LogLevel::Debug, "Finished downloading file '%s' (%li Bytes).", m_object.c_str(),
                  static_cast<long>(r.bytesReceived));
        return Fetched::Body;
    case tw::HttpOutcome::Declined:
        // A Declined outcome comes either from an error status or from a cancel at connect time,
        // and only the flag tells the two apart.
        if (cancelledAtConnect) {
            m_p.PostStatus(DOWNLOAD_ABORTED, 0, {}, 0, 0);
        } else {
            PostStatusError(r.status);
        }
        return Fetched::Ended;
    case tw::HttpOutcome::Aborted: m_p.PostStatus(DOWNLOAD_ABORTED, 0, {}, 0, 0); return Fetched::Ended;
    case tw::HttpOutcome::TimedOut:
        m_p.PostStatus(DOWNLOAD_ERROR, DownloadDetail::kTimeout, {}, 0, 0);
        return Fetched::Ended;
    case tw::HttpOutcome::BadUrl: m_p.PostStatus(DOWNLOAD_ERROR, DownloadDetail::kBadUrl, {}, 0, 0); return Fetched::Ended;
    case tw::HttpOutcome::TempFileFailed:
        LOG_WRITE(LogLevel::Error, "Error: Could not generate temporary file name!");
        Fail("Error: " + r.error);
        return Fetched::Ended;
    case tw::HttpOutcome::WriteFailed:
        m_p.PostStatus(DOWNLOAD_ERROR, DownloadDetail::kWriteFailed, CutDownloadText(r.error, kDownloadMessageMax), 0, 0);
        return Fetched::Ended;
    case tw::HttpOutcome::NotFound:
    // Both outcomes fall out of the switch into the generic error record below.
    case tw::HttpOutcome::Failed: break;
    }
    LOG_WRITE(LogLevel::Error, "Exception downloading file '%s': %s", m_object.c_str(), r.error.c_str());
    m_p.PostStatus(DOWNLOAD_ERROR, DownloadDetail::kMessage, CutDownloadText(r.error, kDownloadMessageMax), 0, 0);
    return Fetched::Ended;
}

PackageRun::Fetched PackageRun::FetchSignature() {
    // No callbacks are set here, so the signature posts no connected or progress records and its
    // status is checked after the fact.
    tw::HttpResult r = tw::HttpGet(MakeRequest(m_check.signatureUrl, kUpdateSignatureMaxBytes));
    if (r.Completed()) m_signature = tw::ScopedTempFile(r.tempPath);
    // A cancel takes precedence even over a signature that arrived completely.
    if (r.Aborted() || Cancelled()) {
        m_p.PostStatus(DOWNLOAD_ABORTED, 0, {}, 0, 0);
        return Fetched::Ended;
    }
    // Without an onResponse callback a completed transfer may carry any status, so only a status
    // below 300 counts as a body.
    if (r.Completed() && r.status < 300) return Fetched::Body;
    if (r.Completed() && r.status == 404) {
        Fail("Error: The update package carries no signature!");
    } else {
        Fail("Error: Could not download the signature of the update package! " +
             (r.Completed() ? "HTTP " + std::to_string(r.status) : r.error));
    }
    return Fetched::Ended;
}

void PackageRun::Run() {
    try {
        // From here on every return posts exactly one final record, either directly or through
        // Fail or a fetch that returns Ended.
        m_p.PostStatus(DOWNLOAD_INITIALIZED, 0, {}, 0, 0);
        DownloadUrlParts parts;
        // Local files are refused outright, and when requireHttps is set only https is accepted.
        if (!SplitDownloadUrl(m_p.m_szURL, parts) || parts.service == "file" ||
            (m_check.requireHttps && parts.service != "https")) {
            m_p.PostStatus(DOWNLOAD_ERROR, DownloadDetail::kBadUrl, {}, 0, 0);
            return;
        }
        m_object = parts.object;
        // The key is checked before any network traffic, so a missing key costs no download.
        if (!IsUsableUpdateKey(m_check.publicKey)) {
            Fail("Error: No key to check the update package is set!");
            return;
        }
        m_p.PostStatus(DOWNLOAD_CONNECTING, 0, {}, 0, 0);
        // The signature is fetched only after the package arrived. A result of Ended means the
        // final record has already been posted.
        if (FetchPackage() != Fetched::Body || FetchSignature() != Fetched::Body) return;

        std::vector<std::uint8_t> package;
        std::vector<std::uint8_t> signature;
        // The files are read back under the same limits the downloads had.
        if (tw::FileResult f = tw::ReadWholeFile(m_package.Path(), package, kUpdatePackageMaxBytes); !f) {
            Fail("Error: Could not read downloaded file! " + f.text);
            return;
        }
        if (tw::FileResult f = tw::ReadWholeFile(m_signature.Path(), signature, kUpdateSignatureMaxBytes); !f) {
            Fail("Error: Could not read downloaded file! " + f.text);
            return;
        }
        std::string error;
        // The signature covers exactly these bytes, and nothing is unpacked before it holds.
        if (!VerifyUpdatePackage(package, signature, m_check.publicKey, error)) {
            Fail("Error: The signature of the update package does not hold! (" + error + ")");
            return;
        }
        // This is the last cancel check: once unpacking starts, the run finishes.
        if (Cancelled()) {
            m_p.PostStatus(DOWNLOAD_ABORTED, 0, {}, 0, 0);
            return;
        }
        LOG_WRITE(LogLevel::Debug, "Unzipping document '%s'...", m_package.Path().c_str());
        std::string folder;
        std::string installer;
        if (!UnpackUpdatePackage(package, folder, installer, error)) {
            Fail(std::string(kUnzipFailed) + " (" + error + ")");
            return;
        }
        LOG_WRITE(LogLevel::Debug, "Finished unzipping setup.exe file from '%s' to '%s'.", m_object.c_str(),
                  installer.c_str());
        // The finished record takes ownership of the installer and its folder.
        auto record = m_p.MakeRecord(nullptr, DOWNLOAD_FINISHED);
        record->m_szFile = installer;
        record->m_szFolder = folder;
        record->SetOwnsFiles(true);
        m_p.Post(std::move(record));
    } catch (const std::exception& e) {
        Fail(e.what());
    } catch (...) {
        Fail("Unknown error");
    }
}

}  // namespace

bool IsUsableUpdateKey(std::string_view publicKey) { return LoadKey(publicKey) != nullptr; }

bool VerifyUpdatePackage(std::span<const std::uint8_t> package, std::span<const std::uint8_t> signature,
                         std::string_view publicKey, std::string& error) {
    // The key is decoded again on each call rather than cached.
    const Pkey key = LoadKey(publicKey);
    if (!key) {
        error = "no valid public key";
        return false;
    }
    // The length is refused before OpenSSL is called, since an Ed25519 signature is exactly 64
    // bytes.
    if (signature.size() != kEd25519SignatureSize) {
        error = "a signature of " + std::to_string(signature.size()) + " bytes";
        return false;
    }
    const std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
    // Ed25519 hashes internally, so no digest is named, and it supports only the one-shot
    // EVP_DigestVerify below.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        error = "the signature check cannot start";
        return false;
    }
    // EVP_DigestVerify returns 1 only for a valid signature. A mismatch and an internal error are
    // reported alike.
    if (EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), package.data(), package.size()) != 1) {
        error = "the signature does not match";
        return false;
    }
    return true;
}

bool UnpackUpdatePackage(std::span<const std::uint8_t> package, std::string& folder, std::string& installer,
                         std::string& error) {
    // Both outputs are cleared first, so a failure leaves them empty.
    folder.clear();
    installer.clear();
    // An empty name means no folder could be created.
    std::string made = tw::CreateTempFolder();
    if (made.empty()) {
        error = "no private folder";
        return false;
    }
    std::vector<std::string> names;
    // The entry names are gathered before r is checked, and are only used when it succeeded.
    const tw::FileResult r = tw::UnzipAllToFolder(package, made, kUpdateUnpackedMaxBytes, kUpdateMaxEntries, &names);
    std::vector<std::string> installers;
    for (const std::string& name : names) {
        // The match ignores case, so two entries such as "setup.exe" and "SETUP.EXE" count as more
        // than one and the package is refused.
        if (tw::IEquals(name, kUpdateInstallerName)) installers.push_back(name);
    }
    if (!r || installers.size() != 1) {
        error = !r ? r.text : installers.empty() ? "no entry 'setup.exe'" : "more than one entry 'setup.exe'";
        tw::RemoveTempFolder(made);
        return false;
    }
    const std::filesystem::path target = std::filesystem::path(made) / kUpdateInstallerName;
    std::error_code ec;
    // The installer is renamed only when its case differs, and ec stays clear otherwise.
    if (installers.front() != kUpdateInstallerName) {
        std::filesystem::rename(std::filesystem::path(made) / installers.front(), target, ec);
    }
    // On every failure the folder is removed with whatever was unpacked into it.
    if (ec) {
        error = ec.message();
        tw::RemoveTempFolder(made);
        return false;
    }
    folder = std::move(made);
    installer = target.string();
    return true;
}

void UpdatePackageDownloadThread(std::unique_ptr<CDownloadParam> param, UpdatePackageCheck check) {
    // A null param posts no record at all.
    if (!param) return;
    PackageRun run(*param, check);
    run.Run();
}

void StartUpdatePackageDownload(tw::ThreadRegistry& threads, std::unique_ptr<CDownloadParam> param,
                                UpdatePackageCheck check) {
    // A lambda holding a unique_ptr cannot be copied; wrapping it in a shared_ptr keeps the
    // thread's callable copyable.
    auto shared = std::make_shared<std::unique_ptr<CDownloadParam>>(std::move(param));
    threads.Start([shared, check = std::move(check)]() mutable {
        UpdatePackageDownloadThread(std::move(*shared), std::move(check));
    });
}
