// What the sheet's three transaction pages share, without their windows: a list of transaction copies read
// from the document, its rows (one per transaction, then the page's summary rows), the selection, and the
// commands that act on the document at once, each through one document operation, after which the list is
// read afresh. Nothing waits for the sheet's OK, and Cancel undoes nothing.
//
// Only the summary rows and the running figures are worked out when the list is read; a transaction's row,
// its figures and its texts only when asked for, so a list of fifty thousand transactions opens as fast as
// the window can show its first rows.
//
// The list is a copy, and the document can change under it (an update adds the recurring transactions that
// fell due). A command therefore looks for the entry its row shows in the owner's list as it is now, and
// when that entry has gone it reads the list again and tells the user instead of touching another one.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dialogs/ItemSheet.h"
#include "model/Notifier.h"
#include "model/Transaction.h"
#include "platform/DateTime.h"

class ITransactionDialogs;

// One column of a page's list and where its text comes from.
struct TransactionPageColumn {
    enum class Source { kLabel, kDate, kNote, kItem, kNumber };
    const char* heading;
    Source source;
    int number = 0;             // kNumber: the row's figure shown
    const char* format = "";    // kNumber: its printf format; the text is grouped by thousands
};

class TransactionPageForm : public ItemPageForm {
public:
    // The row pictures, in the order of the page's image strip.
    enum Image {
        kImageRecurringBuy = 0,
        kImageBuy = 1,
        kImageBreakEven = 7,
        kImageHypotheticalSell = 8,
        kImageTotal = 9,
        kImageCount = 10,
    };
    static constexpr int kMaxNumbers = 6;

    using Numbers = std::array<std::optional<double>, kMaxNumbers>;
    struct Row {
        int transaction = -1;  // index into Transactions(); -1 for a summary row
        int image = kImageBuy;
        const char* label = "";
        tw::DateTime date;
        bool later = false;  // the date lies after the moment the list was read
        ItemId item = kNoItem;  // the owning item
        Numbers numbers{};
    };

    using ItemPageForm::ItemPageForm;

    void Fill(const ItemSheetValues&) override {}
    void WriteBack(ItemSheetValues&) const override {}
    // The page reads its list.
    void OnFirstShow() override { Reload(InitialSelection()); }

    // Where the transaction dialogs run; without it Edit and New do nothing.
    void SetTransactionDialogs(ITransactionDialogs* dialogs) { m_dialogs = dialogs; }

    // ---- the list
    virtual std::span<const TransactionPageColumn> Columns() const = 0;
    int ColumnCount() const { return static_cast<int>(Columns().size()); }
    // The registry section holding the columns' widths, and their default.
    virtual const char* ColumnsSection() const = 0;
    virtual const char* ColumnsDefault() const = 0;
    int RowCount() const { return static_cast<int>(m_transactions.size() + m_summary.size()); }
    // A row of the list (0 <= row < RowCount()).
    Row RowAt(int row) const;
    // The cell's text; empty outside the list.
    std::string CellText(int row, int column) const;
    // Texts as wide as the column's widest cell, found without formatting every row: each label once, the
    // names of the items that hold transactions, the largest figure of a number column, the dates of the
    // first and last rows. Notes are left out: one long note would push the other columns out of sight.
    std::vector<std::string> WidthSamples(int column) const;
    // The transaction on a row, -1 for a summary row and outside the list.
    int TransactionOfRow(int row) const;
    const std::vector<CTransaction>& Transactions() const { return m_transactions; }
    // Changes whenever the rows were built again.
    unsigned ListVersion() const { return m_version; }

    // When the rows next change with the clock alone (something dated ahead comes due); none: never. The
    // window calls OnDue once that moment has come.
    virtual std::optional<tw::DateTime> NextDue() const { return std::nullopt; }
    virtual void OnDue() {}

    // The selected row, -1 for none; the window reports the user's choice and shows the page's.
    int SelectedRow() const { return m_selected; }
    void SelectRow(int row) { m_selected = row >= 0 && row < RowCount() ? row : -1; }

    // ---- which buttons work
    virtual bool HasNew() const { return false; }
    bool CanEdit() const { return TransactionOfRow(m_selected) >= 0; }
    bool CanDelete() const { return CanEdit(); }
    bool CanDeleteAll() const { return !m_transactions.empty(); }

    // ---- commands
    virtual void New() {}
    // The selected row's transaction in its dialog; a summary row has none.
    virtual void Edit() = 0;
    // The selected row's transaction, without a question; the row that takes its place is selected. A
    // summary row deletes nothing and leaves the portfolio as it was.
    void Delete();
    // Every transaction the page stands for, after the user confirmed; No keeps everything.
    void DeleteAll();

protected:
    // The document's list as the page shows it, each entry with its owner and its place in the owner's list.
    virtual std::vector<CTransaction> ReadList() = 0;
    // One owner's list for ReadList: the recurring transactions that fell due are made first.
    std::vector<CTransaction> OwnList(ItemId owner) const;
    // Works out what the rows need from the whole list (Transactions() is current) and the summary rows
    // that follow the transactions.
    virtual void Summarize(std::vector<Row>& summary) = 0;
    // The label of the transaction at `index`.
    virtual const char* LabelOf(int index) const = 0;
    // The figures of the transaction at `index`.
    virtual void FiguresOf(int index, Numbers& numbers) const = 0;
    // The row selected when the page opens.
    virtual int InitialSelection() const { return -1; }
    virtual bool DeleteEveryListed() = 0;
    virtual const char* DeleteAllQuestion() const = 0;
    // The date column's pattern.
    virtual const char* DatePattern() const = 0;
    // The "Item" column's text for a row's item, and the items whose names that column may show.
    virtual std::string ItemText(ItemId) const { return {}; }
    virtual std::vector<ItemId> ListedItems() const { return {}; }

    // Reads the list afresh and selects `row` (-1 for none).
    void Reload(int row);
    // Works out the rows again over the list as it is (a figure they show has changed).
    void Rebuild();
    // Where the owner's list now holds the listed entry `listed`: at its listed place, else at the nearest
    // place that holds the same (equal entries cannot be told apart, and either does). -1 when the list holds
    // it no more, after the list was read again and the user told.
    int PlaceNow(const CTransaction& listed);
    // When the list was read: dates after it are shown in brackets.
    const tw::DateTime& ReadAt() const { return m_readAt; }
    // Whether `date` lies after the moment the list was read, by half a second or more.
    bool IsLater(const tw::DateTime& date) const { return date > m_readAt && !(date == m_readAt); }

    ITransactionDialogs* Dialogs() const { return m_dialogs; }
    CSekuroDoc& Doc() const { return Sheet().Document(); }
    void Tell(const std::string& text, INotifier::Icon icon) const;
    bool Ask(const std::string& text) const;
    // What a transaction dialog offers for a sale of `id`: the units held now. A transaction dated later
    // has not happened yet, so its units cannot be sold now.
    double UnitsHeldNow(ItemId id) const;
    // Tells the other pages of the sheet that transactions changed.
    void Changed() { Sheet().NotifyChange(SheetChange::kTransactions, this); }
    // With the option set, replaces the cash-account mirror of `before` by one of `after` and warns when
    // that took the balance below zero. The old mirror may name the item as `formerName` (see
    // CSekuroDoc::ReplaceCashAccountTransaction).
    void ReplaceMirror(const std::string& itemName, const CTransaction& before, const CTransaction& after,
                       const std::string& formerName = {});
    // The cash balance as the warnings print it, to the cent: one that shows as "0.00" is not negative.
    static double ShownBalance(double balance);
    // A warning about what a mirror did to the cash balance. It goes to the document's messages ahead of
    // the mirror's own news (a message scope of the document around the mirror holds that back), so both
    // come once the command has returned and its list shows the change: one box after the other, the
    // warning first. A box shown at once would stand over the list as it was, and the news over the box.
    void WarnAboutBalance(const std::string& text);

private:
    // The largest figure of each number column and every label, gathered the first time a width is asked.
    // No member initializer: the optional below needs the struct complete, and emplace() zeroes it anyway.
    struct Extent {
        std::array<double, kMaxNumbers> widest;
        std::vector<const char*> labels;
    };
    const Extent& GetExtent() const;

    ITransactionDialogs* m_dialogs = nullptr;
    std::vector<CTransaction> m_transactions;
    std::vector<Row> m_summary;
    mutable std::optional<Extent> m_extent;
    tw::DateTime m_readAt;
    int m_selected = -1;
    unsigned m_version = 0;
};

// The kind's text of an investment or a cash-account transaction; an unknown kind reads as the third.
const char* InvestmentKindText(int kind);
const char* CashKindText(int kind);
// The picture of a transaction's row: its kind's arrow or coins, marked when it recurs.
int TransactionImage(const CTransaction& transaction);
