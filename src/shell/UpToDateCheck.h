// The up-to-date check: the Last-Modified date of the update server's "release.txt" against the date of
// the installed release, the start-up question every 50 days, and the whole check with its new-version
// dialog and the close-and-install step, driven through a host that stands for the windows.
//
// The update server is a setting (registry section "Update"): without an address the check is off. It is
// reached over HTTPS only, its answers are capped in size, and a package is installed only when its
// signature holds against the public key of the same section and the user agrees.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/Registry.h"
#include "platform/StatusSink.h"
#include "retrieval/DownloadRecords.h"
#include "shell/Options.h"

class DialogNewVersionInfo;

// Registry section "Update" below the program's root. Both values are strings; a missing one is "".
struct UpdateSettings {
    // The folder of "release.txt", "TKW.zip" and "TKW.zip.sig" on the update server, an "https://" URL.
    std::string Address;
    // The Ed25519 key that signs the packages: Base64 of its 32 raw bytes or of its DER form.
    std::string PublicKey;
    // Plain http is never accepted from the settings; only a test of the check itself clears this.
    bool requireHttps = true;

    bool Enabled() const { return !Address.empty(); }
    std::string ReleaseUrl() const { return Join("release.txt"); }
    std::string PackageUrl() const { return Join("TKW.zip"); }
    std::string SignatureUrl() const { return Join("TKW.zip.sig"); }

private:
    std::string Join(const char* name) const;
};

tw::RegPath UpdateSettingsKey();
UpdateSettings LoadUpdateSettings(const tw::RegistryStore& store);

// The answer of "release.txt" is read up to this many bytes; a longer one fails the check.
inline constexpr std::int64_t kReleaseTextMaxBytes = 64 * 1024;
// The check gives up after this many seconds.
inline constexpr std::uint32_t kUpToDateTimeout = 60;
// The start-up question comes when more whole days than this have passed since the last check.
inline constexpr int kUpToDateQuestionDays = 50;

inline constexpr const char* kUpToDateQuestion = "Do you want to check if a new version of\nTickwise is available?";
inline constexpr const char* kUpToDateText = "Tickwise is up-to-date!  ";
inline constexpr const char* kUpToDateNotFound = "Up-to-date check error:\nfile not found on server!";
inline constexpr const char* kUpToDateNoDate = "Up-to-date check error:\nCould not retrieve current release date!";
inline constexpr const char* kUpToDateErrorPrefix = "Up-to-date check error:\n";

// The date of the installed release as seconds since 1970 (UTC): the modification time of "release.txt"
// in the executable's folder, else that of the executable, else 2006-01-01 00:00 local time.
std::int64_t InstalledReleaseDate(const std::string& executablePath);
// The running program's own file; "" when it cannot be told.
std::string ExecutablePath();

// Whether the start-up asks to check: the check is wanted and possible, and more than 50 whole days
// have passed since the last one (a last check in the future never asks).
bool ShouldOfferUpToDateCheck(const GeneralOptions& options, const UpdateSettings& settings, const tw::DateTime& now);

// The check is recorded: LastUpToDateCheck becomes `now` and the options are saved. After a completed
// check and after the start-up question was answered No.
void RecordUpToDateCheck(GeneralOptions& options, tw::RegistryStore& store, const tw::DateTime& now);

// What the update server said.
struct UpToDateAnswer {
    enum Kind {
        NotFound,       // "release.txt" is not on the server (404)
        NoReleaseDate,  // its answer has no Last-Modified date
        Failed,         // no answer, or one that cannot be used; `message` says why
        UpToDate,       // the server's release is not two whole days newer
        Newer,          // it is: `releaseText` holds the text of "release.txt"
    };
    Kind kind = Failed;
    std::string message;      // the text of the message box for every kind but Newer
    long long days = 0;       // whole days the server's release is newer
    std::string releaseText;  // with "\n" line ends, whatever the server sent

    // A check that reached the server's release date counts as done.
    bool Completed() const { return kind == UpToDate || kind == Newer; }
};

// Asks the update server. `abort` (may be null) ends the request.
UpToDateAnswer QueryServerRelease(const UpdateSettings& settings, const DownloadOptions& options,
                                  std::int64_t installedSeconds, const std::atomic<bool>* abort = nullptr);

// Asks the update server on a thread of its own, so that the windows go on painting for the up to 60
// seconds a server may take, and posts the answer to `sink` (the windows deliver it on their thread).
// Destroying it ends the request and waits for the thread; its answer then reaches nobody.
class UpToDateQuery {
public:
    // The question itself, given the flag that ends it early (QueryServerRelease in the program).
    using Query = std::function<UpToDateAnswer(const std::atomic<bool>* abort)>;
    UpToDateQuery(Query query, std::shared_ptr<tw::StatusSink<UpToDateAnswer>> sink);
    ~UpToDateQuery();
    UpToDateQuery(const UpToDateQuery&) = delete;
    UpToDateQuery& operator=(const UpToDateQuery&) = delete;

private:
    std::atomic<bool> m_abort{false};
    std::thread m_thread;
};

// "\r\n" and lone "\r" become "\n", and NUL bytes are dropped, so a text widget shows the lines as sent.
std::string NormalizeReleaseText(std::string text);

// How the document's save question ended.
enum class SaveAnswer {
    Saved,      // the changes are saved (or there were none)
    Discarded,  // the user chose not to save them
    Cancelled,  // the user cancelled the question
    Failed,     // saving failed
};

// What the windows do for the check.
class UpToDateHost {
public:
    enum class Icon { Warning, Information };
    virtual ~UpToDateHost() = default;
    virtual void ShowMessage(const std::string& text, Icon icon) = 0;
    // Shows the new-version dialog modally on `form`; true when it ended with OK (install now).
    virtual bool RunNewVersionDialog(DialogNewVersionInfo& form) = 0;
    // The document's question to save its changes.
    virtual SaveAnswer AskToSaveChanges() = 0;
    // Closes every document without another question; the program then ends.
    virtual void CloseDocumentsAndExit() = 0;
    // Starts the verified installer (see StartUpdateInstaller); false when it could not be started.
    virtual bool StartInstaller(const std::string& installer) = 0;
};

struct UpToDateCheckContext {
    GeneralOptions* options = nullptr;
    tw::RegistryStore* store = nullptr;
    UpdateSettings settings;
    DownloadOptions download;
    std::int64_t installedSeconds = 0;
};

// The whole check (the command "Check for Updates..." and a Yes to the start-up question): asks the server,
// shows the result or the new-version dialog, and after OK in the dialog closes and installs, unless the
// save question is cancelled or the save fails: then nothing is closed and nothing started. A check that
// reached the server's release date is recorded.
void RunUpToDateCheck(const UpToDateCheckContext& context, UpToDateHost& host);
// Its second half, once the server's answer is there (the windows ask on a worker, UpToDateQuery).
void ShowUpToDateAnswer(const UpToDateCheckContext& context, const UpToDateAnswer& answer, UpToDateHost& host);

// Makes the installer executable for this user only and starts it on its own, without a shell.
bool StartUpdateInstaller(const std::string& installer, std::string& error);
