// The rows of the Downloads window without any widget: one row per running or failed quotation job,
// found by its item id, with the texts and the image each record gives it. The window binds a table
// model to it and repaints only what a record changed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/ItemId.h"

class DownloadStatusRecord;
struct GeneralOptions;
namespace tw {
class RegistryStore;
}

// The small image in front of a row.
enum class DownloadImage : int {
    kInitialized = 0,
    kWorking = 1,      // waiting, converting, extracting
    kConnecting = 2,   // connecting or connected
    kDownloading = 3,
    kFailed = 4,
};

struct DownloadRow {
    ItemId jobId = kNoItem;
    std::string threadId;   // the posting thread, "%lu"
    std::string itemName;
    std::string status;
    DownloadImage image = DownloadImage::kInitialized;
};

class DownloadsList {
public:
    enum Column { kColumnThread = 0, kColumnItem = 1, kColumnStatus = 2, kColumnCount = 3 };

    // Told before and after a row comes or goes (a table model must know before the rows change).
    class Observer {
    public:
        virtual ~Observer() = default;
        virtual void BeginRemoveRow(int row) = 0;
        virtual void EndRemoveRow() = 0;
        virtual void BeginAppendRow(int row) = 0;
        virtual void EndAppendRow() = 0;
    };
    void SetObserver(Observer* observer) { m_observer = observer; }

    // What one record did to the rows.
    struct Change {
        int removedRow = -1;       // a row that went (before anything was inserted)
        int insertedRow = -1;      // a row that came (at the end)
        int updatedRow = -1;       // a row whose status or image changed
        bool statusChanged = false;
        bool imageChanged = false;
        bool nowEmpty = false;     // the record's job finished and left the list empty
        // The record ended in a failed extraction whose page may be shown (when the option says so).
        bool failedExtraction = false;
    };

    // Applies one record of a list update (test updates never reach the window).
    Change Apply(const DownloadStatusRecord& record);
    // Deletes every row (another portfolio was opened).
    void Clear();

    int RowCount() const { return static_cast<int>(m_rows.size()); }
    const DownloadRow& Row(int row) const { return m_rows[static_cast<std::size_t>(row)]; }
    // The row of the job, -1 when it has none.
    int FindRow(ItemId jobId) const;

private:
    void RemoveRow(int row);

    std::vector<DownloadRow> m_rows;
    std::unordered_map<ItemId, int> m_rowOf;
    Observer* m_observer = nullptr;
};

// Whether the window shows the page of a failed extraction: only when the option is set, outside the
// update mode, and when the record names the file.
bool ShouldShowFileOnError(const DownloadStatusRecord& record, const GeneralOptions& options, bool updateMode);

// The column widths of the Downloads window ("ConnectionDialog"/"Columns", "84,134,148"). A width that
// is missing or not a positive number of pixels takes its default.
using DownloadsColumnWidths = std::array<int, DownloadsList::kColumnCount>;
inline constexpr DownloadsColumnWidths kDefaultDownloadsColumnWidths = {84, 134, 148};
DownloadsColumnWidths ParseDownloadsColumnWidths(const std::string& text);
std::string FormatDownloadsColumnWidths(const DownloadsColumnWidths& widths);
DownloadsColumnWidths LoadDownloadsColumnWidths(const tw::RegistryStore& store);
bool SaveDownloadsColumnWidths(const DownloadsColumnWidths& widths, tw::RegistryStore& store);
// The widths the window opens with. The status column stretches to the window's edge and is stored as wide as it
// was shown, so the width it comes with (from a window once widened, or one that an earlier version let grow) is
// only the least it may have: kept as such, it would reach past the edge of a window that opens at its own width.
// It opens no wider than its default, still filling what the other columns leave, and keeping its default width
// where they leave less (the list then scrolls). The other columns keep the widths the user gave them.
DownloadsColumnWidths DownloadsColumnsAsOpened(const DownloadsColumnWidths& stored);

// Private copies of the pages of failed extractions, made to be opened in the desktop's text viewer: the
// page file stays where it is (other jobs of the same page may still need it) and the viewer gets a copy
// whose name only changes the file name's extension to ".txt". Copies, and the pages they were made
// from, are removed when this object goes (at exit).
class PageViewerCopies {
public:
    PageViewerCopies() = default;
    PageViewerCopies(const PageViewerCopies&) = delete;
    PageViewerCopies& operator=(const PageViewerCopies&) = delete;
    ~PageViewerCopies();

    // The copy of `page` for the viewer (made once per page); "" with `error` set when it cannot be made.
    std::string CopyForViewing(const std::string& page, std::string* error = nullptr);
    std::size_t Count() const { return m_copies.size(); }

private:
    std::unordered_map<std::string, std::string> m_copies;  // page -> copy
};

// The name the viewer's copy of `path` gets: the last part of the path with its extension (from its last
// ".") replaced by ".txt"; a dot in a folder's name never counts.
std::string ViewerCopyName(const std::string& path);
