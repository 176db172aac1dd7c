// The portfolio list without its window: the rows it shows, kept in step with the document by refresh
// hints, their order, the selection, the status-bar texts, the view options and the list's commands. The
// window binds a table to it and reports the user's selection; the commands reach the user through the
// list's port (list/ListUserPort.h). Everything runs on the user-interface thread, so nothing here locks.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/DueTimer.h"
#include "kit/FrameParts.h"
#include "list/ListColumns.h"
#include "list/ListRows.h"
#include "model/DocumentHooks.h"
#include "model/ItemId.h"
#include "model/Notifier.h"
#include "platform/DateTime.h"
#include "retrieval/HistoricalImport.h"

class CSekuroDoc;
class DownloadStatusRecord;
class IListUserPort;
struct ItemSheetValues;
enum class PageId;

namespace listview {

// What the window does for the list: it is told about every change of the rows, shows texts and messages.
class IListWindow {
public:
    virtual ~IListWindow() = default;
    // The rows are about to be replaced entirely / have been.
    virtual void BeginResetRows() = 0;
    virtual void EndResetRows() = 0;
    // A row is appended at `row`.
    virtual void BeginAppendRow(int row) = 0;
    virtual void EndAppendRow() = 0;
    // Cells `first` to `last` of `row` were written (0 is the label and the icon).
    virtual void CellsChanged(int row, int first, int last) = 0;
    // The rows are put in another order; `newRowOf[old]` is where each row went.
    virtual void BeginReorderRows() = 0;
    virtual void EndReorderRows(const std::vector<int>& newRowOf) = 0;
    // Makes `row` visible; with `select` it becomes the focused and the only selected row.
    virtual void EnsureVisible(int row, bool select) = 0;
    // The columns' widths or order changed.
    virtual void ColumnsChanged() = 0;
    virtual void SetInvestmentSumText(const std::string& text) = 0;
    // The selection's investment volume after the selection changed / after the figures behind it
    // changed (a refresh).
    virtual void SetSelectionSumText(const std::string& text) = 0;
    virtual void RefreshSelectionSumText(const std::string& text) = 0;
    // The selection changed: the other views follow it.
    virtual void SelectionChanged() = 0;
    // The list chose the selection itself (SelectItems): select its rows and its focused row.
    virtual void ShowSelection() = 0;
    // After every refresh: OnDueMoment is to be called once `milliseconds` have passed (one timer for the
    // whole list, replacing the one armed before), or never (nothing is dated ahead).
    virtual void ArmDueTimer(std::optional<int> milliseconds) = 0;
};

// The colours a new item is given one of, at random.
const std::array<Color, 10>& NewItemColors();
// The values of a new item as the insert command hands them to the document, with its chart colour and
// its chart running from `now` for a year.
ItemSheetValues NewItemValues(Color colour, const tw::DateTime& now);

class CPortfolioList : public IListSettings {
public:
    // Becomes the document's list settings, which its item comparison reads, for its lifetime.
    CPortfolioList(CSekuroDoc& doc, const ListViewOptions& options);
    ~CPortfolioList() override;
    CPortfolioList(const CPortfolioList&) = delete;
    CPortfolioList& operator=(const CPortfolioList&) = delete;

    void SetWindow(IListWindow* window) { m_window = window; }
    // How the commands reach the user; without one they show nothing and ask nothing (a question counts
    // as No, a dialog as cancelled).
    // Also the historical import's windows.
    void SetUserPort(IListUserPort* port);

    // ---- IListSettings
    bool PercentMode() const override { return m_options.procentualValue; }
    int TimeFrameDays() const override { return m_options.timeFrameDays; }

    const ListViewOptions& Options() const { return m_options; }
    ListViewOptions& MutableOptions() { return m_options; }

    // ---- rows
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    const ListRow& Row(int row) const { return m_rows[static_cast<size_t>(row)]; }
    // The row of an item, -1 when it has none.
    int RowOf(ItemId id) const;
    // kNoItem rebuilds every row; an item's id rewrites that row. Sorts when a sorted cell changed, and
    // writes the total investment and the selection's volume in every case. A refresh asked for while one
    // runs follows it.
    void OnUpdate(ItemId hint);
    // Writes the row of `id` (appending it when new); true when the list must be sorted again.
    bool AddOrUpdateItem(ItemId id);
    // Puts the rows in the order of the sort column.
    void SortRows();
    // The earliest moment a row's figures change with the clock alone (something dated ahead comes due),
    // none when nothing is dated ahead.
    std::optional<tw::DateTime> NextDueMoment() const;
    // The window's timer fired: the rows whose due moment has come are written anew (their items' investment
    // figures brought to now first), with the totals, as a refresh of them writes them. Nothing when it fired
    // early. The timer is armed again either way.
    void OnDueMoment();
    // A click on a column header: the same column turns the order round, another sorts ascending.
    void OnHeaderClick(int column);

    // ---- selection
    // The window's selection: the focused row's item (kNoItem for none), whether it is selected, and the
    // selected rows' items in row order. True when anything changed.
    bool OnSelectionChanged(ItemId focused, bool focusedSelected, const std::vector<ItemId>& selected);
    ItemId FocusedItem() const { return m_focused; }
    bool IsFocusedSelected() const { return m_focusedSelected; }
    const std::vector<ItemId>& SelectedItems() const { return m_selected; }
    const std::vector<ItemId>& ChartSelection() const { return m_chartSelection; }
    bool IsSelectionEmpty() const { return m_selected.empty(); }
    // Whether a selected row shows an item that is not the cash account / is ordinary.
    bool HasSelectedNonCashItem() const;
    bool HasSelectedOrdinaryItem() const;
    bool IsFocusedItemOrdinary() const;
    bool IsFocusedItemInvestmentHistory() const;
    bool IsFocusedItemCashAccount() const;
    // Selects the rows of the items that have one, in row order; `focused` (when it has a row, else the
    // first of them) becomes the focused row. The window shows it.
    void SelectItems(const std::vector<ItemId>& ids, ItemId focused = kNoItem);
    // Every row; the focused row stays.
    void SelectAllItems();

    // ---- item commands
    // The sheet of `item`, started on the page the number names (0 General, 1 Currency Conversion,
    // 2 Chart, 3 Quotations, 4 Investment); `param` is the quotation or transaction row to select, -1 for
    // none. OK hands the sheet's values to the document in one operation; Cancel recalculates the item's
    // investment figures (but the investment history's). Nothing without the item, or when it went while
    // the sheet was open.
    void ShowItemProperties(ItemId item, int page, int param);
    // The same for the focused item.
    void ShowItemProperties(int page, int param) { ShowItemProperties(m_focused, page, param); }
    // The quotations page of `item` with its quotation at `index` selected.
    void ShowQuotations(ItemId item, int index) { ShowItemProperties(item, 3, index); }
    // A double click on a row: the focused item's sheet.
    void OnDoubleClick() { ShowItemProperties(0, -1); }

    // ---- the chart's commands, on the item it shows, which need not be the focused one
    // Display quotations (with the chart's `quotation` selected, -1 for none), Properties (the sheet at its Chart page)
    // and the web page.
    static bool IsChartItemCommand(int id);
    CommandState ChartItemCommandState(int id, ItemId item, CommandState frameRule) const;
    void OnChartItemCommand(int id, ItemId item, int quotation);

    // ---- status texts
    TotalInvestment UpdateTotalInvestment();
    // The value of the selected items now.
    double SelectionValue() const;

    // ---- the frame's side
    void FillCommandContext(FrameCommandContext& context) const;
    CommandState CommandStateOf(int id, CommandState frameRule) const;
    bool OnCommand(int id);
    void OnDownloadResult(std::unique_ptr<DownloadStatusRecord> record);
    // The message a test update's result is shown with; empty for a record that shows none.
    std::string DownloadResultMessage(const DownloadStatusRecord& record, INotifier::Icon& icon) const;

    // The import of historical quotations, kept for the list's whole life so that its pages offer the
    // user's last choices again; the list's window gives it its dialogs.
    CHistoricalImport& HistoricalImport() { return m_import; }

    // How many cells were written since the counter was last reset (a refresh that changed nothing
    // writes none).
    long CellWrites() const { return m_cellWrites; }
    void ResetCellWrites() { m_cellWrites = 0; }

private:
    // OnUpdate for several hints at once: one sort and one writing of the totals for them all.
    void Refresh(std::vector<ItemId> hints);
    void Rebuild();
    // Tells the window when OnDueMoment is due next.
    void ArmDueTimer();
    // The total investment and the selection's volume, from the figures as they are now.
    void WriteStatusTexts();
    void ApplyOrder(const std::vector<ItemId>& ids);
    void SetSortColumn(int column, bool reverse);
    void RefreshAll();
    RowSettings CurrentRowSettings() const;
    const CSekuro* ItemOf(ItemId id) const;
    // Shows `text` through the port, when there is one.
    void Tell(const std::string& text, INotifier::Icon icon) const;
    // The item commands (PortfolioListItems.cpp).
    bool IsItemCommand(int id) const;
    CommandState ItemCommandState(int id, CommandState frameRule) const;
    void OnItemCommand(int id);
    void InsertNewItem();
    void AddQuotationByHand();
    void UpdateForChosenDate();
    // The commands on the selection as a whole, the exports and the web page (PortfolioListEdit.cpp).
    bool IsEditCommand(int id) const;
    CommandState EditCommandState(int id, CommandState frameRule) const;
    void OnEditCommand(int id);
    void DeleteSelectedItems();
    // Puts the selected items on the clipboard; false when there was nothing to put there.
    bool CopySelectedItems();
    void PasteClipboardItems();
    void OpenWebPage(ItemId id);
    // A file for an export, asked with `proposed`; the portfolio's own file is refused and asked again.
    // "" when the user cancelled.
    std::string AskExportPath(const std::string& proposed, const char* filter, const char* suffix);
    void ExportPortfolio();
    void ExportQuotations();
    enum class SheetOutcome { kOk, kCancel, kGone };
    // Runs the sheet of `id` on `start` and, on OK, hands its values to the document.
    SheetOutcome RunItemSheet(ItemId id, PageId start, int param);

    CSekuroDoc& m_doc;
    IListWindow* m_window = nullptr;
    IListUserPort* m_port = nullptr;
    ListViewOptions m_options;
    std::minstd_rand m_random;  // picks a new item's colour
    std::vector<ListRow> m_rows;
    std::unordered_map<ItemId, size_t> m_rowOf;
    ItemId m_focused = kNoItem;
    bool m_focusedSelected = false;
    std::vector<ItemId> m_selected;
    std::vector<ItemId> m_chartSelection;
    long m_cellWrites = 0;
    bool m_updating = false;
    std::vector<ItemId> m_pendingHints;
    CHistoricalImport m_import;
};

}  // namespace listview
