// The figures an item derives from its quotations: the user-defined value, formulas applied to a stretch
// of quotations, conversion by an exchange-rate item, changes, performance and the list comparison.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <numeric>
#include <optional>

#include "formula/Parser.h"
#include "model/ItemFormulaParser.h"
#include "model/ListSettings.h"
#include "model/NumberFormat.h"
#include "model/SekuroItem.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "resources/Strings.h"

namespace {

constexpr const char* kFiguresModule = "SekuroFigures";
constexpr const char* kVariable = "X";
// Figure of the time-frame and user-defined columns when there is none: below any real change or value.
constexpr double kNoFigure = -1000000.0;
// An annualized variation this large in magnitude is taken as no figure at all.
constexpr double kVariationLimit = 100000.0;

// One printf conversion of a double, of whatever length it comes out.
std::string FormatDouble(const char* format, double value) {
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, format, value);
    if (n < 0) return {};
    if (static_cast<size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<size_t>(n));
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), format, value);
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string Lowered(const std::string& text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Whole days and the remaining whole hours of `later` - `earlier`, the difference taken with half a
// second added and cut toward zero; nothing when the difference is no finite count.
struct DaysAndHours {
    int64_t days = 0;
    int64_t hours = 0;
};

std::optional<DaysAndHours> SplitDifference(const tw::DateTime& later, const tw::DateTime& earlier) {
    const double seconds = std::trunc(later.DaysSince(earlier) * 86400.0 + 0.5);
    if (!std::isfinite(seconds) || std::fabs(seconds) > 9.0e15) return std::nullopt;
    const auto s = static_cast<int64_t>(seconds);
    return DaysAndHours{s / 86400, (s % 86400) / 3600};
}

// ---------------------------------------------------------------- formula engine

std::atomic<ItemDoubleParser> g_parseDouble{nullptr};
std::atomic<ItemLongDoubleParser> g_parseLongDouble{nullptr};

}  // namespace

bool ApplyFormulaToPrices(const CFunction<long double>& f, CKurs& quotation) {
    double* const prices[] = {&quotation.m_dClose, &quotation.m_dOpen, &quotation.m_dLow, &quotation.m_dHigh};
    double results[std::size(prices)];
    for (size_t i = 0; i < std::size(prices); ++i) {
        const double price = *prices[i];
        results[i] = price == 0 ? 0 : static_cast<double>(f.Evaluate(static_cast<long double>(price)));
        if (!std::isfinite(results[i])) return false;
    }
    for (size_t i = 0; i < std::size(prices); ++i) *prices[i] = results[i];
    return true;
}

FunctionPtr<double> ParseItemFormulaDouble(std::string& text) {
    if (const ItemDoubleParser parse = g_parseDouble.load()) return parse(text);
    return ParseFunction<double>(text, kVariable);
}

FunctionPtr<long double> ParseItemFormulaLongDouble(std::string& text) {
    if (const ItemLongDoubleParser parse = g_parseLongDouble.load()) return parse(text);
    return ParseFunction<long double>(text, kVariable);
}

void SetItemFormulaParsersForTesting(ItemDoubleParser parseDouble, ItemLongDoubleParser parseLongDouble) {
    g_parseDouble.store(parseDouble);
    g_parseLongDouble.store(parseLongDouble);
}

namespace {

// ---------------------------------------------------------------- user-defined value

std::optional<double> LastClose(const CSekuro& item) {
    CKurs latest;
    if (!item.GetLastQuotation(latest)) return std::nullopt;
    return latest.m_dClose;
}

// Growth of the item since the start of the year, scaled to a whole year, in percent.
std::optional<double> AnnualizedVariation(const CSekuro& item, const tw::DateTime& now) {
    const tw::DateTime yearStart(now.GetYear(), 1, 1, 0, 0, 0);
    CKurs start;
    if (!item.GetQuotationAtOrBefore(yearStart, start) && !item.GetQuotationAfter(yearStart, start)) {
        return std::nullopt;
    }
    CKurs latest;
    if (!item.GetQuotationAtOrBefore(now, latest) || start.m_dClose == 0) return std::nullopt;
    const auto span = SplitDifference(latest.m_date, start.m_date);
    if (!span) return std::nullopt;
    const double t = static_cast<double>(span->days) + static_cast<double>(span->hours) / 24.0;
    if (!(t > 1)) return std::nullopt;
    const double variation = (std::pow(latest.m_dClose / start.m_dClose, 365.0 / t) - 1) * 100;
    if (std::fabs(variation) >= kVariationLimit) return std::nullopt;
    return variation;
}

// The figure a formula link reads of its item.
std::optional<double> LinkedFigure(const CSekuro& item, int kind, const tw::DateTime& now) {
    switch (kind) {
        case CSekuro::kFormulaInvestmentVolume: {
            const std::optional<double> close = LastClose(item);
            if (!close || !item.IsOrdinary()) return close;
            return item.GetUnitsAt(now) * *close;
        }
        case CSekuro::kFormulaInvestmentUnits:
            return item.GetUnitsAt(now);
        case CSekuro::kFormulaAnnualizedVariation:
            return AnnualizedVariation(item, now);
        default:
            return LastClose(item);
    }
}

bool Mentions(const std::string& text, char letter) {
    const char upper = static_cast<char>(letter - 'a' + 'A');
    return text.find(letter) != std::string::npos || text.find(upper) != std::string::npos;
}

// The value of the item's formula; a figure the formula does not mention is never looked up, and a
// formula without the letter x does not depend on X.
bool ComputeFormulaValue(const CSekuro& item, double& value) {
    value = 0;
    const std::string& formula = item.m_strFormula;
    if (formula.empty()) return false;
    const tw::DateTime now = tw::GetClock().Now();
    const CSekuro& xItem = item.m_pFormulaItemX != nullptr ? *item.m_pFormulaItemX : item;
    const CSekuro& yItem = item.m_pFormulaItemY != nullptr ? *item.m_pFormulaItemY : item;

    double x = 0;
    if (Mentions(formula, 'x')) {
        const std::optional<double> figure = LinkedFigure(xItem, item.m_nFormulaValueX, now);
        if (!figure) return false;
        x = *figure;
    }
    std::string text;
    if (Mentions(formula, 'y')) {
        const std::optional<double> figure = LinkedFigure(yItem, item.m_nFormulaValueY, now);
        if (!figure) return false;
        const std::string y = FormatDouble("(%.6f)", *figure);
        text.reserve(formula.size() + 4 * y.size());
        for (char c : formula) {
            if (c == 'y' || c == 'Y') {
                text += y;
            } else {
                text += c;
            }
        }
    } else {
        text = formula;
    }

    const FunctionPtr<double> tree = ParseItemFormulaDouble(text);
    if (!tree) {
        Log::Write(LogLevel::Error, kFiguresModule, "No formula tree for the value of '%s'", item.m_strName.c_str());
        return false;
    }
    value = tree->Evaluate(x);
    return true;
}

// ---------------------------------------------------------------- applying a formula

enum class FormulaForm { Ordinary, Split, ReverseSplit };

// Only these exact texts (lower case, no blanks) carry the meaning of a split; anything else, sin(x/2)
// or "x / 2" included, changes the prices alone.
FormulaForm FormOf(const std::string& lower) {
    if (lower.size() < 3 || lower[0] != 'x' || (lower[1] != '/' && lower[1] != '*')) return FormulaForm::Ordinary;
    const std::string divisor = lower.substr(2);
    for (int n = 2; n <= 10; ++n) {
        if (divisor == std::to_string(n)) return lower[1] == '/' ? FormulaForm::Split : FormulaForm::ReverseSplit;
    }
    return FormulaForm::Ordinary;
}

}  // namespace

bool CSekuro::GetFormulaValue(double& value, std::string& text, const char* numberFormat) const {
    value = 0;
    text.clear();
    double v = 0;
    if (!ComputeFormulaValue(*this, v)) return false;
    value = v;
    if (m_bFormulaPercent) {
        text = tw::FormatText("%4.2lf%%", v);
    } else if (numberFormat != nullptr && numberFormat[0] != '\0') {
        text = FormatNumberGrouped(numberFormat, v);
    }
    return true;
}

bool CSekuro::ApplyFunction(int first, int last, std::string& formula) {
    std::lock_guard lockQ(m_csQuotations);
    std::lock_guard lockT(m_csTransactions);
    if (formula.empty()) return false;
    std::string parsed(formula);  // the parser rewrites its text; the split test sees the caller's
    formula = Lowered(formula);
    const FunctionPtr<long double> f = ParseItemFormulaLongDouble(parsed);
    if (!f) {
        Log::Write(LogLevel::Error, kFiguresModule, "No formula tree for '%s'; quotations of '%s' left as they were", formula.c_str(),
                   m_strName.c_str());
        return false;
    }
    const FormulaForm form = FormOf(formula);
    const bool split = form == FormulaForm::Split || form == FormulaForm::ReverseSplit;

    Settle();
    // Without a quotation in the stretch there is no stretch of dates either, and a split that changed no
    // price must not rescale the holdings.
    if (first < 0 || last < first || static_cast<size_t>(first) >= m_quotations.size()) return false;
    const size_t end = std::min(m_quotations.size(), static_cast<size_t>(last) + 1);

    auto apply = [&](double v) { return static_cast<double>(f->Evaluate(static_cast<long double>(v))); };
    const long double factor = split ? f->Evaluate(1.0L) : 1.0L;

    // All or nothing: the stretch is figured aside, and one price without a finite value refuses it.
    std::vector<CKurs> changed(m_quotations.begin() + first, m_quotations.begin() + end);
    for (CKurs& k : changed) {
        const double close = k.m_dClose;
        if (!ApplyFormulaToPrices(*f, k)) {
            Log::Write(LogLevel::Error, kFiguresModule, "f(x)=%s gives no finite price for '%s' on %s; quotations left as they were",
                       formula.c_str(), m_strName.c_str(), k.m_date.Format("%x %H:%M").c_str());
            return false;
        }
        if (Log::IsEnabled(LogLevel::Debug)) {
            Log::Write(LogLevel::Debug, kFiguresModule, "Applied function f(x)=%s to quotation -> f(%.4f)=%.4f", formula.c_str(), close,
                       k.m_dClose);
        }
        if (split) k.m_dVolume = static_cast<double>(k.m_dVolume / factor);
    }
    std::copy(changed.begin(), changed.end(), m_quotations.begin() + first);
    if (!split) return true;

    const tw::DateTime from = m_quotations[static_cast<size_t>(first)].m_date;
    const tw::DateTime to = m_quotations[end - 1].m_date;
    for (CTransaction& t : m_transactions) {
        if (!(from <= t.m_date) || !(t.m_date <= to)) continue;
        const double units = static_cast<double>(t.m_dUnits / factor);
        const double quotation = apply(t.m_dQuotation);
        if (Log::IsEnabled(LogLevel::Debug)) {
            Log::Write(LogLevel::Debug, kFiguresModule, "Applying function to transaction %.4fx%.4f -> %.4fx%.4f", t.m_dUnits,
                       t.m_dQuotation, units, quotation);
        }
        t.m_dUnits = units;
        t.m_dQuotation = quotation;
    }
    m_dUnitsHeld = static_cast<double>(m_dUnitsHeld / factor);
    m_dBreakEven = apply(m_dBreakEven);
    m_dAveragePrice = apply(m_dAveragePrice);
    m_dWarnAbove = apply(m_dWarnAbove);
    m_dWarnBelow = apply(m_dWarnBelow);
    return true;
}

bool CSekuro::ConvertByExchangeRate(CSekuro* rate) {
    if (rate == nullptr) return false;
    if (rate == this) {
        // Squaring every price is never a conversion.
        Log::Write(LogLevel::Error, kFiguresModule, "'%s' cannot be its own exchange rate", m_strName.c_str());
        return false;
    }
    std::lock_guard lockThis(m_csQuotations);
    std::lock_guard lockRate(rate->m_csQuotations);
    Settle();
    rate->Settle();
    const auto& rates = rate->m_quotations;
    if (m_quotations.empty() || rates.empty()) return false;

    constexpr const char* kDateFormat = "%x %H:%M";
    // Quotations without a place in time come first; no rate is later than them, so they take the last
    // rate. The placed ones ascend, and so does the first rate later than each.
    const size_t firstPlaced = FirstPlacedQuotation();
    size_t laterRate = 0;
    for (size_t i = 0; i < m_quotations.size(); ++i) {
        CKurs& q = m_quotations[i];
        if (Log::IsEnabled(LogLevel::Debug)) {
            Log::Write(LogLevel::Debug, kFiguresModule, "Searching for factor for %3.4lf %s", q.m_dClose,
                       q.m_date.Format(kDateFormat).c_str());
        }
        const CKurs* factor = nullptr;
        if (i < firstPlaced) {
            factor = &rates.back();
        } else {
            while (laterRate < rates.size() && !(rates[laterRate].m_date > q.m_date)) ++laterRate;
            if (laterRate > 0) factor = &rates[laterRate - 1];
        }
        if (factor == nullptr) continue;
        if (Log::IsEnabled(LogLevel::Debug)) {
            Log::Write(LogLevel::Debug, kFiguresModule, "Using factor %3.4lf %s", factor->m_dClose,
                       factor->m_date.Format(kDateFormat).c_str());
        }
        q.m_dClose *= factor->m_dClose;
        q.m_dOpen *= factor->m_dClose;
        q.m_dHigh *= factor->m_dClose;
        q.m_dLow *= factor->m_dClose;
    }
    return true;
}

// ---------------------------------------------------------------- changes and performance

bool CSekuro::GetChangeToPrevious(const tw::DateTime& date, double& change, bool skipIntraday) const {
    std::lock_guard lock(m_csQuotations);
    change = 0;
    CKurs latest;
    CKurs reference;
    if (!GetQuotationAtOrBefore(date, latest) || !GetReferenceQuotationBefore(date, reference, skipIntraday)) {
        return false;
    }
    change = latest.m_dClose - reference.m_dClose;
    return true;
}

bool CSekuro::GetPercentChangeToPrevious(const tw::DateTime& date, double& percent, bool skipIntraday) const {
    std::lock_guard lock(m_csQuotations);
    percent = 0;
    CKurs latest;
    CKurs reference;
    if (!GetQuotationAtOrBefore(date, latest) || !GetReferenceQuotationBefore(date, reference, skipIntraday) ||
        reference.m_dClose == 0) {
        return false;
    }
    percent = latest.m_dClose * 100 / reference.m_dClose - 100;
    return true;
}

namespace {

// The two quotations a performance runs between and the days they lie apart.
struct PerformanceSpan {
    double fromClose = 0;
    double toClose = 0;
    int64_t coveredDays = 0;
};

std::optional<PerformanceSpan> FindPerformanceSpan(const CSekuro& item, const tw::DateTime& date, int64_t days) {
    CKurs to;
    if (!item.GetQuotationAtOrBefore(date, to) || to.m_dClose == 0) return std::nullopt;
    CKurs from;
    if (days > 0) {
        if (!item.GetQuotationAtOrBefore(date.AddDays(-static_cast<double>(days)), from)) return std::nullopt;
    } else if (!item.GetFirstQuotation(from)) {
        return std::nullopt;
    }
    const auto span = SplitDifference(to.m_date, from.m_date);
    if (!span) return std::nullopt;
    return PerformanceSpan{from.m_dClose, to.m_dClose, span->days + (span->hours >= 10 ? 1 : 0)};
}

}  // namespace

bool CSekuro::GetPerformance(const tw::DateTime& date, int64_t days, double& change, int64_t& coveredDays) const {
    std::lock_guard lock(m_csQuotations);
    change = 0;
    coveredDays = 0;
    const auto span = FindPerformanceSpan(*this, date, days);
    if (!span) return false;
    change = span->toClose - span->fromClose;
    coveredDays = span->coveredDays;
    return true;
}

bool CSekuro::GetPerformancePercent(const tw::DateTime& date, int64_t days, double& percent,
                                    int64_t& coveredDays) const {
    std::lock_guard lock(m_csQuotations);
    percent = 0;
    coveredDays = 0;
    const auto span = FindPerformanceSpan(*this, date, days);
    if (!span || span->fromClose == 0) return false;
    percent = span->toClose * 100 / span->fromClose - 100;
    coveredDays = span->coveredDays;
    return true;
}

// ---------------------------------------------------------------- comparison

namespace {

struct FigureContext {
    tw::DateTime now;
    bool percent = true;
    int64_t timeFrameDays = 365;
};

FigureContext ContextOf(const IListSettings& settings) {
    return FigureContext{tw::GetClock().Now(), settings.PercentMode(), settings.TimeFrameDays()};
}

// What the comparison of one column needs of an item; made once per item for a whole sort.
struct SortKey {
    bool present = false;
    bool cashAccount = false;
    bool investmentHistory = false;
    bool hasUnits = false;
    std::string name;      // lower case, every column falls back to it
    std::string category;  // lower case, category column only
    double value = 0;
};

double CloseAtOrBefore(const CSekuro& item, const tw::DateTime& date) {
    CKurs k;
    return item.GetQuotationAtOrBefore(date, k) ? k.m_dClose : 0;
}

SortKey MakeKey(const CSekuro* item, int column, const FigureContext& c) {
    SortKey key;
    if (item == nullptr) return key;
    key.present = true;
    key.cashAccount = item->m_bCashAccount != 0;
    key.investmentHistory = item->m_bInvestmentHistory != 0;
    key.name = Lowered(item->m_strName);
    double v = 0;
    int64_t covered = 0;
    switch (column) {
        case CSekuro::kColumnCategory:
            key.category = Lowered(item->m_strCategory);
            break;
        case CSekuro::kColumnLastUpdate: {
            tw::DateTime last;
            item->GetLastQuotationDate(last);
            const double linear = last.Linear();
            key.value = last.IsValid() && std::isfinite(linear) ? linear : std::nan("");
            break;
        }
        case CSekuro::kColumnLastClose: {
            CKurs last;
            item->GetLastQuotation(last);
            key.value = last.m_dClose;
            break;
        }
        case CSekuro::kColumnLow:
        case CSekuro::kColumnHigh: {
            // The cells show the low and the high of this quotation, so the rows sort by them.
            CKurs latest;
            if (item->GetQuotationAtOrBefore(c.now, latest)) {
                key.value = column == CSekuro::kColumnLow ? latest.m_dLow : latest.m_dHigh;
            }
            break;
        }
        case CSekuro::kColumnChangeLastDay:
            item->GetPercentChangeToPrevious(c.now, v, true);
            key.value = v;
            break;
        case CSekuro::kColumnChangeLast:
            if (c.percent) {
                item->GetPercentChangeToPrevious(c.now, v, false);
            } else {
                item->GetChangeToPrevious(c.now, v, false);
            }
            key.value = v;
            break;
        case CSekuro::kColumnChangeTimeFrame: {
            const bool ok = c.percent ? item->GetPerformancePercent(c.now, c.timeFrameDays, v, covered)
                                      : item->GetPerformance(c.now, c.timeFrameDays, v, covered);
            key.value = ok ? v : kNoFigure;
            break;
        }
        case CSekuro::kColumnUnits:
            key.value = item->GetUnitsAt(c.now);
            break;
        case CSekuro::kColumnInvestment:
            item->GetHoldingValueAt(c.now, key.value);
            break;
        case CSekuro::kColumnProfit: {
            const double units = item->m_dUnitsHeld;
            const double average = item->m_dAveragePrice;
            const double close = CloseAtOrBefore(*item, c.now);
            key.hasUnits = units != 0;
            if (c.percent) {
                key.value = average == 0 || units == 0 ? 0 : (average + close - item->m_dBreakEven) / average;
            } else {
                key.value = (close - item->m_dBreakEven) * units;
            }
            break;
        }
        case CSekuro::kColumnFormula:
            key.value = ComputeFormulaValue(*item, v) ? v : kNoFigure;
            break;
        default:
            break;
    }
    return key;
}

int CompareTexts(const std::string& a, const std::string& b) {
    const int r = a.compare(b);
    return (r > 0) - (r < 0);
}

// The investment history goes before the cash account, whatever their names.
int CompareBuiltIn(const SortKey& a, const SortKey& b) {
    if (a.cashAccount && b.investmentHistory) return 1;
    if (a.investmentHistory && b.cashAccount) return -1;
    return 0;
}

int CompareByName(const SortKey& a, const SortKey& b) {
    const int r = CompareBuiltIn(a, b);
    return r != 0 ? r : CompareTexts(a.name, b.name);
}

// Numbers in their order. A NaN, which no comparison can place, ranks below every number: were it equal
// to all, the items around it would not come out in order.
int CompareFigures(double a, double b) {
    const bool nanA = std::isnan(a);
    const bool nanB = std::isnan(b);
    if (nanA || nanB) return nanA == nanB ? 0 : (nanA ? -1 : 1);
    return (a > b) - (b > a);
}

int CompareKeys(const SortKey& a, const SortKey& b, int column) {
    if (!b.present) return a.present ? 1 : 0;
    if (!a.present) return -1;
    int r = 0;
    switch (column) {
        case CSekuro::kColumnName:
            return CompareByName(a, b);
        case CSekuro::kColumnCategory:
            r = CompareBuiltIn(a, b);
            if (r != 0) return r;
            r = CompareTexts(a.category, b.category);
            break;
        case CSekuro::kColumnInvestment:
            // An empty holding goes before a negative one.
            if (a.value == 0 && b.value < 0) return -1;
            if (a.value < 0 && b.value == 0) return 1;
            r = CompareFigures(a.value, b.value);
            break;
        case CSekuro::kColumnProfit:
            // Profits count only between items that hold units; an item that holds units goes after one
            // that holds none.
            if (a.hasUnits && b.hasUnits) {
                r = CompareFigures(a.value, b.value);
            } else {
                r = static_cast<int>(a.hasUnits) - static_cast<int>(b.hasUnits);
            }
            break;
        default:
            r = CompareFigures(a.value, b.value);
            break;
    }
    return r != 0 ? r : CompareByName(a, b);
}

}  // namespace

int CSekuro::Compare(const CSekuro* other, int column, const IListSettings& settings) const {
    if (other == nullptr) return 1;
    if (column < 0 || column >= kColumnCount) return 0;
    const FigureContext c = ContextOf(settings);
    return CompareKeys(MakeKey(this, column, c), MakeKey(other, column, c), column);
}

void SortItemsByColumn(std::vector<CSekuro*>& items, int column, const IListSettings& settings, bool reverse) {
    if (column < 0 || column >= CSekuro::kColumnCount || items.size() < 2) return;
    const FigureContext c = ContextOf(settings);
    std::vector<SortKey> keys;
    keys.reserve(items.size());
    for (const CSekuro* item : items) keys.push_back(MakeKey(item, column, c));
    std::vector<size_t> order(items.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const int r = CompareKeys(keys[a], keys[b], column);
        return reverse ? r > 0 : r < 0;
    });
    std::vector<CSekuro*> sorted;
    sorted.reserve(items.size());
    for (size_t i : order) sorted.push_back(items[i]);
    items = std::move(sorted);
}
