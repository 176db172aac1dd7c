// The item sheet's "Advanced" page without its window: the formula of the user-defined value column, its
// percent format, and where x and y come from (an item of the portfolio and one of its values).
#pragma once

#include <string>
#include <vector>

#include "model/ItemProperties.h"

class CSekuroDoc;

class AdvancedPageForm {
public:
    struct ItemEntry {
        ItemId id = kNoItem;
        std::string name;
    };

    // The values the page edits; the launcher fills them and takes them back after OK.
    ItemFormulaBlock formula;
    // The item the sheet edits: the x and y lists show it for a link to the item itself.
    ItemId editedItem = kNoItem;

    // The value kinds in list order, so that an entry's index is its kind number.
    static std::vector<std::string> ValueKindTexts();
    // Every item of the document, in the document's order.
    static std::vector<ItemEntry> DocumentItems(const CSekuroDoc& doc);

    // Fills both item lists with the items (all kinds, the edited item included) sorted by name without
    // regard to case; items of the same name keep their order.
    void FillValueCombo(std::vector<ItemEntry> items);
    const std::vector<ItemEntry>& Items() const { return m_items; }

    // The page is shown for the first time: the lists select the stored items, found by identity (a link
    // to the item itself selects the edited item), and the stored kinds.
    void Init();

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
    int IndexOf(ItemId id) const;

    std::vector<ItemEntry> m_items;
};
