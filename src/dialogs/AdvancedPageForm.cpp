/*
 * Turns the page's stored formula links into list selections and back. OnFirstShow gathers every
 * item of the document, or none without a document. FillValueCombo sorts them by name, ignoring
 * ASCII case, and clears all four selections. SelectStoredLinks then maps the stored item ids and
 * kind numbers in `formula` onto list indices, and Result maps the indices back onto ids.
 */
#include "dialogs/AdvancedPageForm.h"

#include <algorithm>

#include "model/SekuroDoc.h"
#include "resources/ChartAdvancedPageTexts.h"

namespace {

// Folds only the ASCII capitals A–Z; any other byte, including those of UTF-8 sequences, compares
// as it stands.
char Folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool NameBefore(const std::string& a, const std::string& b) {
    // A name that is a prefix of another sorts first: "Ab" comes before "abc".
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return Folded(x) < Folded(y); });
}

// Kind numbers form one range from kFormulaLastQuotation through kFormulaAnnualizedVariation;
// anything outside it, -1 included, means no kind.
bool IsKind(int kind) {
    return kind >= CSekuro::kFormulaLastQuotation && kind <= CSekuro::kFormulaAnnualizedVariation;
}

}  // namespace

std::vector<std::string> AdvancedPageForm::ValueKindTexts() {
    using namespace text::advanced_page;
    return {kLastQuotation, kInvestmentVolume, kInvestmentUnits, kAnnualizedVariation};
}

void AdvancedPageForm::OnFirstShow() {
    std::vector<ItemEntry> items;
    // Without a document the list stays empty and every selection ends at -1.
    if (Sheet().Context().doc != nullptr) {
        const CSekuroDoc& doc = Sheet().Document();
        for (ItemId id : doc.GetItemIds()) items.push_back({id, doc.GetItemName(id)});
    }
    FillValueCombo(std::move(items));
    SelectStoredLinks();
}

void AdvancedPageForm::FillValueCombo(std::vector<ItemEntry> items) {
    // stable_sort keeps items whose names fold to the same text in the document's order.
    std::stable_sort(items.begin(), items.end(),
                     [](const ItemEntry& a, const ItemEntry& b) { return NameBefore(a.name, b.name); });
    m_items = std::move(items);
    // Old indices would point into the replaced list, so every selection is cleared.
    xItemIndex = yItemIndex = -1;
    xKind = yKind = -1;
}

int AdvancedPageForm::IndexOf(ItemId id) const {
    // kNoItem stands for the edited item itself, so it is looked up as the sheet's item.
    if (id == kNoItem) id = Sheet().Item();
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].id == id) return static_cast<int>(i);
    }
    return -1;
}

void AdvancedPageForm::SelectStoredLinks() {
    xItemIndex = IndexOf(formula.formulaItemX);
    xKind = IsKind(formula.m_nFormulaValueX) ? formula.m_nFormulaValueX : -1;
    yItemIndex = IndexOf(formula.formulaItemY);
    yKind = IsKind(formula.m_nFormulaValueY) ? formula.m_nFormulaValueY : -1;
}

ItemFormulaBlock AdvancedPageForm::Result() const {
    ItemFormulaBlock result = formula;
    // An index outside the list, -1 included, gives kNoItem, which the item reads as itself.
    const auto idAt = [this](int index) {
        return index >= 0 && index < static_cast<int>(m_items.size()) ? m_items[static_cast<size_t>(index)].id
                                                                        : kNoItem;
    };
    result.formulaItemX = idAt(xItemIndex);
    result.m_nFormulaValueX = IsKind(xKind) ? xKind : -1;
    result.formulaItemY = idAt(yItemIndex);
    result.m_nFormulaValueY = IsKind(yKind) ? yKind : -1;
    return result;
}
