// The Quotations page of the item sheet on the offscreen platform, for an item with 100,000 quotations:
// opening the sheet on the page until it has painted, and deleting a time frame of 50,000 of them (the
// document operation and the list read again); and the formula dialog's range lists over that list.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "SilentDialogs.h"
#include "dialogs/QuotationsPageForm.h"
#include "dialogs/ui/QuotationDialogs.h"
#include "dialogs/ui/SKPropertiesSheet.h"
#include "model/SekuroDoc.h"
#include "model/UserDialogs.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "support/ui/SuiteScreen.h"

namespace {

constexpr int kQuotations = 100'000;
constexpr int kDeleted = 50'000;
const tw::DateTime kNow(2024, 6, 15, 12, 0, 0);
// Four quotations a day, the last one just before now.
tw::DateTime Moment(int i) { return kNow.AddDays((i - kQuotations) * 0.25); }

QApplication& App() {
    static int argc = 1;
    static char name[] = "bench_quotations_page";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        tw::test::UseSuiteScreen();
        return new QApplication(argc, argv);
    }();
    return *app;
}

std::vector<CKurs> Quotations() {
    std::vector<CKurs> list;
    list.reserve(kQuotations);
    for (int i = 0; i < kQuotations; ++i) list.emplace_back(Moment(i), 100 + i % 97, 99, 101, 98, 1000 + i);
    return list;
}


// Answers the interval dialog with the older half of the list.
class FrameDialogs : public IQuotationDialogs {
public:
    bool RunQuotationDialog(KursForm&) override { return false; }
    bool RunDeleteIntervalDialog(DeleteQuotationsIntervalForm& form) override {
        form.start = Moment(0);
        form.end = Moment(kDeleted - 1);
        return true;
    }
    bool RunDeleteMultipleDialog(DeleteMultipleQuotationsForm&) override { return false; }
    bool RunFormulaDialog(ApplyFormulaForm&) override { return false; }
    bool RunMultiplyDialog(MultiplyQuotationsForm&) override { return false; }
};

class CountingViews : public IDocumentViews {
public:
    void UpdateAllViews(ItemId, bool) override { ++updates; }
    bool IsItemInChart(ItemId) const override { return false; }
    bool HasViews() const override { return true; }
    int updates = 0;
};

struct Fixture {
    tw::FixedClock clock{kNow};
    std::string registryPath = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                               "/bench_quotations_page_" + std::to_string(getpid()) + ".reg";
    CountingViews views;
    std::unique_ptr<CSekuroDoc> doc;
    SilentDialogs<> dialogs;
    ItemId item = kNoItem;

    Fixture() {
        App();
        tw::SetClockForTesting(&clock);
        tw::SetRegistryForTesting(std::make_unique<tw::RegistryStore>(registryPath));
        DocumentHooks hooks;
        hooks.views = &views;
        doc = std::make_unique<CSekuroDoc>(hooks);
        doc->OnNewDocument();
        auto share = std::make_unique<CSekuro>();
        share->m_strName = "Share";
        share->UpdateReplaceQuotationList(Quotations());
        item = doc->AppendItem(std::move(share));
    }
    ~Fixture() {
        doc.reset();
        tw::SetRegistryForTesting(nullptr);
        tw::SetClockForTesting(nullptr);
        std::remove(registryPath.c_str());
    }
    std::unique_ptr<ItemSheetForm> SheetForm() {
        return std::make_unique<ItemSheetForm>(ItemSheetContext{doc.get(), item, ItemKind::kOrdinary, -1},
                                               ReadItemSheetValues(*doc->GetItem(item)), PageId::kQuotations);
    }
};

// From nothing to the sheet shown on the page, its list filled and painted.
void BM_OpenQuotationsPage(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        std::unique_ptr<ItemSheetForm> form = f.SheetForm();
        auto sheet = std::make_unique<CSKPropertiesSheet>(*form, &f.dialogs);
        sheet->resize(800, 500);
        sheet->show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(sheet->grab().width());
        state.PauseTiming();
        sheet.reset();
        form.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["quotations"] = kQuotations;
}
BENCHMARK(BM_OpenQuotationsPage)->Unit(benchmark::kMillisecond)->Iterations(20);

// Delete Interval over the older 50,000 quotations: one document operation, one refresh of the views,
// and the page's list read again.
void BM_DeleteIntervalOfHalfTheList(benchmark::State& state) {
    Fixture f;
    FrameDialogs frame;
    std::unique_ptr<ItemSheetForm> form = f.SheetForm();
    auto owned = std::make_unique<QuotationsPageForm>(*form);
    QuotationsPageForm& page = *owned;
    form->AddPage(std::move(owned));
    form->SetDialogs(&f.dialogs);
    page.SetDialogs(&frame);
    form->ShowPage(form->IndexOf(PageId::kQuotations));
    for (auto _ : state) {
        const int before = f.views.updates;
        page.DeleteInterval();
        state.PauseTiming();
        if (page.RowCount() != kQuotations - kDeleted || f.views.updates != before + 1)
            state.SkipWithError("not one operation over the frame");
        f.doc->GetItem(f.item)->UpdateReplaceQuotationList(Quotations());
        state.ResumeTiming();
    }
    state.counters["deleted"] = kDeleted;
}
BENCHMARK(BM_DeleteIntervalOfHalfTheList)->Unit(benchmark::kMillisecond)->Iterations(20);

// "Apply formula" over the same list: the dialog shown, and its "until" list opened at the newest entry.
void BM_FormulaDialogRangeList(benchmark::State& state) {
    App();
    const std::vector<CKurs> list = Quotations();
    for (auto _ : state) {
        ApplyFormulaForm form("Share", &list);
        form.endIndex = kQuotations - 1;
        CDlgFormula dialog(form);
        dialog.show();
        QApplication::processEvents();
        auto* until = dialog.findChild<QComboBox*>(QStringLiteral("end"));
        if (state.range(0)) until->showPopup();
        QApplication::processEvents();
        until->hidePopup();
        state.PauseTiming();
        dialog.hide();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FormulaDialogRangeList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
