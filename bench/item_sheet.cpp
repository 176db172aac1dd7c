// Opening an item's sheet from the list: the launcher reads the item's values, the sheet builds its pages
// and paints the first one. The item holds 100,000 quotations and 10,000 transactions, none of which the
// sheet may copy before a page shows them.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>

#include <filesystem>
#include <unistd.h>

#include "OffscreenApp.h"
#include "SilentDialogs.h"
#include "dialogs/ui/SKPropertiesSheet.h"
#include "list/ListUserPort.h"
#include "list/PortfolioList.h"
#include "model/SekuroDoc.h"
#include "platform/Registry.h"
#include "resources/CommandIds.h"

namespace {

// The 100,000 quotations are added 0.1 day apart from day 30,000, so the item's history spans
// 10,000 days.
constexpr int kQuotations = 100000;
constexpr int kTransactions = 10000;
// Sixty server templates are saved, and the item names the eighth of them ("Template 7").
constexpr int kTemplates = 60;

// Opens the real sheet, paints it and closes it with Cancel; nobody answers anything else.
class PaintingPort : public SilentDialogs<IListUserPort> {
public:
    // Building the sheet over the form, showing it and grabbing it into a pixmap paints its first
    // page; DoNotOptimize on the cache key keeps the grab from being dropped. Returning false
    // answers Cancel, so each iteration opens and paints the same unchanged item.
    bool RunItemSheet(ItemSheetForm& form) override {
        CSKPropertiesSheet sheet(form, this);
        sheet.show();
        const QPixmap painted = sheet.grab();
        benchmark::DoNotOptimize(painted.cacheKey());
        return false;
    }
    // Every other dialog declines and the clipboard calls report nothing, so no stray call can
    // change the document between iterations.
    bool RunQuotationDialog(KursForm&) override { return false; }
    bool RunUpdateDateDialog(UpdateQuotationOnForm&) override { return false; }
    void SetClipboardData(const std::string&, const std::string&, const std::string&) override {}
    std::optional<std::string> ClipboardData(const std::string&) override { return std::nullopt; }
    bool HasClipboardData(const std::string&) override { return false; }
};

struct Portfolio {
    std::filesystem::path dir;
    CSekuroDoc doc;
    ItemId big = kNoItem;
    // The directory is named after the process id under TMPDIR or /tmp, so runs in parallel do not
    // share it. The registry is pointed at a file inside it before the 60 templates are saved.
    Portfolio() {
        const char* tmp = std::getenv("TMPDIR");
        dir = std::filesystem::path(tmp ? tmp : "/tmp") / ("tw-bench-sheet-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        tw::SetRegistryForTesting(std::make_unique<tw::RegistryStore>((dir / "registry.reg").string()));
        for (int t = 0; t < kTemplates; ++t) {
            ServerSettings s;
            s.URL = "https://quotes.example/" + std::to_string(t) + "/[&symbol]";
            SaveServerSettings("Template " + std::to_string(t), s);
        }
        doc.OnNewDocument();
        auto item = std::make_unique<CSekuro>();
        item->m_strName = "Big item";
        item->m_strSymbol = "BIG";
        item->m_strNote = "A long history.";
        item->m_serverSettings.name = "Template 7";
        for (int q = 0; q < kQuotations; ++q)
            item->AddOrUpdateQuotation(CKurs(tw::DateTime(30000.0 + q * 0.1), 100 + (q % 97)), false);
        // One transaction per day from day 30,000; of every three, the one with t % 3 == 1 is a
        // sale, with 1 to 5 units at a price of 90 to 106.
        for (int t = 0; t < kTransactions; ++t)
            item->AddTransaction(CTransaction(t % 3 == 1 ? CTransaction::kSell : CTransaction::kBuy,
                                              tw::DateTime(30000.0 + t), 1 + t % 5, 90 + t % 17, 1,
                                              CTransaction::kNoRecurrence, false, tw::DateTime(), ""));
        big = doc.AppendItem(std::move(item));
    }
    // The registry override is cleared before the directory holding its file is removed.
    ~Portfolio() {
        tw::SetRegistryForTesting(nullptr);
        std::filesystem::remove_all(dir);
    }
};

void BM_OpenItemSheet(benchmark::State& state) {
    App();
    Portfolio p;
    listview::CPortfolioList list(p.doc, listview::ListViewOptions::Defaults());
    PaintingPort port;
    list.SetUserPort(&port);
    // The list is filled with every item before the big one is selected, so each kProperties
    // command opens the sheet of that item alone.
    list.OnUpdate(kNoItem);
    list.SelectItems({p.big});
    for (auto _ : state) list.OnCommand(cmd::kProperties);
}
BENCHMARK(BM_OpenItemSheet)->Unit(benchmark::kMillisecond);

}  // namespace
