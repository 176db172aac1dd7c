// The item sheet opened on each of its transaction pages, from nothing until the page has painted (once,
// as on the screen; medians of five runs after an opening that warms the process up): the
// Investment page of an item with 10,000 transactions, the Statement of a cash account with 10,000 entries
// and the Transactions page of a portfolio with 50,000 transactions in all.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QTreeView>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "OffscreenApp.h"
#include "SilentDialogs.h"
#include "dialogs/TransactionPageForm.h"
#include "dialogs/ui/SKPropertiesSheet.h"
#include "model/SekuroDoc.h"
#include "platform/Clock.h"
#include "platform/Registry.h"

namespace {

constexpr int kPerItem = 10'000;
constexpr int kInvestmentItems = 4;  // with the cash account's, 50,000 transactions in the portfolio
const tw::DateTime kNow(2024, 6, 15, 12, 0, 0);

// One transaction a day up to now, a few in the future, every seventh of the last two months recurring.
std::vector<CTransaction> Transactions(bool cash) {
    std::vector<CTransaction> list;
    list.reserve(kPerItem);
    for (int t = 0; t < kPerItem; ++t) {
        const int kind = t % 5 == 3 ? CTransaction::kSell : t % 11 == 4 ? CTransaction::kDividend : CTransaction::kBuy;
        list.emplace_back(kind, kNow.AddDays(t - kPerItem + 5.5), cash ? 100 + t % 300 : 1 + t % 5,
                          cash ? 0 : 90 + t % 17, 1, t % 7 == 0 && t > kPerItem - 60 ? 3 : CTransaction::kNoRecurrence, false,
                          tw::DateTime(), t % 3 == 0 ? "monthly plan" : "");
    }
    return list;
}

struct Portfolio {
    tw::FixedClock clock{kNow};
    std::filesystem::path dir;
    CSekuroDoc doc;
    SilentDialogs<> dialogs;
    ItemId share = kNoItem;

    Portfolio() {
        App();
        tw::SetClockForTesting(&clock);
        const char* tmp = std::getenv("TMPDIR");
        dir = std::filesystem::path(tmp ? tmp : "/tmp") / ("tw-bench-transactions-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        tw::SetRegistryForTesting(std::make_unique<tw::RegistryStore>((dir / "registry.reg").string()));
        doc.OnNewDocument();
        for (int i = 0; i < kInvestmentItems; ++i) {
            auto item = std::make_unique<CSekuro>();
            item->m_strName = "Share " + std::to_string(i);
            item->AddOrUpdateQuotation(CKurs(kNow.AddDays(-1), 101), false);
            item->UpdateReplaceTransactionList(Transactions(false));
            item->RecalculateAverageInvestPrice();
            const ItemId id = doc.AppendItem(std::move(item));
            if (i == 0) share = id;
        }
        CSekuro& cash = *doc.GetItem(doc.FindCashAccountItem());
        cash.UpdateReplaceTransactionList(Transactions(true));
        cash.RecalculateCashAccountQuotationList();
    }
    ~Portfolio() {
        tw::SetRegistryForTesting(nullptr);
        tw::SetClockForTesting(nullptr);
        std::filesystem::remove_all(dir);
    }
};

// Counts the paints of the page's list, so that a timing ends only once the list has been drawn.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->objectName() == QLatin1String("qt_scrollarea_viewport") &&
            watched->parent() != nullptr && qobject_cast<QTreeView*>(watched->parent()) != nullptr)
            ++paints;
        return false;
    }
};

void OpenPage(benchmark::State& state, PageId page) {
    Portfolio p;
    const ItemId id = page == PageId::kInvestment ? p.share
                      : page == PageId::kStatement ? p.doc.FindCashAccountItem()
                                                   : p.doc.FindInvestmentHistoryItem();
    const CSekuro& item = *p.doc.GetItem(id);
    PaintCounter counter;
    qApp->installEventFilter(&counter);
    int rows = 0;
    // Shown and painted once, as the user sees it.
    const auto open = [&] {
        auto form = std::make_unique<ItemSheetForm>(ItemSheetContext{&p.doc, id, KindOf(item), -1},
                                                    ReadItemSheetValues(item), page);
        auto sheet = std::make_unique<CSKPropertiesSheet>(*form, &p.dialogs);
        sheet->resize(900, 560);
        sheet->show();
        QApplication::processEvents();
        rows = static_cast<const TransactionPageForm*>(form->FindPage(page))->RowCount();
        return std::make_pair(std::move(form), std::move(sheet));
    };
    // The first sheet of the process loads fonts and styles: a cost of the program's start, not of the page.
    open();
    QApplication::processEvents();
    for (auto _ : state) {
        counter.paints = 0;
        auto opened = open();
        state.PauseTiming();
        if (counter.paints == 0) state.SkipWithError("the page's list was not painted");
        opened.second.reset();
        opened.first.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    qApp->removeEventFilter(&counter);
    state.counters["rows"] = rows;
}

void BM_OpenInvestmentPage(benchmark::State& state) { OpenPage(state, PageId::kInvestment); }
void BM_OpenStatementPage(benchmark::State& state) { OpenPage(state, PageId::kStatement); }
void BM_OpenTransactionsPage(benchmark::State& state) { OpenPage(state, PageId::kTransactions); }
BENCHMARK(BM_OpenInvestmentPage)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_OpenStatementPage)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_OpenTransactionsPage)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
