// The update package: downloaded in the background for the new-version dialog, its detached Ed25519
// signature checked against the public key of the settings before anything is unpacked, then unpacked
// whole into a private folder. Nothing is ever started here; the installer is only found.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/ThreadRegistry.h"
#include "retrieval/DownloadRecords.h"

// The whole transfer may take this many seconds; one more is a time-out.
inline constexpr std::uint32_t kUpdatePackageTimeout = 600;
// A progress record whenever this many more bytes have arrived.
inline constexpr std::int64_t kUpdatePackageProgressStep = 102400;
// Limits on what the update server may send and what the package may unpack to.
inline constexpr std::int64_t kUpdatePackageMaxBytes = std::int64_t{128} << 20;
inline constexpr std::int64_t kUpdateSignatureMaxBytes = 1024;
inline constexpr std::uint64_t kUpdateUnpackedMaxBytes = std::uint64_t{512} << 20;
inline constexpr std::size_t kUpdateMaxEntries = 10000;
// The installer among the package's entries (its name is matched ignoring case).
inline constexpr const char* kUpdateInstallerName = "setup.exe";
inline constexpr std::size_t kEd25519SignatureSize = 64;

// Whether `publicKey` is an Ed25519 public key as the settings hold it: Base64 of the 32 raw bytes, or of
// the DER SubjectPublicKeyInfo (`openssl pkey -pubout -outform DER | base64 -w0`).
bool IsUsableUpdateKey(std::string_view publicKey);

// True when `signature` (64 raw bytes) is the Ed25519 signature of `package` by the key's owner;
// otherwise false and `error` says why.
bool VerifyUpdatePackage(std::span<const std::uint8_t> package, std::span<const std::uint8_t> signature,
                         std::string_view publicKey, std::string& error);

// Unpacks a verified package into a new private folder (mode 0700) under the program's temporary folder.
// On success `folder` is that folder and `installer` the installer in it, renamed to "setup.exe" when
// its entry is named in another case. On failure nothing is left behind and `error` says why.
bool UnpackUpdatePackage(std::span<const std::uint8_t> package, std::string& folder, std::string& installer,
                         std::string& error);

// What the package download needs besides its request.
struct UpdatePackageCheck {
    std::string signatureUrl;  // the detached signature, beside the package
    std::string publicKey;     // see IsUsableUpdateKey
    bool requireHttps = true;  // refuse plain http for the package and its signature
    // Set by the receiver to end the download; the global abort request does not touch it.
    std::shared_ptr<const std::atomic<bool>> cancel;
};

// The thread procedure: downloads the package named by the request's URL and its signature, checks the
// signature, unpacks the package and posts WM_UPDATE_DOWNLOAD_STATUS records to the request's sink: one
// record per step, then exactly one final record. DOWNLOAD_FINISHED carries the installer as its file and
// owns its folder, which goes with the record unless the receiver takes it over. The downloaded files
// never outlive the thread.
void UpdatePackageDownloadThread(std::unique_ptr<CDownloadParam> param, UpdatePackageCheck check);

// Starts UpdatePackageDownloadThread on a thread owned by `threads`.
void StartUpdatePackageDownload(tw::ThreadRegistry& threads, std::unique_ptr<CDownloadParam> param,
                                UpdatePackageCheck check);
