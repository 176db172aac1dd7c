#include "model/SekuroItem.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "platform/Clock.h"
#include "platform/Log.h"

namespace {

constexpr const char* kItemModule = "SekuroItem";
constexpr const char* kDateFormat = "%x %H:%M:%S";
constexpr double kHalfSecond = tw::DateTime::kHalfSecond;
// The reference quotation of a day lies at least this far back (less half a second).
constexpr double kTradingDayGap = 10.0 / 24.0;

ItemId NextItemId() {
    static std::atomic<ItemId> next{0};
    return next.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32_t NextLinkIdentity() {
    static std::atomic<uint32_t> next{0};
    uint32_t id;
    do {
        id = next.fetch_add(1, std::memory_order_relaxed) + 1;
    } while (id == 0);
    return id;
}

std::string DateText(const tw::DateTime& d) { return d.Format(kDateFormat); }

// Placed quotations ordered by their point in time; the others first, in the order they came.
bool PlacedEarlier(const CKurs& a, const CKurs& b) {
    const bool pa = IsPlaced(a.m_date);
    const bool pb = IsPlaced(b.m_date);
    if (pa != pb) return pb;
    return pa && a.m_date.Linear() < b.m_date.Linear();
}

void ZeroValues(CKurs& k) { k.m_dOpen = k.m_dClose = k.m_dHigh = k.m_dLow = k.m_dVolume = 0; }

// Whole days of a - b, each difference taken with half a second added and cut toward zero.
double WholeDaysBetween(const tw::DateTime& a, const tw::DateTime& b) {
    return std::trunc(a.DaysSince(b) + kHalfSecond);
}

}  // namespace

CSekuro::CSekuro() : m_nItemId(NextItemId()), m_nLinkIdentity(NextLinkIdentity()) {}

CSekuro::~CSekuro() = default;

bool CSekuro::ForgetLinksTo(const CSekuro* gone) {
    if (gone == nullptr || gone == this) return false;
    bool changed = false;
    if (m_pExchangeItem == gone) {
        m_pExchangeItem = nullptr;
        m_bConvertCurrency = false;
        changed = true;
    }
    if (m_pFormulaItemX == gone) {
        m_pFormulaItemX = this;
        changed = true;
    }
    if (m_pFormulaItemY == gone) {
        m_pFormulaItemY = this;
        changed = true;
    }
    return changed;
}

void CSekuro::ClearConversionAndFormula() {
    m_bConvertCurrency = false;
    m_pExchangeItem = nullptr;
    m_strFormula.clear();
    m_bFormulaPercent = false;
    m_pFormulaItemX = this;
    m_pFormulaItemY = this;
    m_nFormulaValueX = kFormulaLastQuotation;
    m_nFormulaValueY = kFormulaLastQuotation;
}

// ---------------------------------------------------------------- whole lists

bool CSekuro::UpdateReplaceQuotationList(std::vector<CKurs> list) {
    std::lock_guard lock(m_csQuotations);
    Settle();
    Log::Write(LogLevel::Debug, kItemModule, "Updating/replacing quotation list %i -> %i", static_cast<int>(m_quotations.size()),
               static_cast<int>(list.size()));
    // Look-ups search the list by date, so it has to be in order; a list this program wrote always is.
    if (!std::is_sorted(list.begin(), list.end(), PlacedEarlier)) {
        std::stable_sort(list.begin(), list.end(), PlacedEarlier);
    }
    m_quotations.assign(std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
    DatesChangedFrom(0);
    RecalculateAverageInvestPrice();
    return true;
}

bool CSekuro::UpdateReplaceTransactionList(std::vector<CTransaction> list) {
    std::lock_guard lockQ(m_csQuotations);
    std::lock_guard lockT(m_csTransactions);
    Log::Write(LogLevel::Debug, kItemModule, "Updating/replacing transaction list %i -> %i",
               static_cast<int>(m_transactions.size()), static_cast<int>(list.size()));
    for (CTransaction& t : list) {
        t.m_nIndex = -1;
        t.m_posItem = kNoItem;
    }
    m_transactions = std::move(list);
    RecalculateAverageInvestPrice();
    return true;
}

void CSekuro::AdoptLoadedLists() {
    std::lock_guard lockQ(m_csQuotations);
    std::lock_guard lockT(m_csTransactions);
    Log::Write(LogLevel::Debug, kItemModule, "Updating/replacing quotation list %i -> %i", static_cast<int>(m_quotations.size()),
               static_cast<int>(m_quotations.size()));
    Log::Write(LogLevel::Debug, kItemModule, "Updating/replacing transaction list %i -> %i",
               static_cast<int>(m_transactions.size()), static_cast<int>(m_transactions.size()));
    m_pending.clear();
    if (!std::is_sorted(m_quotations.begin(), m_quotations.end(), PlacedEarlier)) {
        std::stable_sort(m_quotations.begin(), m_quotations.end(), PlacedEarlier);
    }
    DatesChangedFrom(0);
    for (CTransaction& t : m_transactions) {
        t.m_nIndex = -1;
        t.m_posItem = kNoItem;
    }
    RecalculateAverageInvestPrice();
}

// ---------------------------------------------------------------- quotations

void CSekuro::Settle() const {
    if (m_pending.empty()) return;
    const size_t first = FirstPlacedQuotation();
    const size_t middle = m_quotations.size();
    // The merge is stable: the main quotations up to the first pending one stay where they are.
    DatesChangedFrom(static_cast<size_t>(
        std::upper_bound(m_quotations.begin() + first, m_quotations.end(), m_pending.front(), PlacedEarlier) -
        m_quotations.begin()));
    m_quotations.insert(m_quotations.end(), std::make_move_iterator(m_pending.begin()),
                        std::make_move_iterator(m_pending.end()));
    m_pending.clear();
    std::inplace_merge(m_quotations.begin() + static_cast<std::ptrdiff_t>(first),
                       m_quotations.begin() + static_cast<std::ptrdiff_t>(middle), m_quotations.end(), PlacedEarlier);
}

size_t CSekuro::FirstPlacedQuotation() const {
    if (m_quotations.empty() || IsPlaced(m_quotations.front().m_date)) return 0;
    auto it = std::partition_point(m_quotations.begin(), m_quotations.end(),
                                   [](const CKurs& k) { return !IsPlaced(k.m_date); });
    return static_cast<size_t>(it - m_quotations.begin());
}

size_t CSekuro::EndAtOrBefore(const tw::DateTime& date) const {
    const double target = date.Linear();
    // No placed quotation is at or before a date that is not valid.
    if (!date.IsValid() || std::isnan(target)) return FirstPlacedQuotation();
    Dates();
    return m_dateIndex.CountAtOrBefore(target);
}

CSekuro::QuotationRef CSekuro::Resettle(QuotationRef ref) {
    // Overwriting a quotation with one up to half a second away can put it behind a neighbour that close.
    auto settle = [](auto& v, size_t first, size_t i) {
        while (i > first && PlacedEarlier(v[i], v[i - 1])) {
            std::swap(v[i], v[i - 1]);
            --i;
        }
        while (i + 1 < v.size() && PlacedEarlier(v[i + 1], v[i])) {
            std::swap(v[i], v[i + 1]);
            ++i;
        }
        return i;
    };
    if (ref.pending) return {true, settle(m_pending, 0, ref.index)};
    const size_t to = settle(m_quotations, FirstPlacedQuotation(), ref.index);
    DatesChangedFrom(std::min(ref.index, to));
    return {false, to};
}

size_t CSekuro::ListIndex(const QuotationRef& ref) const {
    // Settling merges stably: of two quotations at the very same time the main one comes first.
    if (ref.pending) {
        const double t = m_pending[ref.index].m_date.Linear();
        const size_t first = FirstPlacedQuotation();
        auto it = std::partition_point(m_quotations.begin() + static_cast<std::ptrdiff_t>(first), m_quotations.end(),
                                       [&](const CKurs& k) { return k.m_date.Linear() <= t; });
        return ref.index + static_cast<size_t>(it - m_quotations.begin());
    }
    const double t = m_quotations[ref.index].m_date.Linear();
    auto it = std::partition_point(m_pending.begin(), m_pending.end(),
                                   [&](const CKurs& k) { return k.m_date.Linear() < t; });
    return ref.index + static_cast<size_t>(it - m_pending.begin());
}

void CSekuro::EraseQuotation(size_t index) {
    m_quotations.erase(m_quotations.begin() + static_cast<std::ptrdiff_t>(index));
    DatesChangedFrom(index);
}

int CSekuro::AddOrUpdateQuotation(const CKurs& quotation, bool onePerDay) {
    std::lock_guard lock(m_csQuotations);
    return InsertQuotationLocked(quotation, onePerDay);
}

int CSekuro::InsertQuotationLocked(const CKurs& n, bool onePerDay) {
    auto& main = m_quotations;
    auto& pending = m_pending;
    auto logged = [&](const char* text, size_t index) {
        if (Log::IsEnabled(LogLevel::Debug)) {
            Log::Write(LogLevel::Debug, kItemModule, text, m_strName.c_str(), DateText(n.m_date).c_str(), n.m_dClose,
                       static_cast<int>(index));
        }
        return static_cast<int>(index);
    };

    if (!IsPlaced(n.m_date)) {
        Settle();
        const bool wasEmpty = main.empty();
        DatesChangedFrom(0);
        if (!wasEmpty && main.front().m_date == n.m_date) {  // two null dates are equal
            main.front() = n;
            return logged("Updated quotation for '%s': %s %3.4lf at index %i", 0);
        }
        main.insert(main.begin(), n);
        return wasEmpty ? 0 : logged("Added new quotation to '%s':  %s %3.4lf at index %i", 0);
    }

    // The common case, a quotation later than the latest, is appended without the search below: it is
    // not equal to the latest, and without the day rule it replaces nothing.
    if (!onePerDay && pending.empty() && !main.empty() && IsPlaced(main.back().m_date) &&
        main.back().m_date < n.m_date && !(main.back().m_date == n.m_date)) {
        main.push_back(n);
        // (Asked here as well: the call is the larger part of an append.)
        if (!Log::IsEnabled(LogLevel::Debug)) return static_cast<int>(main.size() - 1);
        return logged("Added new latest quotation to '%s':  %s %3.4lf at index %i", main.size() - 1);
    }

    // The list is the merge of the main vector (after its unplaced head) and the pending vector; the
    // rule below looks at it as one list. Positions are found in both by binary search.
    const size_t first = FirstPlacedQuotation();
    const bool anyMain = first < main.size();
    const bool anyPending = !pending.empty();

    // A new quotation goes where moving the fewest others makes room; out-of-order arrivals into a long
    // list wait among the pending ones, which are merged once there are too many of them.
    auto insertAt = [&](size_t mainIndex, size_t pendingIndex) {
        constexpr size_t kDirectReach = 4096;
        const size_t mainShift = main.size() - mainIndex;
        if (mainShift <= kDirectReach || mainShift <= pending.size() - pendingIndex) {
            main.insert(main.begin() + static_cast<std::ptrdiff_t>(mainIndex), n);
            DatesChangedFrom(mainIndex);
        } else {
            pending.insert(pending.begin() + static_cast<std::ptrdiff_t>(pendingIndex), n);
            const size_t cap = std::max<size_t>(256, 2 * static_cast<size_t>(std::sqrt(double(main.size()))));
            if (pending.size() > cap) Settle();
        }
    };

    // Step 1: before the first quotation (or into an empty list): no log line, no day rule.
    {
        const CKurs* earliest = nullptr;
        if (anyMain) earliest = &main[first];
        if (anyPending && (earliest == nullptr || PlacedEarlier(pending.front(), *earliest))) earliest = &pending.front();
        if (earliest == nullptr || n.m_date < earliest->m_date) {
            insertAt(first, 0);
            return static_cast<int>(first);
        }
    }

    // Step 2: S is the first quotation later than N, or the last one; P the one before S.
    auto notLater = [&](const CKurs& k) { return k.m_date <= n.m_date; };
    size_t mi;
    if (!anyMain || notLater(main.back())) {
        mi = main.size();
    } else {
        mi = static_cast<size_t>(
            std::partition_point(main.begin() + static_cast<std::ptrdiff_t>(first), main.end(), notLater) -
            main.begin());
    }
    size_t pi = pending.size();
    if (anyPending && !notLater(pending.back())) {
        pi = static_cast<size_t>(std::partition_point(pending.begin(), pending.end(), notLater) - pending.begin());
    }
    // Of two candidates for the same place, the merged list has the main one first.
    auto earlierOf = [&](std::optional<QuotationRef> m, std::optional<QuotationRef> p) {
        if (!m) return p;
        if (!p) return m;
        return PlacedEarlier(At(*p), At(*m)) ? p : m;
    };
    auto laterOf = [&](std::optional<QuotationRef> m, std::optional<QuotationRef> p) {
        if (!m) return p;
        if (!p) return m;
        return PlacedEarlier(At(*p), At(*m)) ? m : p;
    };
    std::optional<QuotationRef> laterMain, laterPending, beforeMain, beforePending;
    if (mi < main.size()) laterMain = QuotationRef{false, mi};
    if (pi < pending.size()) laterPending = QuotationRef{true, pi};
    if (mi > first) beforeMain = QuotationRef{false, mi - 1};
    if (pi > 0) beforePending = QuotationRef{true, pi - 1};

    const bool anyLater = laterMain || laterPending;
    QuotationRef s;
    QuotationRef p;
    if (anyLater) {
        s = *earlierOf(laterMain, laterPending);
        const auto before = laterOf(beforeMain, beforePending);
        p = before ? *before : s;
    } else {
        // S is the last quotation. The one before it never decides: a quotation equal to it, or on its
        // day, is equal to S or on S's day as well.
        s = *laterOf(beforeMain, beforePending);
        p = s;
    }

    auto overwrite = [&](QuotationRef at, const char* text) {
        At(at) = n;
        return logged(text, ListIndex(Resettle(at)));
    };
    // Steps 3 to 5: replace S or P when N is at the same time, or, one per day, on the same day.
    if (n.m_date == At(s).m_date) return overwrite(s, "Updated latest quotation for '%s': %s %3.4lf at index %i");
    if (n.m_date == At(p).m_date) return overwrite(p, "Updated quotation for '%s': %s %3.4lf at index %i");
    if (onePerDay) {
        tw::CivilTime c;
        if (n.m_date.GetCivil(c)) {
            const tw::DateTime dayStart(c.year, c.month, c.day, 0, 0, 0);
            const tw::DateTime dayEnd(c.year, c.month, c.day, 23, 59, 59);
            auto inDay = [&](const tw::DateTime& d) { return dayStart <= d && d <= dayEnd; };
            if (inDay(At(s).m_date)) return overwrite(s, "Updated latest quotation for '%s': %s %3.4lf at index %i");
            if (inDay(At(p).m_date)) return overwrite(p, "Updated quotation for '%s': %s %3.4lf at index %i");
        }
    }
    // Step 6: a new quotation, after the last one or before S.
    if (!anyLater) {
        main.push_back(n);
        return logged("Added new latest quotation to '%s':  %s %3.4lf at index %i", main.size() + pending.size() - 1);
    }
    insertAt(mi, pi);
    return logged("Added new quotation to '%s':  %s %3.4lf at index %i", mi + pi);
}

int CSekuro::ReplaceQuotationAt(int index, const CKurs& quotation) {
    std::lock_guard lock(m_csQuotations);
    Settle();
    if (index < 0 || static_cast<size_t>(index) >= m_quotations.size()) return -1;
    DeleteQuotationAt(index);
    return InsertQuotationLocked(quotation, false);
}

bool CSekuro::DeleteQuotationAt(int index) {
    std::lock_guard lock(m_csQuotations);
    Settle();
    if (index < 0 || static_cast<size_t>(index) >= m_quotations.size()) return false;
    const CKurs& k = m_quotations[static_cast<size_t>(index)];
    if (Log::IsEnabled(LogLevel::Debug)) {
        Log::Write(LogLevel::Debug, kItemModule, "Deleted quotation for '%s': %s %3.4lf at index %i", m_strName.c_str(),
                   DateText(k.m_date).c_str(), k.m_dClose, index);
    }
    EraseQuotation(static_cast<size_t>(index));
    return true;
}

bool CSekuro::DeleteAllQuotations() {
    std::lock_guard lock(m_csQuotations);
    decltype(m_quotations)().swap(m_quotations);
    m_dateIndex.Clear();
    m_pending.clear();
    return true;
}

bool CSekuro::DeleteQuotationsInRange(const tw::DateTime& from, const tw::DateTime& to) {
    std::lock_guard lock(m_csQuotations);
    Settle();
    if (m_quotations.empty()) return false;
    auto inRange = [&](const CKurs& k) { return from <= k.m_date && k.m_date <= to; };
    auto logDeleted = [&](const CKurs& k) {
        if (Log::IsEnabled(LogLevel::Debug)) {
            Log::Write(LogLevel::Debug, kItemModule, "Deleted quotation for '%s': %s %3.4lf", m_strName.c_str(),
                       DateText(k.m_date).c_str(), k.m_dClose);
        }
    };
    // Placed quotations in the range form one run; the unplaced ones before them are checked one by one.
    const size_t first = FirstPlacedQuotation();
    auto begin = m_quotations.begin() + static_cast<std::ptrdiff_t>(first);
    auto lo = std::partition_point(begin, m_quotations.end(),
                                   [&](const CKurs& k) { return !(from <= k.m_date); });
    auto hi = std::partition_point(lo, m_quotations.end(), [&](const CKurs& k) { return k.m_date <= to; });
    std::for_each(lo, hi, logDeleted);
    DatesChangedFrom(static_cast<size_t>(lo - m_quotations.begin()));
    m_quotations.erase(lo, hi);
    for (size_t i = first; i-- > 0;) {
        if (inRange(m_quotations[i])) {
            logDeleted(m_quotations[i]);
            EraseQuotation(i);
        }
    }
    return true;
}

bool CSekuro::ThinOutQuotations(int mode) {
    std::lock_guard lock(m_csQuotations);
    Settle();
    if (m_quotations.empty()) return false;
    if (mode != kThinOutPerDay && mode != kThinOutPerMonth) return true;

    // Walk from the latest back; the latest quotation has no reference and so always stays.
    std::vector<char> keep(m_quotations.size(), 1);
    // A quotation without calendar fields (no valid date) is kept and compares with nothing.
    bool haveReference = false;
    tw::DateTime reference;
    tw::CivilTime ref{};
    for (size_t i = m_quotations.size(); i-- > 0;) {
        const CKurs& k = m_quotations[i];
        tw::CivilTime c;
        bool drop = false;
        if (haveReference && k.m_date.GetCivil(c)) {
            const double days = WholeDaysBetween(reference, k.m_date);
            drop = mode == kThinOutPerDay ? c.day == ref.day && days < 1 : c.month == ref.month && days < 365;
        }
        if (drop) {
            keep[i] = 0;
            if (Log::IsEnabled(LogLevel::Debug)) {
                Log::Write(LogLevel::Debug, kItemModule, "Deleted quotation for '%s': %s %3.4lf", m_strName.c_str(),
                           DateText(k.m_date).c_str(), k.m_dClose);
            }
        } else {
            reference = k.m_date;
            haveReference = reference.GetCivil(ref);
        }
    }
    DatesChangedFrom(static_cast<size_t>(std::find(keep.begin(), keep.end(), 0) - keep.begin()));
    size_t out = 0;
    for (size_t i = 0; i < m_quotations.size(); ++i) {
        if (keep[i]) {
            if (out != i) m_quotations[out] = std::move(m_quotations[i]);
            ++out;
        }
    }
    m_quotations.resize(out);
    return true;
}

std::vector<CKurs> CSekuro::GetQuotationListCopy() const {
    std::lock_guard lock(m_csQuotations);
    Settle();
    return std::vector<CKurs>(m_quotations.begin(), m_quotations.end());
}

int CSekuro::GetQuotationCount() const {
    std::lock_guard lock(m_csQuotations);
    return static_cast<int>(m_quotations.size() + m_pending.size());
}

bool CSekuro::IsQuotationListEmpty() const {
    std::lock_guard lock(m_csQuotations);
    return m_quotations.empty() && m_pending.empty();
}

const CKurs* CSekuro::GetQuotationAt(int index) const {
    std::lock_guard lock(m_csQuotations);
    Settle();
    if (index < 0 || static_cast<size_t>(index) >= m_quotations.size()) return nullptr;
    return &m_quotations[static_cast<size_t>(index)];
}

const CKurs* CSekuro::GetLastQuotationPtr() const {
    std::lock_guard lock(m_csQuotations);
    Settle();
    return m_quotations.empty() ? nullptr : &m_quotations.back();
}

bool CSekuro::GetFirstQuotation(CKurs& out) const {
    std::lock_guard lock(m_csQuotations);
    Settle();
    if (m_quotations.empty()) {
        ZeroValues(out);
        return false;
    }
    out = m_quotations.front();
    return true;
}

bool CSekuro::GetLastQuotation(CKurs& out) const {
    std::lock_guard lock(m_csQuotations);
    Settle();
    if (m_quotations.empty()) {
        ZeroValues(out);
        return false;
    }
    out = m_quotations.back();
    return true;
}

bool CSekuro::GetPreviousToLastQuotation(CKurs& out) const {
    std::lock_guard lock(m_csQuotations);
    Settle();
    if (m_quotations.size() < 2) {
        ZeroValues(out);
        return false;
    }
    out = m_quotations[m_quotations.size() - 2];
    return true;
}

bool CSekuro::GetFirstQuotationDate(tw::DateTime& out) const {
    std::lock_guard lock(m_csQuotations);
    Settle();
    if (m_quotations.empty()) {
        out = tw::DateTime::NoDate();
        return false;
    }
    out = m_quotations.front().m_date;
    return true;
}

bool CSekuro::GetLastQuotationDate(tw::DateTime& out) const {
    std::lock_guard lock(m_csQuotations);
    Settle();
    if (m_quotations.empty()) {
        out = tw::DateTime::NoDate();
        return false;
    }
    out = m_quotations.back().m_date;
    return true;
}

bool CSekuro::GetQuotationAtOrBefore(const tw::DateTime& date, CKurs& out) const {
    std::lock_guard lock(m_csQuotations);
    Settle();
    out.m_dClose = 0;
    const size_t end = EndAtOrBefore(date);
    if (end == FirstPlacedQuotation()) return false;
    out = m_quotations[end - 1];
    return true;
}

bool CSekuro::IsInForceAt(const tw::DateTime& stored, const tw::DateTime& date) const {
    if (!IsPlaced(stored) || !IsPlaced(date) || !(stored <= date)) return false;
    std::lock_guard lock(m_csQuotations);
    // Both vectors are in date order, the main one after its quotations without a placed date.
    const double from = stored.Linear();
    const auto laterInForce = [from, &date](auto begin, auto end) {
        const auto later = std::partition_point(begin, end, [from](const CKurs& k) { return k.m_date.Linear() <= from; });
        return later != end && later->m_date <= date;
    };
    const auto mainBegin = m_quotations.begin() + static_cast<std::ptrdiff_t>(FirstPlacedQuotation());
    return !laterInForce(mainBegin, m_quotations.end()) && !laterInForce(m_pending.begin(), m_pending.end());
}

const CKurs* CSekuro::ValuingQuotationLocked(const tw::DateTime& date) const {
    const size_t first = FirstPlacedQuotation();
    for (size_t end = EndAtOrBefore(date); end > first; --end) {
        if (IsValuingClose(m_quotations[end - 1].m_dClose)) return &m_quotations[end - 1];
    }
    return nullptr;
}

bool CSekuro::GetValuingQuotationAtOrBefore(const tw::DateTime& date, CKurs& out) const {
    std::lock_guard lock(m_csQuotations);
    Settle();
    out.m_dClose = 0;
    const CKurs* valuing = ValuingQuotationLocked(date);
    if (valuing == nullptr) return false;
    out = *valuing;
    return true;
}

bool CSekuro::GetQuotationDateAtOrBefore(const tw::DateTime& date, tw::DateTime& out) const {
    std::lock_guard lock(m_csQuotations);
    Settle();
    const size_t end = EndAtOrBefore(date);
    if (end == FirstPlacedQuotation()) return false;
    out = m_quotations[end - 1].m_date;
    return true;
}

bool CSekuro::GetQuotationAfter(const tw::DateTime& date, CKurs& out) const {
    std::lock_guard lock(m_csQuotations);
    Settle();
    out.m_dClose = 0;
    const size_t end = EndAtOrBefore(date);
    if (end >= m_quotations.size()) return false;
    out = m_quotations[end];
    return true;
}

long CSekuro::FindReference(const tw::DateTime& date, bool skipIntraday) const {
    const size_t first = FirstPlacedQuotation();
    const size_t end = EndAtOrBefore(date);
    if (end == first) return -1;
    const size_t s = end - 1;
    if (!skipIntraday) return s > first ? static_cast<long>(s - 1) : -1;
    // Intraday quotations of the same trading day are skipped: the reference is the latest quotation that
    // lies at least 10 hours (less half a second) before S. It is near S, so the search gallops back from
    // there before it halves.
    const double* dates = Dates();
    const double sLinear = dates[s];
    auto farEnough = [&](double d) { return sLinear - d + kHalfSecond >= kTradingDayGap; };
    if (s == first) return -1;
    size_t hi = s;  // those from hi up to S are too close
    for (size_t step = 1;; step *= 2) {
        const size_t probe = hi - first > step ? hi - step : first;
        if (farEnough(dates[probe])) {
            return static_cast<long>(std::partition_point(dates + probe, dates + hi, farEnough) - dates) - 1;
        }
        if (probe == first) return -1;
        hi = probe;
    }
}

bool CSekuro::GetReferenceQuotationBefore(const tw::DateTime& date, CKurs& out, bool skipIntraday) const {
    std::lock_guard lock(m_csQuotations);
    Settle();
    out.m_dClose = 0;
    const long i = FindReference(date, skipIntraday);
    if (i < 0) return false;
    out = m_quotations[static_cast<size_t>(i)];
    return true;
}

bool CSekuro::GetReferenceQuotationDate(const tw::DateTime& date, tw::DateTime& out, bool skipIntraday) const {
    std::lock_guard lock(m_csQuotations);
    Settle();
    const long i = FindReference(date, skipIntraday);
    if (i < 0) return false;
    out = m_quotations[static_cast<size_t>(i)].m_date;
    return true;
}

bool CSekuro::GetHighLowUntil(const tw::DateTime& date, double& low, double& high) const {
    std::lock_guard lock(m_csQuotations);
    Settle();
    low = high = 0;
    const size_t first = FirstPlacedQuotation();
    const size_t end = EndAtOrBefore(date);
    if (end == first) return false;
    low = high = m_quotations[first].m_dClose;
    for (size_t i = first + 1; i < end; ++i) {
        const double v = m_quotations[i].m_dClose;
        if (v > high) {
            high = v;
        } else if (v < low) {
            low = v;
        }
    }
    return true;
}

bool CSekuro::GetHighLowSince(const tw::DateTime& date, double& low, double& high) const {
    std::lock_guard lock(m_csQuotations);
    Settle();
    const size_t first = FirstPlacedQuotation();
    auto it = std::partition_point(m_quotations.begin() + static_cast<std::ptrdiff_t>(first), m_quotations.end(),
                                   [&](const CKurs& k) { return !(date <= k.m_date); });
    if (it == m_quotations.end()) return false;
    low = high = it->m_dClose;
    for (++it; it != m_quotations.end(); ++it) {
        low = std::min(low, it->m_dClose);
        high = std::max(high, it->m_dClose);
    }
    return true;
}

// ---------------------------------------------------------------- transactions

int CSekuro::AddTransaction(const CTransaction& transaction) {
    std::lock_guard lockQ(m_csQuotations);  // the investment figures read the quotations too
    std::lock_guard lockT(m_csTransactions);
    CTransaction copy(transaction);
    copy.m_nIndex = -1;
    copy.m_posItem = kNoItem;
    auto& t = m_transactions;
    auto logged = [&](const char* text, size_t index) {
        if (Log::IsEnabled(LogLevel::Debug)) {
            Log::Write(LogLevel::Debug, kItemModule, text, m_strName.c_str(), DateText(copy.m_date).c_str(), copy.m_nType,
                       static_cast<int>(index));
        }
        return static_cast<int>(index);
    };

    // The walk follows the list as it is, so transactions of an equal date keep the order of their adding.
    int result;
    if (t.empty() || copy.m_date < t.front().m_date) {
        t.insert(t.begin(), std::move(copy));
        result = logged("Added new 1st transaction to '%s': %s [type %i] at index %i", 0);
    } else {
        size_t s = 0;
        while (s + 1 < t.size() && t[s].m_date <= copy.m_date) ++s;
        if (t[s].m_date <= copy.m_date) {
            t.push_back(std::move(copy));
            result = logged("Added new latest transaction to '%s': %s [type %i] at index %i", t.size() - 1);
        } else {
            t.insert(t.begin() + static_cast<std::ptrdiff_t>(s), std::move(copy));
            result = logged("Added transaction to '%s': %s [type %i] at index %i", s);
        }
    }
    RecalculateAverageInvestPrice();
    return result;
}

bool CSekuro::DeleteTransactionAt(int index) {
    std::lock_guard lockQ(m_csQuotations);
    std::lock_guard lockT(m_csTransactions);
    if (index < 0 || static_cast<size_t>(index) >= m_transactions.size()) return false;
    const auto at = m_transactions.begin() + index;
    if (Log::IsEnabled(LogLevel::Debug)) {
        Log::Write(LogLevel::Debug, kItemModule, "Deleted transaction for '%s': %s [type %i] at index %i", m_strName.c_str(),
                   DateText(at->m_date).c_str(), at->m_nType, index);
    }
    m_transactions.erase(at);
    RecalculateAverageInvestPrice();
    return true;
}

int CSekuro::ReplaceTransactionAt(int index, const CTransaction& transaction) {
    std::lock_guard lockQ(m_csQuotations);
    std::lock_guard lockT(m_csTransactions);
    if (index < 0 || static_cast<size_t>(index) >= m_transactions.size()) return -1;
    const CTransaction replacement(transaction);  // `transaction` may be an element of the list
    DeleteTransactionAt(index);
    return AddTransaction(replacement);
}

std::vector<CTransaction> CSekuro::GetTransactionListCopy() const {
    std::lock_guard lock(m_csTransactions);
    return m_transactions;
}

void CSekuro::AppendTransactionListTo(std::vector<CTransaction>& out) const {
    std::lock_guard lock(m_csTransactions);
    out.insert(out.end(), m_transactions.begin(), m_transactions.end());
}

bool CSekuro::IsTransactionListEmpty() const {
    std::lock_guard lock(m_csTransactions);
    return m_transactions.empty();
}

int CSekuro::GetTransactionCount() const {
    std::lock_guard lock(m_csTransactions);
    return static_cast<int>(m_transactions.size());
}

double CSekuro::GetUnitsAt(const tw::DateTime& date) const {
    std::lock_guard lock(m_csTransactions);
    if (m_bCashAccount) {
        for (const CTransaction& t : m_transactions) {
            if (t.m_date <= date) return 1.0;
        }
        return 0;
    }
    UnitsHeldCount units;
    for (const CTransaction& t : m_transactions) {
        if (!(t.m_date <= date)) continue;
        if (t.m_nType == CTransaction::kBuy) {
            units.Buy(t.m_dUnits);
        } else if (t.m_nType == CTransaction::kSell) {
            units.Sell(t.m_dUnits);
        }
    }
    return units.Value();
}

bool CSekuro::GetHoldingValueAt(const tw::DateTime& date, double& value, tw::DateTime* quoted) const {
    value = 0;
    if (quoted != nullptr) *quoted = tw::DateTime::NoDate();
    const double units = GetUnitsAt(date);
    if (units == 0) return false;
    std::lock_guard lock(m_csQuotations);
    Settle();
    if (m_quotations.empty()) return false;
    if (const CKurs* valuing = ValuingQuotationLocked(date)) {
        value = HoldingValue(units, valuing->m_dClose);
        if (quoted != nullptr) *quoted = valuing->m_date;
    }
    return true;
}

void CSekuro::GetLastTransactionDateBefore(const tw::DateTime& date, tw::DateTime& out) const {
    std::lock_guard lock(m_csTransactions);
    out = tw::DateTime::NoDate();
    for (const CTransaction& t : m_transactions) {
        if (t.m_date <= date) out = t.m_date;
    }
}

bool CSekuro::GetNextDateAfter(const tw::DateTime& date, tw::DateTime& out) const {
    bool found = false;
    const auto take = [&](const tw::DateTime& d) {
        if (!found || d < out) out = d;
        found = true;
    };
    {
        std::lock_guard lock(m_csQuotations);
        Settle();
        // The quotations lie in date order: the first not at or before the date is the earliest after it.
        const size_t end = EndAtOrBefore(date);
        if (IsPlaced(date) && end < m_quotations.size()) take(m_quotations[end].m_date);
    }
    std::lock_guard lock(m_csTransactions);
    // Transactions count from when they are at or before now (a date that cannot be placed never does);
    // a damaged file may hold them out of order, so every one is looked at.
    for (const CTransaction& t : m_transactions) {
        if (IsPlaced(t.m_date) && IsPlaced(date) && !(t.m_date <= date)) take(t.m_date);
    }
    return found;
}

bool CSekuro::RecalculateAverageInvestPrice() {
    std::lock_guard lockQ(m_csQuotations);
    std::lock_guard lockT(m_csTransactions);
    const double oldUnits = m_dUnitsHeld;
    const double oldAverage = m_dAveragePrice;
    const double oldBreakEven = m_dBreakEven;
    const tw::DateTime now = tw::GetClock().Now();
    double units = 0;
    double average = 0;
    double breakEven = 0;

    if (m_bCashAccount) {
        units = 1.0;
        CKurs latest;
        if (GetQuotationAtOrBefore(now, latest)) average = breakEven = latest.m_dClose;
    } else {
        // Transactions dated later than now do not count yet.
        UnitsHeldCount held;
        for (const CTransaction& t : m_transactions) {
            if (!(t.m_date <= now)) continue;
            const double u = t.m_dUnits;
            const double p = t.m_dQuotation;
            const double c = t.m_dTaxes;
            if (t.m_nType == CTransaction::kBuy) {
                if (units + u != 0) {
                    breakEven = (p * u + units * breakEven + c) / (units + u);
                    average = (average * units + p * u + c) / (units + u);
                }
                held.Buy(u);
            } else if (t.m_nType == CTransaction::kSell) {
                held.Sell(u);
            } else if (t.m_nType == CTransaction::kDividend) {
                if (units != 0) breakEven = (units * breakEven - (p * u - c)) / units;
            }
            units = held.Value();
        }
    }

    m_dUnitsHeld = units;
    m_dAveragePrice = average;
    m_dBreakEven = breakEven;
    if (units == oldUnits && average == oldAverage && breakEven == oldBreakEven) return false;
    Log::Write(LogLevel::Debug, kItemModule, "RecalculateAverageInvestPrice modified '%s' units=%2.lf avg-quotation=%.2lf breakeven=%.2lf",
               m_strName.c_str(), units, average, breakEven);
    return true;
}

void CSekuro::RecalculateCashAccountQuotationList() {
    std::lock_guard lockQ(m_csQuotations);
    std::lock_guard lockT(m_csTransactions);
    Log::Write(LogLevel::Debug, kItemModule, "RecalculateCashAccountQuotationList...");
    m_dUnitsHeld = 1.0;
    m_quotations.clear();
    m_pending.clear();
    DatesChangedFrom(0);
    m_quotations.reserve(m_transactions.size());
    double balance = 0;
    for (const CTransaction& t : m_transactions) {
        switch (t.m_nType) {
            case CTransaction::kBuy:
            case CTransaction::kDividend:
                balance += t.m_dUnits - t.m_dTaxes;
                break;
            case CTransaction::kSell:
                balance -= t.m_dUnits + t.m_dTaxes;
                break;
            default:
                break;
        }
        // Transactions come in date order, so each balance is appended (or replaces the balance of a
        // transaction at the same moment) without a search.
        InsertQuotationLocked(CKurs(t.m_date, balance), false);
    }
    Log::Write(LogLevel::Debug, kItemModule, "RecalculateCashAccountQuotationList finished.");
}

namespace {

// The date `months` months after `date` (12: one year), with the day clipped to 28 in February and to
// 30 in the 30-day months; invalid when `date` is.
tw::DateTime NextRecurrenceDate(const tw::DateTime& date, int months) {
    tw::CivilTime c;
    if (!date.GetCivil(c)) return tw::DateTime::Invalid();
    if (months == CTransaction::kYearly) {
        ++c.year;
    } else {
        c.month += months;
        while (c.month > 12) {
            c.month -= 12;
            ++c.year;
        }
    }
    if (c.month == 2 && c.day > 28) c.day = 28;
    if ((c.month == 4 || c.month == 6 || c.month == 9 || c.month == 11) && c.day > 30) c.day = 30;
    return tw::DateTime(c.year, c.month, c.day, c.hour, c.minute, c.second);
}

}  // namespace

namespace {

bool IsDue(const CTransaction& t, const tw::DateTime& next, const tw::DateTime& now) {
    return next <= now && (!t.m_bUntil || next <= t.m_dateUntil);
}

}  // namespace

// Whether `t` recurs with a period that steps forward; only a damaged file holds another period, and
// taken as a step it would create instances on the same date without end.
bool CSekuro::RecursForward(const CTransaction& t) const {
    if (t.m_nRecurrence == CTransaction::kNoRecurrence) return false;
    if (CTransaction::IsRecurrencePeriod(t.m_nRecurrence)) return true;
    Log::Write(LogLevel::Error, kItemModule, "Ignoring recurrence period %i of transaction of '%s' on %s", t.m_nRecurrence,
               m_strName.c_str(), DateText(t.m_date).c_str());
    return false;
}

// The instance of `t` at `next`; a dividend of an ordinary item takes `unitsHeld`.
CTransaction CSekuro::RecurringInstance(const CTransaction& t, const tw::DateTime& next, double unitsHeld) const {
    CTransaction instance(t);
    instance.m_date = next;
    instance.m_nIndex = -1;
    instance.m_posItem = kNoItem;
    if (m_bCashAccount) {
        // A cash-account amount stands in the units; interests keep their amount.
        if (instance.m_nType != CTransaction::kDividend) instance.m_dQuotation = 1.0;
    } else if (instance.m_nType == CTransaction::kDividend) {
        instance.m_dUnits = unitsHeld;
    } else {
        CKurs price;
        if (GetQuotationAtOrBefore(next, price)) instance.m_dQuotation = price.m_dClose;
    }
    Log::Write(LogLevel::Debug, kItemModule, "Adding recurring transaction...");
    return instance;
}

bool CSekuro::AddNextRecurringTransaction(CTransaction& out) {
    std::lock_guard lockQ(m_csQuotations);
    std::lock_guard lockT(m_csTransactions);
    const tw::DateTime now = tw::GetClock().Now();
    for (CTransaction& t : m_transactions) {
        if (!RecursForward(t)) continue;
        const tw::DateTime next = NextRecurrenceDate(t.m_date, t.m_nRecurrence);
        if (!IsDue(t, next, now)) continue;
        const bool dividend = !m_bCashAccount && t.m_nType == CTransaction::kDividend;
        CTransaction instance = RecurringInstance(t, next, dividend ? GetUnitsAt(next) : 0);
        // The instance carries the recurrence on; the transaction it came from recurs no more.
        t.m_nRecurrence = CTransaction::kNoRecurrence;
        out = instance;
        AddTransaction(instance);
        return true;
    }
    return false;
}

bool CSekuro::AddDueRecurringTransactions(std::vector<CTransaction>& created) {
    std::lock_guard lockQ(m_csQuotations);
    std::lock_guard lockT(m_csTransactions);
    const tw::DateTime now = tw::GetClock().Now();

    // One chain per recurring transaction: the member that recurs next, and the running units of the
    // chain's instances by date (what a dividend instance counts beside the list as it was).
    struct Chain {
        CTransaction* source;
        size_t newest = SIZE_MAX;  // into `added`; SIZE_MAX while the source itself recurs next
        std::vector<std::pair<tw::DateTime, double>> held;
    };
    // The walk always takes the earliest member in list order: by date, and among equal dates the one
    // placed first (the list's own before instances, instances in the order they were made).
    struct Member {
        tw::DateTime date;
        size_t order;
        size_t chain;
    };
    const auto later = [](const Member& a, const Member& b) {
        if (a.date < b.date) return false;
        if (b.date < a.date) return true;
        return a.order > b.order;
    };
    std::vector<Chain> chains;
    std::vector<Member> queue;
    for (size_t i = 0; i < m_transactions.size(); ++i) {
        if (!RecursForward(m_transactions[i])) continue;
        queue.push_back({m_transactions[i].m_date, i, chains.size()});
        chains.push_back({&m_transactions[i], SIZE_MAX, {}});
    }
    std::make_heap(queue.begin(), queue.end(), later);

    std::vector<CTransaction> added;
    while (!queue.empty()) {
        std::pop_heap(queue.begin(), queue.end(), later);
        const Member member = queue.back();
        queue.pop_back();
        Chain& chain = chains[member.chain];
        CTransaction& recurring = chain.newest == SIZE_MAX ? *chain.source : added[chain.newest];
        const tw::DateTime next = NextRecurrenceDate(recurring.m_date, recurring.m_nRecurrence);
        // A member not due now never becomes due in this pass.
        if (!IsDue(recurring, next, now)) continue;

        double units = 0;
        if (!m_bCashAccount && recurring.m_nType == CTransaction::kDividend) {
            units = GetUnitsAt(next);
            for (const Chain& c : chains) {
                const auto after = std::upper_bound(c.held.begin(), c.held.end(), next,
                                                    [](const tw::DateTime& d, const auto& h) { return d < h.first; });
                if (after != c.held.begin()) units += std::prev(after)->second;
            }
        }
        CTransaction instance = RecurringInstance(recurring, next, units);
        recurring.m_nRecurrence = CTransaction::kNoRecurrence;
        if (instance.m_nType != CTransaction::kDividend) {
            const double step = instance.m_nType == CTransaction::kBuy ? instance.m_dUnits : -instance.m_dUnits;
            chain.held.emplace_back(next, (chain.held.empty() ? 0 : chain.held.back().second) + step);
        }
        created.push_back(instance);
        chain.newest = added.size();
        added.push_back(std::move(instance));
        queue.push_back({next, m_transactions.size() + chain.newest, member.chain});
        std::push_heap(queue.begin(), queue.end(), later);
    }
    if (added.empty()) return false;
    AddTransactions(std::move(added));
    return true;
}

void CSekuro::AddTransactions(std::vector<CTransaction> batch) {
    std::lock_guard lockQ(m_csQuotations);
    std::lock_guard lockT(m_csTransactions);
    for (CTransaction& t : batch) {
        t.m_nIndex = -1;
        t.m_posItem = kNoItem;
    }
    // AddTransaction puts each before the first transaction dated later, so also behind the earlier ones of
    // the batch. In a list out of order (a damaged file) that is the first whose date exceeds every date
    // before it, so the list is merged by its running latest date.
    std::stable_sort(batch.begin(), batch.end(),
                     [](const CTransaction& a, const CTransaction& b) { return a.m_date < b.m_date; });
    auto& list = m_transactions;
    const size_t old = list.size();
    std::vector<tw::DateTime> latest(old);
    for (size_t i = 0; i < old; ++i)
        latest[i] = (i == 0 || latest[i - 1] < list[i].m_date) ? list[i].m_date : latest[i - 1];
    // Merged from the back into the grown list, so the transactions before the first new one stay put.
    list.resize(old + batch.size());
    size_t i = old;
    size_t j = batch.size();
    for (size_t out = list.size(); j > 0;) {
        if (i > 0 && batch[j - 1].m_date < latest[i - 1]) {
            list[--out] = std::move(list[--i]);
        } else {
            list[--out] = std::move(batch[--j]);
        }
    }
    Log::Write(LogLevel::Debug, kItemModule, "Added %i transactions to '%s'", static_cast<int>(batch.size()), m_strName.c_str());
    RecalculateAverageInvestPrice();
}

// ---------------------------------------------------------------- portfolio-wide

std::vector<CTransaction> GetAllTransactions(const CSKVector& items) {
    // Every list one after the other in one vector, which is then put in order in place. The list of a
    // portfolio with fifty thousand transactions is read whenever it is shown, and a second vector of its
    // size makes the allocator hand the memory back and fault it in again at every reading.
    struct Range {
        size_t begin;
        size_t end;
    };
    std::vector<CTransaction> all;
    std::vector<Range> ranges;
    size_t total = 0;
    for (const CSekuro* item : items) {
        if (item != nullptr) total += static_cast<size_t>(item->GetTransactionCount());
    }
    all.reserve(total);
    for (const CSekuro* item : items) {
        if (item == nullptr || !item->IsIntact()) continue;
        const size_t begin = all.size();
        item->AppendTransactionListTo(all);
        if (all.size() == begin) continue;
        for (size_t i = begin; i < all.size(); ++i) {
            all[i].m_posItem = item->GetItemId();
            all[i].m_nIndex = static_cast<int>(i - begin);
        }
        ranges.push_back(Range{begin, all.size()});
    }

    // Each item's list is in date order: one merge of all of them, entries of the same second in the
    // order of their items. The lists' next entries wait in a heap, so a portfolio of many items merges as
    // fast as one of a few.
    struct Head {
        long long second;
        size_t range;
        size_t at;
    };
    const auto later = [](const Head& a, const Head& b) {
        return a.second > b.second || (a.second == b.second && a.range > b.range);
    };
    // A date off the calendar (a damaged file may hold NaN or a count no integer holds) has no second of
    // its own; such entries stand first, as in the quotation lists.
    const auto headOf = [&all](size_t range, size_t at) {
        const tw::DateTime& date = all[at].m_date;
        const long long second =
            date.IsOnCalendar() ? std::llround(date.Linear() * 86400.0) : std::numeric_limits<long long>::min();
        return Head{second, range, at};
    };
    std::vector<Head> heads;
    for (size_t r = 0; r < ranges.size(); ++r) heads.push_back(headOf(r, ranges[r].begin));
    std::make_heap(heads.begin(), heads.end(), later);
    std::vector<size_t> order;  // where each place of the result takes its entry from
    order.reserve(all.size());
    std::vector<size_t> left;   // the entries that move nothing, left out
    while (!heads.empty()) {
        std::pop_heap(heads.begin(), heads.end(), later);
        const Head h = heads.back();
        heads.pop_back();
        const CTransaction& t = all[h.at];
        (t.m_dUnits != 0 || t.m_dTaxes != 0 ? order : left).push_back(h.at);
        if (h.at + 1 < ranges[h.range].end) {
            heads.push_back(headOf(h.range, h.at + 1));
            std::push_heap(heads.begin(), heads.end(), later);
        }
    }
    const size_t kept = order.size();
    order.insert(order.end(), left.begin(), left.end());

    // Each cycle of the permutation moves its entries once; a place that has its entry is marked so.
    constexpr size_t kPlaced = static_cast<size_t>(-1);
    for (size_t start = 0; start < all.size(); ++start) {
        if (order[start] == kPlaced) continue;
        if (order[start] == start) {
            order[start] = kPlaced;
            continue;
        }
        CTransaction held = std::move(all[start]);
        size_t to = start;
        for (;;) {
            const size_t from = std::exchange(order[to], kPlaced);
            if (from == start) break;
            all[to] = std::move(all[from]);
            to = from;
        }
        all[to] = std::move(held);
    }
    all.resize(kept);
    return all;
}

void RegisterPortfolioClasses(tw::ClassRegistry& registry) {
    registry.Register(CSekuro::kClassName, [] { return std::make_unique<CSekuro>(); });
    registry.Register(CKurs::kClassName, [] { return std::make_unique<CKurs>(); });
    registry.Register(CTransaction::kClassName, [] { return std::make_unique<CTransaction>(); });
}
