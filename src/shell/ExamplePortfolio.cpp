#include "shell/ExamplePortfolio.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "dialogs/ItemSheet.h"
#include "list/PortfolioList.h"
#include "model/SekuroDoc.h"

namespace {

struct ExampleItem {
    const char* name;
    const char* symbol;
    const char* category;
    const char* page;
    double pagePrice;  // what the shipped page quotes: the history leads up to it
    double drift;      // mean daily change
    double volatility;
    double volume;     // mean units traded a day; none for an exchange rate
    uint32_t seed;
    size_t colour;     // into the colours new items get
};

// Red, dark cyan and orange: apart from each other and from the cash account's blue and the investment
// history's black, on a light and on a dark background.
const ExampleItem kItems[] = {
    {"BASF", "BAS.DE", "Equity", "basf.html", 45.12, 0.0002, 0.012, 2.5e6, 130, 0},
    {"Allianz", "ALV.DE", "Equity", "allianz.html", 251.30, 0.0008, 0.010, 1.2e6, 174, 6},
    {"US Dollar in Euro", "USDEUR", "Currency", "usdeur.txt", 0.9215, -0.0001, 0.004, 0, 170, 7},
};

// A year and a week (always more weekdays than the transactions below are spread over), so that the
// list's change over a year has a quotation to start from.
constexpr int kHistoryDays = 372;
constexpr int kCloseHour = 17;
constexpr int kCloseMinute = 30;

// A small generator of its own, so that every build writes the same example.
class Noise {
public:
    explicit Noise(uint32_t seed) : m_state(seed | 1u) {}
    // Roughly normal, mean 0 and deviation 1: the sum of four uniform numbers, rescaled.
    double Next() {
        double sum = 0;
        for (int i = 0; i < 4; ++i) sum += Uniform();
        return (sum - 2.0) * std::sqrt(3.0);
    }

private:
    double Uniform() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state / 4294967296.0;
    }
    uint32_t m_state;
};

// The weekdays of the year before `now`, at the close of trading.
std::vector<tw::DateTime> TradingDays(const tw::DateTime& now) {
    const tw::DateTime today(now.GetYear(), now.GetMonth(), now.GetDay());
    std::vector<tw::DateTime> days;
    for (int back = kHistoryDays; back >= 1; --back) {
        const tw::DateTime day = today.AddDays(-back);
        const int weekday = day.GetDayOfWeek();
        if (weekday == 1 || weekday == 7) continue;
        days.emplace_back(day.GetYear(), day.GetMonth(), day.GetDay(), kCloseHour, kCloseMinute, 0);
    }
    return days;
}

// Daily quotations that end where the item's page stands: walked backwards from its price.
std::vector<CKurs> History(const ExampleItem& e, const std::vector<tw::DateTime>& days) {
    Noise noise(e.seed);
    std::vector<double> change(days.size());
    for (double& c : change) c = e.drift + e.volatility * noise.Next();
    std::vector<double> closes(days.size());
    double close = e.pagePrice;
    for (size_t i = days.size(); i-- > 0;) {
        close /= 1 + change[i];
        closes[i] = close;
    }
    std::vector<CKurs> quotations;
    quotations.reserve(days.size());
    for (size_t i = 0; i < days.size(); ++i) {
        const double open = i > 0 ? closes[i - 1] * (1 + e.volatility * 0.2 * noise.Next()) : closes[i];
        const double spread = std::fabs(e.volatility * 0.5 * noise.Next());
        const double high = std::max(open, closes[i]) * (1 + spread);
        const double low = std::min(open, closes[i]) * (1 - spread);
        const double volume = std::round(e.volume * std::max(0.2, 1 + 0.3 * noise.Next()));
        quotations.emplace_back(days[i], closes[i], open, high, low, volume);
    }
    return quotations;
}

CTransaction At(const CKurs& day, int type, double units, double price, double taxes) {
    return CTransaction(type, day.m_date, units, price, taxes, CTransaction::kNoRecurrence, false, day.m_date, "");
}

// An investment transaction and its mirror in the cash account, as the transaction dialog records them.
void Record(CSekuroDoc& doc, ItemId id, const std::string& name, const CTransaction& t) {
    doc.AddTransaction(id, t);
    doc.AddCashAccountTransaction(t, name, false);
}

}  // namespace

void BuildExamplePortfolio(CSekuroDoc& doc, const std::string& pagesFolder, const tw::DateTime& now) {
    const std::vector<tw::DateTime> days = TradingDays(now);
    std::vector<ItemId> ids;
    std::vector<std::vector<CKurs>> histories;
    for (const ExampleItem& e : kItems) {
        ItemSheetValues v = listview::NewItemValues(listview::NewItemColors()[e.colour], now);
        ServerSettings& s = v.server;
        s.URL = "file://" + pagesFolder + "/" + e.page;
        s.Text_before_Value = "Price:";
        s.TAUSEND = ".";
        s.DECIMAL = ",";
        s.Timeout = 10;
        const ItemId id = doc.AppendItem(std::make_unique<CSekuro>());
        doc.SetItemProperties(id, e.name, e.symbol, e.category, "", true, s, v.properties);
        histories.push_back(History(e, days));
        for (const CKurs& k : histories.back()) doc.AddQuotation(id, k, false, false);
        ids.push_back(id);
    }

    // Money paid in first, then the shares bought, a dividend and a part sold, spread over the year.
    const ItemId cash = doc.FindCashAccountItem();
    const CKurs& first = histories[0].front();
    doc.AddTransaction(cash, CTransaction(CTransaction::kBuy, first.m_date, 10000, 0, 0, CTransaction::kNoRecurrence,
                                          false, first.m_date, "Deposit"));
    const std::vector<CKurs>& basf = histories[0];
    const std::vector<CKurs>& allianz = histories[1];
    Record(doc, ids[0], kItems[0].name, At(basf[30], CTransaction::kBuy, 100, basf[30].m_dClose, 9.90));
    Record(doc, ids[0], kItems[0].name, At(basf[95], CTransaction::kDividend, 100, 3.40, 0));
    Record(doc, ids[1], kItems[1].name, At(allianz[120], CTransaction::kBuy, 15, allianz[120].m_dClose, 9.90));
    Record(doc, ids[0], kItems[0].name, At(basf[210], CTransaction::kSell, 40, basf[210].m_dClose, 9.90));
    doc.RecomputeSumInvestValueHistory();
    doc.SetModifiedFlag(false);
}
