// Fetching a historical quotation list for the import dialog. The address may carry the time frame
// ("[&day_begin]", "[&year_end_short]", ...) and a block length ("[&chunk_N]"): a server that limits the
// span it answers is asked block after block, and the blocks are joined into one page, kept in its three
// forms (as downloaded, semi-HTML, text only) like every page of a dialog.
//
// One block is requested at a time; the next is asked for from the record of the previous one, on the
// user-interface thread. A new start replaces the run before it: records of an older run are freed
// unread, with the files they carry.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DateTime.h"
#include "platform/StatusSink.h"
#include "platform/TempFiles.h"

class CSekuroDoc;
class DownloadStatusRecord;
class ImportRunSink;

// ---------------------------------------------------------------- the address

// `url` with every time-frame placeholder replaced by a plain number ("%i", no leading zeros): day, month,
// month counted from 0 ("-1"), year and year modulo 100 ("_short") of `begin` and of `end`. An invalid
// date counts its day, month and year as -1.
std::string ExpandTimeFramePlaceholders(std::string_view url, const tw::DateTime& begin, const tw::DateTime& end);

// Blocks without a usable length are this long.
inline constexpr int kDefaultChunkDays = 200;
// Longer blocks are cut to a century: a length of that size already fetches any real time frame in one go,
// and the block arithmetic stays far from overflow.
inline constexpr int kMaxChunkDays = 36525;
// No import asks for more blocks than this.
inline constexpr int kMaxImportBlocks = 21;

struct ChunkPlaceholder {
    bool found = false;     // "[&chunk_" stands after the first character and is closed by "]"
    int days = 0;           // the block length, kDefaultChunkDays for none, 0, a negative or no number
    std::string workingUrl; // the address without the placeholder (the address itself when not found)
};

// Looks for "[&chunk_N]" in `url`.
ChunkPlaceholder FindChunkPlaceholder(std::string_view url);

// One request of an import.
struct ImportBlock {
    tw::DateTime begin;
    tw::DateTime end;
    int number = 1;     // counted from 1
    bool last = false;  // reaches the end of the time frame
};

// Which blocks a time frame is fetched in. Blocks of `chunkDays` days are counted from the begin, each
// beginning where the one before ended; the block that reaches the end of the frame ends there and is the
// last. A frame no longer than one block is a single request over the whole frame (chunk mode off), as is
// every frame with `chunkDays` 0 or an invalid begin or end.
class ImportBlockPlan {
public:
    ImportBlockPlan(const tw::DateTime& begin, const tw::DateTime& end, int chunkDays);

    bool ChunkMode() const { return m_chunkMode; }
    const ImportBlock& Current() const { return m_block; }
    int ChunkDays() const { return m_chunkDays; }

    // The current block has been joined, bringing `blockBytes` over its three forms. Moves on to the next
    // block and returns true, or returns false when the page is complete: the last block is in, the block
    // limit is reached, or a block brought 200 bytes or fewer (an empty answer) after an earlier one brought
    // more. Empty answers before that are a security not yet listed at the start of the frame.
    bool Advance(std::uint64_t blockBytes);
    // The number of the last block, when every block from the current one on brings a full answer.
    int LastNumber() const;

private:
    void SetBlock(int offsetDays);

    tw::DateTime m_begin;
    tw::DateTime m_end;
    int m_chunkDays = 0;
    bool m_chunkMode = false;
    int m_offsetDays = 0;
    bool m_dataArrived = false;
    ImportBlock m_block;
};

// The blocks of a frame when every block brings a full answer.
std::vector<ImportBlock> PlanImportBlocks(const tw::DateTime& begin, const tw::DateTime& end, int chunkDays);

// ---------------------------------------------------------------- the download

// A record of an import download, marked with the run it belongs to.
struct ImportDownloadRecord {
    std::uint64_t run = 0;
    std::unique_ptr<DownloadStatusRecord> record;

    ImportDownloadRecord();
    ImportDownloadRecord(std::uint64_t r, std::unique_ptr<DownloadStatusRecord> rec);
    ~ImportDownloadRecord();
    ImportDownloadRecord(ImportDownloadRecord&&) noexcept;
    ImportDownloadRecord& operator=(ImportDownloadRecord&&) noexcept;
};
using ImportDownloadSink = tw::StatusSink<ImportDownloadRecord>;

class ImportDownload {
public:
    // Page forms, as the conversion of the import dialog numbers them.
    enum Form { kRaw = 0, kSemiHtml = 1, kTextOnly = 2 };

    enum class Outcome {
        kRunning,       // the status may have changed; the download goes on
        kLoaded,        // the page is complete
        kLoadedPartly,  // a block after the first failed: the blocks joined so far are the page, and the
                        // status names the block and why
        kFailed,        // the first (or only) block failed or the run was aborted; earlier files stay
        kIgnored,       // a record of a run that was replaced or stopped
    };

    struct Request {
        std::string url;     // with all its placeholders
        std::string name;    // for "[&name]"
        std::string symbol;  // for "[&symbol]"
        tw::DateTime begin;
        tw::DateTime end;
    };

    explicit ImportDownload(CSekuroDoc& doc) : m_doc(doc) {}
    ~ImportDownload();
    ImportDownload(const ImportDownload&) = delete;
    ImportDownload& operator=(const ImportDownload&) = delete;

    // Starts a run with its first block; its records (each block's) go to `sink`, marked with the run.
    void Start(const Request& request, std::shared_ptr<ImportDownloadSink> sink);
    // One record; the status and the files follow it, and the next block is asked for.
    Outcome OnRecord(std::unique_ptr<ImportDownloadRecord> record);
    // Ends the current run where it stands: its later records are dropped.
    void Stop();
    bool Running() const { return m_running; }

    const std::string& StatusText() const { return m_status; }
    void SetStatusText(std::string text) { m_status = std::move(text); }
    // Whether the run works in blocks, and the block being fetched.
    bool ChunkMode() const { return m_plan.ChunkMode(); }
    const ImportBlock& CurrentBlock() const { return m_plan.Current(); }
    // The address of the block being fetched, time frame filled in.
    const std::string& BlockUrl() const { return m_blockUrl; }

    // The page files; "" while none has been loaded.
    const std::string& File(Form form) const;
    // Where the page files came from, as the user knows the list: the address of the one request that loaded
    // them, its item and time-frame placeholders filled in; for a page joined from blocks, the address as the
    // request gave it, whose placeholders stand for the blocks. "" while none has been loaded.
    const std::string& Address() const { return m_address; }
    // A copy of a page form beside it whose name ends in `extension` (".html", ".txt") for a viewer;
    // "" when it could not be made. The copy goes with the page files.
    std::string ViewCopy(Form form, std::string_view extension, std::string* error = nullptr);
    // Removes the page files and their copies.
    void DeleteFiles();

private:
    void RequestBlock();
    // Joins a later block's files to the page; false (and the page as it was) when that failed.
    bool JoinBlock(DownloadStatusRecord& record, std::uint64_t& appended, std::string& error);
    // The first (or only) block failed, or the run was aborted.
    Outcome Failed();
    // A block after the first failed for `reason`: the blocks joined so far are the page.
    Outcome LoadedPartly(const std::string& reason);

    CSekuroDoc& m_doc;
    Request m_request;
    std::string m_workingUrl;
    ImportBlockPlan m_plan{tw::DateTime::Invalid(), tw::DateTime::Invalid(), 0};
    std::string m_blockUrl;
    std::uint64_t m_run = 0;
    bool m_running = false;
    bool m_firstBlockIn = false;
    std::shared_ptr<ImportRunSink> m_runSink;
    std::string m_status;
    tw::ScopedTempFile m_files[3];
    std::string m_address;
    std::vector<tw::ScopedTempFile> m_viewCopies;
};
