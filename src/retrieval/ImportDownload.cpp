/*
 * Builds and runs the downloads of a historical quotation page. An address has its "[&chunk_N]"
 * placeholder removed and its time-frame placeholders filled in for each block. ImportBlockPlan
 * decides the blocks, and ImportDownload asks the document for one block at a time through an
 * ImportRunSink that tags each record with a run number. OnRecord takes the page files of the
 * first block and appends the files of each later block to them, then requests the next block.
 * Stop and Start bump the run number, so records still queued from an older run are ignored.
 */
#include "retrieval/ImportDownload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <system_error>
#include <utility>

#include "model/SekuroDoc.h"
#include "resources/ImportTexts.h"
#include "resources/Strings.h"
#include "retrieval/DownloadRecords.h"

namespace {

// String resource ids, passed to tw::LoadString for the file-not-found and loaded texts.
constexpr int IDS_FILE_NOT_FOUND = 40019;
constexpr int IDS_IMPORT_FILE_LOADED = 41003;
constexpr std::string_view kChunkOpen = "[&chunk_";
// A block after the first that adds no more than this over its three forms is an empty answer.
constexpr std::uint64_t kEmptyBlockBytes = 200;

void ReplaceAll(std::string& text, std::string_view find, const std::string& replacement) {
    // The search resumes after the inserted text, so a replacement that contains `find` is not
    // replaced again and the loop always ends.
    for (std::size_t at = text.find(find); at != std::string::npos; at = text.find(find, at + replacement.size()))
        text.replace(at, find.size(), replacement);
}

// The leading decimal number of `text` as the C library's atoi reads it, kept within the range of int.
long long LeadingNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Stops once the value is above the int maximum, so the long long cannot overflow:
        // "99999999999" stops after ten digits at 9999999999.
        if (value > std::numeric_limits<int>::max()) break;
    }
    return negative ? -value : value;
}

std::string ErrnoText(int code) { return std::error_code(code, std::generic_category()).message(); }

// Appends the file `from` to the file `to`; counts the bytes appended.
bool AppendFile(const std::string& from, const std::string& to, std::uint64_t& appended, std::string& error) {
    // The target is opened without O_CREAT, so it must already exist; both descriptors close when
    // their UniqueFd goes out of scope.
    tw::UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in) {
        error = ErrnoText(errno);
        return false;
    }
    tw::UniqueFd out(::open(to.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    if (!out) {
        error = ErrnoText(errno);
        return false;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(in.Get(), buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            // A read interrupted by a signal is retried rather than reported.
            if (errno == EINTR) continue;
            error = ErrnoText(errno);
            return false;
        }
        // write may accept only part of the buffer, so it is called until every byte of this read
        // is out.
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out.Get(), buffer + done, static_cast<std::size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR) continue;
                error = ErrnoText(errno);
                return false;
            }
            done += put;
        }
        // Counted only after the whole read has been written; bytes already appended when a later
        // read or write fails stay in the target for the caller to undo.
        appended += static_cast<std::uint64_t>(got);
    }
    // A closing error is reported too, because some write failures surface only at close.
    if (!out.Close()) {
        error = ErrnoText(errno);
        return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------- the address

std::string ExpandTimeFramePlaceholders(std::string_view url, const tw::DateTime& begin, const tw::DateTime& end) {
    std::string out(url);
    // An address without "[&" has no placeholders, so the replacements are skipped.
    if (out.find("[&") == std::string::npos) return out;
    const auto number = [](int value) { return tw::FormatText("%i", value); };
    // Every placeholder ends in "]" right after its own name, so "[&month_begin]" never matches
    // inside "[&month_begin-1]". Example: a begin of 5 March 2024 gives 5, 3, 2, 2024 and 24; an
    // invalid date gives -1, -1, -2, -1 and -1.
    for (const auto& [date, suffix] : {std::pair{&begin, "begin"}, std::pair{&end, "end"}}) {
        const bool valid = date->IsValid();
        const int day = valid ? date->GetDay() : -1;
        const int month = valid ? date->GetMonth() : -1;
        const int year = valid ? date->GetYear() : -1;
        const std::string s(suffix);
        ReplaceAll(out, "[&day_" + s + "]", number(day));
        ReplaceAll(out, "[&month_" + s + "]", number(month));
        ReplaceAll(out, "[&month_" + s + "-1]", number(month - 1));
        ReplaceAll(out, "[&year_" + s + "]", number(year));
        ReplaceAll(out, "[&year_" + s + "_short]", number(valid ? year % 100 : -1));
    }
    return out;
}

ChunkPlaceholder FindChunkPlaceholder(std::string_view url) {
    ChunkPlaceholder result;
    result.workingUrl = std::string(url);
    const std::size_t open = url.find(kChunkOpen);
    // A placeholder at the very start of the address does not count, and only the first one is
    // used.
    if (open == std::string_view::npos || open == 0) return result;
    const std::size_t close = url.find(']', open + kChunkOpen.size());
    if (close == std::string_view::npos) return result;
    // Examples: "[&chunk_90]" gives 90 days, "[&chunk_x]" and "[&chunk_0]" give kDefaultChunkDays
    // (200), and "[&chunk_99999]" is cut to kMaxChunkDays (36525).
    const long long days = LeadingNumber(url.substr(open + kChunkOpen.size(), close - open - kChunkOpen.size()));
    // A length that cannot make a block counts as none given.
    result.days = days <= 0 ? kDefaultChunkDays : static_cast<int>(std::min<long long>(days, kMaxChunkDays));
    result.found = true;
    // The whole placeholder, brackets included, is removed from the working address.
    result.workingUrl = std::string(url.substr(0, open)) + std::string(url.substr(close + 1));
    return result;
}

ImportBlockPlan::ImportBlockPlan(const tw::DateTime& begin, const tw::DateTime& end, int chunkDays)
    : m_begin(begin), m_end(end), m_chunkDays(chunkDays) {
    if (chunkDays > 0 && begin.IsValid() && end.IsValid()) {
        m_chunkMode = true;
        // Block 0 is set first, because whether it is already the last decides the mode.
        SetBlock(0);
        // The frame fits into one block: one request over the whole of it.
        if (m_block.last) m_chunkMode = false;
        return;
    }
    // Outside chunk mode there is a single block, number 1 and last, over the whole frame.
    m_block = ImportBlock{begin, end, 1, true};
}

void ImportBlockPlan::SetBlock(int offsetDays) {
    m_offsetDays = offsetDays;
    // Each block begins where the one before ended. Example: a frame of 200 days with blocks of 90
    // gives offsets 0, 90 and 180, numbers 1 to 3, and block 3 (180 to 270) is cut to end at day
    // 200.
    m_block.begin = m_begin.AddDays(offsetDays);
    m_block.end = m_block.begin.AddDays(m_chunkDays);
    m_block.number = offsetDays / m_chunkDays + 1;
    m_block.last = m_block.end >= m_end;
    if (m_block.last) m_block.end = m_end;
}

bool ImportBlockPlan::Advance(std::uint64_t blockBytes) {
    if (!m_chunkMode || m_block.last) return false;
    const bool empty = blockBytes <= kEmptyBlockBytes;
    // The limit check stops once block kMaxImportBlocks (21) is current, since its offset is 20
    // blocks in.
    if ((empty && m_dataArrived) || m_offsetDays >= (kMaxImportBlocks - 1) * m_chunkDays) return false;
    // Set only after the test, so an empty block is judged only against the blocks that came
    // before it.
    m_dataArrived = m_dataArrived || !empty;
    SetBlock(m_offsetDays + m_chunkDays);
    return true;
}

int ImportBlockPlan::LastNumber() const {
    ImportBlockPlan rest = *this;
    // The maximum byte count never counts as empty, so only the last block or the block limit ends
    // the copy; the real plan is untouched.
    while (rest.Advance(std::numeric_limits<std::uint64_t>::max())) {
    }
    return rest.Current().number;
}

std::vector<ImportBlock> PlanImportBlocks(const tw::DateTime& begin, const tw::DateTime& end, int chunkDays) {
    ImportBlockPlan plan(begin, end, chunkDays);
    std::vector<ImportBlock> blocks{plan.Current()};
    while (plan.Advance(std::numeric_limits<std::uint64_t>::max())) blocks.push_back(plan.Current());
    return blocks;
}

// ---------------------------------------------------------------- the download

ImportDownloadRecord::ImportDownloadRecord() = default;
// These are defined here, where DownloadStatusRecord is complete, because the unique_ptr member
// needs that type in order to destroy it.
ImportDownloadRecord::ImportDownloadRecord(std::uint64_t r, std::unique_ptr<DownloadStatusRecord> rec)
    : run(r), record(std::move(rec)) {}
ImportDownloadRecord::~ImportDownloadRecord() = default;
ImportDownloadRecord::ImportDownloadRecord(ImportDownloadRecord&&) noexcept = default;
ImportDownloadRecord& ImportDownloadRecord::operator=(ImportDownloadRecord&&) noexcept = default;

// Marks the records of one run on their way to the dialog; once detached it frees them at once.
class ImportRunSink : public tw::StatusSink<DownloadStatusRecord> {
public:
    ImportRunSink(std::uint64_t run, std::shared_ptr<ImportDownloadSink> target)
        : m_run(run), m_target(std::move(target)) {}

    void Post(std::unique_ptr<DownloadStatusRecord> record) override {
        // The mutex keeps Post and Detach from overlapping: once Detach returns, no record reaches
        // the target, and a dropped record is freed when `record` goes out of scope.
        std::lock_guard lock(m_mutex);
        if (m_target && record) m_target->Post(std::make_unique<ImportDownloadRecord>(m_run, std::move(record)));
    }
    void Detach() {
        std::lock_guard lock(m_mutex);
        m_target.reset();
    }

private:
    const std::uint64_t m_run;
    std::mutex m_mutex;
    std::shared_ptr<ImportDownloadSink> m_target;
};

// Stopping detaches the sink, so records that arrive after destruction reach no dialog.
ImportDownload::~ImportDownload() { Stop(); }

void ImportDownload::Start(const Request& request, std::shared_ptr<ImportDownloadSink> sink) {
    // Stop already bumps the run number, and the increment below gives the new run a number of its
    // own.
    Stop();
    m_request = request;
    const ChunkPlaceholder chunk = FindChunkPlaceholder(request.url);
    m_workingUrl = chunk.workingUrl;
    // With no placeholder the block length is 0, which means one request over the whole frame.
    m_plan = ImportBlockPlan(request.begin, request.end, chunk.found ? chunk.days : 0);
    m_runSink = std::make_shared<ImportRunSink>(++m_run, std::move(sink));
    m_running = true;
    // Reset so that the first block of this run replaces the earlier page; until then the old
    // files stay.
    m_firstBlockIn = false;
    RequestBlock();
}

void ImportDownload::RequestBlock() {
    const ImportBlock& block = m_plan.Current();
    // The time frame is filled in anew for each block, and BlockUrl() reports the result.
    m_blockUrl = ExpandTimeFramePlaceholders(m_workingUrl, block.begin, block.end);
    m_doc.StartUrlDownload(m_request.name, m_request.symbol, m_blockUrl, m_runSink);
}

void ImportDownload::Stop() {
    // Detaching stops further posting through the copy of the sink that the document may still
    // hold.
    if (m_runSink) m_runSink->Detach();
    m_runSink.reset();
    // Records of this run that are already on their way are recognised by the number and dropped.
    ++m_run;
    m_running = false;
}

ImportDownload::Outcome ImportDownload::Failed() {
    // The page files are not deleted, so a page loaded earlier stays.
    Stop();
    return Outcome::kFailed;
}

ImportDownload::Outcome ImportDownload::LoadedPartly(const std::string& reason) {
    const ImportBlock& failed = m_plan.Current();
    // Stop leaves the plan alone, so the order here does not matter. Example: block 3 of 5 failing
    // gives the "blocks missing" line with 3 and 5; the last block failing gives the "last block
    // missing" line.
    const int last = m_plan.LastNumber();
    m_status = tw::FormatText(text::import::kBlockFailed, failed.number, reason.c_str()) + "\r\n" +
               (failed.number == last ? tw::FormatText(text::import::kLastBlockMissing, last)
                                      : tw::FormatText(text::import::kBlocksMissing, failed.number, last));
    Stop();
    return Outcome::kLoadedPartly;
}

ImportDownload::Outcome ImportDownload::OnRecord(std::unique_ptr<ImportDownloadRecord> wrapped) {
    // A record that is not taken goes with the files it carries.
    if (!wrapped || !wrapped->record || !m_running || wrapped->run != m_run) return Outcome::kIgnored;
    DownloadStatusRecord& r = *wrapped->record;
    // A block after the first that fails leaves the blocks joined so far as the page.
    const bool joinedBefore = m_plan.ChunkMode() && m_firstBlockIn;
    switch (r.m_nState) {
    case DOWNLOAD_PROGRESS:
        m_status = m_plan.ChunkMode()
                       ? tw::FormatText(text::import::kDownloadingBlock, m_plan.Current().number, r.m_nKBRead)
                       : DownloadStatusText(r, false);
        return Outcome::kRunning;
    case DOWNLOAD_WAITING:
    case DOWNLOAD_EXTRACTING:
    case DOWNLOAD_CONVERTING:
        return Outcome::kRunning;
    case DOWNLOAD_FINISHED: break;
    case DOWNLOAD_NOT_FOUND:
    case DOWNLOAD_INVALID_VALUE:
    case DOWNLOAD_TEXT_NOT_FOUND:
        // A page download extracts nothing; should such a record come, it still ends the request.
        if (joinedBefore) return LoadedPartly(DownloadStatusText(r, false));
        m_status = DownloadStatusText(r, false);
        return Failed();
    case DOWNLOAD_ERROR: {
        std::string text;
        if (r.m_nDetail == DownloadDetail::kBadUrl) {
            text = text::import::kIncorrectImportUrl;
        } else if (r.m_nDetail == DownloadDetail::kFileNotFound) {
            text = tw::LoadString(IDS_FILE_NOT_FOUND) + r.m_szURL;
        } else {
            text = DownloadStatusText(r, false);
        }
        if (joinedBefore) return LoadedPartly(text);
        // An empty text keeps the previous status instead of blanking it.
        if (!text.empty()) m_status = std::move(text);
        return Failed();
    }
    case DOWNLOAD_ABORTED:
        // An abort always ends the run as failed, even after blocks have been joined.
        m_status = DownloadStatusText(r, false);
        return Failed();
    default:
        // States from initialized through connected update the status; any other state keeps the
        // run going without changing it.
        if (r.m_nState >= DOWNLOAD_INITIALIZED && r.m_nState <= DOWNLOAD_CONNECTED)
            m_status = DownloadStatusText(r, false);
        return Outcome::kRunning;
    }

    // A block has arrived.
    std::uint64_t blockBytes = 0;
    if (!m_firstBlockIn) {
        // The page of an earlier load makes way for this one only now.
        DeleteFiles();
        // The page takes the first block's three files, and any earlier page was dropped just
        // above.
        m_files[kRaw] = tw::ScopedTempFile(r.m_szFile);
        m_files[kSemiHtml] = tw::ScopedTempFile(r.m_szSemiHtmlFile);
        m_files[kTextOnly] = tw::ScopedTempFile(r.m_szThirdFile);
        r.TakeFiles();
        // The address actually fetched, time frame filled in; after a join it becomes the
        // request's address with its placeholders.
        m_address = r.m_szURL;
        m_firstBlockIn = true;
        // Whether the first block brought anything decides how a later empty one counts.
        for (const tw::ScopedTempFile& file : m_files) {
            if (file.Path().empty()) continue;
            std::error_code ec;
            // A missing or unreadable file adds nothing, because the error_code form of file_size
            // does not throw.
            const std::uintmax_t size = std::filesystem::file_size(file.Path(), ec);
            if (!ec) blockBytes += size;
        }
    } else {
        std::string error;
        if (!JoinBlock(r, blockBytes, error))
            return LoadedPartly(tw::FormatText(text::import::kJoinFailed, error.c_str()));
        m_address = m_request.url;
    }
    // For example, a first block totalling 150 bytes over its forms counts as empty but does not
    // stop the run; a later block of 150 bytes after a full one ends it as complete.
    if (m_plan.Advance(blockBytes)) {
        RequestBlock();
        return Outcome::kRunning;
    }
    Stop();
    // The status is set after Stop, and Stop leaves it alone.
    m_status = tw::LoadString(IDS_IMPORT_FILE_LOADED);
    return Outcome::kLoaded;
}

bool ImportDownload::JoinBlock(DownloadStatusRecord& record, std::uint64_t& appended, std::string& error) {
    const std::string* parts[3] = {&record.m_szFile, &record.m_szSemiHtmlFile, &record.m_szThirdFile};
    // What the page was before this block, so that a failure leaves it whole.
    off_t sizes[3] = {0, 0, 0};
    for (int f = 0; f < 3; ++f) {
        struct stat st {};
        // A form the page lacks keeps size 0 and is skipped below.
        if (!m_files[f].Path().empty() && ::stat(m_files[f].Path().c_str(), &st) == 0) sizes[f] = st.st_size;
    }
    for (int f = 0; f < 3; ++f) {
        // A form missing from either the block or the page is left out of the join.
        if (parts[f]->empty() || m_files[f].Path().empty()) continue;
        if (!AppendFile(*parts[f], m_files[f].Path(), appended, error)) {
            // Every form up to and including the failing one is cut back, since the failing one
            // may have been partly written.
            for (int g = 0; g <= f; ++g)
                if (!m_files[g].Path().empty()) (void)::truncate(m_files[g].Path().c_str(), sizes[g]);
            return false;
        }
    }
    // The block's own files go with its record.
    return true;
}

const std::string& ImportDownload::File(Form form) const { return m_files[form].Path(); }

std::string ImportDownload::ViewCopy(Form form, std::string_view extension, std::string* error) {
    const std::string& source = m_files[form].Path();
    // A form with no page file gives no copy, and no error text is set.
    if (source.empty()) return {};
    std::filesystem::path target(source);
    // Example: "/tmp/page.tmp" with ".html" becomes "/tmp/page.html", beside the source.
    target.replace_extension(extension);
    std::string path = target.string();
    std::string why;
    // O_TRUNC empties an earlier copy, so the append that follows rewrites it; O_NOFOLLOW refuses
    // a symbolic link as the target, and the new file is readable only by its owner.
    if (!tw::UniqueFd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600))) {
        why = ErrnoText(errno);
    } else if (std::uint64_t copied = 0; !AppendFile(source, path, copied, why)) {
        tw::RemoveTempFile(path);  // a copy cut short (a full disk, the file size limit) is no copy
    }
    if (!why.empty()) {
        if (error) *error = why;
        return {};
    }
    bool known = false;
    // The same path is registered only once, so a repeated view copy has a single owner that
    // deletes it.
    for (const tw::ScopedTempFile& copy : m_viewCopies) known = known || copy.Path() == path;
    if (!known) m_viewCopies.emplace_back(path);
    return path;
}

void ImportDownload::DeleteFiles() {
    // Replacing each file with an empty ScopedTempFile releases the old one, and File() then
    // returns "".
    for (tw::ScopedTempFile& file : m_files) file = tw::ScopedTempFile();
    m_address.clear();
    m_viewCopies.clear();
}
