/*
 * Builds the sheet's record from an item and hands it back to the document, decides which pages
 * each kind of item shows and where the sheet starts, and runs the sheet itself.
 * ReadItemSheetValues makes the record the sheet keeps as m_values. AddPage fills each page from
 * that record and slots it into the kind's order. ShowPage marks a page shown, and CollectValues
 * lays the shown pages' values over the record for ApplyItemSheetValues. NotifyChange passes
 * changes to shown pages; for a rescale it first refreshes the record's limits and refills the
 * unshown pages.
 */
#include "dialogs/ItemSheet.h"

#include <algorithm>

#include "model/SekuroDoc.h"
#include "model/SekuroItem.h"
#include "resources/Strings.h"

// The investment-history flag is tested first, so an item with both flags set counts as the
// investment history.
ItemKind KindOf(const CSekuro& item) {
    if (item.m_bInvestmentHistory) return ItemKind::kInvestmentHistory;
    if (item.m_bCashAccount) return ItemKind::kCashAccount;
    return ItemKind::kOrdinary;
}

const std::vector<PageId>& PageOrder(ItemKind kind) {
    using enum PageId;
    // Function-local statics are built once and returned by reference, so callers may keep the
    // reference; a page's position in its list is its rank in AddPage.
    static const std::vector<PageId> ordinary = {kGeneral, kCurrencyConversion, kChart, kQuotations, kInvestment,
                                                 kAdvanced};
    static const std::vector<PageId> history = {kChart, kQuotations, kTransactions, kAdvanced};
    static const std::vector<PageId> cash = {kChart, kStatement, kAdvanced};
    switch (kind) {
        case ItemKind::kInvestmentHistory: return history;
        case ItemKind::kCashAccount: return cash;
        case ItemKind::kOrdinary: break;
    }
    return ordinary;
}

// Moves the opener's number onto an index in the kind's own list. For example, cash account and 3
// give index 1, which is kStatement; investment history and 4 give index 2, which is
// kTransactions. For an ordinary item the number is the index itself.
PageId StartPageOf(ItemKind kind, int pageNumber) {
    int index = pageNumber;
    switch (kind) {
        case ItemKind::kInvestmentHistory:
            if (pageNumber >= 2 && pageNumber <= 4) index = pageNumber - 2;
            break;
        case ItemKind::kCashAccount:
            if (pageNumber == 2) index = 0;
            if (pageNumber == 3 || pageNumber == 4) index = 1;
            break;
        case ItemKind::kOrdinary:
            break;
    }
    const std::vector<PageId>& order = PageOrder(kind);
    // A negative number, or one at or past the list's size, falls back to the first page: ordinary
    // 6 or -1 gives kGeneral, and cash account 5 gives kChart.
    if (index < 0 || index >= static_cast<int>(order.size())) index = 0;
    return order[static_cast<size_t>(index)];
}

ItemSheetValues ReadItemSheetValues(const CSekuro& item) {
    ItemSheetValues v;
    v.name = item.m_strName;
    v.symbol = item.m_strSymbol;
    v.category = item.m_strCategory;
    v.note = item.m_strNote;
    // Any nonzero download flag reads as true.
    v.download = item.m_bDownload != 0;
    v.server = item.m_serverSettings;
    v.properties = ReadItemProperties(item);
    // Items that are not ordinary get a default-constructed limit block, since their sheet has no
    // page that would hand other limits back.
    if (!item.IsOrdinary()) v.properties.limits = ItemLimitBlock{};
    return v;
}

void ApplyItemSheetValues(CSekuroDoc& doc, ItemId id, const ItemSheetValues& v) {
    // The definition's other fields are not the sheet's: they go back as the item holds them.
    ServerSettings server;
    // Starting from the item's current definition keeps the fields the sheet does not edit; if the
    // item is gone, those fields keep ServerSettings' defaults.
    if (const CSekuro* item = doc.GetItem(id)) server = item->m_serverSettings;
    server.name = v.server.name;
    server.URL = v.server.URL;
    server.Timeout = v.server.Timeout;
    server.TAUSEND = v.server.TAUSEND;
    server.DECIMAL = v.server.DECIMAL;
    server.Format = v.server.Format;
    server.Text_before_Value = v.server.Text_before_Value;
    server.Nr_HTML_before_Value = v.server.Nr_HTML_before_Value;
    server.Numbers_before_Value = v.server.Numbers_before_Value;
    server.NoCaseSensitiv = v.server.NoCaseSensitiv;
    server.Filtering = v.server.Filtering;
    server.RegExp = v.server.RegExp;
    doc.SetItemProperties(id, v.name, v.symbol, v.category, v.note, v.download, server, v.properties);
}

// ---------------------------------------------------------------- the sheet

ItemSheetForm::ItemSheetForm(const ItemSheetContext& context, ItemSheetValues values, PageId startPage)
    : m_context(context), m_values(std::move(values)), m_startPage(startPage), m_titleName(m_values.name) {}

// rank is a page's position in the kind's order, or order.size() when the kind does not show it.
// Each page goes in before the first present page of higher rank, so adding kAdvanced, then
// kChart, then kGeneral for an ordinary item yields General, Chart, Advanced.
bool ItemSheetForm::AddPage(std::unique_ptr<ItemPageForm> page) {
    if (!page) return false;
    const std::vector<PageId>& order = PageOrder(Kind());
    const auto rank = [&order](PageId id) { return std::find(order.begin(), order.end(), id) - order.begin(); };
    const PageId id = page->Id();
    // A rejected page is destroyed with the unique_ptr when this returns; it is never filled.
    if (rank(id) == static_cast<std::ptrdiff_t>(order.size()) || IndexOf(id) >= 0) return false;
    page->Fill(m_values);
    const auto at = std::find_if(m_pages.begin(), m_pages.end(),
                                 [&](const Entry& e) { return rank(e.form->Id()) > rank(id); });
    // A new entry starts not shown, so CollectValues ignores it until ShowPage.
    m_pages.insert(at, Entry{std::move(page), false});
    return true;
}

int ItemSheetForm::IndexOf(PageId id) const {
    for (size_t i = 0; i < m_pages.size(); ++i) {
        if (m_pages[i].form->Id() == id) return static_cast<int>(i);
    }
    return -1;
}

ItemPageForm* ItemSheetForm::FindPage(PageId id) const {
    const int index = IndexOf(id);
    return index < 0 ? nullptr : m_pages[static_cast<size_t>(index)].form.get();
}

// IndexOf's -1 for a start page the sheet lacks becomes 0, the first page.
int ItemSheetForm::StartIndex() const { return std::max(IndexOf(m_startPage), 0); }

// index must lie in 0 to PageCount()-1. OnFirstShow runs once per page, and later calls return
// early.
void ItemSheetForm::ShowPage(int index) {
    Entry& entry = m_pages[static_cast<size_t>(index)];
    if (entry.shown) return;
    entry.shown = true;
    entry.form->OnFirstShow();
}

// Each shown page overwrites its part of a copy of the record, in page order, so a later page wins
// a field two pages write. A page never shown leaves its fields at the record's values.
ItemSheetValues ItemSheetForm::CollectValues() const {
    ItemSheetValues values = m_values;
    for (const Entry& entry : m_pages) {
        if (entry.shown) entry.form->WriteBack(values);
    }
    return values;
}

std::string ItemSheetForm::Title() const {
    // The built-in cash account's name starts with a blank (it sorts first in the list), which the title's
    // own blank would double.
    const size_t start = m_titleName.find_first_not_of(' ');
    // An empty or all-blank name gives npos, so the title is the loaded text alone; " X" becomes
    // that text followed by "X".
    return tw::LoadString(40025) + (start == std::string::npos ? std::string() : m_titleName.substr(start));
}

void ItemSheetForm::SetTitleName(const std::string& name) {
    // An unchanged name raises no notification.
    if (name == m_titleName) return;
    m_titleName = name;
    NotifyChange(SheetChange::kTitle);
}

void ItemSheetForm::NotifyChange(SheetChange change, const ItemPageForm* source) {
    // The limits are refreshed before any page hears of the change, so shown pages and refilled
    // unshown pages see the same values.
    if (change == SheetChange::kQuotationsRescaled) TakeRescaledLimits();
    // A page that was never shown has read nothing yet: it reads afresh when it is.
    for (const Entry& entry : m_pages) {
        // The page that raised the change is skipped; with the default null source every shown
        // page hears it.
        if (entry.shown && entry.form.get() != source) entry.form->OnSheetChange(change);
    }
    // The window's listener runs last, after the pages.
    if (m_listener) m_listener(change);
}

// OK hands the record back: it holds the limits as the split left them, and so do the pages that have not
// read it yet.
void ItemSheetForm::TakeRescaledLimits() {
    const CSekuro* item = m_context.doc != nullptr ? m_context.doc->GetItem(m_context.item) : nullptr;
    // Without a document or item, or for an item that is not ordinary, the record keeps its
    // opening limits.
    if (item == nullptr || !item->IsOrdinary()) return;
    // Only the limits are replaced, read the way the sheet reads them when it opens; the rest of
    // the record keeps the opening values.
    m_values.properties.limits = ReadItemSheetValues(*item).properties.limits;
    for (const Entry& entry : m_pages) {
        // Shown pages are not refilled, since they react in OnSheetChange. Unshown ones are
        // refilled so that, once shown and written back, they carry the rescaled limits.
        if (!entry.shown) entry.form->Fill(m_values);
    }
}

void ItemSheetForm::RequestEnd(SheetEnd end) {
    // The end is stored before notifying, so the window's listener can read it through EndRequest.
    m_end = end;
    NotifyChange(SheetChange::kEndRequested);
}
