// The portfolio document: owns the items, offers every change of the portfolio as one operation, keeps
// the investment history and the built-in items, stores downloaded quotations and carries the state that
// the downloads share with it (updating flags, the slots for page transfers).
//
// Items are named by their item id (model/ItemId.h): an id outlives its item, so an operation handed the
// id of an item that has gone finds nothing and returns its empty result (kNoItem, -1, false, an empty
// list). Every operation runs on the user-interface thread. Locks, where more than one is needed, are
// taken in this order: the history lock, the item-list lock, an item's quotation lock, its transaction
// lock; all are re-entrant.
//
// Messages for the user are queued while an operation runs and handed to the notifier when the outermost
// document operation returns, after its locks are released.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model/DocumentHooks.h"
#include "model/ItemId.h"
#include "model/ItemProperties.h"
#include "model/Kurs.h"
#include "model/Notifier.h"
#include "model/PortfolioArchive.h"
#include "model/SekuroItem.h"
#include "model/Transaction.h"
#include "platform/Archive.h"
#include "platform/SafeFile.h"
#include "platform/DateTime.h"
#include "platform/Sync.h"
#include "platform/ThreadRegistry.h"
#include "retrieval/DownloadPool.h"
#include "retrieval/ServerSettings.h"

struct GeneralOptions;
class CDownloadParam;

class CSekuroDoc {
public:
    // Reads the option NumberDownloads once, here, for the size of the download semaphore (at least 1).
    explicit CSekuroDoc(const DocumentHooks& hooks = {});
    virtual ~CSekuroDoc();
    CSekuroDoc(const CSekuroDoc&) = delete;
    CSekuroDoc& operator=(const CSekuroDoc&) = delete;

    // ================================================================ hooks and document state
    // Replaces the hooks (the user interface wires them once its windows exist). The download semaphore
    // keeps its size.
    void SetHooks(const DocumentHooks& hooks) { m_hooks = hooks; }
    const DocumentHooks& GetHooks() const { return m_hooks; }
    // Whether the stop flag of the hooks is set: a long load or export then ends early.
    bool StopRequested() const { return m_hooks.stop != nullptr && m_hooks.stop->load(std::memory_order_relaxed); }
    // The program's options as the hooks give them, else the defaults.
    const GeneralOptions& Options() const;
    const IListSettings& GetListSettings() const;

    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool modified = true) { m_bModified = modified; }
    const std::string& GetPathName() const { return m_strPathName; }
    // Also sets the title to the file's name.
    void SetPathName(const std::string& path);
    const std::string& GetTitle() const { return m_strTitle; }
    void SetTitle(const std::string& title) { m_strTitle = title; }

    // Refreshes the views: kNoItem for everything, else what shows the item.
    void UpdateAllViews(ItemId hint = kNoItem, bool includeChart = true);

    // Queues a message for the user; it is shown once the outermost document operation has returned.
    void QueueMessage(const std::string& text, INotifier::Icon icon);
    // The same, ahead of every message queued so far: a warning about an operation's outcome that the
    // user reads before the operation's news.
    void QueueMessageFirst(const std::string& text, INotifier::Icon icon);

    // Marks a document operation: messages queued while any scope is open are handed to the notifier when
    // the outermost one closes. Open it before taking a lock, so the messages come after the release.
    class MessageScope {
    public:
        explicit MessageScope(CSekuroDoc& doc) : m_doc(doc) { ++m_doc.m_nMessageDepth; }
        ~MessageScope();
        MessageScope(const MessageScope&) = delete;
        MessageScope& operator=(const MessageScope&) = delete;

    private:
        CSekuroDoc& m_doc;
    };

    // ================================================================ item list
    CSekuro* GetItem(ItemId id) const;
    CSekuro* GetItemAt(ItemId id) const { return GetItem(id); }
    // Empty for an id without item.
    std::string GetItemName(ItemId id) const;
    int GetItemCount() const;
    // The first item's id, kNoItem for an empty list.
    ItemId GetFirstItemPosition() const;
    // The item of `id` (null for kNoItem or an item that has gone); `id` moves on to the next item's id,
    // kNoItem after the last.
    CSekuro* GetNextItem(ItemId& id) const;
    bool IsItemListEmpty() const;
    // Compares the pointer with the items; it is never dereferenced.
    bool ContainsItem(const CSekuro* item) const;
    bool ContainsItem(ItemId id) const;
    ItemId FindCashAccountItem() const;
    ItemId FindInvestmentHistoryItem() const;
    // The ids in list order.
    std::vector<ItemId> GetItemIds() const;
    // A snapshot of the list; the pointers stay valid while their items are in the document.
    CSKVector GetItemsSnapshot() const;
    // Holds the item-list lock for a caller that walks the list with GetNextItem.
    std::unique_lock<std::recursive_mutex> LockItems() const { return std::unique_lock(m_mutexItems); }

    // Appends the item (its updating flag cleared), marks the document modified and refreshes the views.
    // Returns its id; kNoItem for a null item.
    ItemId AddItem(std::unique_ptr<CSekuro> item);
    // Appends without marking or refreshing anything (loading, built-in items). kNoItem for a null item.
    ItemId AppendItem(std::unique_ptr<CSekuro> item);
    // Removes and deletes the item after repairing the links to it; modified, views. Does not look at the
    // updating flag.
    void DeleteItem(ItemId id);
    // Deletes every listed item that is in the document and is neither updating nor a built-in item, with
    // one link repair and one refresh; modified, views even when nothing was deleted.
    void DeleteItems(const std::vector<ItemId>& ids);
    // A formula link that is none or names an item not in the document becomes the item itself; an
    // exchange link that is none or names such an item becomes none, with conversion switched off.
    void RepairItemLinks();
    // The item whose link identity is `identity`; kNoItem when none has it (0 names none).
    ItemId FindItemByLinkIdentity(uint32_t identity) const;
    // Appends items that came through the clipboard, with one refresh; returns their ids in list order.
    // Each takes a name no item of the document has (ignoring case), becomes an ordinary item and reads
    // its own figures for x. Links to another pasted item stay; the others are repaired: with
    // `trustLinkIdentities` the back-up identity finds the linked item in the document, else, or when it
    // has gone, a formula link reads the item itself and an exchange link becomes none with conversion
    // switched off. The linked copies that came along are dropped. No items: nothing marked or refreshed.
    std::vector<ItemId> PasteItems(LoadedItemList pasted, bool trustLinkIdentities);
    // The close of the cash account's latest quotation; 0 without cash account or quotation.
    double GetCashAccountBalance() const;
    // Removes and deletes every item.
    void DeleteContents();

    // ================================================================ updating state
    // True also when the id names no item.
    bool IsItemUpdating(ItemId id) const;
    void MarkItemUpdating(ItemId id);
    // Clears the item's flag (if it is there); when no item is updating any more the abort request is
    // withdrawn.
    void ClearItemUpdating(ItemId id);
    // The same for an item pointer (null: only the withdrawal check), for callers that hold the lock.
    void ClearItemUpdatingUnlocked(CSekuro* item);
    bool IsAnyItemUpdating() const;
    // The slots that bound the page transfers of list updates; shared with the download threads.
    const std::shared_ptr<tw::CountingSemaphore>& GetDownloadSemaphore() const { return m_semDownloads; }

    // ================================================================ item operations
    // Copies of the item's lists; empty for an id without item. The transaction copy first creates the
    // item's due recurring transactions.
    std::vector<CKurs> GetQuotationListCopy(ItemId id) const;
    std::vector<CTransaction> GetTransactionListCopy(ItemId id);
    // Every item's transactions merged by date, each carrying its item's id and its index there.
    std::vector<CTransaction> GetAllTransactions() const;

    // The item sheet's values: texts, download flag, the quote-server definition (all but the reserved
    // fields and the symbol texts) and the properties; recalculates the investment figures; modified, views.
    void SetItemProperties(ItemId id, const std::string& name, const std::string& symbol,
                           const std::string& category, const std::string& note, bool download,
                           const ServerSettings& settings, const ItemProperties& properties);
    void SetItemServerSettings(ItemId id, const ServerSettings& settings);
    // The time frame of the item's chart (what zooming the chart changes): both limits with their dates.
    // Modified and the views refreshed with the item as hint; false without item.
    bool SetItemChartTimeFrame(ItemId id, bool begin, const tw::DateTime& beginDate, bool end,
                               const tw::DateTime& endDate);
    // Recalculates the item's units, average price and break-even from its transactions and refreshes the
    // views (what closing its sheet without OK does).
    void RecalculateInvestmentFigures(ItemId id);
    // The same for items that something dated ahead came due in (a buy or a sale now counts): their figures
    // follow the clock, nothing stored changes, so nothing is marked and no view refreshed (the caller shows
    // what came due).
    void RecalculateInvestmentFiguresAtDue(const std::vector<ItemId>& ids);

    // Stores a copy; with `updateViews` marks modified and refreshes the item's row (and the investment
    // history's when it changed). The new index, -1 without item.
    int AddQuotation(ItemId id, const CKurs& quotation, bool onePerDay, bool updateViews);
    bool DeleteQuotationAt(ItemId id, int index);
    bool DeleteAllQuotations(ItemId id);
    bool DeleteQuotationsInRange(ItemId id, const tw::DateTime& from, const tw::DateTime& to);
    bool ThinOutQuotations(ItemId id, int mode);
    // The replacement's new index; -1 (and nothing marked) without item or quotation at the index.
    int ReplaceQuotationAt(ItemId id, int index, const CKurs& quotation);

    int AddTransaction(ItemId id, const CTransaction& transaction);
    // False, with nothing marked or refreshed, when the index holds no transaction.
    bool DeleteTransactionAt(ItemId id, int index);
    int ReplaceTransactionAt(ItemId id, int index, const CTransaction& transaction);
    // Empties every transaction list, rebuilds the cash balance and the investment history once.
    void DeleteAllTransactions();
    // Empties the item's transaction list with one rebuild and one refresh; the mirrors in the cash account
    // stay. False, with nothing marked, for an item without transactions.
    bool DeleteAllTransactions(ItemId id);

    // ================================================================ transaction rules
    // Creates every due instance of the item's recurring transactions, each mirrored in the cash account
    // while the option AutoCreateCashAccountTransactions is on (or, for the cash account itself, its balance
    // rebuilt); either way the investment history follows, and the portfolio is marked modified and the views
    // refreshed. True when one was created.
    bool CheckRecurringTransactions(ItemId id);
    // Adds the cash-account credit or debit that mirrors an investment transaction and tells the user.
    // False (and no message) when it could not be added.
    bool AddCashAccountTransaction(const CTransaction& transaction, const std::string& itemName, bool updated);
    // The same for several transactions of one item: the mirrors join the cash account together, with one
    // rebuild of its balance and one message per kind (credit, debit).
    bool AddCashAccountTransactions(const std::vector<CTransaction>& transactions, const std::string& itemName,
                                    bool updated);
    // Deletes the mirror of `oldTransaction` (when found) and adds the mirror of `newTransaction`, which names
    // `itemName`. Of the mirrors of that day, kind and amount the one that names `itemName` goes, else one that
    // names `formerName` (what the item was called when the mirror was made; empty: nothing), else the first.
    void ReplaceCashAccountTransaction(const std::string& itemName, const CTransaction& oldTransaction,
                                      const CTransaction& newTransaction, const std::string& formerName = {});
    void DeleteCashAccountTransaction(const std::string& itemName, const CTransaction& oldTransaction,
                                      const CTransaction& newTransaction) {
        ReplaceCashAccountTransaction(itemName, oldTransaction, newTransaction);
    }

    // ================================================================ investment history
    // The portfolio's value now; false when no item counted. The date is that of the latest quotation or
    // transaction that went into it.
    bool GetPortfolioValue(CKurs& out) const;
    // Appends or adjusts the latest entry of the investment history.
    void UpdateSumInvestValue();
    // Rebuilds the whole investment history from every item's quotations and transactions.
    void RecomputeSumInvestValueHistory();

    // ================================================================ built-in items
    bool OnNewDocument();
    // Gives a portfolio without a cash-account item one: the last item named "Liquidity...", else a new one.
    void EnsureCashAccountItem();
    void AddInvestmentHistoryItem();
    // An exchange-rate item for two currency texts such as "Euro (EUR)"; its id.
    ItemId CreateCurrencyItem(const std::string& from, const std::string& to);
    // The quote-server template an exchange-rate item downloads by.
    static const char* CurrencyTemplateName();
    // A new ordinary item with the given values and the quote-server template of the user's country.
    ItemId CreateItemForLocalCountry(const std::string& name, const std::string& symbol,
                                     const std::string& category, const std::string& note, bool download,
                                     const ServerSettings& settings, const ItemProperties& properties);
    // The template that a country text selects.
    static std::string TemplateForCountry(const std::string& country);
    // The currency code in a currency text ("Euro (EUR)" -> "EUR").
    static std::string CurrencyCode(const std::string& text);

    // ================================================================ downloaded quotations
    // Takes over a downloaded quotation for the item and stores it (converted by the item's exchange-rate
    // item when it has one) unless the item has gone or an abort is pending; always ends the item's
    // updating state.
    void SKKursThreadUpdate(ItemId id, std::unique_ptr<CKurs> quotation);

    // ================================================================ closing
    // Restarts the update timer when the periodic update is on, withdraws the abort request, empties
    // the document.
    void OnCloseDocument();
    // Whether the main window may close: asks to save, or saves silently with AutosaveOnExit.
    bool CanCloseFrame();
    // Asks whether to save a modified document; false when the user cancelled or the save failed.
    bool SaveModified();
    // Saves to the document's file (asking for one when it has none); false when that failed.
    bool DoFileSave();

    // ================================================================ portfolio file (SekuroDocFile.cpp)
    // Stores the item list, or loads it and completes the portfolio: the investment-history item for
    // files from before it existed, the cash account, due recurring transactions, the investment figures.
    // Loading throws tw::ArchiveError for a malformed archive before any item joins the document.
    void Serialize(tw::Archive& ar);
    // Reads the portfolio at `path`, a zip archive (its first entry) or the archive itself; an empty file
    // is a portfolio without items. On success the document takes the path and is not modified. A file
    // that cannot be read leaves the document as it was; a malformed one leaves it empty. Either failure
    // is reported to the user.
    virtual bool OnOpenDocument(const std::string& path);
    // Writes the portfolio to `path`, zipped as the single entry "portfolio.tkw" when the option ZipFile is
    // set; false after a failure, which is reported, leaves the old file as it was and the document
    // modified. Over the file the document was read from or last written to, when another program has
    // changed it since, it first asks; any answer but Yes (and no one to ask) writes nothing.
    virtual bool OnSaveDocument(const std::string& path);
    // The errno that made the last save fail, whose words its message ends with; 0 after a save that
    // succeeded or failed without one (a changed file kept, a portfolio that could not be stored).
    int LastSaveError() const { return m_saveError; }
    // Whether the file the document was last read from or written to has been changed by someone else
    // since then (false when it is gone or the document has no file).
    bool IsFileChangedOnDisk() const;
    // Hands the portfolio file to the user's mail program as an attachment. A modified or untitled
    // document is first saved under its title in the private temporary folder; the modified flag stays
    // as it was. False (reported) when that save or the start of the mail program failed.
    bool OnFileSendMail();
    // Whether a mail program can be started (the send command is offered).
    static bool CanSendMail();

    // ================================================================ item figures (SekuroDocFigures.cpp)
    // The item's ApplyFunction on a copy of `formula`; modified and views when it changed quotations.
    // False without item.
    bool ApplyFunction(ItemId id, int first, int last, const std::string& formula);
    // The item's conversion by the rate item; modified and views when done. False when either is missing.
    bool ConvertByExchangeRate(ItemId id, ItemId rateId);
    // CSekuro::Compare of the two items for a list column under the list settings; 0 when either id
    // names no item.
    int CompareItems(ItemId first, ItemId second, int column) const;
    // Sorts ids in the order of CompareItems (reversed with `reverse`), each item's figure computed once;
    // ids without item rank below every item, equal ones keep their order.
    void SortItemIds(std::vector<ItemId>& ids, int column, bool reverse) const;

    // ================================================================ exports and import
    // (SekuroDocExport.cpp, SekuroDocImport.cpp)
    // Writes every item's quotations as semicolon-separated lines, items sorted by name. Nothing is
    // written for an empty portfolio. A failed write leaves any old file as it was and queues "File could
    // not be saved (%i)" with the errno and its words; false then. No message on success.
    bool FileExportQuotations(const std::string& path);
    // Writes the portfolio as BIFF2 worksheets (a path containing ".xls", any case; further files
    // "<name>_<n>.xls" when the columns run out) or else as semicolon-separated text. False after a
    // failure, which the user is told of.
    bool ExportPortfolio(const std::string& path);
    // Reads a historical quotation list from `path` by the translated format `expression` and stores what
    // lies between `begin` and `end` in the item, converted by its exchange-rate item. With `showDialog`
    // the range hook (DocumentHooks::importRange) lets the user narrow the found range; without it,
    // begin and end are put in order, widened to whole days and written back. False when the item has
    // gone, nothing was found or the user cancelled.
    bool ImportQuotations(ItemId id, const std::string& path, const std::string& expression, int openGroup,
                          int closeGroup, int highGroup, int lowGroup, int volumeGroup, bool readDate,
                          int dayGroup, int monthGroup, int yearGroup, bool readTime, int hourGroup,
                          int minuteGroup, bool ignoreCase, const std::string& thousands,
                          const std::string& decimal, tw::DateTime& begin, tw::DateTime& end, bool showDialog);
    // The same for a list read already (the import page reads it on a worker thread): `found` holds what was
    // read, and none when reading failed for `errorText`; the message then names the list by `listName`, the
    // user's file or the address it was downloaded from (what was read is the program's own copy).
    bool StoreImportedQuotations(ItemId id, const std::string& listName, std::vector<std::unique_ptr<CKurs>> found,
                                 const std::string& errorText, tw::DateTime& begin, tw::DateTime& end,
                                 bool showDialog);

    // ================================================================ download orchestration
    // (retrieval/SekuroDocDownloads.cpp) Every operation runs on the user-interface thread; the records
    // of the downloads go to the frame's download sink (or, for a page download, to the asking dialog).

    // Updates every item of the list. Returns true.
    bool UpdateAllItems();
    // Updates the given items with the current local time as reference time. Returns true.
    bool UpdateItems(const CSKVector& items);
    // Queues one download per page that eligible items of `items` name for the document's workers;
    // `dateGiven` forbids the downloads to step back to earlier dates. Returns true.
    bool SKListUpdate(const CSKVector& items, const tw::DateTime& referenceTime, bool dateGiven);
    // Adds a job to `request` for every further eligible item of `items` whose page is the request's.
    void PrepareItemDownload(CDownloadParam& request, const CSKVector& items);
    // Lets the job of every converted item wait for the job of its exchange-rate item, and puts the requests
    // waited for before those that wait for them, so that a worker seldom waits for a request still queued.
    void ChainCurrencyDownloads(const CSKVector& items, std::vector<std::unique_ptr<CDownloadParam>>& requests);
    // What a test update downloads for: an item's name, symbol and currency conversion, as the item holds
    // them or as its sheet shows them before OK.
    struct TestItemValues {
        std::string name;
        std::string symbol;
        bool convertCurrency = false;
        ItemId exchangeItem = kNoItem;
    };
    // A test update of the item with the given definition: the result is shown, nothing is stored.
    void TestQuotationUpdate(const CSekuro* item, const ServerSettings& settings);
    // The same with the values given in place of the item's; nothing is written into the item. Nothing
    // happens for an id without item.
    void TestQuotationUpdate(ItemId id, const TestItemValues& values, const ServerSettings& settings);
    // Fetches the page of `urlTemplate` for the name and symbol; `sink` receives the records and, at the
    // end, the page and its two converted forms.
    void StartUrlDownload(const std::string& name, const std::string& symbol, const std::string& urlTemplate,
                          std::shared_ptr<tw::StatusSink<DownloadStatusRecord>> sink);
    // The program runs in the command-line update mode (copied into every request).
    void SetUpdateMode(bool updateMode) { m_bUpdateMode = updateMode; }
    // The download threads this document started.
    tw::ThreadRegistry& GetDownloadThreads() { return *m_downloadThreads; }
    // Makes every download thread of the document end (through the abort request) and joins it.
    void StopDownloadThreads();
    // How long the program's end waits for the threads it has asked to stop.
    static constexpr std::chrono::milliseconds kEndWait{1000};
    // The program's end: asks every download thread to stop and waits at most `bound`; a thread that still
    // runs then (a search that does not heed the request) is let go, to end with the process, which it
    // cannot harm: the threads own all they work on. Returns how many were let go.
    std::size_t EndDownloadThreads(std::chrono::milliseconds bound);

protected:
    // The item of `id`; the caller holds the item-list lock.
    CSekuro* FindItemLocked(ItemId id) const;
    // Marks the document modified and refreshes every view.
    void SetModifiedAndRefresh();

private:
    // ---- list bookkeeping (item-list lock held) ----
    void RebuildIndex();
    bool IsMemberLocked(const CSekuro* item) const { return m_members.count(item) != 0; }
    ItemId FindFlaggedLocked(int CSekuro::*flag) const;
    // Points the item's formula links that are none at the item itself.
    static void NormaliseFormulaLinks(CSekuro& item);

    // ---- item operations ----
    void ApplyServerSettings(CSekuro& item, const ServerSettings& settings) const;
    void ApplyProperties(CSekuro& item, const ItemProperties& properties) const;
    // What follows a change of an item's transactions.
    void AfterTransactionChange(ItemId id, CSekuro& item, bool checkRecurrence);
    // Ends every change of the items, their quotations or their transactions: the investment history's
    // latest entry becomes the portfolio's value now before any view shows a figure, then the document is
    // marked modified and every view refreshed. A change of the history's own entries stays as the user
    // made it. The caller takes the history lock before the item-list lock.
    void AfterPortfolioChange(const CSekuro* changed = nullptr);

    // Writes the archive to `path` (the body of OnSaveDocument, without the check of a changed file).
    bool WritePortfolioFile(const std::string& path);
    // Remembers how the file at `path` looks now: the document was read from or written to it.
    void RememberFile(const std::string& path);

    DocumentHooks m_hooks;
    bool m_bModified = false;
    std::string m_strPathName;
    std::string m_strTitle;
    // The file the document was last read from or written to (absolute), and how it was then.
    std::string m_diskPath;
    tw::FileStamp m_diskStamp;
    int m_saveError = 0;

    int m_nMessageDepth = 0;
    std::vector<std::pair<std::string, INotifier::Icon>> m_messages;

    mutable std::recursive_mutex m_mutexItems;  // the item-list lock
    std::vector<std::unique_ptr<CSekuro>> m_items;
    std::unordered_map<ItemId, size_t> m_index;     // id -> place in m_items
    std::unordered_set<const CSekuro*> m_members;   // the items, for pointer look-ups
    std::shared_ptr<tw::CountingSemaphore> m_semDownloads;
    mutable std::recursive_mutex m_csHistory;  // around investment-history updates

    // ---- download orchestration ----
    bool IsEligibleForUpdateLocked(const CSekuro* item) const;
    bool m_bUpdateMode = false;
    // Last, so that no thread outlives what it was started for.
    std::unique_ptr<tw::ThreadRegistry> m_downloadThreads = std::make_unique<tw::ThreadRegistry>();
    // The workers of the list updates, on those threads; closed before the threads are joined.
    std::unique_ptr<DownloadPool> m_downloadPool;
};

// Asks every download to stop.
void AbortDownloads();
