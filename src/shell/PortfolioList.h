// The portfolio list without its window: the rows it shows, kept in step with the document by refresh
// hints, their order, the selection, the status-bar texts, the view options and the list's commands. The
// window binds a table to it and reports the user's selection; everything runs on the user-interface
// thread, so nothing here locks.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/DocumentHooks.h"
#include "model/ItemId.h"
#include "model/Notifier.h"
#include "shell/FrameParts.h"
#include "shell/ListColumns.h"
#include "shell/ListRows.h"

class CSekuroDoc;
class DownloadStatusRecord;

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
    virtual void SetSelectionSumText(const std::string& text) = 0;
    // The selection changed: the other views follow it.
    virtual void SelectionChanged() = 0;
    // Selects every row, or none (no row stays focused either).
    virtual void SelectAllRows(bool select) = 0;
    virtual void ShowMessage(const std::string& text, INotifier::Icon icon) = 0;
};

class CPortfolioList : public IListSettings {
public:
    // Becomes the document's list settings, which its item comparison reads, for its lifetime.
    CPortfolioList(CSekuroDoc& doc, const ListViewOptions& options);
    ~CPortfolioList() override;
    CPortfolioList(const CPortfolioList&) = delete;
    CPortfolioList& operator=(const CPortfolioList&) = delete;

    void SetWindow(IListWindow* window) { m_window = window; }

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
    // writes the total investment in every case. A refresh asked for while one runs follows it.
    void OnUpdate(ItemId hint);
    // Writes the row of `id` (appending it when new); true when the list must be sorted again.
    bool AddOrUpdateItem(ItemId id);
    // Puts the rows in the order of the sort column.
    void SortRows();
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

    // How many cells were written since the counter was last reset (a refresh that changed nothing
    // writes none).
    long CellWrites() const { return m_cellWrites; }
    void ResetCellWrites() { m_cellWrites = 0; }

private:
    void Rebuild();
    void WriteTotalInvestment();
    void ApplyOrder(const std::vector<ItemId>& ids);
    void SetSortColumn(int column, bool reverse);
    void RefreshAll();
    RowSettings CurrentRowSettings() const;
    const CSekuro* ItemOf(ItemId id) const;

    CSekuroDoc& m_doc;
    IListWindow* m_window = nullptr;
    ListViewOptions m_options;
    std::vector<ListRow> m_rows;
    std::unordered_map<ItemId, size_t> m_rowOf;
    ItemId m_focused = kNoItem;
    bool m_focusedSelected = false;
    std::vector<ItemId> m_selected;
    std::vector<ItemId> m_chartSelection;
    long m_cellWrites = 0;
    bool m_updating = false;
    std::vector<ItemId> m_pendingHints;
};

}  // namespace listview
