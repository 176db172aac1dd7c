// The document's list of items, its state, the updating flags and the rules for closing.
#include "model/SekuroDoc.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <iterator>

#include "model/GeneralOptions.h"
#include "model/SekuroDocInternal.h"
#include "retrieval/DownloadRecords.h"

using sekurodoc::kModule;

namespace sekurodoc {

// Linear dates count days, so the difference times 1440 is in minutes. Half a second (0.5/60 of a
// minute) is added before truncating toward zero, so a difference a hair under a whole minute
// still counts as that minute. For example, 90 seconds is 1.5 + 0.0083 minutes, which truncates to
// 1. A difference of -1.5 minutes becomes -1.49 and truncates to -1.
double WholeMinutesBetween(double earlierLinear, double laterLinear) {
    return std::trunc((laterLinear - earlierLinear) * 1440.0 + 0.5 / 60.0);
}

}  // namespace sekurodoc

namespace {

// These are the settings GetListSettings falls back on when the hooks supply none: percent mode on
// and a time frame of 365 days.
class DefaultListSettings : public IListSettings {
public:
    bool PercentMode() const override { return true; }
    int TimeFrameDays() const override { return 365; }
};

}  // namespace

CSekuroDoc::CSekuroDoc(const DocumentHooks& hooks) : m_hooks(hooks) {
    // The options sheet keeps the value in range; a store edited by hand may not.
    const int slots = std::max(1, Options().NumberDownloads);
    m_semDownloads = std::make_shared<tw::CountingSemaphore>(slots, slots);
    // The thread registry is created in its member initializer, which runs before this body, so
    // dereferencing it here is valid. The pool gets kWorkersPerSlot workers for each slot; with 3
    // slots that is 3 * kWorkersPerSlot.
    m_downloadPool = std::make_unique<DownloadPool>(*m_downloadThreads,
                                                    DownloadPool::kWorkersPerSlot * static_cast<std::size_t>(slots));
}

CSekuroDoc::~CSekuroDoc() {
    // The download threads stop before the items are deleted, so no running download reaches an
    // item that is being destroyed.
    StopDownloadThreads();
    // Nobody may be told anything by a document that is going away.
    m_messages.clear();
    DeleteContents();
}

// ---------------------------------------------------------------- hooks and state

const GeneralOptions& CSekuroDoc::Options() const {
    // This default is shared by every document without an options hook and lives until the program
    // ends.
    static const GeneralOptions defaults;
    return m_hooks.options ? *m_hooks.options : defaults;
}

const IListSettings& CSekuroDoc::GetListSettings() const {
    static const DefaultListSettings defaults;
    if (m_hooks.listSettings) return *m_hooks.listSettings;
    return defaults;
}

void CSekuroDoc::SetPathName(const std::string& path) {
    m_strPathName = path;
    const size_t slash = path.find_last_of('/');
    // The title is the text after the last '/', for example "dir/p.tkw" gives "p.tkw". A path
    // without a slash is its own title, and a path ending in '/' gives an empty title.
    m_strTitle = slash == std::string::npos ? path : path.substr(slash + 1);
}

void CSekuroDoc::UpdateAllViews(ItemId hint, bool includeChart) {
    if (m_hooks.views) m_hooks.views->UpdateAllViews(hint, includeChart);
}

void CSekuroDoc::SetModifiedAndRefresh() {
    SetModifiedFlag(true);
    UpdateAllViews(kNoItem);
}

void CSekuroDoc::QueueMessage(const std::string& text, INotifier::Icon icon) {
    m_messages.emplace_back(text, icon);
}

void CSekuroDoc::QueueMessageFirst(const std::string& text, INotifier::Icon icon) {
    // Each call goes ahead of everything queued so far, so of two such calls the later one is
    // shown first.
    m_messages.emplace(m_messages.begin(), text, icon);
}

CSekuroDoc::MessageScope::~MessageScope() {
    // Only the scope that brings the depth back to 0, the outermost one, delivers the messages.
    // Without a notifier hook the messages are dropped.
    if (--m_doc.m_nMessageDepth > 0) return;
    // Taken out first: the notifier may start another document operation.
    std::vector<std::pair<std::string, INotifier::Icon>> messages;
    // A new operation started by the notifier queues into the emptied member vector. Its messages
    // are then delivered by its own scope and never twice by this loop.
    messages.swap(m_doc.m_messages);
    for (const auto& [text, icon] : messages) {
        if (m_doc.m_hooks.notifier) m_doc.m_hooks.notifier->Notify(text, icon);
    }
}

// ---------------------------------------------------------------- item list

void CSekuroDoc::RebuildIndex() {
    // Positions shift after any erase, so the id-to-position map and the pointer set are rebuilt
    // from scratch. This keeps both in step with m_items.
    m_index.clear();
    m_members.clear();
    m_index.reserve(m_items.size());
    m_members.reserve(m_items.size());
    for (size_t i = 0; i < m_items.size(); ++i) {
        m_index.emplace(m_items[i]->GetItemId(), i);
        m_members.insert(m_items[i].get());
    }
}

CSekuro* CSekuroDoc::FindItemLocked(ItemId id) const {
    // kNoItem never reaches the map lookup.
    if (id == kNoItem) return nullptr;
    auto it = m_index.find(id);
    return it == m_index.end() ? nullptr : m_items[it->second].get();
}

CSekuro* CSekuroDoc::GetItem(ItemId id) const {
    std::lock_guard lock(m_mutexItems);
    return FindItemLocked(id);
}

std::string CSekuroDoc::GetItemName(ItemId id) const {
    std::lock_guard lock(m_mutexItems);
    const CSekuro* item = FindItemLocked(id);
    return item ? item->m_strName : std::string();
}

int CSekuroDoc::GetItemCount() const {
    std::lock_guard lock(m_mutexItems);
    return static_cast<int>(m_items.size());
}

ItemId CSekuroDoc::GetFirstItemPosition() const {
    std::lock_guard lock(m_mutexItems);
    return m_items.empty() ? kNoItem : m_items.front()->GetItemId();
}

CSekuro* CSekuroDoc::GetNextItem(ItemId& id) const {
    if (id == kNoItem) return nullptr;
    std::lock_guard lock(m_mutexItems);
    auto it = m_index.find(id);
    // An id whose item has gone ends the walk: id becomes kNoItem and the result is null. The lock
    // lasts only for this call; LockItems keeps the list steady across a whole walk.
    if (it == m_index.end()) {
        id = kNoItem;
        return nullptr;
    }
    const size_t next = it->second + 1;
    id = next < m_items.size() ? m_items[next]->GetItemId() : kNoItem;
    return m_items[it->second].get();
}

bool CSekuroDoc::IsItemListEmpty() const {
    std::lock_guard lock(m_mutexItems);
    return m_items.empty();
}

bool CSekuroDoc::ContainsItem(const CSekuro* item) const {
    if (item == nullptr) return false;
    std::lock_guard lock(m_mutexItems);
    return IsMemberLocked(item);
}

bool CSekuroDoc::ContainsItem(ItemId id) const {
    std::lock_guard lock(m_mutexItems);
    return FindItemLocked(id) != nullptr;
}

ItemId CSekuroDoc::FindFlaggedLocked(int CSekuro::*flag) const {
    for (const auto& item : m_items) {
        // This returns the first item in list order whose flag, read through the member pointer,
        // is nonzero.
        if ((*item).*flag) return item->GetItemId();
    }
    return kNoItem;
}

ItemId CSekuroDoc::FindCashAccountItem() const {
    std::lock_guard lock(m_mutexItems);
    return FindFlaggedLocked(&CSekuro::m_bCashAccount);
}

ItemId CSekuroDoc::FindInvestmentHistoryItem() const {
    std::lock_guard lock(m_mutexItems);
    return FindFlaggedLocked(&CSekuro::m_bInvestmentHistory);
}

std::vector<ItemId> CSekuroDoc::GetItemIds() const {
    std::lock_guard lock(m_mutexItems);
    std::vector<ItemId> ids;
    ids.reserve(m_items.size());
    for (const auto& item : m_items) ids.push_back(item->GetItemId());
    return ids;
}

CSKVector CSekuroDoc::GetItemsSnapshot() const {
    std::lock_guard lock(m_mutexItems);
    CSKVector items;
    items.reserve(m_items.size());
    for (const auto& item : m_items) items.push_back(item.get());
    return items;
}

void CSekuroDoc::NormaliseFormulaLinks(CSekuro& item) {
    if (item.m_pFormulaItemX == nullptr) item.m_pFormulaItemX = &item;
    if (item.m_pFormulaItemY == nullptr) item.m_pFormulaItemY = &item;
}

ItemId CSekuroDoc::AppendItem(std::unique_ptr<CSekuro> item) {
    if (!item) return kNoItem;
    // The formula links are set before the lock is taken, so the item never joins the list with a
    // null formula link.
    NormaliseFormulaLinks(*item);
    std::lock_guard lock(m_mutexItems);
    const ItemId id = item->GetItemId();
    m_members.insert(item.get());
    // The position recorded is the size before push_back, which is exactly the index the item
    // takes.
    m_index.emplace(id, m_items.size());
    m_items.push_back(std::move(item));
    return id;
}

ItemId CSekuroDoc::AddItem(std::unique_ptr<CSekuro> item) {
    if (!item) return kNoItem;
    // The history lock comes before the item-list lock, in the documented order, because
    // AfterPortfolioChange runs while both are held.
    std::lock_guard history(m_csHistory);
    std::lock_guard lock(m_mutexItems);
    item->m_bUpdating = 0;
    const ItemId id = AppendItem(std::move(item));
    AfterPortfolioChange();
    return id;
}

void CSekuroDoc::DeleteItem(ItemId id) {
    std::lock_guard history(m_csHistory);
    std::lock_guard lock(m_mutexItems);
    auto it = m_index.find(id);
    if (id == kNoItem || it == m_index.end()) return;
    // The item is moved out but kept alive until the links are repaired. The repair only compares
    // pointers with m_members, which no longer holds it, so links to it are reset. Only after that
    // is the item destroyed.
    std::unique_ptr<CSekuro> gone = std::move(m_items[it->second]);
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(it->second));
    RebuildIndex();
    // No remaining item may point at the item once it is deleted.
    RepairItemLinks();
    gone.reset();
    AfterPortfolioChange();
}

void CSekuroDoc::DeleteItems(const std::vector<ItemId>& ids) {
    std::lock_guard history(m_csHistory);
    std::lock_guard lock(m_mutexItems);
    std::unordered_set<ItemId> wanted;
    for (ItemId id : ids) {
        const CSekuro* item = FindItemLocked(id);
        // Items that are updating, the investment history and the cash account are skipped, as are
        // ids without an item.
        if (item && !item->m_bUpdating && !item->m_bInvestmentHistory && !item->m_bCashAccount) wanted.insert(id);
    }
    std::vector<std::unique_ptr<CSekuro>> gone;
    if (!wanted.empty()) {
        gone.reserve(wanted.size());
        // stable_partition keeps the remaining items in their old relative order. The items to
        // delete end up behind `keep` and are moved into `gone`.
        auto keep = std::stable_partition(m_items.begin(), m_items.end(),
                                          [&](const auto& item) { return wanted.count(item->GetItemId()) == 0; });
        std::move(keep, m_items.end(), std::back_inserter(gone));
        m_items.erase(keep, m_items.end());
        RebuildIndex();
        RepairItemLinks();
    }
    // The deleted items are destroyed only after RebuildIndex and RepairItemLinks have run.
    gone.clear();
    AfterPortfolioChange();
}

void CSekuroDoc::RepairItemLinks() {
    // The mutex is recursive, so callers that already hold the item-list lock can call this.
    std::lock_guard lock(m_mutexItems);
    for (const auto& item : m_items) {
        CSekuro& i = *item;
        if (i.m_pFormulaItemX == nullptr || !IsMemberLocked(i.m_pFormulaItemX)) i.m_pFormulaItemX = &i;
        if (i.m_pFormulaItemY == nullptr || !IsMemberLocked(i.m_pFormulaItemY)) i.m_pFormulaItemY = &i;
        if (i.m_pExchangeItem == nullptr || !IsMemberLocked(i.m_pExchangeItem)) {
            i.m_pExchangeItem = nullptr;
            i.m_bConvertCurrency = false;
        }
    }
}

double CSekuroDoc::GetCashAccountBalance() const {
    std::lock_guard lock(m_mutexItems);
    const CSekuro* cash = FindItemLocked(FindFlaggedLocked(&CSekuro::m_bCashAccount));
    CKurs latest;
    // Without a cash-account item, or when it has no quotation, the balance is 0.
    if (cash == nullptr || !cash->GetLastQuotation(latest)) return 0;
    return latest.m_dClose;
}

void CSekuroDoc::DeleteContents() {
    std::vector<std::unique_ptr<CSekuro>> gone;
    std::lock_guard lock(m_mutexItems);
    // The items are swapped out under the lock and deleted while it is still held, in list order.
    gone.swap(m_items);
    m_index.clear();
    m_members.clear();
    // Deleted from the head, as they were listed.
    for (auto& item : gone) item.reset();
}

// ---------------------------------------------------------------- updating state

bool CSekuroDoc::IsItemUpdating(ItemId id) const {
    std::lock_guard lock(m_mutexItems);
    const CSekuro* item = FindItemLocked(id);
    // An id without an item answers true, so it counts as busy rather than idle.
    return item == nullptr || item->m_bUpdating != 0;
}

void CSekuroDoc::MarkItemUpdating(ItemId id) {
    std::lock_guard lock(m_mutexItems);
    if (CSekuro* item = FindItemLocked(id)) item->m_bUpdating = 1;
}

bool CSekuroDoc::IsAnyItemUpdating() const {
    std::lock_guard lock(m_mutexItems);
    return std::any_of(m_items.begin(), m_items.end(), [](const auto& item) { return item->m_bUpdating != 0; });
}

void CSekuroDoc::ClearItemUpdating(ItemId id) {
    std::lock_guard lock(m_mutexItems);
    ClearItemUpdatingUnlocked(FindItemLocked(id));
}

void CSekuroDoc::ClearItemUpdatingUnlocked(CSekuro* item) {
    if (item != nullptr) item->m_bUpdating = 0;
    // The abort request ends with the last download it was meant for.
    if (!IsAnyItemUpdating() && g_bAbortDownloads.load()) {
        Log::Write(LogLevel::Debug, kModule, "No item is updating any more: abort request withdrawn");
        g_bAbortDownloads.store(false);
    }
}

// ---------------------------------------------------------------- closing

void CSekuroDoc::OnCloseDocument() {
    const GeneralOptions& options = Options();
    // The update timer restarts only when the periodic update is on and there are views and a
    // frame to drive it.
    if (options.Autoupdate && m_hooks.views && m_hooks.views->HasViews() && m_hooks.frame) {
        m_hooks.frame->StartUpdateTimer(options.UpdateIntervall);
    }
    g_bAbortDownloads.store(false);
    DeleteContents();
    SetModifiedFlag(false);
    m_strPathName.clear();
    m_strTitle.clear();
    m_diskPath.clear();
    m_diskStamp = {};
}

bool CSekuroDoc::CanCloseFrame() {
    // With AutosaveOnExit off, the user is asked. With it on, an unmodified document closes at
    // once and a modified one is saved without a prompt.
    if (!Options().AutosaveOnExit) return SaveModified();
    if (!IsModified()) return true;
    return DoFileSave();
}

bool CSekuroDoc::SaveModified() {
    if (!IsModified()) return true;
    const IDocumentPrompts::Answer answer =
        m_hooks.prompts ? m_hooks.prompts->AskSaveChanges(m_strTitle) : IDocumentPrompts::kCancel;
    switch (answer) {
        case IDocumentPrompts::kYes:
            return DoFileSave();
        case IDocumentPrompts::kNo:
            return true;
        case IDocumentPrompts::kCancel:
        default:
            return false;
    }
}

bool CSekuroDoc::DoFileSave() {
    std::string path = m_strPathName;
    // An untitled document asks for a path. A refusal, an empty answer or no prompts hook ends the
    // save with false.
    if (path.empty() && !(m_hooks.prompts && m_hooks.prompts->AskSavePath(m_strTitle, path) && !path.empty())) {
        return false;
    }
    if (!OnSaveDocument(path)) return false;
    // The path, the title and the cleared modified flag are set only after the write succeeded, so
    // a failed save leaves the document as it was.
    SetPathName(path);
    SetModifiedFlag(false);
    if (m_hooks.frame) m_hooks.frame->DocumentSaved(path);
    return true;
}
