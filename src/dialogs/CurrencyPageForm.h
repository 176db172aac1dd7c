// The sheet's "Currency Conversion" page without its window: whether downloaded quotations of the item are
// multiplied by the latest quotation of another item, and by which. The other items are offered sorted by
// name; the stored item is found by its identity, so items of equal or overlapping names never stand in
// for each other.
#pragma once

#include <string>
#include <vector>

#include "dialogs/ItemSheet.h"

class CurrencyPageForm : public ItemPageForm {
public:
    struct Entry {
        std::string name;
        ItemId id = kNoItem;
    };

    static constexpr PageId kId = PageId::kCurrencyConversion;

    explicit CurrencyPageForm(ItemSheetForm& sheet) : ItemPageForm(sheet) {}

    PageId Id() const override { return kId; }
    void Fill(const ItemSheetValues& values) override;
    // Lists the other items and selects the stored one when the document still holds it.
    void OnFirstShow() override;
    // The flag, and the selected entry's item (none without a selection), whether or not the flag is set.
    void WriteBack(ItemSheetValues& values) const override;

    // Every item of the document but the edited one, whatever its kind, sorted by name.
    const std::vector<Entry>& Entries() const { return m_entries; }
    // The selected entry, -1 for none.
    int Selected() const { return m_selected; }
    void Select(int index);
    bool Convert() const { return m_bConvert; }
    void SetConvert(bool convert) { m_bConvert = convert; }
    // The list and the create button follow the check box.
    bool ListEnabled() const { return m_bConvert; }

    // Creates the exchange-rate item for the two currency texts in the document at once (Cancel of the
    // sheet keeps it) and selects it. The convert flag stays as it is.
    void CreateExchangeRateItem(const std::string& from, const std::string& to);

private:
    void FillExchangeItemList();
    void SelectItem(ItemId id);

    bool m_bConvert = false;
    ItemId m_exchangeItem = kNoItem;
    std::vector<Entry> m_entries;
    int m_selected = -1;
};
