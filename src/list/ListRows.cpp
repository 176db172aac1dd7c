#include "list/ListRows.h"

#include <array>
#include <cmath>
#include <vector>

#include "model/Kurs.h"
#include "model/NumberFormat.h"
#include "model/SekuroItem.h"
#include "resources/Strings.h"

namespace listview {
namespace {

constexpr size_t kMaxCellText = 254;
constexpr double kDaysPerMonth = 30.42;
constexpr double kDaysPerYear = 365.0;

// The limit on decimals keeps a damaged stored value from building an absurd format.
int ClampDecimals(int decimals) { return decimals < 0 ? 0 : (decimals > 15 ? 15 : decimals); }

// Cut to at most `max` bytes, never inside a UTF-8 sequence.
void CutText(std::string& text, size_t max) {
    if (text.size() <= max) return;
    size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
}

// Days between two points, rounded to whole seconds first so that half a second either way is no day.
double RoundedDays(double days) { return std::round(days * 86400.0) / 86400.0; }

// The figure of a change in percent, as the change columns print it.
constexpr const char* kPercentChange = "%+2.2lf";

double TimeOfDay(const tw::DateTime& t) {
    const double linear = t.Linear();
    return linear - std::floor(linear);
}

}  // namespace

// Every row asks for them: each is built once.
std::string PriceFormat(int decimals) {
    static const std::array<std::string, 16> formats = [] {
        std::array<std::string, 16> built;
        for (int d = 0; d < 16; ++d) built[static_cast<size_t>(d)] = tw::FormatText("%%3.%ilf", d);
        return built;
    }();
    return formats[static_cast<size_t>(ClampDecimals(decimals))];
}
std::string SignedFormat(int decimals) {
    static const std::array<std::string, 16> formats = [] {
        std::array<std::string, 16> built;
        for (int d = 0; d < 16; ++d) built[static_cast<size_t>(d)] = tw::FormatText("%%+3.%ilf", d);
        return built;
    }();
    return formats[static_cast<size_t>(ClampDecimals(decimals))];
}

long long CalendarDaysBack(const tw::DateTime& quotation, const tw::DateTime& now) {
    if (!quotation.IsOnCalendar() || !now.IsOnCalendar()) return 0;
    const double elapsed = RoundedDays(now.DaysSince(quotation));
    long long days = static_cast<long long>(std::trunc(elapsed));
    // An evening quotation seen the next morning lies on an earlier day although less than 24 hours passed.
    if (elapsed > 0 && TimeOfDay(quotation) > TimeOfDay(now)) ++days;
    return days;
}

std::string LastUpdateText(const tw::DateTime& quotation, const tw::DateTime& now) {
    const long long days = quotation > now ? -1 : CalendarDaysBack(quotation, now);
    if (days == 0) return quotation.Format("%H:%M");
    if (days >= 1 && days <= 6) return quotation.Format("%A   %H:%M");
    return quotation.Format("%x   %H:%M");
}

long long CoveredDays(const tw::DateTime& later, const tw::DateTime& earlier) {
    if (!later.IsOnCalendar() || !earlier.IsOnCalendar()) return 0;
    const double span = RoundedDays(later.DaysSince(earlier));
    const long long days = static_cast<long long>(std::trunc(span));
    const long long hours = static_cast<long long>(std::trunc(span * 24.0)) % 24;
    return hours >= 10 ? days + 1 : days;
}

std::string ChangeText(double value, long long days, bool percent, const std::string& signedFormat) {
    const double months = static_cast<double>(days) / kDaysPerMonth;
    const double years = static_cast<double>(days) / kDaysPerYear;
    const std::string amount = percent ? std::string() : FormatNumberGrouped(signedFormat.c_str(), value);
    std::string text;
    if (months < 3) {
        const char* unit = tw::LoadString(40045).c_str();
        text = percent ? tw::FormatText("%+2.2lf%% (%lli %s)", value, days, unit)
                       : tw::FormatText("%s (%lli %s)", amount.c_str(), days, unit);
    } else {
        const bool inMonths = years < 3;
        const double span = inMonths ? months : years;
        const char* unit = tw::LoadString(inMonths ? 41004 : 41006).c_str();
        text = percent ? tw::FormatText("%+2.2lf%% (%2.1lf %s)", value, span, unit)
                       : tw::FormatText("%s (%2.1lf %s)", amount.c_str(), span, unit);
    }
    CutText(text, kMaxCellText);
    return text;
}

bool HasLimitWarning(const CSekuro& item, double close) {
    if (item.m_bWarnAbove && close > item.m_dWarnAbove) return true;
    if (item.m_bWarnBelow && close < item.m_dWarnBelow) return true;
    // Without a break-even price there is nothing to deviate from.
    return item.m_bWarnDeviation && item.m_dBreakEven != 0 &&
           std::fabs(close / item.m_dBreakEven - 1) > std::fabs(item.m_dWarnDeviation / 100);
}

ListRow ComputeRow(const CSekuro& item, const RowSettings& settings, const tw::DateTime& now) {
    ListRow row;
    row.id = item.GetItemId();
    row.cells[0] = item.m_strName;
    row.color = static_cast<Color>(item.m_colorChart);
    row.bold = item.m_bInvestmentHistory != 0;
    row.dark = item.m_bInvestmentHistory != 0 || item.m_bCashAccount != 0;
    const bool cash = item.m_bCashAccount != 0;
    const bool history = item.m_bInvestmentHistory != 0;
    if (tw::DateTime due; item.GetNextDateAfter(now, due)) row.due = due;
    if (item.IsQuotationListEmpty()) {
        row.icon = cash ? kIconCash : kIconUnchanged;
        return row;
    }
    const std::string price = PriceFormat(settings.decimalCases);
    const std::string signedFormat = SignedFormat(settings.decimalCases);
    auto grouped = [](const std::string& format, double value) { return FormatNumberGrouped(format.c_str(), value); };

    row.cells[1] = item.m_strCategory;
    CKurs q(tw::DateTime(), 0);
    item.GetQuotationAtOrBefore(now, q);
    row.cells[2] = LastUpdateText(q.m_date, now);
    row.cells[3] = grouped(price, q.m_dClose);
    if (q.m_dLow != 0) row.cells[4] = grouped(price, q.m_dLow);
    if (q.m_dHigh != 0) row.cells[5] = grouped(price, q.m_dHigh);

    double dayPercent = 0;
    item.GetPercentChangeToPrevious(now, dayPercent, true);
    // The change the columns show: in percent, or in the item's currency.
    auto change = [&](bool skipIntraday, double percentValue) {
        double value = percentValue;
        if (!settings.percent) item.GetChangeToPrevious(now, value, skipIntraday);
        return value;
    };
    auto changeCell = [&](bool skipIntraday, double value) {
        tw::DateTime latest, reference;
        long long days = 0;
        if (item.GetQuotationDateAtOrBefore(now, latest) && item.GetReferenceQuotationDate(now, reference, skipIntraday))
            days = CoveredDays(latest, reference);
        return ChangeText(value, days, settings.percent, signedFormat);
    };
    const double dayChange = cash ? 0 : change(true, dayPercent);
    if (!cash) row.cells[6] = changeCell(true, dayChange);
    double lastPercent = 0;
    if (settings.percent) item.GetPercentChangeToPrevious(now, lastPercent, false);
    row.cells[7] = changeCell(false, change(false, lastPercent));
    if (!cash) {
        double value = 0;
        int64_t days = 0;
        const bool ok = settings.percent ? item.GetPerformancePercent(now, settings.timeFrameDays, value, days)
                                         : item.GetPerformance(now, settings.timeFrameDays, value, days);
        if (ok) row.cells[8] = ChangeText(value, days, settings.percent, signedFormat);
    }

    const double units = item.m_dUnitsHeld;
    const bool holds = std::fabs(units) >= 0.005;
    if (!history && !cash) row.cells[9] = grouped(price, units);
    // Valued as the total is: a latest close that is no number stays in the close cell, not in the value.
    // Mostly the latest close is a number, and so the valuing one itself (0 when there is none).
    double valuing = q.m_dClose;
    if (!CSekuro::IsValuingClose(valuing)) {
        CKurs earlier;
        item.GetValuingQuotationAtOrBefore(now, earlier);
        valuing = earlier.m_dClose;
    }
    if (!history && valuing != 0 && holds) {
        row.cells[10] = grouped("%4.2lf", cash ? valuing : CSekuro::HoldingValue(units, valuing));
    }
    if (!history && !cash && q.m_dClose != 0 && holds && item.m_dAveragePrice != 0) {
        const double gain = q.m_dClose - item.m_dBreakEven;
        row.cells[11] = settings.percent
                            ? tw::FormatText("%+2.2lf%%", (item.m_dAveragePrice - item.m_dBreakEven + q.m_dClose) *
                                                                   100 / item.m_dAveragePrice - 100)
                            : grouped("%+4.2lf", gain * units);
    }
    double formulaValue = 0;
    item.GetFormulaValue(formulaValue, row.cells[12], price.c_str());

    if (cash) {
        row.icon = kIconCash;
    } else {
        const int warning = HasLimitWarning(item, q.m_dClose) ? kIconWarningOffset : 0;
        // The arrow and the colour tell what the day's column shows: a change that shows as a zero is none.
        const bool shown =
            dayPercent != 0 && !PrintsAsZero(settings.percent ? kPercentChange : signedFormat.c_str(), dayChange);
        const bool risen = shown && dayPercent > 0;
        const bool fallen = shown && dayPercent < 0;
        row.icon = warning + (fallen ? kIconFallen : (risen ? kIconRisen : kIconUnchanged));
        row.tone = fallen ? StatusTone::kFallen : (risen ? StatusTone::kRisen : StatusTone::kNormal);
    }
    return row;
}

std::string TotalInvestmentText(const TotalInvestment& t, bool percent) {
    const std::string total = FormatNumberGrouped("%4.2lf", t.total);
    if (!t.valid || !t.hasLast) return tw::FormatText(tw::LoadString(percent ? 40049 : 40055).c_str(), total.c_str());
    if (!percent) {
        const std::string diff = FormatNumberGrouped("%+4.2lf", t.sinceLast);
        return tw::FormatText(tw::LoadString(40056).c_str(), total.c_str(), diff.c_str());
    }
    return tw::FormatText(tw::LoadString(40051).c_str(), total.c_str(), t.sinceLastPercent);
}

std::string SelectionText(double value, double total) {
    if (!(value > 0)) return tw::LoadString(22);
    const double percent = total != 0 ? value * 100 / total : 0;
    const std::string amount = FormatNumberGrouped("%.2lf", value);
    const std::string share = tw::FormatText(tw::LoadString(121).c_str(), amount.c_str(), percent);
    return tw::FormatText(tw::LoadString(118).c_str(), share.c_str());
}

std::string_view CutCellText(std::string_view text) {
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (characters == kMaxDrawnCellCharacters) return text.substr(0, i);
        ++characters;
    }
    return text;
}

std::string MakeShortString(std::string_view text, int columnWidth, int offset,
                            const std::function<int(std::string_view)>& width) {
    if (text.empty()) return {};
    // Where each character ends; a cut never falls inside one.
    std::vector<size_t> ends;
    for (size_t i = 1; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ends.push_back(i);
    ends.push_back(text.size());
    const auto beginning = [&](size_t characters) { return text.substr(0, ends[characters - 1]); };

    // Measuring a long text is what costs, so beginnings twice as long each time are measured until one
    // is too wide even without "...": then the text does not fit, and what fits is shorter than that.
    size_t tooWide = 0;  // characters of a beginning known not to fit without "..."
    for (size_t characters = 1;; characters *= 2) {
        const size_t probe = std::min(characters, ends.size());
        if (width(beginning(probe)) + offset > columnWidth) {
            tooWide = probe;
            break;
        }
        if (probe == ends.size()) return std::string(text);
    }
    static constexpr std::string_view kDots = "...";
    const int dots = width(kDots);
    // A longer beginning is never narrower: the longest that fits with "..." is found by halving.
    size_t keep = 1;
    size_t low = 2;
    size_t high = tooWide;  // beginnings of low .. high-1 characters are undecided
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (width(beginning(mid)) + dots + offset <= columnWidth) {
            keep = mid;
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return std::string(beginning(keep)) + std::string(kDots);
}

}  // namespace listview
