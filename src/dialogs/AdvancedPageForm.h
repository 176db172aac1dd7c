// The item sheet's "Advanced" page without its window: the formula of the user-defined value column, its
// percent format, and where x and y come from (an item of the portfolio and one of its values).
#pragma once

#include <string>
#include <vector>

#include "dialogs/ItemSheet.h"
#include "model/ItemProperties.h"

class AdvancedPageForm : public ItemPageForm {
public:
    struct ItemEntry {
        ItemId id = kNoItem;
        std::string name;
    };

    static constexpr PageId kId = PageId::kAdvanced;

    explicit AdvancedPageForm(ItemSheetForm& sheet) : ItemPageForm(sheet) {}

    PageId Id() const override { return kId; }
    void Fill(const ItemSheetValues& values) override { formula = values.properties.formula; }
    // Lists the document's items and selects the stored links (see Items()).
    void OnFirstShow() override;
    void WriteBack(ItemSheetValues& values) const override { values.properties.formula = Result(); }

    // The values the page edits.
    ItemFormulaBlock formula;

    // The value kinds in list order, so that an entry's index is its kind number.
    static std::vector<std::string> ValueKindTexts();

    // Both item lists: every item of the document (all kinds, the edited item included) sorted by name
    // without regard to case; items of the same name keep the document's order.
    const std::vector<ItemEntry>& Items() const { return m_items; }

    // The lists' selections: an index into Items() or a kind number; -1 for none. The x item list is
    // never enabled: it shows the stored x item only.
    int xItemIndex = -1;
    int xKind = -1;
    int yItemIndex = -1;
    int yKind = -1;

    // What goes back to the item: a list without selection gives the item itself (kNoItem) for an item
    // and -1 for a kind.
    ItemFormulaBlock Result() const;

private:
    void FillValueCombo(std::vector<ItemEntry> items);
    // The lists select the stored items, found by identity (a link to the item itself selects the edited
    // item), and the stored kinds.
    void SelectStoredLinks();
    int IndexOf(ItemId id) const;

    std::vector<ItemEntry> m_items;
};
