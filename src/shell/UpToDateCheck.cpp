/*
 * Checks for a newer release by fetching the update server's release file and comparing its
 * Last-Modified time with the modification time of the installed release. QueryServerRelease does
 * the network part and turns each outcome into an UpToDateAnswer; UpToDateQuery runs it on a
 * worker thread, RunUpToDateCheck on the caller's thread. ShowUpToDateAnswer then reports through
 * the host, records completed checks, and for a newer release runs the dialog, the save question,
 * closing and the installer start, in that order.
 */
#include "shell/UpToDateCheck.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/Clock.h"
#include "platform/HttpTransport.h"
#include "platform/Log.h"
#include "platform/SafeFile.h"
#include "platform/Spawn.h"
#include "platform/TempFiles.h"
#include "retrieval/download.h"
#include "shell/DialogNewVersionInfo.h"

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// False for an empty path or a failed stat; only whole seconds of the time are kept.
bool ModificationTime(const std::string& path, std::int64_t& seconds) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
    seconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    return true;
}

std::string ShortDate(std::int64_t seconds) { return tw::DateTime::FromTimeT(seconds).Format("%x"); }

UpToDateAnswer Answer(UpToDateAnswer::Kind kind, std::string message) {
    UpToDateAnswer a;
    a.kind = kind;
    a.message = std::move(message);
    return a;
}

}  // namespace

std::string UpdateSettings::Join(const char* name) const {
    std::string url = Address;
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url + "/" + name;
}

tw::RegPath UpdateSettingsKey() { return tw::RegPath::Root().Child("Update"); }

UpdateSettings LoadUpdateSettings(const tw::RegistryStore& store) {
    UpdateSettings s;
    s.Address = store.GetStringOr(UpdateSettingsKey(), "Address", "");
    s.PublicKey = store.GetStringOr(UpdateSettingsKey(), "PublicKey", "");
    return s;
}

std::string ExecutablePath() {
    std::vector<char> buf(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    // readlink does not end the text with a NUL; a result filling the whole buffer may be cut
    // short, so it counts as unknown.
    if (n <= 0 || static_cast<std::size_t>(n) >= buf.size()) return {};
    return std::string(buf.data(), static_cast<std::size_t>(n));
}

std::int64_t InstalledReleaseDate(const std::string& executablePath) {
    const std::size_t slash = executablePath.find_last_of('/');
    const std::string releaseFile =
        (slash == std::string::npos ? std::string() : executablePath.substr(0, slash + 1)) + "release.txt";
    std::int64_t seconds = 0;
    // The release file wins over the executable; the first one found ends the search.
    for (const std::string& path : {releaseFile, executablePath}) {
        if (ModificationTime(path, seconds)) {
            LOG_WRITE(LogLevel::Info, "Installed TKW release date: %s (%s)", ShortDate(seconds).c_str(), path.c_str());
            return seconds;
        }
    }
    LOG_WRITE(LogLevel::Info, "Installed TKW release date: Unknown! (couldn't open '%s')", releaseFile.c_str());
    std::int64_t fallback = 0;
    // Neither file found: a fixed fallback date is used.
    tw::DateTime(2006, 1, 1).ToTimeT(fallback);
    return fallback;
}

bool ShouldOfferUpToDateCheck(const GeneralOptions& options, const UpdateSettings& settings, const tw::DateTime& now) {
    if (options.CheckUpToDate == 0 || !settings.Enabled()) return false;
    // Whole days, rounded toward zero once half a second is added.
    const double days = now.DaysSince(options.LastUpToDateCheck) + 0.5 / kSecondsPerDay;
    return days >= 0 && static_cast<long long>(days) > kUpToDateQuestionDays;
}

void RecordUpToDateCheck(GeneralOptions& options, tw::RegistryStore& store, const tw::DateTime& now) {
    options.LastUpToDateCheck = now;
    // A failed save is only logged; the in-memory date is already updated.
    if (!SaveOptions(options, store)) {
        LOG_WRITE(LogLevel::Error, "Could not save the date of the up-to-date check");
    }
}

std::string NormalizeReleaseText(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += '\n';
            // A "\r\n" pair is consumed as one line end: "a\r\nb\rc" becomes "a\nb\nc".
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c != '\0') {
            out += c;
        }
    }
    return out;
}

UpToDateAnswer QueryServerRelease(const UpdateSettings& settings, const DownloadOptions& options,
                                  std::int64_t installedSeconds, const std::atomic<bool>* abort) {
    if (!settings.Enabled()) return Answer(UpToDateAnswer::Failed, std::string(kUpToDateErrorPrefix) + "No update address is set!");
    tw::HttpRequest request = MakeDownloadHttpRequest(options, settings.ReleaseUrl(), kUpToDateTimeout);
    request.abort = abort;
    request.httpsOnly = settings.requireHttps;
    request.maxBodyBytes = kReleaseTextMaxBytes;
    // An error page is not read: neither its date nor its text says anything about a release.
    request.onResponse = [](const tw::HttpResponseHead& head) { return head.status < 300; };
    tw::HttpResult r = tw::HttpGet(request);
    // Only a completed request passes its temporary path to body; other outcomes pass an empty
    // one.
    const tw::ScopedTempFile body(r.Completed() ? r.tempPath : std::string());

    // Redirects and error statuses are reported by number; only 404 has its own message.
    if (r.outcome == tw::HttpOutcome::Declined || (r.Completed() && r.status >= 300)) {
        if (r.status == 404) return Answer(UpToDateAnswer::NotFound, kUpToDateNotFound);
        return Answer(UpToDateAnswer::Failed, std::string(kUpToDateErrorPrefix) + "HTTP " + std::to_string(r.status));
    }
    if (!r.Completed()) {
        LOG_WRITE(LogLevel::Error, "Up-to-date check of '%s' failed: %s", tw::RedactUrl(request.url).c_str(),
                  r.error.c_str());
        return Answer(UpToDateAnswer::Failed, std::string(kUpToDateErrorPrefix) + r.error);
    }
    // A negative lastModified means no usable date came with the answer.
    if (r.lastModified < 0) return Answer(UpToDateAnswer::NoReleaseDate, kUpToDateNoDate);
    LOG_WRITE(LogLevel::Info, "Server TKW release date: %s", ShortDate(r.lastModified).c_str());

    const std::int64_t newer = static_cast<std::int64_t>(r.lastModified) - installedSeconds;
    const long long days = newer > 0 ? static_cast<long long>(newer / kSecondsPerDay) : 0;
    // Whole days, truncated: 1.9 days newer gives 1 and counts as up to date, 2 days newer offers
    // the new release.
    if (newer <= 0 || days <= 1) return Answer(UpToDateAnswer::UpToDate, kUpToDateText);

    LOG_WRITE(LogLevel::Info, "Newer version available! (%lli days newer)", days);
    std::vector<std::uint8_t> text;
    // The body is read only for a newer release, and no further than the same byte cap.
    if (tw::FileResult f = tw::ReadWholeFile(body.Path(), text, kReleaseTextMaxBytes); !f) {
        return Answer(UpToDateAnswer::Failed, std::string(kUpToDateErrorPrefix) + f.text);
    }
    UpToDateAnswer a = Answer(UpToDateAnswer::Newer, {});
    a.days = days;
    a.releaseText = NormalizeReleaseText(std::string(text.begin(), text.end()));
    return a;
}

UpToDateQuery::UpToDateQuery(Query query, std::shared_ptr<tw::StatusSink<UpToDateAnswer>> sink)
    : m_thread([this, query = std::move(query), sink = std::move(sink)] {
          auto answer = std::make_unique<UpToDateAnswer>(query(&m_abort));
          // An answer arriving after the destructor set the flag is dropped, not posted.
          if (!m_abort.load()) sink->Post(std::move(answer));
      }) {}

UpToDateQuery::~UpToDateQuery() {
    // Setting the flag before join lets the request end early instead of running to its timeout.
    m_abort.store(true);
    if (m_thread.joinable()) m_thread.join();
}

void RunUpToDateCheck(const UpToDateCheckContext& context, UpToDateHost& host) {
    ShowUpToDateAnswer(context, QueryServerRelease(context.settings, context.download, context.installedSeconds),
                       host);
}

void ShowUpToDateAnswer(const UpToDateCheckContext& context, const UpToDateAnswer& answer, UpToDateHost& host) {
    switch (answer.kind) {
    case UpToDateAnswer::NotFound:
    case UpToDateAnswer::NoReleaseDate:
    // Failures are not recorded, so the check stays due.
    case UpToDateAnswer::Failed: host.ShowMessage(answer.message, UpToDateHost::Icon::Warning); return;
    case UpToDateAnswer::UpToDate:
        host.ShowMessage(answer.message, UpToDateHost::Icon::Information);
        RecordUpToDateCheck(*context.options, *context.store, tw::GetClock().Now());
        return;
    case UpToDateAnswer::Newer: break;
    }

    DialogNewVersionInfo form(answer.releaseText, context.settings, context.download);
    const bool install = host.RunNewVersionDialog(form);
    // The check is recorded whether or not the user chose to install.
    RecordUpToDateCheck(*context.options, *context.store, tw::GetClock().Now());
    if (!install || form.InstallerPath().empty()) return;

    // No change is ever dropped for the installer: a cancelled question or a failed save stops here.
    const SaveAnswer saved = host.AskToSaveChanges();
    // Saved and Discarded both go on to the install.
    if (saved == SaveAnswer::Cancelled || saved == SaveAnswer::Failed) {
        LOG_WRITE(LogLevel::Info, "Installation of the new version stopped at the save question");
        return;
    }
    // The installer path is taken from the dialog before the documents close, and started only
    // after.
    const std::string installer = form.TakeInstaller();
    host.CloseDocumentsAndExit();
    if (!host.StartInstaller(installer)) {
        LOG_WRITE(LogLevel::Error, "Could not start the installer '%s'", installer.c_str());
    }
}

bool StartUpdateInstaller(const std::string& installer, std::string& error) {
    if (::chmod(installer.c_str(), 0700) != 0) {
        // error gets the system's text for errno.
        error = std::strerror(errno);
        return false;
    }
    // The installer is the only argument; no shell parses it.
    if (!tw::SpawnDetached({installer})) {
        error = "the installer could not be started";
        return false;
    }
    return true;
}
