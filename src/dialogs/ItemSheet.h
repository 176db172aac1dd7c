// The item sheet without its window. One record holds every value the sheet edits; each page is a form
// that takes its values from that record and, if the user has seen it, gives them back. Which pages an
// item shows, and in which order, follows from the item's kind; the sheet starts on the page its opener
// names, whatever other pages exist.
//
// Adding a page takes a form derived from ItemPageForm (here), a widget derived from ItemPageWidget
// (dialogs/ui/ItemPageWidget.h) and one line in the registration list of dialogs/ui/ItemPageWidget.cpp.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/ItemId.h"
#include "model/ItemProperties.h"
#include "retrieval/ServerSettings.h"

class CHistoricalImport;
class CSekuro;
class CSekuroDoc;
class IUserDialogs;

enum class ItemKind { kOrdinary, kCashAccount, kInvestmentHistory };
ItemKind KindOf(const CSekuro& item);

enum class PageId { kGeneral, kCurrencyConversion, kChart, kQuotations, kInvestment, kStatement, kTransactions, kAdvanced };

// The pages an item of `kind` shows, in their order.
const std::vector<PageId>& PageOrder(ItemKind kind);

// The page that an opener's page number names (0 General, 1 Currency Conversion, 2 Chart, 3 Quotations,
// 4 Investment) for an item of `kind`: the number counts the kind's own pages once the two built-in items
// have moved it onto theirs (Chart to 0; Quotations, Investment to 1 and 2 for the investment history,
// both to 1 for the cash account). A number past the kind's pages names its first page.
PageId StartPageOf(ItemKind kind, int pageNumber);

// Every value the sheet edits, as the item holds them.
struct ItemSheetValues {
    std::string name;
    std::string symbol;
    std::string category;
    std::string note;
    bool download = false;
    // The item's quote-server definition; its name is the registry template the item uses, empty when
    // the item downloads by this definition itself.
    ServerSettings server;
    ItemProperties properties;
};

// The record of an item as the sheet opens on it. The built-in items never show the investment page, which
// would hand back its untouched values (the limit warnings off, their limits 0): their record holds those.
ItemSheetValues ReadItemSheetValues(const CSekuro& item);

// Hands the record to the document in one operation. Only the definition's name and the eleven values
// the sheet edits (URL to RegExp) replace the item's; its other definition fields stay as they were.
void ApplyItemSheetValues(CSekuroDoc& doc, ItemId id, const ItemSheetValues& values);

// What moved while the sheet is open; pages and the window hear of it through ItemSheetForm::NotifyChange.
enum class SheetChange {
    kTitle,         // the title's name changed
    kQuotations,    // a page button changed the item's quotations
    // A formula was applied to the item's quotations: everything kQuotations says, and a split (x/N, x*N)
    // has also rescaled the item's transactions, units and limit warnings; pages that show those read them
    // again from the item.
    kQuotationsRescaled,
    kTransactions,  // a page button changed transactions
    kEndRequested,  // a page asked the sheet to end (see ItemSheetForm::RequestEnd)
};

// How a page asked the sheet to end.
enum class SheetEnd {
    kNone,
    kCancel,
    kOk,              // as if OK were pressed, without the current page's values being taken first
    kOkThenUpdate,    // kOk, and the item's quotation is updated once its values are applied
};

class ItemSheetForm;

// A page of the sheet, without its window.
class ItemPageForm {
public:
    explicit ItemPageForm(ItemSheetForm& sheet) : m_sheet(sheet) {}
    virtual ~ItemPageForm() = default;
    ItemPageForm(const ItemPageForm&) = delete;
    ItemPageForm& operator=(const ItemPageForm&) = delete;

    virtual PageId Id() const = 0;
    // Takes the page's values from the record, before the sheet opens. Keep it cheap: what the page lists
    // from the document (quotations, transactions) it reads in OnFirstShow.
    virtual void Fill(const ItemSheetValues& values) = 0;
    // The page is shown for the first time.
    virtual void OnFirstShow() {}
    // Puts the page's values into the record; the sheet asks only pages that were shown.
    virtual void WriteBack(ItemSheetValues& values) const = 0;
    // Asked before the page is left and before OK is taken: a text keeps the user on the page and is shown.
    virtual std::string CheckLeave() const { return {}; }
    // Something changed elsewhere in the sheet (another page's button, the title).
    virtual void OnSheetChange(SheetChange) {}

    ItemSheetForm& Sheet() const { return m_sheet; }

private:
    ItemSheetForm& m_sheet;
};

// Where the sheet's pages find their item.
struct ItemSheetContext {
    CSekuroDoc* doc = nullptr;
    ItemId item = kNoItem;
    ItemKind kind = ItemKind::kOrdinary;
    int selectRow = -1;  // the quotation or transaction row the opener wants selected, -1 for none
    // The list's import of historical quotations (retrieval/HistoricalImport.h); null: the sheet offers none.
    CHistoricalImport* historicalImport = nullptr;
};

class ItemSheetForm {
public:
    ItemSheetForm(const ItemSheetContext& context, ItemSheetValues values, PageId startPage);
    ItemSheetForm(const ItemSheetForm&) = delete;
    ItemSheetForm& operator=(const ItemSheetForm&) = delete;

    const ItemSheetContext& Context() const { return m_context; }
    CSekuroDoc& Document() const { return *m_context.doc; }
    ItemId Item() const { return m_context.item; }
    ItemKind Kind() const { return m_context.kind; }

    // How the pages reach the user (messages, questions, web pages); set before any page acts.
    void SetDialogs(IUserDialogs* dialogs) { m_dialogs = dialogs; }
    IUserDialogs& Dialogs() const { return *m_dialogs; }
    bool HasDialogs() const { return m_dialogs != nullptr; }

    // ---- pages
    // Takes a page the item's kind shows, fills it from the record, and puts it in the kind's place
    // whatever order pages come in. A page the kind does not show, or one already there, is dropped:
    // false.
    bool AddPage(std::unique_ptr<ItemPageForm> page);
    int PageCount() const { return static_cast<int>(m_pages.size()); }
    ItemPageForm& Page(int index) const { return *m_pages[static_cast<size_t>(index)].form; }
    // The page's index, -1 when the sheet has no such page.
    int IndexOf(PageId id) const;
    ItemPageForm* FindPage(PageId id) const;
    // The page to start on: the opener's page when the sheet has it, else the first.
    PageId StartPage() const { return m_startPage; }
    int StartIndex() const;

    // The window shows page `index`; the first time, the page reads what it shows.
    void ShowPage(int index);
    bool WasShown(int index) const { return m_pages[static_cast<size_t>(index)].shown; }

    // ---- values
    // The record as the sheet opened it.
    const ItemSheetValues& OpeningValues() const { return m_values; }
    // The record with the values of every page that was shown: what OK hands to the document, and what a
    // page button that acts before OK uses for the other pages' values.
    ItemSheetValues CollectValues() const;
    // The item's name as the user left it in the sheet, which OK gives the item: what the transactions that
    // a page makes before OK name it by (their dialog's title, their cash-account mirrors).
    std::string ItemName() const { return CollectValues().name; }

    // ---- title
    // "Properties of " and the name (the general page's name field).
    std::string Title() const;
    void SetTitleName(const std::string& name);

    // ---- changes and the end
    // Tells every page that was shown but `source`, then the window.
    void NotifyChange(SheetChange change, const ItemPageForm* source = nullptr);
    // The window's ear (one; replaces the previous).
    void SetChangeListener(std::function<void(SheetChange)> listener) { m_listener = std::move(listener); }
    // A page asks the sheet to end; the window ends it as asked.
    void RequestEnd(SheetEnd end);
    SheetEnd EndRequest() const { return m_end; }

private:
    void TakeRescaledLimits();

    struct Entry {
        std::unique_ptr<ItemPageForm> form;
        bool shown = false;
    };

    ItemSheetContext m_context;
    ItemSheetValues m_values;
    PageId m_startPage;
    IUserDialogs* m_dialogs = nullptr;
    std::vector<Entry> m_pages;
    std::string m_titleName;
    std::function<void(SheetChange)> m_listener;
    SheetEnd m_end = SheetEnd::kNone;
};
