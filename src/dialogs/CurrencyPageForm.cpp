/*
 * Keeps the convert flag and the exchange item as an id, and maps that id onto an index of the
 * sorted list of the other items. OnFirstShow builds the list and selects the stored item.
 * WriteBack reads only the selection, so an item that is not selected goes back as kNoItem.
 */
#include "dialogs/CurrencyPageForm.h"

#include "model/SekuroDoc.h"
#include "model/SekuroItem.h"
#include "retrieval/ComboOrder.h"

void CurrencyPageForm::Fill(const ItemSheetValues& values) {
    m_bConvert = values.properties.currency.m_bConvertCurrency;
    m_exchangeItem = values.properties.currency.exchangeItem;
}

void CurrencyPageForm::OnFirstShow() {
    FillExchangeItemList();
    // A stored item the document no longer holds selects nothing, and WriteBack then writes
    // kNoItem.
    SelectItem(Sheet().Document().ContainsItem(m_exchangeItem) ? m_exchangeItem : kNoItem);
}

void CurrencyPageForm::WriteBack(ItemSheetValues& values) const {
    values.properties.currency.m_bConvertCurrency = m_bConvert;
    values.properties.currency.exchangeItem =
        m_selected >= 0 ? m_entries[static_cast<size_t>(m_selected)].id : kNoItem;
}

void CurrencyPageForm::Select(int index) {
    // Any index outside the list, such as -1 or the list's size, clears the selection.
    m_selected = index >= 0 && index < static_cast<int>(m_entries.size()) ? index : -1;
}

void CurrencyPageForm::FillExchangeItemList() {
    m_entries.clear();
    for (const CSekuro* item : Sheet().Document().GetItemsSnapshot()) {
        // The edited item is never offered as its own exchange item.
        if (item->GetItemId() != Sheet().Item()) m_entries.push_back({item->m_strName, item->GetItemId()});
    }
    SortAsCombo(m_entries, [](const Entry& e) -> const std::string& { return e.name; });
    m_selected = -1;
}

void CurrencyPageForm::SelectItem(ItemId id) {
    m_selected = -1;
    if (id == kNoItem) return;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        // The loop runs to the end, so if an id appeared twice, the last such entry would be
        // selected.
        if (m_entries[i].id == id) m_selected = static_cast<int>(i);
    }
}

void CurrencyPageForm::CreateExchangeRateItem(const std::string& from, const std::string& to) {
    const ItemId created = Sheet().Document().CreateCurrencyItem(from, to);
    // When creation fails, the list and the selection stay as they were.
    if (created == kNoItem) return;
    m_exchangeItem = created;
    // Rebuilding picks up the new item and clears the selection, which SelectItem then sets to
    // that item.
    FillExchangeItemList();
    SelectItem(created);
}
