// One entry of the portfolio: a security, an exchange rate, the cash account or the investment history.
#pragma once

#include <cmath>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "model/ItemId.h"
#include "model/Kurs.h"
#include "model/QuotationDateIndex.h"
#include "model/Transaction.h"
#include "platform/Archive.h"
#include "platform/BulkArray.h"
#include "platform/DateTime.h"
#include "platform/Sync.h"
#include "retrieval/ServerSettings.h"

class IListSettings;

class CSekuro : public tw::ArchiveObject {
public:
    static constexpr const char* kClassName = "CSekuro";
    // Items written inside the record of the item that links them nest at most this deep, on loading and
    // on storing alike, so whatever opens can be saved. The deepest item's lists nest one level below it,
    // still within the archive's limit.
    static constexpr int kMaxLinkNesting = tw::Archive::kMaxDepth - 1;
    // Set at construction and never changed: code that receives an item long after it was handed out
    // checks it before use.
    static constexpr int kValidityMarker = 1123456789;

    // Values written on the chart (m_nChartValues).
    static constexpr int kChartValuesNone = 0;
    static constexpr int kChartValuesPercentual = 1;
    static constexpr int kChartValuesNominal = 2;
    static constexpr int kChartValuesSquareMark = 3;
    // Values on the axes (m_nChartAxes).
    static constexpr int kChartAxesPercentual = 0;
    static constexpr int kChartAxesNominal = 1;
    // What a formula link reads of its item (m_nFormulaValueX, m_nFormulaValueY).
    static constexpr int kFormulaLastQuotation = 0;
    static constexpr int kFormulaInvestmentVolume = 1;
    static constexpr int kFormulaInvestmentUnits = 2;
    static constexpr int kFormulaAnnualizedVariation = 3;

    // Thinning modes.
    static constexpr int kThinOutPerDay = 0;
    static constexpr int kThinOutPerMonth = 1;

    CSekuro();
    ~CSekuro() override;
    CSekuro(const CSekuro&) = delete;
    CSekuro& operator=(const CSekuro&) = delete;

    const char* ClassName() const override { return kClassName; }
    // The item record of the portfolio file.
    void Serialize(tw::Archive& ar) override;

    // ---- identity ----
    ItemId GetItemId() const { return m_nItemId; }
    // The 32-bit identity under which links to this item are written (never 0, unique among live items).
    uint32_t GetLinkIdentity() const { return m_nLinkIdentity; }
    bool IsIntact() const { return m_nValidity == kValidityMarker; }
    bool IsOrdinary() const { return !m_bCashAccount && !m_bInvestmentHistory; }

    // Drops every link of this item to `gone`, which is leaving the document: the exchange link becomes
    // none (conversion off), a formula link becomes the item itself. True when a link changed.
    bool ForgetLinksTo(const CSekuro* gone);
    // No conversion, no exchange-rate item, no formula: x and y the item itself, both of the latest
    // quotation; the state of a new item and of items from files that predate these fields.
    void ClearConversionAndFormula();

    // ---- whole lists ----
    // Each takes over `list` in place of the current list and recalculates the investment figures. A
    // quotation list out of date order (only a damaged file has one) is put in order, quotations without a
    // valid date first; a transaction list is kept as it is, its walks never rely on the order.
    bool UpdateReplaceQuotationList(std::vector<CKurs> list);
    bool UpdateReplaceTransactionList(std::vector<CTransaction> list);

    // ---- quotations (ascending date and time) ----
    int AddOrUpdateQuotation(const CKurs& quotation, bool onePerDay);
    int ReplaceQuotationAt(int index, const CKurs& quotation);
    bool DeleteQuotationAt(int index);
    bool DeleteAllQuotations();
    bool DeleteQuotationsInRange(const tw::DateTime& from, const tw::DateTime& to);
    bool ThinOutQuotations(int mode);
    std::vector<CKurs> GetQuotationListCopy() const;
    int GetQuotationCount() const;
    bool IsQuotationListEmpty() const;
    // Points into the list; valid until the list changes next.
    const CKurs* GetQuotationAt(int index) const;
    const CKurs* GetLastQuotationPtr() const;
    // The three below zero open, close, high, low and volume of `out` when there is no such quotation.
    bool GetFirstQuotation(CKurs& out) const;
    bool GetLastQuotation(CKurs& out) const;
    bool GetPreviousToLastQuotation(CKurs& out) const;
    // The no-date value 1975-01-23 and false for an empty list.
    bool GetFirstQuotationDate(tw::DateTime& out) const;
    bool GetLastQuotationDate(tw::DateTime& out) const;
    // The look-ups by date set the close of `out` to 0 before they search; a failed search leaves the
    // other fields alone. Dates out are untouched on failure.
    bool GetQuotationAtOrBefore(const tw::DateTime& date, CKurs& out) const;
    bool GetQuotationDateAtOrBefore(const tw::DateTime& date, tw::DateTime& out) const;
    bool GetQuotationAfter(const tw::DateTime& date, CKurs& out) const;
    // Whether a quotation dated `stored` is the one in force at `date`: it lies at or before it and no
    // other quotation lies after it and at or before the date. Looks without merging the quotations
    // still waiting to be merged, so that a long run of insertions stays cheap.
    bool IsInForceAt(const tw::DateTime& stored, const tw::DateTime& date) const;
    // The quotation that values a holding at `date`: the latest at or before it whose close is a finite
    // number. A close that is none (a file written elsewhere may hold one) stays stored and shown but
    // values nothing: the quotation before it stands in its place, as on the chart. Close 0 and false
    // when there is none; the other fields of `out` are then left alone.
    bool GetValuingQuotationAtOrBefore(const tw::DateTime& date, CKurs& out) const;
    static bool IsValuingClose(double close) { return std::isfinite(close); }
    // What `units` are worth at `close`: 0 when that is no finite number (a close or units that are none,
    // or a product beyond the range of a double), so that no total or history entry becomes one.
    static double HoldingValue(double units, double close) {
        const double value = units * close;
        return std::isfinite(value) ? value : 0;
    }
    // The quotation the change at `date` is measured against: the one before the latest at or before the
    // date, or with `skipIntraday` the first that lies at least 10 hours before that one.
    bool GetReferenceQuotationBefore(const tw::DateTime& date, CKurs& out, bool skipIntraday) const;
    bool GetReferenceQuotationDate(const tw::DateTime& date, tw::DateTime& out, bool skipIntraday) const;
    // Lowest and highest close at or before `date`; both 0 and false when there is none.
    bool GetHighLowUntil(const tw::DateTime& date, double& low, double& high) const;
    // Lowest and highest close at or after `date`; both unchanged and false when there is none.
    bool GetHighLowSince(const tw::DateTime& date, double& low, double& high) const;

    // Runs `fn` with the quotation list (a std::span<const CKurs>) under its lock, for readers that walk
    // the whole list without a copy.
    template <class Fn>
    decltype(auto) VisitQuotations(Fn&& fn) const {
        std::lock_guard lock(m_csQuotations);
        Settle();
        return fn(std::span<const CKurs>(m_quotations.data(), m_quotations.size()));
    }

    // ---- transactions (ascending date; a new one goes after those of an equal date) ----
    int AddTransaction(const CTransaction& transaction);
    bool DeleteTransactionAt(int index);
    int ReplaceTransactionAt(int index, const CTransaction& transaction);
    std::vector<CTransaction> GetTransactionListCopy() const;
    // Appends copies of the list to `out`, for readers that gather the lists of several items.
    void AppendTransactionListTo(std::vector<CTransaction>& out) const;
    bool IsTransactionListEmpty() const;
    int GetTransactionCount() const;
    // Units held at `date` (buys minus sales); for the cash account 1.0 once any transaction lies at or
    // before the date.
    double GetUnitsAt(const tw::DateTime& date) const;
    // What the holding is worth at `date`: HoldingValue of the units held then and the valuing close then
    // (0 without one), with that quotation's date in `quoted` when asked (the no-date value without one).
    // False, with value 0, when the item holds nothing then or has no quotation: it does not count.
    bool GetHoldingValueAt(const tw::DateTime& date, double& value, tw::DateTime* quoted = nullptr) const;
    // The date of the latest transaction at or before `date`, or the no-date value.
    void GetLastTransactionDateBefore(const tw::DateTime& date, tw::DateTime& out) const;
    // The earliest date of a quotation or a transaction dated after `date` (not at or before it): when the
    // item's figures next change with the clock alone, as that quotation or transaction comes due. False
    // when nothing is dated after it.
    bool GetNextDateAfter(const tw::DateTime& date, tw::DateTime& out) const;
    // Units held, average price and break-even price from the transactions up to now; true when changed.
    bool RecalculateAverageInvestPrice();
    // The cash account's quotations: the running balance after each transaction.
    void RecalculateCashAccountQuotationList();
    // Creates the next due instance of the first due recurring transaction; true when one was created
    // (a copy is in `out`).
    bool AddNextRecurringTransaction(CTransaction& out);
    // Creates every due instance at once: the same instances, in the same order (appended to `created`)
    // and at the same places in the list as calling AddNextRecurringTransaction until nothing is due, with
    // the list rebuilt and the figures recalculated once. True when one was created.
    bool AddDueRecurringTransactions(std::vector<CTransaction>& created);
    // Adds several transactions with one rebuild of the list and one recalculation of the figures; each
    // takes the place that AddTransaction would give it, one after the other.
    void AddTransactions(std::vector<CTransaction> batch);

    // ---- figures: user-defined value, formulas on quotations, exchange rates, list comparison ----
    // (SekuroFigures.cpp)

    // Columns of the portfolio list, the order in which Compare knows them.
    static constexpr int kColumnName = 0;
    static constexpr int kColumnCategory = 1;
    static constexpr int kColumnLastUpdate = 2;
    static constexpr int kColumnLastClose = 3;
    static constexpr int kColumnLow = 4;
    static constexpr int kColumnHigh = 5;
    static constexpr int kColumnChangeLastDay = 6;
    static constexpr int kColumnChangeLast = 7;
    static constexpr int kColumnChangeTimeFrame = 8;
    static constexpr int kColumnUnits = 9;
    static constexpr int kColumnInvestment = 10;
    static constexpr int kColumnProfit = 11;
    static constexpr int kColumnFormula = 12;
    static constexpr int kColumnCount = 13;

    // The user-defined value: m_strFormula evaluated with x and y taken from the linked items. `text` is
    // the value in "%4.2lf%%" with the percent flag, else in `numberFormat` with the thousands separator
    // (empty for an empty or null format). False, with value 0 and an empty text, when there is no
    // formula, a letter of the formula stands for a figure that is missing, or no tree results.
    bool GetFormulaValue(double& value, std::string& text, const char* numberFormat) const;
    // Applies the formula in X to the quotations with list indexes first to last; "x/N" and "x*N" (N 2
    // to 10) also rescale volumes, the transactions in the changed stretch and the investment figures;
    // prices of 0 stay 0. `formula` is turned to lower case. False, changing nothing, for an empty
    // formula, when no tree results, when no quotation lies in the stretch or when any other price of the
    // stretch would come out with no finite value.
    bool ApplyFunction(int first, int last, std::string& formula);
    // Multiplies every quotation's prices by the close of the latest rate quotation at or before it;
    // quotations older than every rate stay. False, changing nothing, when `rate` is missing or this
    // item itself, or when either item has no quotation.
    bool ConvertByExchangeRate(CSekuro* rate);

    // Change of the latest quotation at or before `date` against its reference quotation (see
    // GetReferenceQuotationBefore); false and 0 when either is missing (or, in percent, the reference
    // close is 0).
    bool GetChangeToPrevious(const tw::DateTime& date, double& change, bool skipIntraday) const;
    bool GetPercentChangeToPrevious(const tw::DateTime& date, double& percent, bool skipIntraday) const;
    // Change between the latest quotation at or before `date` and the latest at or before `days` days
    // earlier (days <= 0: the first quotation), with the days the two lie apart. False and 0 when there
    // is no such pair or the later close is 0 (in percent also when the earlier close is 0).
    bool GetPerformance(const tw::DateTime& date, int64_t days, double& change, int64_t& coveredDays) const;
    bool GetPerformancePercent(const tw::DateTime& date, int64_t days, double& percent, int64_t& coveredDays) const;

    // Orders this item against `other` for a list column: negative, 0 or positive. A missing other item
    // gives 1, a column outside 0 to 12 gives 0; equal figures fall back to the names.
    int Compare(const CSekuro* other, int column, const IListSettings& settings) const;

    // ---- fields ----
    std::string m_strName;
    std::string m_strSymbol;
    std::string m_strCategory;
    std::string m_strNote;
    ServerSettings m_serverSettings;  // an empty name: this copy is the item's own definition

    int m_bChartOptions = 0;
    int m_bChartGrid = 0;
    int m_nChartValues = kChartValuesNone;  // 0 to 3
    int m_nChartAxes = kChartAxesPercentual;
    tw::DateTime m_dateChartBegin;
    tw::DateTime m_dateChartEnd;
    int m_bChartBegin = 0;
    int m_bChartEnd = 0;
    int m_colorChart = 0;  // 0x00BBGGRR
    int m_bChartBreakEven = 0;
    int m_bChartTransactions = 0;

    int m_bWarnAbove = 0;
    int m_bWarnBelow = 0;
    int m_bWarnDeviation = 0;
    double m_dWarnAbove = 0;
    double m_dWarnBelow = 0;
    double m_dWarnDeviation = 0;  // percent off the break-even price

    double m_dUnitsHeld = 0;
    double m_dBreakEven = 0;
    double m_dAveragePrice = 0;

    bool m_bConvertCurrency = false;
    CSekuro* m_pExchangeItem = nullptr;  // not owned; another item of the same document
    uint32_t m_nExchangeItemRef = 0;     // link identity the exchange item had when the record was written

    std::string m_strFormula;  // user-defined value in x and y
    bool m_bFormulaPercent = false;
    CSekuro* m_pFormulaItemX = this;  // not owned; the item itself by default
    int m_nFormulaValueX = kFormulaLastQuotation;
    CSekuro* m_pFormulaItemY = this;  // not owned; the item itself by default
    uint32_t m_nFormulaItemYRef = 0;  // link identity the y item had when the record was written
    int m_nFormulaValueY = kFormulaLastQuotation;

    int m_bUpdating = 0;  // a quotation download for the item is under way
    int m_bInvestmentHistory = 0;
    int m_bCashAccount = 0;
    int m_bDownload = 0;
    int m_nValidity = kValidityMarker;

    // Quotations are locked before transactions whenever an operation needs both.
    mutable tw::RecursiveMutex m_csQuotations;
    mutable tw::RecursiveMutex m_csTransactions;

private:
    bool RecursForward(const CTransaction& t) const;
    CTransaction RecurringInstance(const CTransaction& t, const tw::DateTime& next, double unitsHeld) const;
    // Reads and writes the item record of the portfolio file.
    friend class SekuroRecord;
    // After the record filled both lists in place: what replacing them would do (the quotations put in
    // date order if a damaged file had them out of it, the investment figures recalculated).
    void AdoptLoadedLists();

    // A place in the quotation list before it is settled: in the main vector or among the pending ones.
    struct QuotationRef {
        bool pending = false;
        size_t index = 0;
    };

    // Merges the pending quotations into the main vector; every operation but the insertion does this
    // first, so all of them see one sorted vector.
    void Settle() const;
    // Index of the first quotation whose date can be placed in time; those before it have none.
    size_t FirstPlacedQuotation() const;
    // The linear dates of the whole list (settled), brought up to date first.
    const double* Dates() const {
        return m_dateIndex.Update(std::span<const CKurs>(m_quotations.data(), m_quotations.size()));
    }
    // Every change to the main vector's quotations from `index` on reports itself here.
    void DatesChangedFrom(size_t index) const { m_dateIndex.ChangedFrom(index); }
    // One past the latest placed quotation at or before `date` (settled list).
    size_t EndAtOrBefore(const tw::DateTime& date) const;
    // The valuing quotation at or before `date` (see GetValuingQuotationAtOrBefore), or null (settled list).
    const CKurs* ValuingQuotationLocked(const tw::DateTime& date) const;
    // Index of the reference quotation for `date`, or -1 (settled list).
    long FindReference(const tw::DateTime& date, bool skipIntraday) const;
    int InsertQuotationLocked(const CKurs& quotation, bool onePerDay);
    CKurs& At(const QuotationRef& ref) { return ref.pending ? m_pending[ref.index] : m_quotations[ref.index]; }
    // Moves an overwritten quotation to where its date belongs within its vector; its new place.
    QuotationRef Resettle(QuotationRef ref);
    // Position of a quotation in the list as it will be once settled.
    size_t ListIndex(const QuotationRef& ref) const;
    void EraseQuotation(size_t index);

    // The quotations in date order, contiguous. Quotations that arrive out of order while the list is long
    // wait, sorted, in m_pending and are merged in a single pass before anything reads the list; this
    // keeps a long historical import from moving the whole vector for every quotation.
    mutable tw::BulkArray<CKurs> m_quotations;
    mutable std::vector<CKurs> m_pending;
    // The dates of m_quotations, for the searches by date.
    mutable QuotationDateIndex m_dateIndex;
    std::vector<CTransaction> m_transactions;

    const ItemId m_nItemId;
    const uint32_t m_nLinkIdentity;
};

// A snapshot of the item list; it never owns the items.
class CSKVector : public std::vector<CSekuro*> {
public:
    using std::vector<CSekuro*>::vector;
    virtual ~CSKVector() = default;
};

// Every item's transactions in one list in date order, for the portfolio-wide transaction page. Each copy
// carries its item's id and its index in that item's list; transactions without units and taxes are left
// out; equal dates keep the order of `items` and then of each item's list.
std::vector<CTransaction> GetAllTransactions(const CSKVector& items);

// Sorts `items` by a list column in the order of CSekuro::Compare (its reverse with `reverse`); each
// item's figure is computed once. Items of equal rank keep their order; a missing item ranks below any
// item, as Compare has it.
void SortItemsByColumn(std::vector<CSekuro*>& items, int column, const IListSettings& settings, bool reverse);

// Registers the classes of the portfolio file with `registry`.
void RegisterPortfolioClasses(tw::ClassRegistry& registry);
