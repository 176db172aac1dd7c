// The document's side of the item figures: formulas applied to quotations, conversion by an exchange-rate
// item, and the comparison and sort of the portfolio list.
#include <mutex>

#include "model/SekuroDoc.h"

bool CSekuroDoc::ApplyFunction(ItemId id, int first, int last, const std::string& formula) {
    std::lock_guard history(m_csHistory);
    std::lock_guard lock(m_mutexItems);
    CSekuro* item = FindItemLocked(id);
    std::string text(formula);  // the item turns its text to lower case
    if (item == nullptr || !item->ApplyFunction(first, last, text)) return false;
    AfterPortfolioChange(item);
    return true;
}

bool CSekuroDoc::ConvertByExchangeRate(ItemId id, ItemId rateId) {
    std::lock_guard history(m_csHistory);
    std::lock_guard lock(m_mutexItems);
    CSekuro* item = FindItemLocked(id);
    CSekuro* rate = FindItemLocked(rateId);
    if (item == nullptr || rate == nullptr || !item->ConvertByExchangeRate(rate)) return false;
    AfterPortfolioChange(item);
    return true;
}

int CSekuroDoc::CompareItems(ItemId first, ItemId second, int column) const {
    std::lock_guard lock(m_mutexItems);
    const CSekuro* a = FindItemLocked(first);
    const CSekuro* b = FindItemLocked(second);
    if (a == nullptr || b == nullptr) return 0;
    return a->Compare(b, column, GetListSettings());
}

void CSekuroDoc::SortItemIds(std::vector<ItemId>& ids, int column, bool reverse) const {
    std::lock_guard lock(m_mutexItems);
    std::vector<CSekuro*> items;
    items.reserve(ids.size());
    for (ItemId id : ids) items.push_back(FindItemLocked(id));
    // Equal items keep their places, so the ids can be read back from the items; the ids without item
    // come first (last reversed), in their order.
    std::vector<ItemId> missing;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (items[i] == nullptr) missing.push_back(ids[i]);
    }
    SortItemsByColumn(items, column, GetListSettings(), reverse);
    std::vector<ItemId> sorted;
    sorted.reserve(ids.size());
    size_t nextMissing = 0;
    for (const CSekuro* item : items) sorted.push_back(item != nullptr ? item->GetItemId() : missing[nextMissing++]);
    ids = std::move(sorted);
}
