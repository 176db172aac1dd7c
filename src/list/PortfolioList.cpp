/*
 * Keeps one ListRow per document item in m_rows, with m_rowOf mapping each id to its row index,
 * and tells the window which rows or cells changed so it redraws only those or reorders its rows.
 * Refresh is the entry point for document updates: it rebuilds on a kNoItem hint or updates each
 * hinted item, sorts when needed, writes the status texts, and then arms a timer for the earliest
 * future-dated figure, which OnDueMoment serves. The class also tracks focus and selection, works
 * out the total-investment and selection texts, decides command states, carries out commands and
 * shows the outcome of test downloads. The constructor registers the list as the document's
 * listSettings hook, and the destructor removes that hook only while it still points at this list.
 */
#include "list/PortfolioList.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <span>

#include "list/ListUserPort.h"
#include "model/SekuroDoc.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "resources/CommandIds.h"
#include "resources/Strings.h"
#include "retrieval/DownloadRecords.h"

namespace listview {
namespace {

// The commands the list carries out itself; its other commands wait for their dialogs and stay disabled.
bool IsHandledCommand(int id) {
    using namespace cmd;
    switch (id) {
        case kRefresh: case kTogglePercent: case kDecreaseDecimals: case kIncreaseDecimals:
        case kUpdateQuotation: case kTestQuotationUpdate: case kRecalculateHistory: case kImportHistorical:
        case kImportAllHistorical:
        case kCompareAll:
            return true;
        default:
            // Column-visibility and time-frame commands are matched by lookup rather than by case
            // labels.
            return ColumnOfCommand(id) >= 0 || IsTimeFrameCommand(id);
    }
}

}  // namespace

CPortfolioList::CPortfolioList(CSekuroDoc& doc, const ListViewOptions& options)
    : m_doc(doc), m_options(options), m_random(static_cast<unsigned>(std::time(nullptr))), m_import(doc) {
    // The hooks are copied, changed and stored back, so the document's other hooks keep their
    // values.
    m_import.SetInitialChoices(tw::GetClock().Now());
    DocumentHooks hooks = m_doc.GetHooks();
    hooks.listSettings = this;
    m_doc.SetHooks(hooks);
}

CPortfolioList::~CPortfolioList() {
    DocumentHooks hooks = m_doc.GetHooks();
    // When another list has registered since, its registration is left in place.
    if (hooks.listSettings != this) return;
    hooks.listSettings = nullptr;
    m_doc.SetHooks(hooks);
}

int CPortfolioList::RowOf(ItemId id) const {
    const auto it = m_rowOf.find(id);
    // Callers treat any negative result as "not shown".
    return it == m_rowOf.end() ? -1 : static_cast<int>(it->second);
}

// kNoItem is answered here, so the document is never asked for it.
const CSekuro* CPortfolioList::ItemOf(ItemId id) const { return id == kNoItem ? nullptr : m_doc.GetItem(id); }

void CPortfolioList::Tell(const std::string& text, INotifier::Icon icon) const {
    // Messages are dropped while no user port is set.
    if (m_port) m_port->ShowMessage(text, icon);
}

RowSettings CPortfolioList::CurrentRowSettings() const {
    return RowSettings{m_options.procentualValue, m_options.decimalCases, m_options.timeFrameDays};
}

// ---------------------------------------------------------------- rows

void CPortfolioList::OnUpdate(ItemId hint) { Refresh({hint}); }

void CPortfolioList::Refresh(std::vector<ItemId> hints) {
    // Writing the totals can store a new investment-history value, whose refresh arrives while this one
    // runs; it is served right after.
    if (m_updating) {
        // Hints queued here are served by the loop below once the current pass has finished.
        m_pendingHints.insert(m_pendingHints.end(), hints.begin(), hints.end());
        return;
    }
    m_updating = true;
    for (;;) {
        LOG_WRITE(LogLevel::Debug, "+++++ Updating list view...");
        bool sort = false;
        // A kNoItem anywhere among the hints means everything: all rows are rebuilt and then
        // sorted if there are any.
        if (std::find(hints.begin(), hints.end(), kNoItem) != hints.end()) {
            Rebuild();
            sort = !m_rows.empty();
        } else {
            // The call comes before `|| sort` so that every hint is processed even after a sort is
            // already needed.
            for (ItemId hint : hints) sort = AddOrUpdateItem(hint) || sort;
        }
        if (sort) {
            SortRows();
            // After sorting, one row is scrolled into view: the focused row, else the first
            // selected row, else row 0, which is then also selected.
            int row = RowOf(m_focused);
            bool select = false;
            if (row < 0 && !m_selected.empty()) row = RowOf(m_selected.front());
            if (row < 0 && !m_rows.empty()) {
                row = 0;
                select = true;
            }
            if (row >= 0 && m_window) {
                LOG_WRITE(LogLevel::Debug, "EnsureVisible %i", row);
                m_window->EnsureVisible(row, select);
            }
        }
        // Writing the totals can queue further hints, so the pending list is checked only after
        // this step.
        WriteStatusTexts();
        if (m_pendingHints.empty()) break;
        // Pending hints are served one per pass, oldest first.
        hints.assign(1, m_pendingHints.front());
        m_pendingHints.erase(m_pendingHints.begin());
    }
    m_updating = false;
    // The timer is armed only after the last pass, so it sees the final rows' due moments.
    ArmDueTimer();
}

std::optional<tw::DateTime> CPortfolioList::NextDueMoment() const {
    std::optional<tw::DateTime> next;
    for (const ListRow& row : m_rows) {
        // The earliest due moment of any row wins; the result is empty when no row has one.
        if (row.due && (!next || *row.due < *next)) next = row.due;
    }
    return next;
}

void CPortfolioList::ArmDueTimer() {
    if (m_window == nullptr) return;
    const std::optional<tw::DateTime> due = NextDueMoment();
    // An empty value is passed when no row is due.
    m_window->ArmDueTimer(due ? std::optional<int>(DueTimerDelay(*due, tw::GetClock().Now())) : std::nullopt);
}

// Only rows whose due moment is at or before now are recomputed; a timer that fires early finds
// none and is armed again.
void CPortfolioList::OnDueMoment() {
    // A refresh under way arms the timer again when it ends.
    if (m_updating) return;
    const tw::DateTime now = tw::GetClock().Now();
    std::vector<ItemId> due;
    for (const ListRow& row : m_rows) {
        if (row.due && *row.due <= now) due.push_back(row.id);
    }
    if (due.empty()) {
        ArmDueTimer();
        return;
    }
    LOG_WRITE(LogLevel::Debug, "%i items came due", static_cast<int>(due.size()));
    // The document recalculates the investment figures first, so the rows computed by Refresh read
    // the new figures; Refresh also re-arms the timer.
    m_doc.RecalculateInvestmentFiguresAtDue(due);
    Refresh(std::move(due));
}

void CPortfolioList::Rebuild() {
    if (m_window) m_window->BeginResetRows();
    m_rows.clear();
    m_rowOf.clear();
    const RowSettings settings = CurrentRowSettings();
    const tw::DateTime now = tw::GetClock().Now();
    const std::vector<ItemId> ids = m_doc.GetItemIds();
    m_rows.reserve(ids.size());
    for (ItemId id : ids) {
        const CSekuro* item = ItemOf(id);
        // An id whose item cannot be found gets no row.
        if (item == nullptr) continue;
        LOG_WRITE(LogLevel::Debug, "Adding '%s' to ListView...", item->m_strName.c_str());
        // The index is taken before push_back, so it equals the position of the row pushed next.
        m_rowOf.emplace(id, m_rows.size());
        m_rows.push_back(ComputeRow(*item, settings, now));
        // m_cellWrites counts each non-empty cell written.
        for (const std::string& cell : m_rows.back().cells) m_cellWrites += cell.empty() ? 0 : 1;
    }
    // Items that have gone (another portfolio was opened) leave the selection.
    const auto gone = [this](ItemId id) { return RowOf(id) < 0; };
    // The selection is pruned after the rebuild because RowOf reads the new m_rowOf.
    std::erase_if(m_selected, gone);
    std::erase_if(m_chartSelection, gone);
    if (gone(m_focused)) {
        m_focused = kNoItem;
        m_focusedSelected = false;
    }
    if (m_window) m_window->EndResetRows();
}

// Returns whether the list needs sorting: a new row always does, while an existing row does only
// when its name or sort-column cell changed.
bool CPortfolioList::AddOrUpdateItem(ItemId id) {
    const CSekuro* item = ItemOf(id);
    if (item == nullptr) return false;
    ListRow fresh = ComputeRow(*item, CurrentRowSettings(), tw::GetClock().Now());
    const int existing = RowOf(id);
    if (existing < 0) {
        LOG_WRITE(LogLevel::Debug, "Adding '%s' to ListView...", item->m_strName.c_str());
        // The new row's index is the row count before the append.
        const int row = RowCount();
        if (m_window) m_window->BeginAppendRow(row);
        for (const std::string& cell : fresh.cells) m_cellWrites += cell.empty() ? 0 : 1;
        m_rowOf.emplace(id, m_rows.size());
        m_rows.push_back(std::move(fresh));
        if (m_window) m_window->EndAppendRow();
        return true;
    }
    LOG_WRITE(LogLevel::Debug, "Updating '%s' in ListView...", item->m_strName.c_str());
    ListRow& row = m_rows[static_cast<size_t>(existing)];
    bool sort = false;
    // first and last bound the columns to repaint. For example, text changes in columns 2 and 5
    // give the range 2..5, and a tone change widens it to 6, all in one CellsChanged call.
    int first = kColumnCount;
    int last = -1;
    auto touched = [&](int column) {
        first = std::min(first, column);
        last = std::max(last, column);
    };
    for (int c = 0; c < kColumnCount; ++c) {
        if (row.cells[c] == fresh.cells[c]) continue;
        row.cells[c] = std::move(fresh.cells[c]);
        ++m_cellWrites;
        touched(c);
        // A new name or a changed figure of the sort column can move the row.
        if (c == 0 || c == m_options.sortColumn) sort = true;
    }
    if (row.icon != fresh.icon) {
        row.icon = fresh.icon;
        ++m_cellWrites;
        touched(0);
    }
    // The hooks' answers are painted, not written: they only ask for a repaint of their cells.
    if (row.color != fresh.color || row.bold != fresh.bold || row.dark != fresh.dark) {
        touched(0);
        touched(kColumnCount - 1);
    }
    // The tone colours the status cells in columns 3 and 6.
    if (row.tone != fresh.tone) {
        touched(3);
        touched(6);
    }
    // These fields are copied even when they are unchanged; due must always be current for the
    // timer.
    row.due = fresh.due;
    row.color = fresh.color;
    row.tone = fresh.tone;
    row.bold = fresh.bold;
    row.dark = fresh.dark;
    // last stays -1 when nothing differed, so no repaint is requested.
    if (last >= 0 && m_window) m_window->CellsChanged(existing, first, last);
    return sort;
}

void CPortfolioList::SortRows() {
    LOG_WRITE(LogLevel::Debug, "Sorting ListView items...");
    std::vector<ItemId> ids;
    ids.reserve(m_rows.size());
    for (const ListRow& row : m_rows) ids.push_back(row.id);
    // The document decides the order from the sort column and direction; the list only applies it.
    m_doc.SortItemIds(ids, m_options.sortColumn, m_options.sortReverse);
    ApplyOrder(ids);
    LOG_WRITE(LogLevel::Debug, "Sorting ListView items finished.");
}

void CPortfolioList::ApplyOrder(const std::vector<ItemId>& ids) {
    bool same = true;
    for (size_t i = 0; i < ids.size() && same; ++i) same = m_rows[i].id == ids[i];
    // An unchanged order sends the window no reorder notifications.
    if (same) return;
    if (m_window) m_window->BeginReorderRows();
    // newRowOf maps each old row index to its new one for the window. For example, rows A,B,C
    // sorted to C,A,B give newRowOf = {1, 2, 0}.
    std::vector<int> newRowOf(m_rows.size());
    std::vector<ListRow> sorted;
    sorted.reserve(m_rows.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        // m_rowOf still holds the old indices here; it is rebuilt only after the move.
        const size_t old = m_rowOf.at(ids[i]);
        newRowOf[old] = static_cast<int>(i);
        sorted.push_back(std::move(m_rows[old]));
    }
    m_rows = std::move(sorted);
    for (size_t i = 0; i < m_rows.size(); ++i) m_rowOf[m_rows[i].id] = i;
    // The selection is kept in row order.
    std::stable_sort(m_selected.begin(), m_selected.end(),
                     [this](ItemId a, ItemId b) { return RowOf(a) < RowOf(b); });
    if (m_window) m_window->EndReorderRows(newRowOf);
}

void CPortfolioList::OnHeaderClick(int column) {
    if (column < 0 || column >= kColumnCount) return;
    // Clicking the sort column again flips the direction, while another column starts unreversed.
    SetSortColumn(column, column == m_options.sortColumn ? !m_options.sortReverse : false);
}

void CPortfolioList::SetSortColumn(int column, bool reverse) {
    m_options.sortColumn = column;
    m_options.sortReverse = reverse;
    if (m_window) m_window->ColumnsChanged();
    SortRows();
}

// ---------------------------------------------------------------- selection

bool CPortfolioList::OnSelectionChanged(ItemId focused, bool focusedSelected, const std::vector<ItemId>& selected) {
    // The change test runs before the fields are overwritten; the new state is stored even when
    // nothing changed, but only a change is announced.
    const bool changed = focused != m_focused || focusedSelected != m_focusedSelected || selected != m_selected;
    m_focused = focused;
    // Nothing focused means the focused item cannot be selected.
    m_focusedSelected = focused != kNoItem && focusedSelected;
    m_selected = selected;
    // With two or more items selected, the cash account is left out of the chart, but a lone cash
    // account stays in it.
    m_chartSelection = selected;
    if (m_chartSelection.size() > 1) {
        const ItemId cash = m_doc.FindCashAccountItem();
        std::erase(m_chartSelection, cash);
    }
    if (!changed) return false;
    LOG_WRITE(LogLevel::Debug, "Modified ListView selection: %i items selected", static_cast<int>(m_selected.size()));
    const double value = SelectionValue();
    // The total is computed only for a positive value; otherwise SelectionText(0, 0) gives the
    // "Ready" text.
    const std::string text = value > 0 ? SelectionText(value, UpdateTotalInvestment().total) : SelectionText(0, 0);
    if (m_window) {
        m_window->SetSelectionSumText(text);
        m_window->SelectionChanged();
    }
    return true;
}

double CPortfolioList::SelectionValue() const {
    const tw::DateTime now = tw::GetClock().Now();
    double value = 0;
    for (ItemId id : m_selected) {
        const CSekuro* item = ItemOf(id);
        double held = 0;
        // An item whose holding value cannot be had at now adds nothing.
        if (item != nullptr && item->GetHoldingValueAt(now, held)) value += held;
    }
    return value;
}

void CPortfolioList::SetUserPort(IListUserPort* port) {
    m_port = port;
    // The same port answers the historical import's pages.
    m_import.SetDialogs(port);
}

void CPortfolioList::SelectItems(const std::vector<ItemId>& ids, ItemId focused) {
    std::vector<ItemId> selected;
    selected.reserve(ids.size());
    for (ItemId id : ids) {
        // Ids without a row are dropped.
        if (RowOf(id) >= 0) selected.push_back(id);
    }
    std::sort(selected.begin(), selected.end(), [this](ItemId a, ItemId b) { return RowOf(a) < RowOf(b); });
    // After sorting by row, equal ids lie next to each other, so unique removes duplicates.
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    // A focus without a row falls to the first shown id in the caller's order, not in row order,
    // or to none.
    if (RowOf(focused) < 0) {
        focused = kNoItem;
        for (ItemId id : ids) {
            if (RowOf(id) >= 0) {
                focused = id;
                break;
            }
        }
    }
    const bool focusedSelected = std::find(selected.begin(), selected.end(), focused) != selected.end();
    OnSelectionChanged(focused, focusedSelected, selected);
    if (m_window) m_window->ShowSelection();
}

void CPortfolioList::SelectAllItems() {
    std::vector<ItemId> ids;
    ids.reserve(m_rows.size());
    for (const ListRow& row : m_rows) ids.push_back(row.id);
    // The focus is kept when its row still exists.
    SelectItems(ids, RowOf(m_focused) >= 0 ? m_focused : kNoItem);
}

bool CPortfolioList::HasSelectedNonCashItem() const {
    return std::any_of(m_selected.begin(), m_selected.end(), [this](ItemId id) {
        const CSekuro* item = ItemOf(id);
        // An item the document no longer has counts as no.
        return item != nullptr && !item->m_bCashAccount;
    });
}

bool CPortfolioList::HasSelectedOrdinaryItem() const {
    return std::any_of(m_selected.begin(), m_selected.end(), [this](ItemId id) {
        const CSekuro* item = ItemOf(id);
        return item != nullptr && item->IsOrdinary();
    });
}

bool CPortfolioList::IsFocusedItemOrdinary() const {
    const CSekuro* item = ItemOf(m_focused);
    return item != nullptr && item->IsOrdinary();
}

bool CPortfolioList::IsFocusedItemInvestmentHistory() const {
    const CSekuro* item = ItemOf(m_focused);
    return item != nullptr && item->m_bInvestmentHistory;
}

bool CPortfolioList::IsFocusedItemCashAccount() const {
    const CSekuro* item = ItemOf(m_focused);
    return item != nullptr && item->m_bCashAccount;
}

// ---------------------------------------------------------------- totals

TotalInvestment CPortfolioList::UpdateTotalInvestment() {
    TotalInvestment t;
    const CSekuro* history = ItemOf(m_doc.FindInvestmentHistoryItem());
    // Without an investment-history item, all figures are zero and valid is false.
    if (history == nullptr) return t;
    CKurs current;
    const bool counts = m_doc.GetPortfolioValue(current);
    CKurs latest;
    const bool hasLatest = history->GetLastQuotation(latest);
    if (Log::IsEnabled(LogLevel::Debug)) {
        LOG_WRITE(LogLevel::Debug, "Total investment current: %s %.2lf, latest on list: %s %.2lf",
                  current.m_date.Format("%x").c_str(), current.m_dClose, latest.m_date.Format("%x").c_str(),
                  latest.m_dClose);
    }
    // The total is the portfolio's value now: a value dated before the latest entry (an item or its newest
    // quotation gone) or no value at all (nothing left to count) differs from it as much as a later one,
    // and a history without entries (all deleted, or none yet) takes it as soon as anything counts.
    if (hasLatest ? latest.m_date < current.m_date || latest.m_dClose != current.m_dClose : counts) {
        // Storing a value can start a document refresh, which Refresh queues as pending hints.
        m_doc.UpdateSumInvestValue();
    }
    // The history is read again because the update above may have added an entry.
    if (!history->GetLastQuotation(latest)) return t;
    t.total = latest.m_dClose;
    // The change is told against the entry before the last that holds a number; one that holds none (a file
    // written elsewhere) is passed over, as the chart passes over it.
    CKurs previous;
    const bool hasPrevious = history->VisitQuotations([&previous](std::span<const CKurs> entries) {
        // The search starts at the second-last entry and walks back to the first, so fewer than
        // two entries give none. For example, closes 100, (no number), 120 skip the middle entry
        // and pick 100.
        for (size_t i = entries.size(); i >= 2; --i) {
            if (!CSekuro::IsValuingClose(entries[i - 2].m_dClose)) continue;
            previous = entries[i - 2];
            return true;
        }
        return false;
    });
    if (hasPrevious) {
        t.hasLast = true;
        t.sinceLast = t.total - previous.m_dClose;
        // For example, a total of 120 against 100 gives 120*100/100-100 = 20 percent; a previous
        // close of 0 leaves the percentage at 0.
        if (previous.m_dClose != 0) t.sinceLastPercent = t.total * 100 / previous.m_dClose - 100;
    }
    CKurs first;
    // valid means the history has a first entry to measure against.
    if (history->GetFirstQuotation(first)) {
        t.valid = true;
        t.sinceFirst = t.total - first.m_dClose;
        if (first.m_dClose != 0) t.sinceFirstPercent = t.total * 100 / first.m_dClose - 100;
    }
    return t;
}

void CPortfolioList::WriteStatusTexts() {
    // The totals are computed even without a window, since this may store a new history value.
    const TotalInvestment total = UpdateTotalInvestment();
    if (!m_window) return;
    m_window->SetInvestmentSumText(TotalInvestmentText(total, m_options.procentualValue));
    // Whatever changed the figures (an update, a transaction, a paste, a delete), the selection's volume
    // and its share of the total change with them.
    m_window->RefreshSelectionSumText(SelectionText(SelectionValue(), total.total));
}

// ---------------------------------------------------------------- commands

void CPortfolioList::FillCommandContext(FrameCommandContext& c) const {
    c.listRows = RowCount();
    c.selectedRows = static_cast<int>(m_selected.size());
    c.focusedRowExists = RowOf(m_focused) >= 0;
    // Asked only when the focused row exists.
    c.focusedItemUpdating = c.focusedRowExists && m_doc.IsItemUpdating(m_focused);
    c.percentMode = m_options.procentualValue;
    c.decimalCases = m_options.decimalCases;
}

CommandState CPortfolioList::CommandStateOf(int id, CommandState frameRule) const {
    using namespace cmd;
    // Item and edit commands have their own rules; other unhandled commands get an all-false
    // state.
    if (IsItemCommand(id)) return ItemCommandState(id, frameRule);
    if (IsEditCommand(id)) return EditCommandState(id, frameRule);
    if (!IsHandledCommand(id)) return CommandState{false, false};
    if (const int column = ColumnOfCommand(id); column >= 0) return CommandState{true, m_options.IsColumnShown(column)};
    // Column and time-frame commands are always enabled and only differ in being checked.
    if (IsTimeFrameCommand(id)) return CommandState{true, m_options.IsTimeFrameChecked(TimeFrameDaysOfCommand(id))};
    switch (id) {
        case kUpdateQuotation:
        // These commands stay enabled only where the frame allows them and the list's condition
        // holds as well.
        case kImportHistorical: frameRule.enabled = frameRule.enabled && HasSelectedNonCashItem(); break;
        case kTestQuotationUpdate: frameRule.enabled = frameRule.enabled && IsFocusedItemOrdinary(); break;
        case kRecalculateHistory: frameRule.enabled = frameRule.enabled && IsFocusedItemInvestmentHistory(); break;
        default: break;
    }
    return frameRule;
}

// kNoItem is the hint that Refresh treats as a full rebuild.
void CPortfolioList::RefreshAll() { m_doc.UpdateAllViews(kNoItem, true); }

bool CPortfolioList::OnCommand(int id) {
    using namespace cmd;
    if (IsItemCommand(id)) {
        // The state may have changed since the menus were last updated. The update for a date tells the
        // user itself when nothing is selected.
        if (id == kUpdateQuotationDate || ItemCommandState(id, CommandState{}).enabled) OnItemCommand(id);
        // Item and edit commands are reported as handled even when their state keeps them from
        // running.
        return true;
    }
    if (IsEditCommand(id)) {
        if (EditCommandState(id, CommandState{}).enabled) OnEditCommand(id);
        return true;
    }
    if (!IsHandledCommand(id)) return false;
    if (const int column = ColumnOfCommand(id); column >= 0) {
        // A width is no figure: the rows stay as they are.
        m_options.ToggleColumn(column);
        if (m_window) m_window->ColumnsChanged();
        return true;
    }
    if (IsTimeFrameCommand(id)) {
        // The result tells whether the rows' figures depend on the new time frame and so must be
        // recomputed.
        const bool refill = m_options.ChooseTimeFrame(TimeFrameDaysOfCommand(id));
        if (m_window) m_window->ColumnsChanged();
        if (refill) RefreshAll();
        return true;
    }
    switch (id) {
        case kRefresh:
            RefreshAll();
            break;
        case kTogglePercent:
            m_options.procentualValue = !m_options.procentualValue;
            RefreshAll();
            break;
        case kDecreaseDecimals:
        case kIncreaseDecimals:
            // The step is passed to StepDecimalCases, which returns the new number of decimals.
            m_options.decimalCases = StepDecimalCases(m_options.decimalCases, id == kIncreaseDecimals ? 1 : -1);
            RefreshAll();
            break;
        case kUpdateQuotation: {
            if (IsSelectionEmpty()) {
                // An empty selection gets a message in place of an update.
                Tell(tw::LoadString(62005), INotifier::kNoIcon);
                break;
            }
            CSKVector items;
            for (ItemId selected : m_selected)
                if (CSekuro* item = m_doc.GetItem(selected)) items.push_back(item);
            m_doc.UpdateItems(items);
            break;
        }
        case kTestQuotationUpdate: {
            const CSekuro* item = ItemOf(m_focused);
            if (item == nullptr) break;
            // An item without a named server uses its own settings; a named one loads the settings
            // stored under that name.
            if (item->m_serverSettings.name.empty()) {
                m_doc.TestQuotationUpdate(item, item->m_serverSettings);
            } else {
                ServerSettings settings;
                LoadServerSettings(item->m_serverSettings.name, settings);
                m_doc.TestQuotationUpdate(item, settings);
            }
            break;
        }
        case kRecalculateHistory:
            if (ItemOf(m_focused) != nullptr) m_doc.RecomputeSumInvestValueHistory();
            break;
        case kImportAllHistorical:
        case kImportHistorical:
            // Every row is selected first, so that an import that starts over offers every item again.
            if (id == kImportAllHistorical) SelectAllItems();
            // Starting over takes the selection as it is then.
            m_import.Run([this] { return HistoricalImportCandidates(m_doc, m_selected); });
            break;
        case kCompareAll:
            // Every item in the chart, or, when they all are already, none.
            if (static_cast<int>(m_selected.size()) != RowCount()) {
                SelectAllItems();
            } else {
                SelectItems({});
            }
            break;
        default:
            break;
    }
    return true;
}

std::string CPortfolioList::DownloadResultMessage(const DownloadStatusRecord& r, INotifier::Icon& icon) const {
    // The icon stays kNoIcon for every outcome but a finished download.
    icon = INotifier::kNoIcon;
    const char* name = r.m_szItemName.c_str();
    switch (r.m_nState) {
        case DOWNLOAD_FINISHED: {
            // A finished download without a quotation gives an empty text, which shows nothing.
            if (!r.m_pKurs) return {};
            icon = INotifier::kInformation;
            const CKurs& q = *r.m_pKurs;
            const std::string date = q.m_date.Format("%c");
            // The request carries the conversion it was made with: the sheet tests its values before OK.
            const CSekuro* rateItem = ItemOf(r.m_nRateItem);
            // With both the job item and the rate item present, the converted price is shown too;
            // for example, a close of 10 at a rate of 1.5 shows 15.
            if (ItemOf(r.m_nJobId) != nullptr && rateItem != nullptr) {
                CKurs rate(tw::DateTime(), 0);
                rateItem->GetQuotationAtOrBefore(q.m_date, rate);
                return tw::FormatString(62001, name, q.m_dClose, rate.m_dClose, q.m_dClose * rate.m_dClose,
                                        date.c_str());
            }
            return tw::FormatString(62000, name, q.m_dClose, date.c_str());
        }
        case DOWNLOAD_NOT_FOUND:
        case DOWNLOAD_INVALID_VALUE:
        case DOWNLOAD_TEXT_NOT_FOUND:
            return tw::FormatString(62002, name, r.m_szExtractionError.c_str());
        case DOWNLOAD_ERROR:
        case DOWNLOAD_ABORTED:
            return tw::FormatString(62003, name, r.m_szURL.c_str(), r.m_szMessage.c_str());
        default:
            return {};
    }
}

void CPortfolioList::OnDownloadResult(std::unique_ptr<DownloadStatusRecord> record) {
    if (!record) return;
    // Records not flagged for reporting go to the document's own handling.
    if (!record->m_bReport) {
        HandleDownloadResult(m_doc, std::move(record));
        return;
    }
    // A test update stores nothing; its outcome is shown.
    INotifier::Icon icon = INotifier::kNoIcon;
    const std::string text = DownloadResultMessage(*record, icon);
    // An empty text shows no message.
    if (!text.empty()) Tell(text, icon);
}

}  // namespace listview
