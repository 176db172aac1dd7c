// The investment history: the portfolio's value now, the update of the history's latest entry and the
// rebuild of the whole history from every item's quotations and transactions.
#include <algorithm>
#include <cmath>
#include <functional>
#include <queue>
#include <span>

#include "model/GeneralOptions.h"
#include "model/SekuroDoc.h"
#include "model/SekuroDocInternal.h"
#include "platform/Clock.h"

using sekurodoc::kModule;
using sekurodoc::WholeMinutesBetween;

namespace {

constexpr const char* kUpdateDateFormat = "%x";
constexpr const char* kRebuildDateFormat = "%x %X";

bool Logging() { return Log::IsEnabled(LogLevel::Debug); }

// One value of an item's step function: it holds from its date until the item's next value.
struct StepValue {
    double t;  // the date as a linear day count
    tw::DateTime date;
    double value;
};

// The value list of one item, empty when the item takes no part. `now` is the rebuild's one "now".
std::vector<StepValue> BuildValueList(const CSekuro& item, const tw::DateTime& now) {
    std::vector<StepValue> values;
    const std::string& name = item.m_strName;

    // Dividends do not change the units; transactions in the future do not count yet.
    struct Counted {
        tw::DateTime date;
        double units;
    };
    std::vector<Counted> counted;
    double running = 0;
    for (const CTransaction& t : item.GetTransactionListCopy()) {
        if (t.m_nType == CTransaction::kDividend || !IsPlaced(t.m_date) || !(t.m_date <= now)) continue;
        if (t.m_nType == CTransaction::kBuy) running += t.m_dUnits;
        if (t.m_nType == CTransaction::kSell) running -= t.m_dUnits;
        counted.push_back({t.m_date, item.m_bCashAccount ? 1.0 : running});
    }
    if (counted.empty()) return values;

    const bool logging = Logging();
    const double nowT = now.Linear();
    item.VisitQuotations([&](std::span<const CKurs> all) {
        // Quotations without a date that can be placed in time stand first; they take no part.
        const auto placedBegin =
            std::partition_point(all.begin(), all.end(), [](const CKurs& k) { return !IsPlaced(k.m_date); });
        const std::span<const CKurs> q(placedBegin, all.end());
        values.reserve(q.size() + 2 * counted.size() + 1);
        if (logging) {
            Log::Write(LogLevel::Debug, kModule, "RecomputeSumInvestValueHistory: removing quotations before %s...",
                       counted.front().date.Format(kRebuildDateFormat).c_str());
        }
        auto earlierThan = [](double limit) { return [limit](const CKurs& k) { return k.m_date.Linear() < limit; }; };
        for (size_t i = 0; i < counted.size(); ++i) {
            const tw::DateTime& start = counted[i].date;
            const tw::DateTime end = i + 1 < counted.size() ? counted[i + 1].date : now;
            const double units = counted[i].units;
            const double s = start.Linear();
            const double e = i + 1 < counted.size() ? end.Linear() : nowT;
            if (logging) {
                Log::Write(LogLevel::Debug, kModule, "*** Building invest quotation list for item \"%s\":", name.c_str());
                Log::Write(LogLevel::Debug, kModule,
                           "RecomputeSumInvestValueHistory: \"%s\" [%s,%s): number invest items: %.4f", name.c_str(),
                           start.Format(kRebuildDateFormat).c_str(), end.Format(kRebuildDateFormat).c_str(), units);
            }
            const auto lo = std::partition_point(q.begin(), q.end(), earlierThan(s));
            // The quotation in force at the start, unless another one stands exactly there; a close that is
            // no number values nothing, here as in the value now.
            auto inForce = lo;
            while (inForce != q.begin() && !CSekuro::IsValuingClose(std::prev(inForce)->m_dClose)) --inForce;
            auto atStart = lo;
            while (atStart != q.end() && !(atStart->m_date.Linear() > s) && !CSekuro::IsValuingClose(atStart->m_dClose))
                ++atStart;
            if (inForce != q.begin() && (atStart == q.end() || atStart->m_date.Linear() > s)) {
                values.push_back({s, start, CSekuro::HoldingValue(units, std::prev(inForce)->m_dClose)});
                if (logging) {
                    Log::Write(LogLevel::Debug, kModule, "    -> %s: %.4f", start.Format(kRebuildDateFormat).c_str(),
                               values.back().value);
                }
            }
            const auto hi = std::partition_point(lo, q.end(), earlierThan(e));
            for (auto k = lo; k < hi; ++k) {
                if (!CSekuro::IsValuingClose(k->m_dClose)) continue;
                values.push_back({k->m_date.Linear(), k->m_date, CSekuro::HoldingValue(units, k->m_dClose)});
                if (logging) {
                    Log::Write(LogLevel::Debug, kModule, "    -> %s: %.4f", k->m_date.Format(kRebuildDateFormat).c_str(),
                               values.back().value);
                }
            }
        }
    });

    // The value now, so that the history ends with the portfolio as it stands.
    double valueNow = 0;
    item.GetHoldingValueAt(now, valueNow);
    values.push_back({nowT, now, valueNow});
    if (logging) {
        Log::Write(LogLevel::Debug, kModule, "    -> %s: %.4f (adding \"alignment\" quotation)",
                   now.Format(kRebuildDateFormat).c_str(), values.back().value);
    }
    // Only a transaction list out of date order (a damaged file) gives values out of order.
    if (!std::is_sorted(values.begin(), values.end(), [](const StepValue& a, const StepValue& b) { return a.t < b.t; })) {
        std::stable_sort(values.begin(), values.end(), [](const StepValue& a, const StepValue& b) { return a.t < b.t; });
    }
    return values;
}

// Sums the items' step functions at every date of any of them in one k-way pass. Dates less than half a
// second apart count as one (the first of them names it); at each date every item's latest value at or
// before it is added up in item order.
std::vector<StepValue> SumStepFunctions(const std::vector<std::vector<StepValue>>& lists) {
    using Head = std::pair<double, size_t>;  // date of the list's next value, list
    std::priority_queue<Head, std::vector<Head>, std::greater<Head>> heads;
    std::vector<size_t> next(lists.size(), 0);
    std::vector<double> current(lists.size(), 0.0);
    size_t total = 0;
    for (size_t l = 0; l < lists.size(); ++l) {
        total += lists[l].size();
        if (!lists[l].empty()) heads.emplace(lists[l].front().t, l);
    }
    std::vector<StepValue> history;
    history.reserve(total);
    const bool logging = Logging();
    while (!heads.empty()) {
        const auto [firstT, firstList] = heads.top();
        const tw::DateTime date = lists[firstList][next[firstList]].date;
        while (!heads.empty() && heads.top().first < firstT + tw::DateTime::kHalfSecond) {
            const size_t l = heads.top().second;
            heads.pop();
            current[l] = lists[l][next[l]].value;
            if (++next[l] < lists[l].size()) heads.emplace(lists[l][next[l]].t, l);
        }
        double sum = 0;
        for (double v : current) sum += v;
        history.push_back({firstT, date, sum});
        if (logging) {
            Log::Write(LogLevel::Debug, kModule, "sum invest list: %s %.4f", date.Format(kRebuildDateFormat).c_str(), sum);
        }
    }
    return history;
}

}  // namespace

bool CSekuroDoc::GetPortfolioValue(CKurs& out) const {
    out = CKurs(tw::DateTime::NoDate(), 0);
    std::lock_guard lock(m_mutexItems);
    const tw::DateTime now = tw::GetClock().Now();
    bool counted = false;
    for (const auto& item : m_items) {
        double value = 0;
        tw::DateTime quoted;
        if (!item->GetHoldingValueAt(now, value, &quoted)) continue;
        out.m_dClose += value;
        tw::DateTime lastTransaction;
        item->GetLastTransactionDateBefore(now, lastTransaction);
        const tw::DateTime date = lastTransaction > quoted ? lastTransaction : quoted;
        if (date > out.m_date) out.m_date = date;
        counted = true;
    }
    return counted;
}

void CSekuroDoc::UpdateSumInvestValue() {
    std::lock_guard history(m_csHistory);
    Log::Write(LogLevel::Debug, kModule, "UpdateSumInvestValue SingleLock granted***");
    std::lock_guard lock(m_mutexItems);
    CKurs value;
    const bool counted = GetPortfolioValue(value);
    const ItemId historyId = FindFlaggedLocked(&CSekuro::m_bInvestmentHistory);
    CSekuro* h = FindItemLocked(historyId);
    CKurs last;
    const bool hasLast = h != nullptr && h->GetLastQuotation(last);
    // With nothing left to count (every holding sold or gone) the portfolio is worth nothing from now on;
    // the history says so once, or its last value would stand as the total for good.
    const bool emptied = !counted && hasLast && last.m_dClose != 0;
    if (emptied) value = CKurs(tw::GetClock().Now(), 0);
    // A history that ends later on the very same value already holds it (a rebuild dates its last entry
    // now): a change that moved nothing keeps that end.
    const bool held = hasLast && value.m_date < last.m_date && value.m_dClose == last.m_dClose;
    if ((counted || emptied) && h != nullptr && !held) {
        tw::DateTime latest;
        bool hasLatest = h->GetLastQuotationDate(latest);
        if (hasLatest && value.m_date < latest) {
            // The value's date went back (the clock did, or an item or its newest quotation went):
            // everything from that date on goes, so the history stays in date order whatever it held later.
            Log::Write(LogLevel::Debug, kModule, "UpdateSumInvestValue removing values after %s...",
                       value.m_date.Format(kUpdateDateFormat).c_str());
            h->DeleteQuotationsInRange(value.m_date, latest);
            hasLatest = h->GetLastQuotationDate(latest);
        }
        if (hasLatest && WholeMinutesBetween(latest.Linear(), value.m_date.Linear()) < 5) {
            Log::Write(LogLevel::Debug, kModule, "UpdateSumInvestValue updating value on %s to %.2lf",
                       value.m_date.Format(kUpdateDateFormat).c_str(), value.m_dClose);
            CKurs entry;
            h->GetLastQuotation(entry);
            entry.m_date = value.m_date;
            entry.m_dClose = value.m_dClose;
            h->ReplaceQuotationAt(h->GetQuotationCount() - 1, entry);
            // As an added value is shown: the views may have drawn the history just before this change,
            // when the refresh of the list itself asked for the portfolio's value.
            SetModifiedFlag(true);
            UpdateAllViews(historyId, m_hooks.views && m_hooks.views->IsItemInChart(historyId));
        } else {
            Log::Write(LogLevel::Debug, kModule, "UpdateSumInvestValue adding value on %s: %.2lf",
                       value.m_date.Format(kUpdateDateFormat).c_str(), value.m_dClose);
            AddQuotation(historyId, CKurs(value.m_date, value.m_dClose), Options().DisableIntraday != 0, true);
        }
    }
    Log::Write(LogLevel::Debug, kModule, "UpdateSumInvestValue finished***");
}

void CSekuroDoc::AfterPortfolioChange(const CSekuro* changed) {
    if (changed == nullptr || !changed->m_bInvestmentHistory) UpdateSumInvestValue();
    SetModifiedAndRefresh();
}

void CSekuroDoc::RecomputeSumInvestValueHistory() {
    BusyScope busy(m_hooks.busy);
    std::lock_guard history(m_csHistory);
    std::lock_guard lock(m_mutexItems);
    const tw::DateTime now = tw::GetClock().Now();

    std::vector<std::vector<StepValue>> lists;
    for (const auto& item : m_items) {
        if (item->m_bInvestmentHistory || item->IsQuotationListEmpty() || item->IsTransactionListEmpty()) continue;
        Log::Write(LogLevel::Debug, kModule, "#*# RecomputeSumInvestValueHistory: \"%s\"", item->m_strName.c_str());
        std::vector<StepValue> values = BuildValueList(*item, now);
        if (!values.empty()) lists.push_back(std::move(values));
    }
    const std::vector<StepValue> sum = SumStepFunctions(lists);

    // An entry followed within the hour by another gives way to it.
    std::vector<CKurs> entries;
    entries.reserve(sum.size());
    const bool logging = Logging();
    for (size_t i = 0; i < sum.size(); ++i) {
        if (i + 1 < sum.size() && WholeMinutesBetween(sum[i].t, sum[i + 1].t) <= 60) {
            if (logging) {
                Log::Write(LogLevel::Debug, kModule,
                           "RecomputeSumInvestValueHistory sum invest list: removing quotation %s %.4f (relevant %s %.4f)",
                           sum[i].date.Format(kRebuildDateFormat).c_str(), sum[i].value,
                           sum[i + 1].date.Format(kRebuildDateFormat).c_str(), sum[i + 1].value);
            }
            continue;
        }
        entries.emplace_back(sum[i].date, sum[i].value);
    }

    CSekuro* h = FindItemLocked(FindFlaggedLocked(&CSekuro::m_bInvestmentHistory));
    if (entries.empty() || h == nullptr) return;
    h->UpdateReplaceQuotationList(std::move(entries));
    SetModifiedAndRefresh();
}
