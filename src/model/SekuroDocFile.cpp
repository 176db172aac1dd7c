// The portfolio file of the document: the archive of the item list, plain or as the single entry of a zip
// archive, read whatever its form and written so that a failure never costs the previous file.
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/FileVersion.h"
#include "model/GeneralOptions.h"
#include "model/PortfolioArchive.h"
#include "model/SekuroDoc.h"
#include "model/SekuroDocInternal.h"
#include "platform/BulkAllocator.h"
#include "platform/SafeFile.h"
#include "platform/Spawn.h"
#include "platform/TempFiles.h"
#include "platform/Zip.h"
#include "resources/Strings.h"

namespace {

using sekurodoc::FormatText;
using sekurodoc::kModule;

constexpr int kDebug = LogLevel::Debug;
constexpr int kInfo = LogLevel::Info;
constexpr int kError = LogLevel::Error;

// The single entry of a zipped portfolio.
constexpr const char* kZipEntryName = "portfolio.tkw";
// The largest real portfolios unpack to tens of MB and pack no better than about 30:1 (a daily list of
// one unchanging price); an entry claiming more than either bound is refused before it is inflated.
constexpr size_t kMaxUnpackedPortfolio = size_t{512} << 20;
constexpr uint64_t kMaxPortfolioPackRatio = 256;

// What the user is told; "%1" stands for the file's title.
constexpr const char* kUnexpectedFormat = "Unexpected file format.";
constexpr const char* kFileNotFound =
    "%1\nCannot find this file.\nPlease verify that the correct path and file name are given.";
constexpr const char* kDiskFull = "Destination disk drive is full.";
constexpr const char* kReadDenied = "Unable to read from %1, it is opened by someone else.";
constexpr const char* kReadRefused = "Unable to read from %1: %2.";
constexpr const char* kChangedOnDisk =
    "%1 was changed by another program since it was opened or last saved; it was not replaced.";
constexpr const char* kWriteDenied = "Unable to write to %1, it is read-only or opened by someone else.";
constexpr const char* kFailedToOpen = "Failed to open document.";
constexpr const char* kFailedToSave = "Failed to save document.";
constexpr const char* kInvalidFilename = "Invalid filename.";
constexpr const char* kSendFailed = "The portfolio could not be handed to the mail program.";

// The program that hands a file to the user's mail program.
constexpr const char* kMailCommand = "xdg-email";

enum class FileOperation { open, save };

std::string FileTitle(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    return name.empty() ? path : name;
}

std::string WithTitle(const char* text, const std::string& path, const std::string& detail = "") {
    std::string out = text;
    const size_t at = out.find("%1");
    if (at != std::string::npos) out.replace(at, 2, FileTitle(path));
    const size_t detailAt = out.find("%2");
    if (detailAt != std::string::npos) out.replace(detailAt, 2, detail);
    return out;
}

std::string SystemErrorText(int code) {
    char buffer[256] = {};
    // The GNU form returns the text, which need not be in the buffer.
    return strerror_r(code, buffer, sizeof buffer);
}

// The file as one absolute name, so that "p.tkw" and "/home/ann/p.tkw" are seen as one.
std::string AbsolutePath(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute.lexically_normal().string();
}

// The message for a failed file operation, from the errno it failed with.
std::string FileErrorText(int code, FileOperation operation, const std::string& path, const char* fallback) {
    switch (code) {
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return WithTitle(kFileNotFound, path);
        case ENOSPC:
        case EDQUOT:
            return operation == FileOperation::save ? kDiskFull : fallback;
        case EACCES:
        case EPERM:
            // Refused by the file's rights, not held by anyone: say so.
            if (operation == FileOperation::open) return WithTitle(kReadRefused, path, SystemErrorText(code));
            return WithTitle(kWriteDenied, path);
        case EROFS:
        case ETXTBSY:
        case EWOULDBLOCK:
            return WithTitle(operation == FileOperation::open ? kReadDenied : kWriteDenied, path);
        default:
            return fallback;
    }
}

// The message for a failed save: the one its errno gives, followed by the system's words for it.
std::string SaveErrorText(int code, const std::string& path) {
    return tw::WithCause(FileErrorText(code, FileOperation::save, path, kFailedToSave), code);
}

}  // namespace

// ---------------------------------------------------------------- archive

void CSekuroDoc::Serialize(tw::Archive& ar) {
    MessageScope messages(*this);
    // The steps after loading change the investment history; its lock comes before the list's.
    std::lock_guard history(m_csHistory);
    std::lock_guard lock(m_mutexItems);
    if (ar.IsStoring()) {
        std::vector<CSekuro*> items;
        items.reserve(m_items.size());
        for (const auto& item : m_items) items.push_back(item.get());
        StoreItemList(ar, items);
        Log::Write(kInfo, kModule, "Finished saving file.");
        return;
    }

    // The whole list is read before any item joins the document, so a damaged file adds nothing.
    std::vector<std::unique_ptr<CSekuro>> loaded = LoadItemList(ar);
    ar.CheckInputWhole();
    for (auto& item : loaded) AppendItem(std::move(item));
    Log::Write(kInfo, kModule, "Finished loading file.");

    // The schema of the item read last; a file without items leaves that of the previous load.
    const int schema = g_nFileVersion;
    if (schema < 8) AddInvestmentHistoryItem();
    Log::Write(kInfo, kModule, "Init portfolio: checking cash account...");
    EnsureCashAccountItem();
    if (schema >= 13) {
        Log::Write(kInfo, kModule, "Init portfolio: updating recurring transactions...");
        for (const ItemId id : GetItemIds()) {
            // Completing the items may take long too; the open fails as a whole when stopped.
            if (StopRequested()) throw tw::ArchiveError(tw::ArchiveError::stopped, "loading stopped on request");
            CSekuro* item = FindItemLocked(id);
            if (item == nullptr || item->IsTransactionListEmpty()) continue;
            if (CheckRecurringTransactions(id)) {
                QueueMessage(FormatText("Successfully updated recurring\ninvestment transaction for\n'%s'.",
                                        item->m_strName.c_str()),
                             INotifier::kInformation);
            }
        }
    }
    Log::Write(kInfo, kModule, "Init portfolio: recalculating average investment price for all items...");
    for (const auto& item : m_items) {
        if (!item->IsTransactionListEmpty()) item->RecalculateAverageInvestPrice();
    }
}

// ---------------------------------------------------------------- open

bool CSekuroDoc::OnOpenDocument(const std::string& path) {
    MessageScope messages(*this);
    Log::Write(kDebug, kModule, "Loading file '%s'...", path.c_str());

    // The file arrives on a thread of its own while the items are read from what has come.
    std::unique_ptr<tw::ArrivingBytes> input;
    // Taken before the read: a change while reading counts as a change.
    const tw::FileStamp stampBeforeRead = tw::StampOf(path);
    const tw::FileResult read = tw::StartReadingWholeFile(path, input);
    if (!read) {
        Log::Write(kError, kModule, "%s", read.text.c_str());
        QueueMessage(FileErrorText(read.code, FileOperation::open, path, kFailedToOpen), INotifier::kExclamation);
        return false;
    }

    // Every zip archive starts with the local header of its first entry; a plain portfolio starts with
    // its item count and a class record, which never reads so. An archive is read whole before it is
    // unpacked, since its directory lies at its end.
    static constexpr uint8_t kZipSignature[4] = {'P', 'K', 3, 4};
    bool zipped = input->WaitFor(sizeof kZipSignature) >= sizeof kZipSignature &&
                  std::memcmp(input->Span().data(), kZipSignature, sizeof kZipSignature) == 0;
    if (zipped) {
        if (const std::string failed = input->Finish(); !failed.empty()) {
            Log::Write(kError, kModule, "%s", failed.c_str());
            QueueMessage(kFailedToOpen, INotifier::kExclamation);
            return false;
        }
    }

    if (!IsItemListEmpty()) {
        Log::Write(kDebug, kModule, "Deleting previous document...");
        DeleteContents();
        UpdateAllViews(kNoItem);
    }

    Log::Write(kInfo, kModule, "Checking file format '%s'...", path.c_str());
    if (zipped) {
        tw::ByteBlock packed = input->TakeBlock();
        std::string why;
        if (tw::IsZipArchive(packed)) {
            Log::Write(kInfo, kModule, "Unzipping document '%s'...", path.c_str());
            std::unique_ptr<tw::ArrivingBytes> unpacked;
            if (tw::StartUnzippingFirstEntry(packed, kMaxUnpackedPortfolio, unpacked, &why, kMaxPortfolioPackRatio)) {
                input = std::move(unpacked);
            } else {
                Log::Write(kError, kModule, "Cannot unpack '%s': %s", path.c_str(), why.c_str());
                zipped = false;
            }
        } else {
            zipped = false;
        }
        // Read as it is, which a damaged archive does not survive.
        if (!zipped) input = std::make_unique<tw::ArrivingBytes>(std::move(packed));
    }

    DeleteContents();
    SetModifiedFlag(true);
    const auto failedInput = [&](const std::string& why) {
        Log::Write(kError, kModule, "Failed to load '%s': %s", path.c_str(), why.c_str());
        DeleteContents();
        QueueMessage(zipped ? kUnexpectedFormat : kFailedToOpen, INotifier::kExclamation);
        return false;
    };
    try {
        BusyScope busy(m_hooks.busy);
        // An empty file is a portfolio without items: nothing is read and nothing completed.
        if (input->Size() != 0) {
            tw::Archive ar = tw::Archive::ForLoading(input->Span(), PortfolioClassRegistry());
            ar.SetArrival(input.get());
            // The file's bytes go while the lists fill, so a load holds little more than the portfolio.
            ar.SetInputRelease([&input](size_t n) { input->Release(n); });
            ar.SetStopFlag(m_hooks.stop);
            Serialize(ar);
        }
    } catch (const tw::ArchiveError& e) {
        if (e.cause() == tw::ArchiveError::stopped) {
            // Asked for by the user: no message box about the file.
            Log::Write(kInfo, kModule, "Loading '%s' stopped on request", path.c_str());
            DeleteContents();
            return false;
        }
        // Input that stopped arriving says why better than where the reading ran out of it.
        if (const std::string why = input->Finish(); !why.empty()) return failedInput(why);
        Log::Write(kError, kModule, "Failed to load '%s': %s", path.c_str(), e.what());
        DeleteContents();
        QueueMessage(kUnexpectedFormat, INotifier::kExclamation);
        return false;
    } catch (const std::exception& e) {
        // Out of memory, most likely: no file this program reads asks for more than its own size.
        Log::Write(kError, kModule, "Failed to load '%s': %s", path.c_str(), e.what());
        DeleteContents();
        QueueMessage(kFailedToOpen, INotifier::kExclamation);
        return false;
    }
    SetModifiedFlag(false);
    SetPathName(path);
    m_diskPath = AbsolutePath(path);
    m_diskStamp = stampBeforeRead;

    if (m_hooks.frame != nullptr) {
        const GeneralOptions& options = Options();
        if (options.Autoupdate) m_hooks.frame->StartUpdateTimer(options.UpdateIntervall);
        std::string title = FormatText("[%s] - Downloads", GetTitle().c_str());
        if (title.size() > 1023) title.resize(1023);
        m_hooks.frame->ResetDownloadsWindow(title);
    }
    return true;
}

// ---------------------------------------------------------------- save

bool CSekuroDoc::IsFileChangedOnDisk() const {
    if (m_diskPath.empty() || !m_diskStamp.exists) return false;
    const tw::FileStamp now = tw::StampOf(m_diskPath);
    return now.exists && now != m_diskStamp;
}

void CSekuroDoc::RememberFile(const std::string& path) {
    m_diskPath = AbsolutePath(path);
    m_diskStamp = tw::StampOf(path);
}

bool CSekuroDoc::OnSaveDocument(const std::string& path) {
    MessageScope messages(*this);
    m_saveError = 0;
    if (!path.empty() && AbsolutePath(path) == m_diskPath && IsFileChangedOnDisk()) {
        // Another program (another window, an update run) wrote the file: replacing it loses its work.
        Log::Write(kInfo, kModule, "'%s' was changed on disk since it was opened or last saved", path.c_str());
        const IDocumentPrompts::Answer answer =
            m_hooks.prompts ? m_hooks.prompts->AskOverwriteChangedFile(GetTitle()) : IDocumentPrompts::kCancel;
        if (answer != IDocumentPrompts::kYes) {
            Log::Write(kError, kModule, "Not saving over the changed file '%s'", path.c_str());
            if (m_hooks.prompts == nullptr) QueueMessage(WithTitle(kChangedOnDisk, path), INotifier::kExclamation);
            return false;
        }
    }
    if (!WritePortfolioFile(path)) return false;
    RememberFile(path);
    return true;
}

bool CSekuroDoc::WritePortfolioFile(const std::string& path) {
    MessageScope messages(*this);
    const bool zipped = Options().ZipFile != 0;
    if (zipped) {
        Log::Write(kInfo, kModule, "Saving portfolio as '%s' (compressed format)...", path.c_str());
    } else {
        Log::Write(kInfo, kModule, "Saving portfolio as '%s'  (standard format)...", path.c_str());
    }
    m_saveError = 0;
    if (path.empty()) {
        QueueMessage(kInvalidFilename, INotifier::kExclamation);
        return false;
    }

    const auto failed = [&](const std::string& text, int cause = 0) {
        m_saveError = cause;
        QueueMessage(text, INotifier::kExclamation);
        return false;
    };

    std::vector<uint8_t> archive;
    try {
        BusyScope busy(m_hooks.busy);
        // Sized once: growing by copies would hold several partial copies of a large portfolio at a time.
        ReserveArchiveBuffer(archive, GetItemsSnapshot());
        tw::Archive ar = tw::Archive::ForStoring(archive, PortfolioClassRegistry());
        Serialize(ar);
    } catch (const std::exception& e) {
        // Links nested too deeply to be read again, or out of memory.
        Log::Write(kError, kModule, "Cannot write the portfolio: %s", e.what());
        return failed(kFailedToSave);
    }

    std::vector<uint8_t> zip;
    if (zipped) {
        Log::Write(kDebug, kModule, "Zipping serialized archive to file '%s'...", path.c_str());
        std::string why;
        const bool packed = tw::ZipSingleEntry(kZipEntryName, archive, zip, &why);
        std::vector<uint8_t>().swap(archive);
        if (!packed) {
            Log::Write(kError, kModule, "Cannot zip the portfolio: %s", why.c_str());
            return failed(kFailedToSave);
        }
    }

    // A temporary file beside the target is renamed over it only when every byte is on the disk.
    const tw::FileResult written = tw::WriteFileAtomically(path, zipped ? zip : archive);
    if (!written) {
        Log::Write(kError, kModule, "%s", written.text.c_str());
        return failed(SaveErrorText(written.code, path), written.code);
    }
    if (zipped) Log::Write(kDebug, kModule, "Zip file successful!");
    SetModifiedFlag(false);
    return true;
}

// ---------------------------------------------------------------- send

bool CSekuroDoc::CanSendMail() {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::string dirs = path;
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string dir = dirs.substr(start, end - start);
        if (!dir.empty()) {
            const std::string candidate = dir + "/" + kMailCommand;
            if (::access(candidate.c_str(), X_OK) == 0) return true;
        }
        start = end + 1;
    }
    return false;
}

bool CSekuroDoc::OnFileSendMail() {
    MessageScope messages(*this);
    std::string file = GetPathName();
    if (IsModified() || file.empty()) {
        // The mail takes the portfolio as it is now, saved under its title in the private folder; the
        // document's own file and its modified state stay as they were. The mail program may read it when the
        // mail is sent, after this run has ended: it lies where no start removes it.
        std::string error;
        const std::string folder = tw::UserTempDir(&error);
        if (folder.empty()) {
            Log::Write(kError, kModule, "No folder for the mail attachment: %s", error.c_str());
            QueueMessage(kSendFailed, INotifier::kExclamation);
            return false;
        }
        std::string name = GetTitle();
        for (char& c : name) {
            if (c == '/' || static_cast<unsigned char>(c) < 0x20) c = '_';
        }
        if (name.empty() || name == "." || name == "..") name = "Untitled";
        const std::string ext = ".tkw";
        if (name.size() < ext.size() || strcasecmp(name.c_str() + name.size() - ext.size(), ext.c_str()) != 0) {
            name += ext;
        }
        file = folder + "/" + name;
        const bool wasModified = IsModified();
        // A copy for the mail: the document's own file stays the one it watches.
        const bool saved = WritePortfolioFile(file);
        SetModifiedFlag(wasModified);
        if (!saved) return false;
    }
    if (!tw::SpawnDetached({kMailCommand, "--attach", file})) {
        Log::Write(kError, kModule, "Cannot start %s", kMailCommand);
        QueueMessage(kSendFailed, INotifier::kExclamation);
        return false;
    }
    return true;
}
