#include "retrieval/download.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <exception>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/Clock.h"
#include "platform/HttpTransport.h"
#include "platform/Log.h"
#include "platform/TempFiles.h"
#include "platform/TextTools.h"
#include "resources/DownloadTexts.h"
#include "retrieval/ExtractionStatus.h"
#include "retrieval/PageEncoding.h"
#include "retrieval/PageFile.h"
#include "retrieval/Placeholders.h"
#include "retrieval/RegExpExtraction.h"
#include "retrieval/filtering.h"

namespace {

constexpr std::int64_t kProgressStep = 10240;
constexpr const char* kInvalidDateText = "The date found is no valid date.";

// A slot of the download semaphore, returned when it goes out of scope unless returned before.
class SlotGuard {
public:
    SlotGuard() = default;
    SlotGuard(const SlotGuard&) = delete;
    SlotGuard& operator=(const SlotGuard&) = delete;
    ~SlotGuard() { Release(); }

    void Hold(std::shared_ptr<tw::CountingSemaphore> semaphore) { m_semaphore = std::move(semaphore); }
    void Release() {
        if (m_semaphore) {
            m_semaphore->Release();
            m_semaphore.reset();
        }
    }

private:
    std::shared_ptr<tw::CountingSemaphore> m_semaphore;
};

// How one request for a page ended.
struct FetchResult {
    enum Kind {
        Transferred,  // the body is in the page file
        Status,       // the server answered 300 or more; no body was read
        NotFound,     // a local file that does not open; `message` says why
        Ended,        // the download is over and its records are posted
    };
    Kind kind = Ended;
    long status = 0;
    std::string message;
};

// One run of a request, from the first record to the last.
class DownloadRun {
public:
    DownloadRun(CDownloadParam& param, DownloadWaits* waits) : m_p(param), m_waits(waits) {}
    ~DownloadRun() { ReleaseKeptFiles(); }
    DownloadRun(const DownloadRun&) = delete;
    DownloadRun& operator=(const DownloadRun&) = delete;

    void Run();

private:
    bool Aborting() const { return g_bAbortDownloads.load(); }
    bool TakeSlot();
    bool FetchPlain(const DownloadUrlParts& parts);
    bool FetchDated(const DownloadUrlParts& parts);
    FetchResult Request(const std::string& url);
    void EndWithStatus(long status);
    void ReplaceUrlForReferenceTime();
    void DetectEncoding();
    void DeliverPage();
    void ServeJobs();
    std::unique_ptr<DownloadJob> NextJob();
    void ServeJob(DownloadJob& job);
    const std::string& FileForForm(int form);
    bool Convert(int form, tw::ScopedTempFile& target, const char* failureText);
    void PostForJob(const DownloadJob& job, int state);
    void EndWithException(const char* what);
    void ReleaseKeptFiles();

    CDownloadParam& m_p;
    DownloadWaits* m_waits;
    SlotGuard m_slot;
    std::string m_server;  // for the log, without user information
    std::string m_object;
    std::string m_httpCharset;  // the charset the server named for the page, if any
    PageEncoding m_encoding = PageEncoding::Utf8;
    tw::ScopedTempFile m_page;
    tw::ScopedTempFile m_semiHtml;
    tw::ScopedTempFile m_textOnly;
    bool m_semiHtmlMade = false;
    bool m_textOnlyMade = false;
    // The file of each form from which an extraction failed: left for the Downloads window to show.
    bool m_keepPage = false;
    bool m_keepSemiHtml = false;
    bool m_keepTextOnly = false;
    std::unique_ptr<DownloadJob> m_serving;  // the job being served; still counts as queued
};

void DownloadRun::Run() {
    try {
        if (!m_p.m_bAnnounced) {
            m_p.PostStatus(DOWNLOAD_INITIALIZED, 0, {}, 0, 0);
            m_p.m_bAnnounced = true;
        }
        if (!TakeSlot()) {
            m_p.PostStatus(DOWNLOAD_ABORTED, 0, {}, 0, 0);
            return;
        }
        DownloadUrlParts parts;
        if (!SplitDownloadUrl(m_p.m_szURL, parts)) {
            m_p.PostStatus(DOWNLOAD_ERROR, DownloadDetail::kBadUrl, {}, 0, 0);
            return;
        }
        m_server = parts.server;
        m_object = parts.object;
        if (parts.service != "file") {
            m_p.PostStatus(DOWNLOAD_CONNECTING, 0, {}, 0, 0);
        }
        if (!m_p.m_bDateGiven) {
            m_p.m_referenceTime = tw::GetClock().Now();
        }
        std::string expanded;
        tw::DateTime date = m_p.m_referenceTime;
        const bool dated = ExpandDatePlaceholders(m_p.m_szURL, expanded, date, 0);
        if (!(dated ? FetchDated(parts) : FetchPlain(parts))) {
            return;
        }
        m_slot.Release();
        DetectEncoding();
        if (m_p.m_bKeepPageVersions) {
            DeliverPage();
        } else {
            ServeJobs();
        }
    } catch (const std::exception& e) {
        EndWithException(e.what());
    } catch (...) {
        EndWithException("Unknown error");
    }
}

// Test updates and page downloads run beside the list updates and take no slot.
bool DownloadRun::TakeSlot() {
    if (!m_p.m_pSync || m_p.m_bReport || m_p.m_bKeepPageVersions) {
        return true;
    }
    while (!m_p.m_pSync->TryAcquireFor(kDownloadWaitSlice)) {
        if (Aborting()) {
            LOG_WRITE(LogLevel::Info, "Update aborted while waiting for a download slot");
            return false;
        }
    }
    m_slot.Hold(m_p.m_pSync);
    return true;
}

FetchResult DownloadRun::Request(const std::string& url) {
    tw::HttpRequest request = MakeDownloadHttpRequest(m_p.m_options, url, m_p.m_nTimeout);
    request.abort = &g_bAbortDownloads;

    // The callbacks run inside the transport's C library: nothing may be thrown through it, so a
    // failure is held until the transport has returned and then raised here.
    bool abortedAtConnect = false;
    std::exception_ptr failure;
    request.onResponse = [&](const tw::HttpResponseHead& head) {
        try {
            if (head.status >= 300) {
                LOG_WRITE(LogLevel::Debug, "Error downloading '%s': HTTP %u", tw::RedactUrl(m_p.m_szURL).c_str(),
                          static_cast<unsigned>(head.status));
                return false;
            }
            m_p.PostStatus(DOWNLOAD_CONNECTED, 0, {}, 0, 0);
            if (Aborting()) {
                abortedAtConnect = true;
                return false;
            }
            LOG_WRITE(LogLevel::Debug, "Connected to '%s', starting download of '%s'...", m_server.c_str(),
                      m_object.c_str());
            return true;
        } catch (...) {
            failure = std::current_exception();
            return false;
        }
    };
    std::int64_t reported = 0;
    request.onProgress = [&](std::int64_t bytes, std::int64_t length) {
        if (failure || bytes - reported < kProgressStep) {
            return;
        }
        reported = bytes;
        try {
            m_p.PostStatus(DOWNLOAD_PROGRESS, 0, {}, WholeKilobytes(bytes), WholeKilobytes(length));
        } catch (...) {
            failure = std::current_exception();
        }
    };

    tw::HttpResult r = tw::HttpGet(request);
    if (failure) {
        tw::RemoveTempFile(r.tempPath);
        std::rethrow_exception(failure);
    }
    FetchResult out;
    out.status = r.status;
    switch (r.outcome) {
    case tw::HttpOutcome::Completed:
        m_page = tw::ScopedTempFile(r.tempPath);
        m_httpCharset = CharsetOfContentType(r.contentType);
        m_p.PostStatus(DOWNLOAD_PROGRESS, 0, {}, WholeKilobytes(r.bytesReceived), WholeKilobytes(r.contentLength));
        LOG_WRITE(LogLevel::Debug, "Finished downloading '%s' (%li / %li Bytes) to '%s'.", m_object.c_str(),
                  static_cast<long>(r.bytesReceived), static_cast<long>(std::max<std::int64_t>(r.contentLength, 0)),
                  r.tempPath.c_str());
        out.kind = FetchResult::Transferred;
        return out;
    case tw::HttpOutcome::Declined:
        if (abortedAtConnect) {
            m_p.PostStatus(DOWNLOAD_ABORTED, 0, {}, 0, 0);
            return out;
        }
        out.kind = FetchResult::Status;
        return out;
    case tw::HttpOutcome::NotFound:
        out.kind = FetchResult::NotFound;
        out.message = r.error;
        return out;
    case tw::HttpOutcome::BadUrl:
        m_p.PostStatus(DOWNLOAD_ERROR, DownloadDetail::kBadUrl, {}, 0, 0);
        return out;
    case tw::HttpOutcome::TimedOut:
        m_p.PostStatus(DOWNLOAD_ERROR, DownloadDetail::kTimeout, {}, 0, 0);
        return out;
    case tw::HttpOutcome::Aborted:
        m_p.PostStatus(DOWNLOAD_ABORTED, 0, {}, 0, 0);
        return out;
    case tw::HttpOutcome::TempFileFailed:
        // The transport's text is the message with its cause ("... (Too many open files)").
        LOG_WRITE(LogLevel::Error, "Could not create temporary download file for '%s'! (%s)", m_object.c_str(),
                  tw::ErrnoText(r.systemError).c_str());
        m_p.PostStatus(DOWNLOAD_ERROR, DownloadDetail::kMessage, CutDownloadText(r.error, kDownloadMessageMax), 0, 0);
        return out;
    case tw::HttpOutcome::WriteFailed:
        LOG_WRITE(LogLevel::Error, "Error writing the download of '%s': %s", m_object.c_str(), r.error.c_str());
        m_p.PostStatus(DOWNLOAD_ERROR, DownloadDetail::kWriteFailed, r.error, 0, 0);
        return out;
    case tw::HttpOutcome::Failed:
        break;
    }
    // The connection, the TLS handshake or the transfer failed.
    const std::string message = CutDownloadText(r.error, kDownloadMessageMax);
    LOG_WRITE(LogLevel::Error, "Exception downloading file '%s': %s", m_object.c_str(), message.c_str());
    m_p.PostStatus(DOWNLOAD_ERROR, DownloadDetail::kMessage, message, 0, 0);
    return out;
}

// A URL without date placeholders: one local file, or up to three attempts at a server in trouble.
bool DownloadRun::FetchPlain(const DownloadUrlParts& parts) {
    const bool file = parts.service == "file";
    FetchResult r;
    for (int attempt = 0;; ++attempt) {
        if (!file) {
            if (attempt > 0) {
                std::this_thread::sleep_for(kDownloadRetryPause);
            }
            LOG_WRITE(LogLevel::Debug, "Connecting to %s tryCountServerError=%i...",
                      tw::RedactUrl(m_p.m_szURL).c_str(), attempt);
        }
        r = Request(m_p.m_szURL);
        if (r.kind == FetchResult::Status && r.status >= 500 && r.status <= 599 && attempt + 1 < kDownloadAttempts) {
            continue;
        }
        break;
    }
    switch (r.kind) {
    case FetchResult::Transferred: return true;
    case FetchResult::Ended: return false;
    case FetchResult::NotFound:
        LOG_WRITE(LogLevel::Error, "Exception accessing local file: %s", r.message.c_str());
        m_p.PostStatus(DOWNLOAD_ERROR, DownloadDetail::kFileNotFound, r.message, 0, 0);
        return false;
    case FetchResult::Status:
        if (r.status == 404) {
            m_p.PostStatus(DOWNLOAD_ERROR, DownloadDetail::kFileNotFound, {}, 0, 0);
        } else {
            EndWithStatus(r.status);
        }
        return false;
    }
    return false;
}

// A URL with date placeholders: a missing page steps the date back, at most to the fourth date, unless
// the user chose the date; a server in trouble gets up to three attempts in all.
bool DownloadRun::FetchDated(const DownloadUrlParts& parts) {
    int offset = 0;
    int attempts = 0;
    FetchResult r;
    for (;;) {
        std::string expanded;
        tw::DateTime date = m_p.m_referenceTime;
        ExpandDatePlaceholders(m_p.m_szURL, expanded, date, offset);
        if (attempts > 0) {
            std::this_thread::sleep_for(kDownloadRetryPause);
        }
        LOG_WRITE(LogLevel::Debug, "Connecting to '%s%s' tryCountServerError=%i...", parts.server.c_str(),
                  tw::RedactUrl(expanded).c_str(), attempts);
        DownloadUrlParts expandedParts;
        if (!SplitDownloadUrl(expanded, expandedParts)) {
            m_p.PostStatus(DOWNLOAD_ERROR, DownloadDetail::kBadUrl, {}, 0, 0);
            return false;
        }
        m_object = expandedParts.object;
        r = Request(expanded);
        if (r.kind == FetchResult::Ended) {
            return false;
        }
        const bool found = r.kind == FetchResult::Transferred || (r.kind == FetchResult::Status && r.status != 404);
        if (!found && !m_p.m_bDateGiven && ++offset < kDownloadDates) {
            continue;
        }
        if (r.kind == FetchResult::Status && r.status >= 500 && r.status <= 599 && ++attempts < kDownloadAttempts) {
            continue;
        }
        break;
    }
    if (r.kind == FetchResult::Transferred) {
        return true;
    }
    ReplaceUrlForReferenceTime();
    if (r.kind == FetchResult::NotFound || r.status == 404) {
        m_p.PostStatus(DOWNLOAD_ERROR, DownloadDetail::kFileNotFound, r.message, 0, 0);
    } else {
        EndWithStatus(r.status);
    }
    return false;
}

// The failure records of a dated URL carry a real address: the one of the reference time itself.
void DownloadRun::ReplaceUrlForReferenceTime() {
    std::string expanded;
    tw::DateTime date = m_p.m_referenceTime;
    ExpandDatePlaceholders(m_p.m_szURL, expanded, date, 0);
    m_p.m_szURL = CutDownloadText(expanded, kDownloadUrlMax);
}

void DownloadRun::EndWithStatus(long status) {
    int detail = DownloadDetail::kMessage;
    if (status >= 400 && status <= 499) {
        detail = DownloadDetail::kBadRequest;
    } else if (status >= 500 && status <= 599) {
        detail = DownloadDetail::kServerError;
    }
    m_p.PostStatus(DOWNLOAD_ERROR, detail, {}, 0, 0);
}

bool DownloadRun::Convert(int form, tw::ScopedTempFile& target, const char* failureText) {
    std::string path;
    tw::UniqueFd fd = tw::CreateTempFile(path);
    if (!fd) {
        LOG_WRITE(LogLevel::Error, "Could not generate temporary file name!");
        return false;
    }
    fd.Reset();
    target = tw::ScopedTempFile(path);
    if (!HtmlToTxt(form, m_page.Path(), target.Path())) {
        LOG_WRITE(LogLevel::Error, "%s", failureText);
        return false;
    }
    return true;
}

// The converted forms keep the page's bytes, so one look at the page as downloaded serves them all. A page
// that cannot be read is left as UTF-8: its extraction reports the reading error itself.
void DownloadRun::DetectEncoding() {
    std::string page;
    std::string systemError;
    std::uintmax_t size = 0;
    if (ReadPageFile(m_page.Path(), page, false, systemError, size) == PageReadResult::ok) {
        m_encoding = DetectPageEncoding(page, m_httpCharset);
    }
}

// A page download: the page and its two forms go to the receiver, whose record owns them.
void DownloadRun::DeliverPage() {
    Convert(kPageSemiHtml, m_semiHtml, "Error converting downloaded file to semi-html format!");
    Convert(kPageTextOnly, m_textOnly, "Error converting downloaded file to Text-only format!");
    LOG_WRITE(LogLevel::Debug, "Finished converting file '%s'.", m_object.c_str());
    auto record = m_p.MakeRecord(nullptr, DOWNLOAD_FINISHED);
    record->m_szFile = m_page.Path();
    record->m_szSemiHtmlFile = m_semiHtml.Path();
    record->m_szThirdFile = m_textOnly.Path();
    record->m_pageEncoding = m_encoding;
    record->SetOwnsFiles(true);
    m_page.Release();
    m_semiHtml.Release();
    m_textOnly.Release();
    m_p.Post(std::move(record));
}

// The file of a page form, each converted form made once however many jobs read it.
const std::string& DownloadRun::FileForForm(int form) {
    if (form == kPageSemiHtml) {
        if (!m_semiHtmlMade) {
            m_semiHtmlMade = true;
            Convert(form, m_semiHtml, "Error converting downloaded file to the specified format!");
        }
        return m_semiHtml.Path();
    }
    if (form == kPageTextOnly) {
        if (!m_textOnlyMade) {
            m_textOnlyMade = true;
            Convert(form, m_textOnly, "Error converting downloaded file to the specified format!");
        }
        return m_textOnly.Path();
    }
    return m_page.Path();
}

void DownloadRun::PostForJob(const DownloadJob& job, int state) { m_p.Post(m_p.MakeRecord(&job, state)); }

void DownloadRun::ServeJobs() {
    if (!m_p.IsJobListEmpty()) {
        LOG_WRITE(LogLevel::Debug, "Waiting for dependencies of '%s' (e.g. currency update)...", m_object.c_str());
        m_p.PostStatus(DOWNLOAD_WAITING, 0, {}, 0, 0);
    }
    while (!m_p.IsJobListEmpty()) {
        std::unique_ptr<DownloadJob> job = NextJob();
        if (Aborting()) {
            LOG_WRITE(LogLevel::Info, "###Update aborted in Waiting status");
            if (job) {
                m_p.AddJob(std::move(job));
            }
            m_p.PostStatus(DOWNLOAD_ABORTED, 0, {}, 0, 0);
            return;
        }
        if (!job) {
            continue;
        }
        m_serving = std::move(job);
        ServeJob(*m_serving);
        // Only now may a job that waits for this one go on, so its result is posted after this one's.
        std::unique_ptr<DownloadJob> served = std::move(m_serving);
        served->SignalAndFreeEvents();
    }
}

// The next job that may be served; null when none is ready within a slice. A worker of a pool that finds
// every job left waiting for another request's lends its place until one is ready or the downloads end:
// the request waited for may still be queued behind it.
std::unique_ptr<DownloadJob> DownloadRun::NextJob() {
    if (!m_waits) {
        return m_p.NextReadyJob(kDownloadWaitSlice);
    }
    std::unique_ptr<DownloadJob> job = m_p.NextReadyJob(std::chrono::milliseconds(0));
    if (job || Aborting()) {
        return job;
    }
    m_waits->BeginWaitForOthers();
    struct EndWait {
        DownloadWaits* waits;
        ~EndWait() { waits->EndWaitForOthers(); }
    } endWait{m_waits};
    while (!job && !Aborting()) {
        job = m_p.NextReadyJob(kDownloadWaitSlice);
    }
    return job;
}

void DownloadRun::ServeJob(DownloadJob& job) {
    const int form = job.m_nPageForm;
    const char* formName = form == kPageSemiHtml ? "semi-html" : form == kPageTextOnly ? "text-only" : "original";
    LOG_WRITE(LogLevel::Debug, "Converting file for '%s' into %s format...", job.m_szName.c_str(), formName);
    PostForJob(job, DOWNLOAD_CONVERTING);
    const std::string file = FileForForm(form);

    LOG_WRITE(LogLevel::Debug, "Extracting quotation for '%s' from '%s'...", job.m_szName.c_str(), file.c_str());
    PostForJob(job, DOWNLOAD_EXTRACTING);

    CKurs quotation;
    quotation.m_date = m_p.m_referenceTime;
    int code = ExtractionStatus::kNoMatch;
    std::string errorText;
    const bool ignoreCase = job.m_nNoCaseSensitiv != 0;
    // The page is searched as it came; the job's texts are brought to its encoding. The translation of
    // the rule added only ASCII and the month names' single bytes, which form no UTF-8 sequence and so
    // pass unchanged.
    const std::string thousands = TemplateTextForPage(job.m_szThousands, m_encoding);
    const std::string decimal = TemplateTextForPage(job.m_szDecimal, m_encoding);
    if (job.m_nMethod != 0) {
        int matchStart = 0;
        int matchLength = 0;
        const std::string rule = TemplateTextForPage(job.m_szRule, m_encoding);
        // An abort of the downloads also ends a search that would run long.
        const RegExpBudget budget(RegExpBudget::kAllowance, [this] { return Aborting(); });
        const bool ok = RegExpGetQuotationFile(file, quotation, rule, job.m_groups, ignoreCase, matchStart,
                                               matchLength, thousands, decimal, code, errorText, budget);
        if (ok) {
            code = ExtractionStatus::kOk;
        } else if (code == ExtractionStatus::kOk) {
            code = ExtractionStatus::kNoMatch;
        }
        // A page that names its day but not its hour: a quotation of an earlier day is its closing price.
        if (code == ExtractionStatus::kOk && job.m_groups.HasDate() && !job.m_groups.HasTime() &&
            quotation.m_date.IsValid()) {
            const tw::DateTime today = tw::GetClock().Now();
            const tw::DateTime& d = quotation.m_date;
            if (d.GetDay() != today.GetDay() || d.GetMonth() != today.GetMonth() || d.GetYear() != today.GetYear()) {
                quotation.m_date = tw::DateTime(d.GetYear(), d.GetMonth(), d.GetDay(), 20, 0, 0);
            }
        }
    } else {
        const std::string textBefore = TemplateTextForPage(job.m_szTextBeforeValue, m_encoding);
        const long double value =
            form == kPageSemiHtml
                ? SearchQuotationSemiHtml(file, textBefore, thousands, decimal, job.m_nTagsToSkip,
                                          job.m_nNumbersToSkip, ignoreCase, code, errorText)
                : SearchQuotationText(file, textBefore, thousands, decimal, job.m_nNumbersToSkip, ignoreCase, code,
                                      errorText);
        quotation.m_dClose = static_cast<double>(value);
    }
    errorText = PageTextToUtf8(errorText, m_encoding);
    // A date that no calendar has (30 February) is no quotation.
    if (code == ExtractionStatus::kOk && !quotation.m_date.IsValid()) {
        code = ExtractionStatus::kNoMatch;
        errorText = kInvalidDateText;
    }

    auto record = m_p.MakeRecord(&job, DOWNLOAD_FINISHED);
    record->m_nMessage = WM_DOWNLOAD_STATUS;
    record->m_szThirdFile = file;
    record->m_pageEncoding = m_encoding;
    record->m_szExtractionError = CutDownloadText(errorText, kDownloadErrorTextMax);
    switch (code) {
    case ExtractionStatus::kOk: {
        record->m_pKurs = std::make_unique<CKurs>(quotation);
        const std::string when = quotation.m_date.Format("%x %H:%M");
        LOG_WRITE(LogLevel::Info, "Quotation for '%s' extracted successfully: %s %.4lf", job.m_szName.c_str(),
                  when.c_str(), quotation.m_dClose);
        break;
    }
    case ExtractionStatus::kTextNotFound:
        record->m_nState = DOWNLOAD_TEXT_NOT_FOUND;
        LOG_WRITE(LogLevel::Error, "Error extracting quotation for '%s': text not found!", job.m_szName.c_str());
        break;
    case ExtractionStatus::kBadNumber:
        record->m_nState = DOWNLOAD_INVALID_VALUE;
        LOG_WRITE(LogLevel::Error, "Error extracting quotation for '%s': number convertion!", job.m_szName.c_str());
        break;
    default:
        record->m_nState = DOWNLOAD_NOT_FOUND;
        LOG_WRITE(LogLevel::Error, "Error extracting quotation for '%s'.", job.m_szName.c_str());
        break;
    }
    if (code != ExtractionStatus::kOk) {
        (form == kPageSemiHtml ? m_keepSemiHtml : form == kPageTextOnly ? m_keepTextOnly : m_keepPage) = true;
    }
    m_p.Post(std::move(record));
}

void DownloadRun::EndWithException(const char* what) {
    const std::string message = CutDownloadText(what != nullptr ? what : "", kDownloadMessageMax);
    LOG_WRITE(LogLevel::Error, "Exception downloading file '%s': %s", m_object.c_str(), message.c_str());
    m_page = tw::ScopedTempFile();
    if (m_serving) {
        m_p.AddJob(std::move(m_serving));
    }
    m_p.PostStatus(DOWNLOAD_ERROR, DownloadDetail::kMessage, message, 0, 0);
}

// The file of a failed extraction stays for the Downloads window to show it, unless nobody would: then
// it goes with the rest. The Downloads window never sees test updates, so their files never stay.
void DownloadRun::ReleaseKeptFiles() {
    const DownloadOptions& o = m_p.m_options;
    if (!o.bShowFileOnError || o.bUpdateMode || m_p.m_bReport) {
        return;
    }
    if (m_keepPage) {
        m_page.Release();
    }
    if (m_keepSemiHtml) {
        m_semiHtml.Release();
    }
    if (m_keepTextOnly) {
        m_textOnly.Release();
    }
}

}  // namespace

bool SplitDownloadUrl(std::string_view url, DownloadUrlParts& out) {
    out = DownloadUrlParts();
    DownloadUrlParts parts;
    const std::size_t sep = url.find("://");
    if (sep == std::string_view::npos || sep == 0) {
        return false;
    }
    const std::string_view scheme = url.substr(0, sep);
    const std::string_view rest = url.substr(sep + 3);
    if (tw::IEquals(scheme, "file")) {
        parts.service = "file";
        parts.object = std::string(rest);
        out = std::move(parts);
        return true;
    }
    if (tw::IEquals(scheme, "http")) {
        parts.service = "http";
    } else if (tw::IEquals(scheme, "https")) {
        parts.service = "https";
    } else {
        return false;
    }
    const std::size_t end = std::min(rest.find_first_of("/?#"), rest.size());
    std::string_view authority = rest.substr(0, end);
    const std::string_view object = rest.substr(end);
    parts.object = object.empty() || object[0] != '/' ? "/" + std::string(object) : std::string(object);
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority = authority.substr(at + 1);
    }
    std::string_view host = authority;
    std::string_view port;
    if (!authority.empty() && authority[0] == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            return false;
        }
        host = authority.substr(0, close + 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':') {
                return false;
            }
            port = after.substr(1);
        }
    } else if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    if (host.empty()) {
        return false;
    }
    if (!port.empty()) {
        if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return false;
        }
        parts.port = std::stoi(std::string(port));
        if (parts.port < 1 || parts.port > 65535) {
            return false;
        }
    }
    parts.server = std::string(host);
    out = std::move(parts);
    return true;
}

tw::HttpRequest MakeDownloadHttpRequest(const DownloadOptions& o, const std::string& url, std::uint32_t timeout) {
    tw::HttpRequest request;
    request.url = url;
    if (o.bStandardProxy) {
        request.proxyMode = tw::ProxyMode::System;
    } else {
        char proxy[1100];
        std::snprintf(proxy, sizeof proxy, "%s:%i", o.szProxyAddress.c_str(), o.nProxyPort);
        request.proxyMode = tw::ProxyMode::Named;
        request.proxy = proxy;
    }
    request.timeoutSeconds = static_cast<int>(std::min<std::uint32_t>(timeout, INT_MAX));
    request.caFile = o.szCaFile;
    return request;
}

void QuotationDownloadThread(std::unique_ptr<CDownloadParam> param, DownloadWaits* waits) {
    if (!param) {
        return;
    }
    {
        DownloadRun run(*param, waits);
        run.Run();
    }
    // The request goes last: it sets the events of any job that was never served.
    param.reset();
}

void StartQuotationDownload(tw::ThreadRegistry& threads, std::unique_ptr<CDownloadParam> param) {
    if (!param) {
        return;
    }
    // A std::function must be copyable, so the request travels in a shared pointer that the thread empties.
    std::shared_ptr<std::unique_ptr<CDownloadParam>> shared;
    try {
        shared = std::make_shared<std::unique_ptr<CDownloadParam>>(std::move(param));
        threads.Start([shared] { QuotationDownloadThread(std::move(*shared)); });
    } catch (const std::exception& e) {
        // No thread took the request: it is still where it was put.
        if (CDownloadParam* request = shared ? shared->get() : param.get()) {
            EndUnstartedDownload(*request, ThreadStartFailure(e));
        }
    }
}

std::string ThreadStartFailure(const std::exception& failure) {
    if (const auto* system = dynamic_cast<const std::system_error*>(&failure)) {
        return system->code().message();
    }
    if (dynamic_cast<const std::bad_alloc*>(&failure)) {
        return std::generic_category().message(ENOMEM);
    }
    return failure.what();
}

void EndUnstartedDownload(CDownloadParam& param, const std::string& cause) {
    char message[kDownloadMessageMax + 1];
    std::snprintf(message, sizeof message, text::downloads::kThreadNotStarted, cause.c_str());
    LOG_WRITE(LogLevel::Error, "%s URL: %s", message, tw::RedactUrl(param.m_szURL).c_str());
    if (!param.m_bAnnounced) {
        param.PostStatus(DOWNLOAD_INITIALIZED, 0, {}, 0, 0);
        param.m_bAnnounced = true;
    }
    param.PostStatus(DOWNLOAD_ERROR, DownloadDetail::kMessage, message, 0, 0);
}
