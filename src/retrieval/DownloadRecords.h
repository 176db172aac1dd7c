// What crosses the boundary between the user-interface thread and a download thread: the request
// (CDownloadParam), the extraction jobs queued in it (DownloadJob) and the status records that the thread
// hands to a receiver at every step (DownloadStatusRecord).
//
// Records travel by std::unique_ptr through a tw::StatusSink: once posted, a record and the quotation in
// it belong to the receiver. Jobs and records name their item by its item id, a number that is never
// given to another item, so a late record can never reach the wrong one.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/ItemId.h"
#include "model/Kurs.h"
#include "platform/DateTime.h"
#include "platform/StatusSink.h"
#include "platform/Sync.h"
#include "retrieval/PageEncoding.h"
#include "retrieval/RegExpExtraction.h"

// The user asked to stop all downloads. Written on the user-interface thread, read by the workers.
extern std::atomic<bool> g_bAbortDownloads;

// The steps of a download as its records report them; 8 to 13 are final.
enum DownloadState : int {
    DOWNLOAD_INITIALIZED = 1,     // the thread has started (the first record of every request)
    DOWNLOAD_CONNECTING = 2,      // an HTTP or HTTPS connection is being made
    DOWNLOAD_CONNECTED = 3,       // the server answered below 300, or the local file is open
    DOWNLOAD_PROGRESS = 4,        // every 10240 bytes of body and once at the end of the transfer
    DOWNLOAD_WAITING = 5,         // the page is in; the job waits for another item's job
    DOWNLOAD_EXTRACTING = 6,      // the job's extraction starts
    DOWNLOAD_CONVERTING = 7,      // the job's page form is being prepared
    DOWNLOAD_FINISHED = 8,        // a job yielded a quotation, or a request without jobs delivered its files
    DOWNLOAD_NOT_FOUND = 9,       // the extraction found no quotation
    DOWNLOAD_INVALID_VALUE = 10,  // the value found does not convert to a number
    DOWNLOAD_TEXT_NOT_FOUND = 11, // the text before the value was not found
    DOWNLOAD_ERROR = 12,          // the download failed; the detail says why
    DOWNLOAD_ABORTED = 13,        // the abort request was seen
};

// A byte count as the progress records give it: whole kilobytes, 0 for none or unknown.
inline int WholeKilobytes(std::int64_t bytes) {
    return bytes > 0 ? static_cast<int>(std::min<std::int64_t>(bytes / 1024, INT_MAX)) : 0;
}

inline bool IsFinalDownloadState(int state) { return state >= DOWNLOAD_FINISHED && state <= DOWNLOAD_ABORTED; }

// Why a DOWNLOAD_ERROR happened. 1 to 4 and 7 are never posted; they keep their texts for receivers.
namespace DownloadDetail {
inline constexpr int kNone = 0;
inline constexpr int kWriteFailed = -1;   // the temporary file could not be written
inline constexpr int kSocket = 1;
inline constexpr int kHostNotFound = 2;
inline constexpr int kNoConnection = 3;
inline constexpr int kBadPort = 4;
inline constexpr int kBadUrl = 5;         // the URL does not split, or names no http, https or file service
inline constexpr int kFileNotFound = 6;   // HTTP 404, or the local file does not open
inline constexpr int kSocketError = 7;
inline constexpr int kTimeout = 8;        // the transfer took longer than the time-out
inline constexpr int kBadRequest = 9;     // HTTP 400 to 499 other than 404
inline constexpr int kServerError = 10;   // HTTP 500 to 599 after the retries
inline constexpr int kMessage = 11;       // anything else; the record's message text says what
}  // namespace DownloadDetail

// The kinds of hand-over; a receiver that listens to several tells them apart by the record's message.
inline constexpr int WM_USER = 0x400;
inline constexpr int WM_DOWNLOAD_STATUS = WM_USER + 100;         // quotation downloads of list and test updates
inline constexpr int WM_PAGE_DOWNLOAD_STATUS = WM_USER + 101;    // page downloads asked for by a dialog
inline constexpr int WM_UPDATE_DOWNLOAD_STATUS = WM_USER + 103;  // the update package

// Lengths of the texts of a record, in bytes, as the receivers and the exports expect them.
inline constexpr std::size_t kDownloadNameMax = 259;
inline constexpr std::size_t kDownloadUrlMax = 1023;
inline constexpr std::size_t kDownloadMessageMax = 1023;
inline constexpr std::size_t kDownloadErrorTextMax = 259;

// `text` cut to at most `maxBytes` bytes, never inside a UTF-8 sequence.
std::string CutDownloadText(std::string_view text, std::size_t maxBytes);

// What a record says, copied and moved member by member.
struct DownloadStatusFields {
    std::uint32_t m_nThreadId = 0;  // the request's download number (shown as "Download ID")
    bool m_bReport = false;         // a test update: show the result, store nothing
    int m_nState = 0;               // a DownloadState
    int m_nDetail = DownloadDetail::kNone;
    int m_nKBRead = 0;              // bytes received so far / 1024
    int m_nKBTotal = 0;             // announced size / 1024; 0 when none was announced
    std::string m_szItemName;       // the job's name; empty for requests without jobs
    std::string m_szURL;            // the request's URL
    std::string m_szFile;           // the page, in DOWNLOAD_FINISHED of a request without jobs
    std::string m_szSemiHtmlFile;   // its semi-HTML form, in DOWNLOAD_FINISHED of a page download
    std::string m_szThirdFile;      // text-only form of a page download; the extraction's file in a job's result
    std::string m_szFolder;         // the private folder of the unpacked update package, with m_szFile in it
    std::string m_szMessage;        // an error message, empty otherwise
    std::string m_szExtractionError;  // what the extraction had to say, in a job's final record
    // The encoding the page (and so its files in this record) is matched in: a dialog that searches them
    // brings its texts to it as the thread did.
    PageEncoding m_pageEncoding = PageEncoding::Utf8;
    ItemId m_nJobId = kNoItem;      // the job's item; kNoItem for requests without jobs
    ItemId m_nRateItem = kNoItem;   // a test update's exchange-rate item, which its message converts by
    int m_nMessage = WM_DOWNLOAD_STATUS;  // the kind of hand-over it was posted under
};

// The record of one step of one job (or of a request without jobs).
class DownloadStatusRecord : public DownloadStatusFields {
public:
    DownloadStatusRecord() = default;
    // A copy for a second receiver: it gets a quotation of its own and none of the original's files.
    DownloadStatusRecord(const DownloadStatusRecord& other);
    DownloadStatusRecord& operator=(const DownloadStatusRecord& other);
    DownloadStatusRecord(DownloadStatusRecord&& other) noexcept;
    DownloadStatusRecord& operator=(DownloadStatusRecord&& other) noexcept;
    // Removes the files the record owns (see OwnsFiles) unless a receiver took them.
    ~DownloadStatusRecord();

    std::unique_ptr<DownloadStatusRecord> Clone() const { return std::make_unique<DownloadStatusRecord>(*this); }

    // The record of a page download owns the page and its two converted forms, that of the update package
    // its folder: they are removed with it unless its receiver takes them over, so a download whose
    // receiver has gone leaves nothing behind.
    bool OwnsFiles() const { return m_bOwnsFiles; }
    void SetOwnsFiles(bool owns) { m_bOwnsFiles = owns; }
    // The receiver takes over the files: they are no longer removed with the record.
    void TakeFiles() { m_bOwnsFiles = false; }

    std::unique_ptr<CKurs> m_pKurs; // the quotation, only in DOWNLOAD_FINISHED of a job

private:
    void RemoveOwnedFiles();

    bool m_bOwnsFiles = false;
};

using DownloadSink = tw::StatusSink<DownloadStatusRecord>;
using DownloadEvent = tw::ManualResetEvent;

// The text that the Downloads window (`forDownloadsWindow`) or the download-continue dialog shows for a
// record; empty for a detail without a text.
std::string DownloadStatusText(const DownloadStatusRecord& record, bool forDownloadsWindow);

// One item's extraction job: where the quotation stands in the page and how to read it.
class DownloadJob {
public:
    DownloadJob() = default;
    DownloadJob(const DownloadJob&) = delete;
    DownloadJob& operator=(const DownloadJob&) = delete;

    // A new manual-reset event, not set, for a pair of jobs: the job that waits holds it as its wait
    // handle, the job waited for among its events to signal. Both hold a share, so it lives as long as
    // either job.
    static std::shared_ptr<DownloadEvent> CreateDependencyEvent();

    void SetWaitHandle(std::shared_ptr<DownloadEvent> event) { m_pWaitHandle = std::move(event); }
    DownloadEvent* GetWaitHandle() const { return m_pWaitHandle.get(); }
    void AddEventToSignal(std::shared_ptr<DownloadEvent> event);
    // Sets the events to signal, first to last, and empties their list.
    void SignalEvents();
    // The same, and lets go of the list's storage: called on every served job once its final record
    // has been posted, so that a job waiting for it is served after it.
    void SignalAndFreeEvents();
    std::size_t EventsToSignal() const { return m_events.size(); }

    ItemId m_nId = kNoItem;         // the item; travels back in every record
    ItemId m_nRateItem = kNoItem;   // a test update's exchange-rate item; travels back in every record
    std::string m_szName;           // the item's name
    std::string m_szThousands;      // the template's TAUSEND
    std::string m_szDecimal;        // the template's DECIMAL
    int m_nNoCaseSensitiv = 1;      // 1: compare without regard to case
    std::string m_szTextBeforeValue;  // with the item placeholders expanded
    int m_nPageForm = 0;            // 0 as downloaded, 1 semi-HTML, 2 text only
    int m_nTagsToSkip = 0;          // Nr_HTML_before_Value
    int m_nNumbersToSkip = 0;       // Numbers_before_Value
    int m_nMethod = 0;              // 0 text search; anything else a regular expression
    std::string m_szRule;           // the rule, placeholders expanded and translated into an expression
    RegExpGroups m_groups;          // the capture group of each value in m_szRule; -1 where there is none

private:
    std::shared_ptr<DownloadEvent> m_pWaitHandle;
    std::vector<std::shared_ptr<DownloadEvent>> m_events;
};

struct GeneralOptions;

// The options a download needs, copied when its request is made: the thread never reads the options
// that the user-interface thread may be changing.
struct DownloadOptions {
    // The copy of the program's options for a request made now.
    static DownloadOptions From(const GeneralOptions& options, bool updateMode);

    bool bStandardProxy = true;   // the system's proxy (libcurl's proxy environment)
    std::string szProxyAddress = "proxy";
    int nProxyPort = 80;
    bool bShowFileOnError = false;  // keep the file of a failed extraction for the Downloads window
    bool bUpdateMode = false;       // the program runs in the command-line update mode
    std::string szCaFile;           // certificates to trust instead of the system's store; "" for the store
};

// The request of one download thread. The filler sets the fields, adds the jobs and hands the request to
// the thread, which owns it from then on.
class CDownloadParam {
public:
    CDownloadParam();
    // Sets the events of every job still queued, so no job of another request waits for them forever.
    ~CDownloadParam();
    CDownloadParam(const CDownloadParam&) = delete;
    CDownloadParam& operator=(const CDownloadParam&) = delete;

    std::string m_szURL;            // item placeholders expanded; date placeholders are the thread's
    std::uint32_t m_nTimeout = 0;   // seconds the body may take (the answer is waited for at least 30)
    bool m_bReport = false;         // a test update
    bool m_bKeepPageVersions = false;  // a page download: deliver the page and its two forms, no jobs
    bool m_bDownloadOnly = false;   // the update package
    bool m_bDateGiven = false;      // the user chose the date: no step back to earlier dates
    tw::DateTime m_referenceTime;   // the date the placeholders and every quotation start from
    // The slots that bound the transfers of list updates; null for every other request.
    std::shared_ptr<tw::CountingSemaphore> m_pSync;
    std::shared_ptr<DownloadSink> m_pSink;  // the receiver; null drops every record
    int m_nMessage = WM_DOWNLOAD_STATUS;
    DownloadOptions m_options;
    // The download's own number, never 0, in every record it posts: the rows of one page share it, those of
    // two pages differ. A thread's id would not do: a worker of a list update serves one request after another.
    const std::uint32_t m_nDownloadId;
    // Its DOWNLOAD_INITIALIZED is posted already: a list update announces its requests as it queues them.
    bool m_bAnnounced = false;

    void AddJob(std::unique_ptr<DownloadJob> job);
    // The job at `index` and the index moved on; null past the end. Walks the jobs without taking them.
    DownloadJob* GetNextJob(std::size_t& index) const;
    // Takes out the next job that may be served: the first without a wait handle, else the first whose
    // handle is set, waiting for any of them at most `timeout`. Null when none is queued or ready in time.
    std::unique_ptr<DownloadJob> NextReadyJob(std::chrono::milliseconds timeout);
    DownloadJob* FindJob(ItemId id) const;
    bool IsJobListEmpty() const { return m_jobs.empty(); }
    std::size_t JobCount() const { return m_jobs.size(); }

    // Posts one record under the request's message: once for a page download or the update package,
    // else once per queued job in order (for DOWNLOAD_WAITING only to the jobs that wait for another).
    // With no job and neither flag nothing is posted. Returns 1.
    int PostStatus(int state, int detail, std::string_view message, int kbRead, int kbTotal);
    // Hands a record to the receiver (or frees it when there is none).
    void Post(std::unique_ptr<DownloadStatusRecord> record) const;
    // A record with the request's fields filled in, for the given job (null: no job).
    std::unique_ptr<DownloadStatusRecord> MakeRecord(const DownloadJob* job, int state) const;

private:
    std::vector<std::unique_ptr<DownloadJob>> m_jobs;
};

class CSekuroDoc;
// What becomes of the final record of a job that is not a test update, wherever it arrives (the list, the
// main window without a list, the update mode): a found quotation goes into the document, any other end
// only clears the item's updating flag.
void HandleDownloadResult(CSekuroDoc& doc, std::unique_ptr<DownloadStatusRecord> record);
