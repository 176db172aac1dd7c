// Items that arrive through the clipboard: their names, their built-in flags and the repair of their
// links against this document.
#include <unordered_set>

#include "model/ItemClipboard.h"
#include "model/SekuroDoc.h"
#include "model/SekuroDocInternal.h"
#include "retrieval/TextFold.h"

using sekurodoc::kModule;

namespace {

// Names reach the clipboard and the file as Windows-1252, so every letter a pasted name can hold is one
// that FoldCase lowers.
std::string FoldedName(const std::string& name) { return FoldCase(name); }

// The pasted items and what their repair has met so far.
struct PasteScope {
    std::unordered_set<const CSekuro*> pasted;
    // Linked copies already logged as dropped.
    std::unordered_set<const CSekuro*> dropped;
    bool trust = false;
};

}  // namespace

ItemId CSekuroDoc::FindItemByLinkIdentity(uint32_t identity) const {
    if (identity == 0) return kNoItem;
    std::lock_guard lock(m_mutexItems);
    for (const auto& item : m_items) {
        if (item->GetLinkIdentity() == identity) return item->GetItemId();
    }
    return kNoItem;
}

std::vector<ItemId> CSekuroDoc::PasteItems(LoadedItemList loaded, bool trustLinkIdentities) {
    if (loaded.items.empty()) return {};
    MessageScope scope(*this);
    std::lock_guard history(m_csHistory);
    std::lock_guard lock(m_mutexItems);
    PasteScope paste;
    paste.trust = trustLinkIdentities;
    for (const auto& item : loaded.items) paste.pasted.insert(item.get());

    // A link stays when it names another pasted item (or the item itself). Anything else is a copy that
    // came along with the data, or nothing: the back-up identity may find the original here.
    const auto repair = [&](CSekuro& item, CSekuro*& link, uint32_t backup, const char* what) -> bool {
        if (link != nullptr && paste.pasted.count(link) != 0) return true;
        if (link != nullptr && paste.dropped.insert(link).second) {
            Log::Write(LogLevel::Info, kModule, "~~~DeepCleanUpPaste: cleaning-up %s ref. item: %s", what,
                       link->m_strName.c_str());
        }
        link = nullptr;
        CSekuro* original = paste.trust ? FindItemLocked(FindItemByLinkIdentity(backup)) : nullptr;
        if (original == nullptr) return false;
        Log::Write(LogLevel::Info, kModule, "~~~DeepCleanUpPaste: used back-up %s ref. for item: %s", what,
                   item.m_strName.c_str());
        link = original;
        return true;
    };

    std::unordered_set<std::string> taken;
    taken.reserve(m_items.size() + loaded.items.size());
    for (const auto& item : m_items) taken.insert(FoldedName(item->m_strName));
    const auto isTaken = [&](const std::string& name) { return taken.count(FoldedName(name)) != 0; };

    std::vector<ItemId> ids;
    ids.reserve(loaded.items.size());
    for (auto& owned : loaded.items) {
        CSekuro& item = *owned;
        item.m_strName = UniquePasteName(item.m_strName, isTaken);
        taken.insert(FoldedName(item.m_strName));
        item.m_bInvestmentHistory = 0;
        item.m_bCashAccount = 0;
        item.m_bUpdating = 0;
        item.m_pFormulaItemX = &item;
        if (!repair(item, item.m_pFormulaItemY, item.m_nFormulaItemYRef, "user-def")) item.m_pFormulaItemY = &item;
        if (!repair(item, item.m_pExchangeItem, item.m_nExchangeItemRef, "currency")) item.m_bConvertCurrency = false;
    }
    for (auto& owned : loaded.items) ids.push_back(AppendItem(std::move(owned)));
    loaded.items.clear();
    AfterPortfolioChange();
    return ids;
}
