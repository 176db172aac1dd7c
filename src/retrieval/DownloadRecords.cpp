/*
 * Holds the records and requests of quotation downloads. CDownloadParam keeps the jobs of one
 * request and hands them out in ready order. It builds one DownloadStatusRecord per job, or one
 * with no job, for each state it posts, and delivers them to its sink. A record may own the page's
 * temporary files and removes them when it goes, unless ownership moved on. DownloadStatusText
 * turns a record into the text that the dialogs and the downloads window show.
 */
#include "retrieval/DownloadRecords.h"

#include <atomic>
#include <cstdio>
#include <utility>

#include "model/GeneralOptions.h"
#include "platform/TempFiles.h"
#include "resources/Strings.h"

// A single abort flag shared by every download in the program.
std::atomic<bool> g_bAbortDownloads{false};

namespace {

// String resources of the status texts.
enum : int {
    IDS_AWAITING_DEPENDENCIES = 1,
    IDS_CONVERTING_FILE = 2,
    IDS_EXTRACTING_QUOTATION = 137,
    IDS_INITIALIZED = 40010,
    IDS_CONNECTING = 40011,
    IDS_CONNECTED = 40012,
    IDS_QUOTATION_NOT_FOUND = 40013,
    IDS_ERROR_SOCKET = 40014,
    IDS_ERROR_HOST_NOT_FOUND = 40015,
    IDS_ERROR_NO_CONNECTION = 40016,
    IDS_ERROR_PORT = 40017,
    IDS_ERROR_SOCKET_ERROR = 40018,
    IDS_ERROR_FILE_NOT_FOUND = 40019,
    IDS_ERROR_URL = 40020,
    IDS_ERROR_TIMEOUT = 40021,
    IDS_DOWNLOAD_ABORTED = 40022,
    IDS_DOWNLOAD_KB = 40033,
    IDS_ERROR_TEXT_NOT_FOUND = 40043,
    IDS_ERROR_INVALID_VALUE = 40044,
    IDS_ERROR_BAD_URL = 40046,
    IDS_ERROR_SERVER = 40047,
    IDS_ERROR_WRITE = 40048,
    IDS_DOWNLOAD_KB_OF = 40054,
};

// Numbers are unique within a run until the counter wraps. They go into each record's m_nThreadId,
// so that records of one request can be told apart from another's.
std::uint32_t NextDownloadNumber() {
    static std::atomic<std::uint32_t> last{0};
    std::uint32_t number = ++last;
    while (number == 0) number = ++last;  // after four billion downloads, 0 still names none
    return number;
}

// The message text of detail 11 on one line: carriage returns dropped, line feeds become ". ".
std::string OneLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\r') {
            continue;
        }
        if (c == '\n') {
            out += ". ";
        } else {
            out += c;
        }
    }
    return out;
}

std::string FormatKB(int id, int a, int b = 0) {
    char buf[128];
    // The resource text is the format string, with one or two integer conversions. The output is
    // cut to 127 bytes.
    std::snprintf(buf, sizeof buf, tw::LoadString(id).c_str(), a, b);
    return buf;
}

}  // namespace

std::string CutDownloadText(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) {
        return std::string(text);
    }
    std::size_t end = maxBytes;
    // Step back over continuation bytes so that no character is cut in two.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return std::string(text.substr(0, end));
}

// --- DownloadStatusRecord ---

DownloadStatusRecord::DownloadStatusRecord(const DownloadStatusRecord& other)
    : DownloadStatusFields(other), m_pKurs(other.m_pKurs ? std::make_unique<CKurs>(*other.m_pKurs) : nullptr) {}

// Copying then moving reuses the move assignment, which first removes any files this record owned.
// A copy never takes over file ownership, since the copy constructor does not copy m_bOwnsFiles.
DownloadStatusRecord& DownloadStatusRecord::operator=(const DownloadStatusRecord& other) {
    if (this != &other) {
        DownloadStatusRecord copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// Ownership of the files moves with the record, and the source is left owning none, so only one
// record removes them.
DownloadStatusRecord::DownloadStatusRecord(DownloadStatusRecord&& other) noexcept
    : DownloadStatusFields(std::move(other)),
      m_pKurs(std::move(other.m_pKurs)),
      m_bOwnsFiles(std::exchange(other.m_bOwnsFiles, false)) {}

DownloadStatusRecord& DownloadStatusRecord::operator=(DownloadStatusRecord&& other) noexcept {
    if (this != &other) {
        RemoveOwnedFiles();
        DownloadStatusFields::operator=(std::move(other));
        m_pKurs = std::move(other.m_pKurs);
        m_bOwnsFiles = std::exchange(other.m_bOwnsFiles, false);
    }
    return *this;
}

DownloadStatusRecord::~DownloadStatusRecord() { RemoveOwnedFiles(); }

void DownloadStatusRecord::RemoveOwnedFiles() {
    if (!m_bOwnsFiles) {
        return;
    }
    // The flag is cleared first, so a second call, as from the destructor after a move assignment,
    // removes nothing.
    m_bOwnsFiles = false;
    tw::RemoveTempFile(m_szFile);
    tw::RemoveTempFile(m_szSemiHtmlFile);
    tw::RemoveTempFile(m_szThirdFile);
    tw::RemoveTempFolder(m_szFolder);
}

std::string DownloadStatusText(const DownloadStatusRecord& r, bool forDownloadsWindow) {
    switch (r.m_nState) {
    case DOWNLOAD_INITIALIZED: return tw::LoadString(IDS_INITIALIZED);
    case DOWNLOAD_CONNECTING: return tw::LoadString(IDS_CONNECTING);
    case DOWNLOAD_CONNECTED: return tw::LoadString(IDS_CONNECTED);
    case DOWNLOAD_PROGRESS:
        // A total below 1 means the size is unknown, so only the amount read is shown.
        return r.m_nKBTotal < 1 ? FormatKB(IDS_DOWNLOAD_KB, r.m_nKBRead)
                                : FormatKB(IDS_DOWNLOAD_KB_OF, r.m_nKBRead, r.m_nKBTotal);
    case DOWNLOAD_WAITING: return tw::LoadString(IDS_AWAITING_DEPENDENCIES);
    case DOWNLOAD_EXTRACTING: return tw::LoadString(IDS_EXTRACTING_QUOTATION);
    case DOWNLOAD_CONVERTING: return tw::LoadString(IDS_CONVERTING_FILE);
    case DOWNLOAD_NOT_FOUND: {
        std::string text = tw::LoadString(IDS_QUOTATION_NOT_FOUND);
        if (forDownloadsWindow && !r.m_szExtractionError.empty()) {
            text += " (" + r.m_szExtractionError + ")";
        }
        return text;
    }
    case DOWNLOAD_INVALID_VALUE: return tw::LoadString(IDS_ERROR_INVALID_VALUE);
    case DOWNLOAD_TEXT_NOT_FOUND: return tw::LoadString(IDS_ERROR_TEXT_NOT_FOUND);
    case DOWNLOAD_ABORTED: return tw::LoadString(IDS_DOWNLOAD_ABORTED);
    case DOWNLOAD_ERROR:
        switch (r.m_nDetail) {
        case DownloadDetail::kSocket: return tw::LoadString(IDS_ERROR_SOCKET);
        case DownloadDetail::kHostNotFound: return tw::LoadString(IDS_ERROR_HOST_NOT_FOUND);
        case DownloadDetail::kNoConnection: return tw::LoadString(IDS_ERROR_NO_CONNECTION);
        case DownloadDetail::kBadPort: return tw::LoadString(IDS_ERROR_PORT);
        case DownloadDetail::kBadUrl: return tw::LoadString(IDS_ERROR_URL);
        case DownloadDetail::kFileNotFound: {
            // The address behind the server: from the first "/" at or after the eighth character.
            std::string text = tw::LoadString(IDS_ERROR_FILE_NOT_FOUND);
            const std::size_t slash = r.m_szURL.size() > 7 ? r.m_szURL.find('/', 7) : std::string::npos;
            if (slash != std::string::npos) {
                text += r.m_szURL.substr(slash);
            }
            return text;
        }
        case DownloadDetail::kSocketError: return tw::LoadString(IDS_ERROR_SOCKET_ERROR);
        case DownloadDetail::kTimeout: return tw::LoadString(IDS_ERROR_TIMEOUT);
        case DownloadDetail::kBadRequest: return tw::LoadString(IDS_ERROR_BAD_URL);
        case DownloadDetail::kServerError: return tw::LoadString(IDS_ERROR_SERVER);
        // The dialog shows the message as it came, while the downloads window needs it on one
        // line.
        case DownloadDetail::kMessage: return forDownloadsWindow ? OneLine(r.m_szMessage) : r.m_szMessage;
        case DownloadDetail::kWriteFailed: {
            // The system's reason (a full disk, the file size limit) is what the user can act on.
            std::string text = tw::LoadString(IDS_ERROR_WRITE);
            if (!r.m_szMessage.empty()) text += " (" + OneLine(r.m_szMessage) + ")";
            return text;
        }
        // Unknown details and states give an empty text rather than a guess.
        default: return {};
        }
    default: return {};
    }
}

// --- DownloadOptions ---

DownloadOptions DownloadOptions::From(const GeneralOptions& options, bool updateMode) {
    DownloadOptions o;
    o.bStandardProxy = options.StandardProxy != 0;
    o.szProxyAddress = options.ProxyAddress;
    o.nProxyPort = options.ProxyPort;
    o.bShowFileOnError = options.ShowFileOnError != 0;
    o.bUpdateMode = updateMode;
    return o;
}

// --- DownloadJob ---

std::shared_ptr<DownloadEvent> DownloadJob::CreateDependencyEvent() { return std::make_shared<DownloadEvent>(false); }

void DownloadJob::AddEventToSignal(std::shared_ptr<DownloadEvent> event) {
    if (event) {
        m_events.push_back(std::move(event));
    }
}

void DownloadJob::SignalEvents() {
    for (const auto& event : m_events) {
        event->Set();
    }
    m_events.clear();
}

// The swap also frees the vector's storage, which clear() alone keeps.
void DownloadJob::SignalAndFreeEvents() {
    SignalEvents();
    std::vector<std::shared_ptr<DownloadEvent>>().swap(m_events);
}

// --- CDownloadParam ---

CDownloadParam::CDownloadParam() : m_nDownloadId(NextDownloadNumber()) {}

// Every job still held sets its events, so that no job of another request waits forever for one
// that will never run.
CDownloadParam::~CDownloadParam() {
    while (!m_jobs.empty()) {
        std::unique_ptr<DownloadJob> job = std::move(m_jobs.front());
        m_jobs.erase(m_jobs.begin());
        job->SignalAndFreeEvents();
    }
}

void CDownloadParam::AddJob(std::unique_ptr<DownloadJob> job) {
    if (job) {
        m_jobs.push_back(std::move(job));
    }
}

// `index` is the caller's cursor: it advances on each hit and is left as it was at the end.
DownloadJob* CDownloadParam::GetNextJob(std::size_t& index) const {
    if (index >= m_jobs.size()) {
        return nullptr;
    }
    return m_jobs[index++].get();
}

std::unique_ptr<DownloadJob> CDownloadParam::NextReadyJob(std::chrono::milliseconds timeout) {
    if (m_jobs.empty()) {
        return nullptr;
    }
    const auto take = [this](std::size_t i) {
        std::unique_ptr<DownloadJob> job = std::move(m_jobs[i]);
        m_jobs.erase(m_jobs.begin() + static_cast<std::ptrdiff_t>(i));
        return job;
    };
    // Jobs that wait for nothing are taken first, in the order they were added.
    for (std::size_t i = 0; i < m_jobs.size(); ++i) {
        if (m_jobs[i]->GetWaitHandle() == nullptr) {
            return take(i);
        }
    }
    // Every queued job waits for another: wait for any of them, however many there are.
    std::vector<DownloadEvent*> handles;
    handles.reserve(m_jobs.size());
    for (const auto& job : m_jobs) {
        handles.push_back(job->GetWaitHandle());
    }
    const int ready = tw::WaitForAny(handles, timeout);
    // On a timeout nothing is taken, and every job stays queued for the next call.
    if (ready < 0) {
        return nullptr;
    }
    // The index WaitForAny returns is a position in `handles`, which was filled in the same order
    // as `m_jobs`.
    return take(static_cast<std::size_t>(ready));
}

DownloadJob* CDownloadParam::FindJob(ItemId id) const {
    for (const auto& job : m_jobs) {
        if (job->m_nId == id) {
            return job.get();
        }
    }
    return nullptr;
}

std::unique_ptr<DownloadStatusRecord> CDownloadParam::MakeRecord(const DownloadJob* job, int state) const {
    auto record = std::make_unique<DownloadStatusRecord>();
    record->m_nThreadId = m_nDownloadId;
    record->m_bReport = m_bReport;
    record->m_nState = state;
    // URL and item name are cut to fixed byte limits on whole UTF-8 characters.
    record->m_szURL = CutDownloadText(m_szURL, kDownloadUrlMax);
    record->m_nMessage = m_nMessage;
    if (job != nullptr) {
        record->m_nJobId = job->m_nId;
        record->m_nRateItem = job->m_nRateItem;
        record->m_szItemName = CutDownloadText(job->m_szName, kDownloadNameMax);
    }
    return record;
}

void CDownloadParam::Post(std::unique_ptr<DownloadStatusRecord> record) const {
    // Without a sink the record is dropped.
    if (m_pSink && record) {
        m_pSink->Post(std::move(record));
    }
}

int CDownloadParam::PostStatus(int state, int detail, std::string_view message, int kbRead, int kbTotal) {
    const auto post = [&](const DownloadJob* job) {
        auto record = MakeRecord(job, state);
        record->m_nDetail = detail;
        record->m_szMessage = CutDownloadText(message, kDownloadMessageMax);
        record->m_nKBRead = kbRead;
        record->m_nKBTotal = kbTotal;
        Post(std::move(record));
    };
    // Requests that only fetch a page or keep page versions post a single record with no job.
    if (m_bKeepPageVersions || m_bDownloadOnly) {
        post(nullptr);
        return 1;
    }
    for (const auto& job : m_jobs) {
        // A waiting state is reported only for the jobs that really wait on another.
        if (state == DOWNLOAD_WAITING && job->GetWaitHandle() == nullptr) {
            continue;
        }
        post(job.get());
    }
    return 1;
}
