/*
 * Keeps the Downloads window's rows in step with the status records of list updates. Apply finds a
 * record's row through m_rowOf: it appends a row on DOWNLOAD_INITIALIZED, drops it on
 * DOWNLOAD_FINISHED, and otherwise updates the row's status text and image. The observer is told
 * before and after each row comes or goes. m_rows and m_rowOf must always agree, so every
 * insertion and removal rewrites the indices it moves. Column widths travel through the registry
 * as comma-separated text. PageViewerCopies makes .txt copies of failed pages for a viewer and
 * removes them at its end.
 */
#include "retrieval/DownloadsList.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "platform/Registry.h"
#include "platform/TempFiles.h"
#include "retrieval/DownloadRecords.h"
#include "model/GeneralOptions.h"

namespace {

// Final states other than DOWNLOAD_FINISHED, which removes its row instead, all show kFailed;
// Apply drops values outside 1 to 13 before it gets here.
DownloadImage ImageOf(int state) {
    switch (state) {
    case DOWNLOAD_INITIALIZED: return DownloadImage::kInitialized;
    case DOWNLOAD_CONNECTING:
    case DOWNLOAD_CONNECTED: return DownloadImage::kConnecting;
    case DOWNLOAD_PROGRESS: return DownloadImage::kDownloading;
    case DOWNLOAD_WAITING:
    case DOWNLOAD_EXTRACTING:
    case DOWNLOAD_CONVERTING: return DownloadImage::kWorking;
    default: return DownloadImage::kFailed;
    }
}

// These three mean the page arrived but no quotation came out of it; DOWNLOAD_ERROR and
// DOWNLOAD_ABORTED do not count.
bool IsFailedExtraction(int state) {
    return state == DOWNLOAD_NOT_FOUND || state == DOWNLOAD_INVALID_VALUE || state == DOWNLOAD_TEXT_NOT_FOUND;
}

tw::RegPath ConnectionDialogKey() { return tw::RegPath::Root().Child("ConnectionDialog"); }
constexpr const char* kColumnsValue = "Columns";

// Copies until read returns 0 at end of file, retrying on EINTR. The inner loop finishes short
// writes: a read of 65536 bytes written as 40000 and then 25536 still copies everything. On any
// other error it returns false with errno left for the caller's message.
bool CopyFileContents(int from, int to) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            done += w;
        }
    }
}

}  // namespace

// ---------------------------------------------------------------- rows

int DownloadsList::FindRow(ItemId jobId) const {
    const auto it = m_rowOf.find(jobId);
    return it == m_rowOf.end() ? -1 : it->second;
}

// The observer must hear before the vector changes. Every row behind the removed one moves down by
// one, so its map entry is rewritten: removing row 1 of 4 turns rows 2 and 3 into 1 and 2.
void DownloadsList::RemoveRow(int row) {
    if (m_observer) m_observer->BeginRemoveRow(row);
    m_rowOf.erase(m_rows[static_cast<std::size_t>(row)].jobId);
    m_rows.erase(m_rows.begin() + row);
    // Rows are few and end mostly in the order they started, so the rows behind are close to the end.
    for (std::size_t i = static_cast<std::size_t>(row); i < m_rows.size(); ++i) m_rowOf[m_rows[i].jobId] = static_cast<int>(i);
    if (m_observer) m_observer->EndRemoveRow();
}

// The row is looked up once, before any change, so removedRow always refers to the layout as it
// was.
DownloadsList::Change DownloadsList::Apply(const DownloadStatusRecord& record) {
    Change change;
    const int row = FindRow(record.m_nJobId);
    const int state = record.m_nState;

    // The removal comes before the append, so insertedRow is the new row count: with rows 0 to 2
    // and the job's old row at 1, removedRow is 1 and insertedRow is 2.
    if (state == DOWNLOAD_INITIALIZED) {
        // A job that starts again replaces its earlier (failed) row.
        if (row >= 0) {
            RemoveRow(row);
            change.removedRow = row;
        }
        DownloadRow added;
        added.jobId = record.m_nJobId;
        char thread[24];
        // 24 bytes hold the decimal digits of any 64-bit unsigned long (at most 20) and the
        // terminator.
        std::snprintf(thread, sizeof thread, "%lu", static_cast<unsigned long>(record.m_nThreadId));
        added.threadId = thread;
        added.itemName = record.m_szItemName;
        added.status = DownloadStatusText(record, true);
        added.image = DownloadImage::kInitialized;
        change.insertedRow = RowCount();
        if (m_observer) m_observer->BeginAppendRow(change.insertedRow);
        m_rowOf[added.jobId] = change.insertedRow;
        m_rows.push_back(std::move(added));
        if (m_observer) m_observer->EndAppendRow();
        return change;
    }
    // nowEmpty is only set when a row went; a finish for a job without a row returns an unchanged
    // Change.
    if (state == DOWNLOAD_FINISHED) {
        if (row >= 0) {
            RemoveRow(row);
            change.removedRow = row;
            change.nowEmpty = m_rows.empty();
        }
        return change;
    }
    // Unknown states change nothing and do not even flag a failed extraction.
    if (state < DOWNLOAD_INITIALIZED || state > DOWNLOAD_ABORTED) return change;
    // Set before the row check, so a failed extraction is reported even for a job that has no row.
    change.failedExtraction = IsFailedExtraction(state);
    // A record whose row is not there changes no row.
    if (row < 0) return change;

    DownloadRow& target = m_rows[static_cast<std::size_t>(row)];
    std::string status = DownloadStatusText(record, true);
    if (status != target.status) {
        target.status = std::move(status);
        change.statusChanged = true;
    }
    const DownloadImage image = ImageOf(state);
    if (image != target.image) {
        target.image = image;
        change.imageChanged = true;
    }
    // A repeated record with the same text and image leaves updatedRow at -1, so nothing is
    // repainted.
    if (change.statusChanged || change.imageChanged) change.updatedRow = row;
    return change;
}

void DownloadsList::Clear() {
    m_rows.clear();
    m_rowOf.clear();
}

// All four conditions must hold; m_szThirdFile names the file of the failed extraction.
bool ShouldShowFileOnError(const DownloadStatusRecord& record, const GeneralOptions& options, bool updateMode) {
    return IsFailedExtraction(record.m_nState) && options.ShowFileOnError != 0 && !updateMode &&
           !record.m_szThirdFile.empty();
}

// ---------------------------------------------------------------- column widths

DownloadsColumnWidths ParseDownloadsColumnWidths(const std::string& text) {
    // Reads up to three comma-separated fields; a field must be wholly a number from 1 to 10000
    // after leading spaces, else its column keeps its default. "90, x,200" gives {90,134,200}, and
    // "90" gives {90,134,148}. A field with trailing spaces fails, and fields past the third are
    // ignored. The loop ends once begin passes the end of the text.
    DownloadsColumnWidths widths = kDefaultDownloadsColumnWidths;
    std::size_t begin = 0;
    for (std::size_t column = 0; column < widths.size() && begin <= text.size(); ++column) {
        std::size_t end = text.find(',', begin);
        if (end == std::string::npos) end = text.size();
        int value = 0;
        const char* first = text.data() + begin;
        const char* last = text.data() + end;
        while (first < last && *first == ' ') ++first;
        const auto [ptr, ec] = std::from_chars(first, last, value);
        if (ec == std::errc() && ptr == last && value > 0 && value <= 10000) widths[column] = value;
        begin = end + 1;
    }
    return widths;
}

std::string FormatDownloadsColumnWidths(const DownloadsColumnWidths& widths) {
    char text[64];
    // Three ints need at most 35 bytes with the commas, so 64 never truncates.
    std::snprintf(text, sizeof text, "%i,%i,%i", widths[0], widths[1], widths[2]);
    return text;
}

DownloadsColumnWidths LoadDownloadsColumnWidths(const tw::RegistryStore& store) {
    // A missing value falls back to the formatted defaults, which parse back to the defaults.
    return ParseDownloadsColumnWidths(
        store.GetStringOr(ConnectionDialogKey(), kColumnsValue, FormatDownloadsColumnWidths(kDefaultDownloadsColumnWidths)));
}

bool SaveDownloadsColumnWidths(const DownloadsColumnWidths& widths, tw::RegistryStore& store) {
    return store.SetString(ConnectionDialogKey(), kColumnsValue, FormatDownloadsColumnWidths(widths));
}

DownloadsColumnWidths DownloadsColumnsAsOpened(const DownloadsColumnWidths& stored) {
    DownloadsColumnWidths opened = stored;
    int& status = opened[DownloadsList::kColumnStatus];
    // Only the status column is capped: a stored 200 opens at 148, and 120 stays 120.
    status = std::min(status, kDefaultDownloadsColumnWidths[DownloadsList::kColumnStatus]);
    return opened;
}

// ---------------------------------------------------------------- viewer copies

std::string ViewerCopyName(const std::string& path) {
    // "/t/page.html" gives "page.txt" and "/a.b/page" gives "page.txt". A leading dot is kept, so
    // ".x" gives ".x.txt". An empty last part, ".", or ".." (cut to ".") becomes "TKW.txt".
    const std::size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    if (name.empty() || name == ".") name = "TKW";
    return name + ".txt";
}

std::string PageViewerCopies::CopyForViewing(const std::string& page, std::string* error) {
    const auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return std::string();
    };
    // A page asked for again gets the copy made by its first call, without another copy.
    if (const auto it = m_copies.find(page); it != m_copies.end()) return it->second;

    tw::UniqueFd in(::open(page.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in) return fail(page + ": " + std::strerror(errno));
    std::string dirError;
    const std::string dir = tw::PrivateTempDir(&dirError);
    if (dir.empty()) return fail(dirError);

    std::string copy = dir + "/" + ViewerCopyName(page);
    // O_EXCL and O_NOFOLLOW create only a new file and never open through a symbolic link; 0600
    // gives access to the owner alone.
    tw::UniqueFd out(::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out && errno == EEXIST) {
        // The name is taken (by the copy of a page of the same name from elsewhere): a name of its own beside it.
        const std::string stem = copy.substr(0, copy.size() - 4);
        std::vector<char> templ(stem.begin(), stem.end());
        for (const char c : std::string("-XXXXXX.txt")) templ.push_back(c);
        templ.push_back('\0');
        out = tw::UniqueFd(::mkostemps(templ.data(), 4, O_CLOEXEC));
        if (out) copy.assign(templ.data());
    }
    // errno is that of the last failed open or mkostemps.
    if (!out) return fail(copy + ": " + std::strerror(errno));
    // A failed close counts as a failed copy as well; either way the partial copy is removed
    // before the error is returned.
    if (!CopyFileContents(in.Get(), out.Get()) || !out.Close()) {
        const std::string why = copy + ": " + std::strerror(errno);
        tw::RemoveTempFile(copy);
        return fail(why);
    }
    // Only a finished copy is remembered, so a failed page is tried again on the next call.
    m_copies.emplace(page, copy);
    return copy;
}

// Each copy is removed. A page is removed only when it lies directly in the private temporary
// folder: with dir "/t/p", "/t/p/x.html" goes, while "/t/p/s/x.html" and "/t/px.html" stay. When
// the folder's name comes back empty, no page is removed.
PageViewerCopies::~PageViewerCopies() {
    const std::string dir = tw::PrivateTempDir();
    for (const auto& [page, copy] : m_copies) {
        tw::RemoveTempFile(copy);
        // The download kept the page only for this window; nothing else removes it. Only our own
        // temporary files go, never a file elsewhere.
        if (!dir.empty() && page.size() > dir.size() && page.compare(0, dir.size() + 1, dir + "/") == 0 &&
            page.find('/', dir.size() + 1) == std::string::npos)
            tw::RemoveTempFile(page);
    }
}
