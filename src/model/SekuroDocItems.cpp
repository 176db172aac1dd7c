// The document's operations on one item: the item sheet's values, quotations, transactions, list copies,
// and the transaction rules on top of them (recurring instances, cash-account mirrors).
#include <algorithm>
#include <cmath>
#include <optional>

#include "model/GeneralOptions.h"
#include "model/SekuroDoc.h"
#include "model/SekuroDocInternal.h"
#include "platform/Clock.h"

using sekurodoc::FormatText;
using sekurodoc::kModule;

namespace {

// The %s takes "credit" or "debit", the kind of the mirror created.
constexpr const char* kMirrorCreated = "The concerned cash account %s transaction\nwas successfully created.";
constexpr const char* kMirrorUpdated = "The concerned cash account %s transaction\nwas successfully updated.";

// The cash-account side of an investment transaction: a debit for money paid, a credit for money
// received, of the amount that moved.
struct Mirror {
    // kBuy on the cash account is a credit (money received), kSell a debit (money paid).
    int type;
    // Always non-negative; the sign is carried by type.
    double amount;
};

// A buy of 10 units at 5 with taxes of 2 pays 52, giving a debit of 52. A negative total flips it
// to a credit.
Mirror MirrorOf(const CTransaction& t) {
    if (t.m_nType == CTransaction::kBuy) {
        const double paid = t.m_dUnits * t.m_dQuotation + t.m_dTaxes;
        return {paid >= 0 ? CTransaction::kSell : CTransaction::kBuy, std::fabs(paid)};
    }
    // A sale or a dividend whose fees exceed what it brought in costs money.
    const double received = t.m_dUnits * t.m_dQuotation - t.m_dTaxes;
    // A sale of 10 at 5 with fees of 2 gives a credit of 48; with fees of 60 it gives a debit of
    // 10.
    return {received >= 0 ? CTransaction::kBuy : CTransaction::kSell, std::fabs(received)};
}

// Whether a quotation just stored moved the value now: it is the one in force now (not one dated ahead of
// it, nor an older one) and the item holds units now, a sale without a buy as well. Held units are those
// of now, not of the last recalculation: a buy dated ahead counts once its day has come.
bool IsInForceForAHolding(const CSekuro& item, const CKurs& stored) {
    const tw::DateTime now = tw::GetClock().Now();
    // Both tests use the clock's current time, not the time the quotation was stored with.
    return item.IsInForceAt(stored.m_date, now) && item.GetUnitsAt(now) != 0;
}

// Any type other than buy or sell gets the dividends/interests prefix.
const char* MirrorNotePrefix(int type) {
    switch (type) {
        case CTransaction::kBuy:
            return "->Buy ";
        case CTransaction::kSell:
            return "->Sell ";
        default:
            return "->Dividends/Interests ";
    }
}

// A buy by item X gives `->Buy "X"`. ReplaceCashAccountTransaction finds existing mirrors by this
// exact text, so changing it stops older mirrors from being matched.
std::string MirrorNote(int investmentType, const std::string& itemName) {
    return std::string(MirrorNotePrefix(investmentType)) + "\"" + itemName + "\"";
}

// Amounts of money that agree to within half a cent are one amount: after a split the units and the price
// are rescaled, and their product comes back only to within its last place.
bool SameAmount(double a, double b) { return std::fabs(a - b) < 0.005; }

// A null link becomes kNoItem, so the property sheet only ever holds ids and never pointers.
ItemId LinkId(const CSekuro* linked) { return linked ? linked->GetItemId() : kNoItem; }

}  // namespace

// Copies an item's sheet values, with linked items replaced by their ids; ApplyProperties turns
// the ids back into pointers. A formula link to the item itself is stored as the item's own id.
ItemProperties ReadItemProperties(const CSekuro& item) {
    ItemProperties p;
    p.chart.m_bChartOptions = item.m_bChartOptions;
    p.chart.m_bChartGrid = item.m_bChartGrid;
    p.chart.m_nChartValues = item.m_nChartValues;
    p.chart.m_nChartAxes = item.m_nChartAxes;
    p.chart.m_dateChartBegin = item.m_dateChartBegin;
    p.chart.m_dateChartEnd = item.m_dateChartEnd;
    p.chart.m_bChartBegin = item.m_bChartBegin;
    p.chart.m_bChartEnd = item.m_bChartEnd;
    p.chart.m_colorChart = item.m_colorChart;
    p.chart.m_bChartBreakEven = item.m_bChartBreakEven;
    p.chart.m_bChartTransactions = item.m_bChartTransactions;
    p.limits.m_bWarnAbove = item.m_bWarnAbove;
    p.limits.m_bWarnBelow = item.m_bWarnBelow;
    p.limits.m_bWarnDeviation = item.m_bWarnDeviation;
    p.limits.m_dWarnAbove = item.m_dWarnAbove;
    p.limits.m_dWarnBelow = item.m_dWarnBelow;
    p.limits.m_dWarnDeviation = item.m_dWarnDeviation;
    p.limits.m_dUnitsHeld = item.m_dUnitsHeld;
    p.limits.m_dBreakEven = item.m_dBreakEven;
    p.limits.m_dAveragePrice = item.m_dAveragePrice;
    p.currency.m_bConvertCurrency = item.m_bConvertCurrency;
    p.currency.exchangeItem = LinkId(item.m_pExchangeItem);
    p.formula.m_strFormula = item.m_strFormula;
    p.formula.m_bFormulaPercent = item.m_bFormulaPercent;
    p.formula.formulaItemX = LinkId(item.m_pFormulaItemX);
    p.formula.m_nFormulaValueX = item.m_nFormulaValueX;
    p.formula.formulaItemY = LinkId(item.m_pFormulaItemY);
    p.formula.m_nFormulaValueY = item.m_nFormulaValueY;
    return p;
}

// ---------------------------------------------------------------- item properties

void CSekuroDoc::ApplyServerSettings(CSekuro& item, const ServerSettings& s) const {
    // Copies the download settings into the item field by field.
    ServerSettings& d = item.m_serverSettings;
    d.name = s.name;
    d.URL = s.URL;
    d.Timeout = s.Timeout;
    d.TAUSEND = s.TAUSEND;
    d.DECIMAL = s.DECIMAL;
    d.Format = s.Format;
    d.Text_before_Value = s.Text_before_Value;
    d.Nr_HTML_before_Value = s.Nr_HTML_before_Value;
    d.Numbers_before_Value = s.Numbers_before_Value;
    d.NoCaseSensitiv = s.NoCaseSensitiv;
    d.Filtering = s.Filtering;
    d.RegExp = s.RegExp;
    d.RegExpQuotationIndex = s.RegExpQuotationIndex;
    d.bRegExpExtractDate = s.bRegExpExtractDate;
    d.RegExpDayIndex = s.RegExpDayIndex;
    d.RegExpMonthIndex = s.RegExpMonthIndex;
    d.RegExpYearIndex = s.RegExpYearIndex;
    d.bRegExpExtractTime = s.bRegExpExtractTime;
    d.RegExpHourIndex = s.RegExpHourIndex;
    d.RegExpMinuteIndex = s.RegExpMinuteIndex;
}

// Resolves ids through FindItemLocked, so the caller must hold m_mutexItems, as SetItemProperties
// does. The exchange item is stored as the lookup returns it.
void CSekuroDoc::ApplyProperties(CSekuro& item, const ItemProperties& p) const {
    item.m_bChartOptions = p.chart.m_bChartOptions;
    item.m_bChartGrid = p.chart.m_bChartGrid;
    item.m_nChartValues = p.chart.m_nChartValues;
    item.m_nChartAxes = p.chart.m_nChartAxes;
    item.m_dateChartBegin = p.chart.m_dateChartBegin;
    item.m_dateChartEnd = p.chart.m_dateChartEnd;
    item.m_bChartBegin = p.chart.m_bChartBegin;
    item.m_bChartEnd = p.chart.m_bChartEnd;
    item.m_colorChart = p.chart.m_colorChart;
    item.m_bChartBreakEven = p.chart.m_bChartBreakEven;
    item.m_bChartTransactions = p.chart.m_bChartTransactions;
    item.m_bWarnAbove = p.limits.m_bWarnAbove;
    item.m_bWarnBelow = p.limits.m_bWarnBelow;
    item.m_bWarnDeviation = p.limits.m_bWarnDeviation;
    item.m_dWarnAbove = p.limits.m_dWarnAbove;
    item.m_dWarnBelow = p.limits.m_dWarnBelow;
    item.m_dWarnDeviation = p.limits.m_dWarnDeviation;
    item.m_dUnitsHeld = p.limits.m_dUnitsHeld;
    item.m_dBreakEven = p.limits.m_dBreakEven;
    item.m_dAveragePrice = p.limits.m_dAveragePrice;
    item.m_bConvertCurrency = p.currency.m_bConvertCurrency;
    item.m_pExchangeItem = FindItemLocked(p.currency.exchangeItem);
    item.m_strFormula = p.formula.m_strFormula;
    item.m_bFormulaPercent = p.formula.m_bFormulaPercent;
    // A formula link to nothing reads the item itself.
    CSekuro* x = FindItemLocked(p.formula.formulaItemX);
    CSekuro* y = FindItemLocked(p.formula.formulaItemY);
    // Ids that resolve to no item fall back to the item itself, so both formula links are never
    // null.
    item.m_pFormulaItemX = x ? x : &item;
    item.m_nFormulaValueX = p.formula.m_nFormulaValueX;
    item.m_pFormulaItemY = y ? y : &item;
    item.m_nFormulaValueY = p.formula.m_nFormulaValueY;
}

// Does nothing for an unknown id. The average investment price is recalculated after all new
// values are applied.
void CSekuroDoc::SetItemProperties(ItemId id, const std::string& name, const std::string& symbol,
                                   const std::string& category, const std::string& note, bool download,
                                   const ServerSettings& settings, const ItemProperties& properties) {
    std::lock_guard lock(m_mutexItems);
    CSekuro* item = FindItemLocked(id);
    if (item == nullptr) return;
    item->m_strName = name;
    item->m_strSymbol = symbol;
    item->m_strCategory = category;
    item->m_strNote = note;
    // Stored as 1 or 0.
    item->m_bDownload = download ? 1 : 0;
    ApplyServerSettings(*item, settings);
    ApplyProperties(*item, properties);
    item->RecalculateAverageInvestPrice();
    SetModifiedAndRefresh();
}

void CSekuroDoc::SetItemServerSettings(ItemId id, const ServerSettings& settings) {
    std::lock_guard lock(m_mutexItems);
    CSekuro* item = FindItemLocked(id);
    if (item == nullptr) return;
    ApplyServerSettings(*item, settings);
    SetModifiedAndRefresh();
}

// Views are updated only after the lock is released; an unknown id returns false before anything
// changes.
bool CSekuroDoc::SetItemChartTimeFrame(ItemId id, bool begin, const tw::DateTime& beginDate, bool end,
                                       const tw::DateTime& endDate) {
    {
        std::lock_guard lock(m_mutexItems);
        CSekuro* item = FindItemLocked(id);
        if (item == nullptr) return false;
        item->m_bChartBegin = begin ? 1 : 0;
        item->m_dateChartBegin = beginDate;
        item->m_bChartEnd = end ? 1 : 0;
        item->m_dateChartEnd = endDate;
        SetModifiedFlag(true);
    }
    UpdateAllViews(id);
    return true;
}

// Recalculates one item but refreshes every view, since kNoItem is passed.
void CSekuroDoc::RecalculateInvestmentFigures(ItemId id) {
    {
        std::lock_guard lock(m_mutexItems);
        CSekuro* item = FindItemLocked(id);
        if (item == nullptr) return;
        item->RecalculateAverageInvestPrice();
    }
    UpdateAllViews(kNoItem);
}

// Neither sets the modified mark nor updates views; unknown ids are skipped.
void CSekuroDoc::RecalculateInvestmentFiguresAtDue(const std::vector<ItemId>& ids) {
    std::lock_guard lock(m_mutexItems);
    for (ItemId id : ids) {
        if (CSekuro* item = FindItemLocked(id)) item->RecalculateAverageInvestPrice();
    }
}

// ---------------------------------------------------------------- list copies

std::vector<CKurs> CSekuroDoc::GetQuotationListCopy(ItemId id) const {
    std::lock_guard lock(m_mutexItems);
    const CSekuro* item = FindItemLocked(id);
    // An unknown id yields an empty list.
    return item ? item->GetQuotationListCopy() : std::vector<CKurs>();
}

// CheckRecurringTransactions locks both mutexes again while they are held here, so they must be
// reentrant. The copy includes any instances that fell due just now.
std::vector<CTransaction> CSekuroDoc::GetTransactionListCopy(ItemId id) {
    MessageScope scope(*this);
    std::lock_guard history(m_csHistory);
    std::lock_guard lock(m_mutexItems);
    CSekuro* item = FindItemLocked(id);
    if (item == nullptr) return {};
    CheckRecurringTransactions(id);
    return item->GetTransactionListCopy();
}

// Builds the list from a snapshot of all items while the item lock is held.
std::vector<CTransaction> CSekuroDoc::GetAllTransactions() const {
    std::lock_guard lock(m_mutexItems);
    return ::GetAllTransactions(GetItemsSnapshot());
}

// ---------------------------------------------------------------- quotations

int CSekuroDoc::AddQuotation(ItemId id, const CKurs& quotation, bool onePerDay, bool updateViews) {
    // Locks are always taken history first, then items, in the same order as every other method
    // here.
    std::lock_guard history(m_csHistory);
    std::lock_guard lock(m_mutexItems);
    CSekuro* item = FindItemLocked(id);
    // Returns -1 for an unknown id; otherwise the index AddOrUpdateQuotation returns, where
    // negative means nothing was stored.
    if (item == nullptr) return -1;
    const int index = item->AddOrUpdateQuotation(quotation, onePerDay);
    bool historyChanged = false;
    // The invested total is recomputed only when an ordinary item's new quotation is the one in
    // force now and units are held now.
    if (index >= 0 && item->IsOrdinary() && IsInForceForAHolding(*item, quotation)) {
        UpdateSumInvestValue();
        historyChanged = true;
    }
    // The import passes false here and does the modified mark and refresh once for the whole
    // batch.
    if (updateViews) {
        SetModifiedFlag(true);
        // The chart is redrawn only when it shows the item.
        const bool chart = m_hooks.views && m_hooks.views->IsItemInChart(id);
        UpdateAllViews(id, chart);
        if (historyChanged) {
            // The investment-history item is the one whose m_bInvestmentHistory flag is set.
            const ItemId historyId = FindFlaggedLocked(&CSekuro::m_bInvestmentHistory);
            if (historyId != kNoItem) UpdateAllViews(historyId, chart);
        }
    }
    return index;
}

bool CSekuroDoc::DeleteQuotationAt(ItemId id, int index) {
    std::lock_guard history(m_csHistory);
    std::lock_guard lock(m_mutexItems);
    CSekuro* item = FindItemLocked(id);
    // False for an unknown id or when the item reports no deletion; AfterPortfolioChange runs only
    // after an actual change.
    if (item == nullptr || !item->DeleteQuotationAt(index)) return false;
    AfterPortfolioChange(item);
    return true;
}

bool CSekuroDoc::DeleteAllQuotations(ItemId id) {
    std::lock_guard history(m_csHistory);
    std::lock_guard lock(m_mutexItems);
    CSekuro* item = FindItemLocked(id);
    if (item == nullptr || !item->DeleteAllQuotations()) return false;
    AfterPortfolioChange(item);
    return true;
}

bool CSekuroDoc::DeleteQuotationsInRange(ItemId id, const tw::DateTime& from, const tw::DateTime& to) {
    std::lock_guard history(m_csHistory);
    std::lock_guard lock(m_mutexItems);
    CSekuro* item = FindItemLocked(id);
    if (item == nullptr || !item->DeleteQuotationsInRange(from, to)) return false;
    AfterPortfolioChange(item);
    return true;
}

bool CSekuroDoc::ThinOutQuotations(ItemId id, int mode) {
    std::lock_guard history(m_csHistory);
    std::lock_guard lock(m_mutexItems);
    CSekuro* item = FindItemLocked(id);
    if (item == nullptr || !item->ThinOutQuotations(mode)) return false;
    AfterPortfolioChange(item);
    return true;
}

int CSekuroDoc::ReplaceQuotationAt(ItemId id, int index, const CKurs& quotation) {
    std::lock_guard history(m_csHistory);
    std::lock_guard lock(m_mutexItems);
    CSekuro* item = FindItemLocked(id);
    if (item == nullptr) return -1;
    // The replacement may end up at a different index than the one it replaced; that new index is
    // returned.
    const int newIndex = item->ReplaceQuotationAt(index, quotation);
    if (newIndex < 0) return -1;
    AfterPortfolioChange(item);
    return newIndex;
}

// ---------------------------------------------------------------- transactions

void CSekuroDoc::AfterTransactionChange(ItemId id, CSekuro& item, bool checkRecurrence) {
    // Due recurring instances are added first, so the cash recalculation below includes them.
    if (checkRecurrence) CheckRecurringTransactions(id);
    if (item.m_bCashAccount) {
        // A cash account's quotation list is rebuilt from its transactions before its average
        // price.
        item.RecalculateCashAccountQuotationList();
        item.RecalculateAverageInvestPrice();
    }
    AfterPortfolioChange(&item);
}

int CSekuroDoc::AddTransaction(ItemId id, const CTransaction& transaction) {
    MessageScope scope(*this);
    std::lock_guard history(m_csHistory);
    std::lock_guard lock(m_mutexItems);
    CSekuro* item = FindItemLocked(id);
    if (item == nullptr) return -1;
    const int index = item->AddTransaction(transaction);
    // Only a recurring transaction triggers the check for due instances.
    AfterTransactionChange(id, *item, transaction.m_nRecurrence != CTransaction::kNoRecurrence);
    return index;
}

bool CSekuroDoc::DeleteTransactionAt(ItemId id, int index) {
    MessageScope scope(*this);
    std::lock_guard history(m_csHistory);
    std::lock_guard lock(m_mutexItems);
    CSekuro* item = FindItemLocked(id);
    if (item == nullptr) return false;
    if (!item->DeleteTransactionAt(index)) return false;
    AfterTransactionChange(id, *item, false);
    return true;
}

int CSekuroDoc::ReplaceTransactionAt(ItemId id, int index, const CTransaction& transaction) {
    MessageScope scope(*this);
    std::lock_guard history(m_csHistory);
    std::lock_guard lock(m_mutexItems);
    CSekuro* item = FindItemLocked(id);
    if (item == nullptr) return -1;
    const CTransaction replacement(transaction);  // may be a copy the caller took from this very list
    const int newIndex = item->ReplaceTransactionAt(index, replacement);
    AfterTransactionChange(id, *item, replacement.m_nRecurrence != CTransaction::kNoRecurrence);
    return newIndex;
}

// Empties every item's transaction list, rebuilding cash accounts. Without any change, only the
// modified mark and a refresh happen.
void CSekuroDoc::DeleteAllTransactions() {
    MessageScope scope(*this);
    std::lock_guard history(m_csHistory);
    std::lock_guard lock(m_mutexItems);
    bool any = false;
    for (const auto& item : m_items) {
        if (item->IsTransactionListEmpty()) continue;
        any = true;
        item->UpdateReplaceTransactionList({});
        if (item->m_bCashAccount) {
            item->RecalculateCashAccountQuotationList();
            item->RecalculateAverageInvestPrice();
        }
    }
    if (any) {
        AfterPortfolioChange();
    } else {
        SetModifiedAndRefresh();
    }
}

bool CSekuroDoc::DeleteAllTransactions(ItemId id) {
    MessageScope scope(*this);
    std::lock_guard history(m_csHistory);
    std::lock_guard lock(m_mutexItems);
    CSekuro* item = FindItemLocked(id);
    // False for an unknown id or an already empty list.
    if (item == nullptr || item->IsTransactionListEmpty()) return false;
    Log::Write(LogLevel::Debug, kModule, "Deleting all %i transactions of '%s'", item->GetTransactionCount(),
               item->m_strName.c_str());
    item->UpdateReplaceTransactionList({});
    AfterTransactionChange(id, *item, false);
    return true;
}

// ---------------------------------------------------------------- transaction rules

bool CSekuroDoc::CheckRecurringTransactions(ItemId id) {
    MessageScope scope(*this);
    std::lock_guard history(m_csHistory);
    std::lock_guard lock(m_mutexItems);
    CSekuro* item = FindItemLocked(id);
    // False for an unknown id or when no instance is due.
    if (item == nullptr) return false;
    Log::Write(LogLevel::Debug, kModule, "Checking recurring transactions for '%s'...", item->m_strName.c_str());
    // All due instances at once: an old plan makes thousands, and neither the item's list nor the cash
    // account's balance is rebuilt per instance.
    std::vector<CTransaction> created;
    if (!item->AddDueRecurringTransactions(created)) return false;
    // An instance is mirrored as the transaction it repeats was: by the same option. The mirror's change
    // carries the history, the modified mark and the views; without one, the item's own change does.
    const bool mirrored = !item->m_bCashAccount && Options().AutoCreateCashAccountTransactions != 0 &&
                          AddCashAccountTransactions(created, item->m_strName, false);
    // Passing false prevents AfterTransactionChange from calling this method again.
    if (!mirrored) AfterTransactionChange(id, *item, false);
    return true;
}

bool CSekuroDoc::AddCashAccountTransaction(const CTransaction& transaction, const std::string& itemName,
                                           bool updated) {
    // Wraps one transaction for the batch method below.
    return AddCashAccountTransactions({transaction}, itemName, updated);
}

bool CSekuroDoc::AddCashAccountTransactions(const std::vector<CTransaction>& transactions,
                                            const std::string& itemName, bool updated) {
    MessageScope scope(*this);
    std::lock_guard history(m_csHistory);
    std::lock_guard lock(m_mutexItems);
    std::vector<CTransaction> mirrors;
    mirrors.reserve(transactions.size());
    std::vector<const char*> kinds;  // of the mirrors, each once, in the order they first occur
    for (const CTransaction& transaction : transactions) {
        const Mirror mirror = MirrorOf(transaction);
        CTransaction m(transaction);
        // A mirror never recurs itself; each instance of the plan gets its own mirror.
        m.m_nRecurrence = CTransaction::kNoRecurrence;
        // The amount lives in the units with no price or taxes, and the note names the investment
        // item.
        m.m_dQuotation = 0;
        m.m_dTaxes = 0;
        m.m_nType = mirror.type;
        m.m_dUnits = mirror.amount;
        // The index and position link of the source are cleared before the mirror is added to the
        // cash account.
        m.m_nIndex = -1;
        m.m_posItem = kNoItem;
        m.m_strNote = MirrorNote(transaction.m_nType, itemName);
        Log::Write(LogLevel::Debug, kModule,
                   "Adding cash-account transaction related to investment credit/debit '%s'...", m.m_strNote.c_str());
        // A kBuy mirror credits the cash account; any other mirror debits it.
        const char* kind = mirror.type == CTransaction::kBuy ? "credit" : "debit";
        if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(kind);
        mirrors.push_back(std::move(m));
    }
    const ItemId cash = FindFlaggedLocked(&CSekuro::m_bCashAccount);
    CSekuro* cashItem = cash == kNoItem ? nullptr : FindItemLocked(cash);
    // With no cash account or nothing to mirror, each lost mirror is logged and false is returned,
    // so the caller handles the item's own change.
    if (cashItem == nullptr || mirrors.empty()) {
        for (const CTransaction& m : mirrors)
            Log::Write(LogLevel::Error, kModule, "No cash account: transaction '%s' not mirrored", m.m_strNote.c_str());
        return false;
    }
    cashItem->AddTransactions(std::move(mirrors));
    // The cash account's change carries the history update, the modified mark and the views.
    AfterTransactionChange(cash, *cashItem, false);
    Log::Write(LogLevel::Debug, kModule, "Displaying MsgBox 'transaction was successfully xxx'...");
    // One message per kind: an old plan mirrors thousands of instances at once.
    for (const char* kind : kinds)
        QueueMessage(FormatText(updated ? kMirrorUpdated : kMirrorCreated, kind), INotifier::kInformation);
    return true;
}

// Deletes the mirror of the old transaction and adds one for the new. When no old mirror is found,
// the new one is still added and reported as created.
void CSekuroDoc::ReplaceCashAccountTransaction(const std::string& itemName, const CTransaction& oldTransaction,
                                               const CTransaction& newTransaction, const std::string& formerName) {
    MessageScope scope(*this);
    std::lock_guard history(m_csHistory);
    std::lock_guard lock(m_mutexItems);
    const Mirror old = MirrorOf(oldTransaction);
    bool found = false;
    const ItemId cash = FindFlaggedLocked(&CSekuro::m_bCashAccount);
    if (cash != kNoItem) {
        // Of the mirrors of that day, kind and amount, the one that names the item; another item's buy of
        // the same amount that day has a mirror of its own. A mirror made before the item was renamed names
        // it as it was.
        const std::string note = MirrorNote(oldTransaction.m_nType, itemName);
        // Without a former name both notes are equal, so only the current name can match.
        const std::string formerNote = formerName.empty() ? note : MirrorNote(oldTransaction.m_nType, formerName);
        // The lock held throughout keeps the copy's indices valid for DeleteTransactionAt below.
        const std::vector<CTransaction> list = GetTransactionListCopy(cash);
        std::optional<size_t> mirror;
        std::optional<size_t> former;
        for (size_t i = 0; i < list.size(); ++i) {
            const CTransaction& t = list[i];
            // Candidates share the old transaction's date and mirror kind, and its amount to
            // within half a cent.
            if (!(t.m_date == oldTransaction.m_date) || t.m_nType != old.type || !SameAmount(t.m_dUnits, old.amount))
                continue;
            // The first candidate is kept as a fallback when no note matches.
            if (!mirror) mirror = i;
            // A note with the current name wins at once and cancels any former-name match. With
            // debits of 100 noted for items A and B that day, replacing B's buy picks B's.
            if (t.m_strNote == note) {
                mirror = i;
                former.reset();
                break;
            }
            if (!former && t.m_strNote == formerNote) former = i;
        }
        // A former-name match beats the plain first candidate.
        if (former) mirror = former;
        if (mirror) {
            Log::Write(LogLevel::Debug, kModule, "Deleting cash-account transaction related to investment credit/debit...");
            found = DeleteTransactionAt(cash, static_cast<int>(*mirror));
        }
    }
    // Whether an old mirror was deleted decides whether the message says updated or created.
    AddCashAccountTransaction(newTransaction, itemName, found);
}
