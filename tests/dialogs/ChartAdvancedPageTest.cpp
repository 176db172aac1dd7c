// The item sheet's Chart and Advanced pages without their windows, opened by the list's launcher on a real
// document: what each kind of item may change, the colour choice, the links of the user-defined value
// chosen by identity, and the values reaching the item after OK (and not after Cancel).
#include <gtest/gtest.h>

#include "dialogs/AdvancedPageForm.h"
#include "dialogs/ChartPageForm.h"
#include "list/PortfolioList.h"
#include "platform/Registry.h"
#include "resources/CommandIds.h"
#include "support/DocumentFakes.h"
#include "support/FakeDialogs.h"
#include "support/ScratchFolder.h"

namespace {

// Records what the chart page hands to the colour dialog and returns a preset answer, so no real
// dialog is needed; an empty `answer` plays the user's Cancel.
class FakeColorChooser : public IColorChooser {
public:
    // Keeps the initial colour and the sixteen custom colours of the latest call, then returns
    // `answer` as it stands.
    std::optional<uint32_t> ChooseColor(uint32_t initialColor, const std::array<uint32_t, 16>& custom) override {
        initial = initialColor;
        customColors = custom;
        return answer;
    }
    std::optional<uint32_t> answer;
    uint32_t initial = 0;
    std::array<uint32_t, 16> customColors{};
};

// Shows page P of the open sheet, as the user's click on its tab would; null when the kind has no such page.
template <class P>
P* ShowPage(ItemSheetForm& sheet) {
    // AddPage returning false means this kind of item has no such page. The index is then looked
    // up by the page's id rather than assumed, because the sheet can already hold other pages.
    if (!sheet.AddPage(std::make_unique<P>(sheet))) return nullptr;
    const int index = sheet.IndexOf(P::kId);
    sheet.ShowPage(index);
    // The cast holds because the index was found by P::kId, the id of the page just added.
    return static_cast<P*>(&sheet.Page(index));
}

// Each test gets a fresh document, a registry file in its own scratch folder, and a list whose
// user port is the fake port, so the sheet the list opens is handed to the test's callback instead
// of a window.
class PagesThroughTheLauncherTest : public tw::test::DocumentFixture {
protected:
    PagesThroughTheLauncherTest() {
        // The registry is redirected before the document is set up, so no real settings are read
        // or written; the destructor removes the test store again.
        tw::SetRegistryForTesting(std::make_unique<tw::RegistryStore>(dir.File("registry.reg")));
        Doc().OnNewDocument();
        list = std::make_unique<listview::CPortfolioList>(Doc(), listview::ListViewOptions::Defaults());
        list->SetUserPort(&port);
        // Builds the list's rows for the items the new document starts with.
        list->OnUpdate(kNoItem);
    }
    ~PagesThroughTheLauncherTest() override { tw::SetRegistryForTesting(nullptr); }

    // Opens the item's sheet on its chart page (as the chart's "Properties" does); `user` plays the user
    // and answers OK (true) or Cancel.
    void OpenSheet(ItemId id, std::function<bool(ItemSheetForm&)> user) {
        // Items added by a test after the constructor get rows only here, and SelectItems works on
        // those rows.
        list->OnUpdate(kNoItem);  // rows for the items the test added
        list->SelectItems({id});
        // The callback must be on the port before the command runs, because running the command
        // opens the sheet; the callback's return value decides OK or Cancel.
        port.onSheet = std::move(user);
        list->OnCommand(cmd::kChartProperties);
    }

    tw::test::ScratchFolder dir;
    tw::test::FakeListPort port;
    std::unique_ptr<listview::CPortfolioList> list;
};

// Every callback answers Cancel, so the items stay unchanged from case to case; only which
// controls are enabled is checked.
TEST_F(PagesThroughTheLauncherTest, ChartPageEnablesWhatTheKindOfItemMayChange) {
    struct Case {
        ItemId id;
        // `values` stands for both the axes and the graphic values, which are enabled together;
        // `investment` for the investment info.
        bool values, investment;
    };
    const ItemId ordinary = Add("Allianz");
    const Case cases[] = {
        {ordinary, true, true},
        {Doc().FindCashAccountItem(), false, false},        // the colour, the grid and the time frame only
        {Doc().FindInvestmentHistoryItem(), true, false},   // everything but break-even and marks
    };
    for (const Case& c : cases) {
        bool opened = false;
        OpenSheet(c.id, [&](ItemSheetForm& sheet) {
            EXPECT_EQ(sheet.StartPage(), PageId::kChart);
            ChartPageForm* page = ShowPage<ChartPageForm>(sheet);
            // Returning without setting `opened` cancels the sheet and lets the check after
            // OpenSheet fail with the item's name.
            if (page == nullptr) return false;
            opened = true;
            EXPECT_TRUE(page->GridEnabled());
            EXPECT_EQ(page->AxesEnabled(), c.values);
            EXPECT_EQ(page->GraphicValuesEnabled(), c.values);
            EXPECT_EQ(page->InvestmentInfoEnabled(), c.investment);
            return false;
        });
        EXPECT_TRUE(opened) << Doc().GetItemName(c.id);
    }
}

// The same callback runs twice: once answering Cancel, to show nothing reaches the item, then OK,
// to show each field set on the page is written back.
TEST_F(PagesThroughTheLauncherTest, ChartValuesReachTheItemOnOkOnly) {
    const ItemId id = Add("Allianz");
    // Chart options off and a known colour, so the test can see the page switch the options on
    // when first shown and Cancel keep the colour.
    Item(id).m_bChartOptions = 0;
    Item(id).m_colorChart = 0x0000A0FF;
    FakeColorChooser chooser;
    chooser.answer = 0x00336699u;
    // `user(ok)` makes a callback that copies `ok` but holds the chooser by reference; this is
    // sound because OpenSheet runs the callback before it returns.
    const auto user = [&](bool ok) {
        return [&, ok](ItemSheetForm& sheet) {
            ChartPageForm* page = ShowPage<ChartPageForm>(sheet);
            EXPECT_NE(page, nullptr);
            EXPECT_EQ(page->chart.m_bChartOptions, 1) << "set when the page is first shown";
            // The begin-date control follows m_bChartBegin directly: disabled at 0, enabled once
            // the field is 1, with no other call in between.
            EXPECT_FALSE(page->BeginDateEnabled());
            page->chart.m_bChartBegin = 1;
            EXPECT_TRUE(page->BeginDateEnabled());
            page->chart.m_dateChartBegin = tw::DateTime(2020, 1, 2);
            page->chart.m_dateChartEnd = tw::DateTime(2019, 1, 2);  // not compared with the begin
            page->chart.m_bChartGrid = 1;
            page->chart.m_nChartValues = CSekuro::kChartValuesSquareMark;
            page->chart.m_nChartAxes = CSekuro::kChartAxesNominal;
            page->chart.m_bChartBreakEven = 0;
            // The chooser answers 0x00336699 on both runs, so ChooseColor reports a chosen colour
            // each time.
            EXPECT_TRUE(page->ChooseColor(chooser));
            return ok;
        };
    };
    OpenSheet(id, user(false));
    EXPECT_EQ(Item(id).m_colorChart, 0x0000A0FF) << "a colour chosen in a cancelled sheet is not kept";
    EXPECT_EQ(Item(id).m_bChartOptions, 0);

    // After OK the test expects kChartValuesSquareMark to be stored as 3 and kChartAxesNominal as
    // 1.
    OpenSheet(id, user(true));
    const CSekuro& item = Item(id);
    EXPECT_EQ(item.m_colorChart, 0x00336699);
    EXPECT_EQ(item.m_bChartOptions, 1);
    EXPECT_EQ(item.m_bChartGrid, 1);
    EXPECT_EQ(item.m_nChartValues, 3);
    EXPECT_EQ(item.m_nChartAxes, 1);
    EXPECT_EQ(item.m_bChartBegin, 1);
    EXPECT_EQ(item.m_dateChartBegin, tw::DateTime(2020, 1, 2));
    EXPECT_EQ(item.m_dateChartEnd, tw::DateTime(2019, 1, 2));
    EXPECT_EQ(item.m_bChartBreakEven, 0);

    // The colour dialog starts from the chart colour, which is also its first custom colour.
    EXPECT_EQ(chooser.initial, 0x0000A0FFu);
    // Both runs saw 0x0000A0FF, since the first was cancelled; these values come from the second
    // run.
    EXPECT_EQ(chooser.customColors[0], 0x0000A0FFu);
    for (size_t i = 1; i < 16; ++i) EXPECT_EQ(chooser.customColors[i], 0xFFFFFFFFu) << i;
    // An empty answer makes the chooser play Cancel in the colour dialog.
    chooser.answer.reset();
    // A sheet built straight from the item, now coloured 0x00336699, without the list or its
    // launcher.
    ItemSheetForm sheet({&Doc(), id, ItemKind::kOrdinary, -1}, ReadItemSheetValues(item), PageId::kChart);
    ChartPageForm* page = ShowPage<ChartPageForm>(sheet);
    EXPECT_FALSE(page->ChooseColor(chooser)) << "Cancel in the colour dialog";
    EXPECT_EQ(page->chart.m_colorChart, 0x00336699);
}

// X was never linked and Y is later unselected; after OK both links point at the item itself.
TEST_F(PagesThroughTheLauncherTest, AdvancedPageWithoutSelectionLinksTheItemItself) {
    const ItemId zurich = Add("Zurich");
    const ItemId id = Add("Allianz");
    Item(id).m_strFormula = "x/y";
    // The Y link is a pointer to the other item in the document; X is left unset.
    Item(id).m_pFormulaItemY = &Item(zurich);
    Item(id).m_nFormulaValueY = CSekuro::kFormulaInvestmentVolume;
    OpenSheet(id, [&](ItemSheetForm& sheet) {
        AdvancedPageForm* page = ShowPage<AdvancedPageForm>(sheet);
        EXPECT_NE(page, nullptr);
        // An index of -1 gives "(none)", so a missing selection shows in the failure message
        // instead of indexing out of range.
        const auto name = [page](int index) {
            return index < 0 ? std::string("(none)") : page->Items()[static_cast<size_t>(index)].name;
        };
        EXPECT_EQ(name(page->xItemIndex), "Allianz") << "x is the item itself";
        EXPECT_EQ(name(page->yItemIndex), "Zurich");
        EXPECT_EQ(page->yKind, CSekuro::kFormulaInvestmentVolume);
        // An index and kind of -1 both stand for no selection.
        page->yItemIndex = -1;  // nothing selected
        page->yKind = -1;
        page->formula.m_bFormulaPercent = true;
        return true;
    });
    // The formula text was not touched on the page and comes back as "x/y".
    const CSekuro& item = Item(id);
    EXPECT_EQ(item.m_pFormulaItemY, &item) << "the item itself, never a null link";
    EXPECT_EQ(item.m_pFormulaItemX, &item);
    EXPECT_EQ(item.m_nFormulaValueY, -1);
    EXPECT_TRUE(item.m_bFormulaPercent);
    EXPECT_EQ(item.m_strFormula, "x/y");

    // A second sheet only empties the formula text and answers OK.
    OpenSheet(id, [&](ItemSheetForm& sheet) {
        ShowPage<AdvancedPageForm>(sheet)->formula.m_strFormula.clear();
        return true;
    });
    // Output parameters of GetFormulaValue.
    double value = 0;
    std::string text;
    EXPECT_FALSE(Item(id).GetFormulaValue(value, text, "%4.2lf")) << "no formula, no user-defined value";
}

// Three names that are a prefix of one another or differ only in case, so a lookup by name alone
// would pick the wrong item.
TEST_F(PagesThroughTheLauncherTest, AdvancedPageChoosesItemsByIdentity) {
    const ItemId alphaUpper = Add("Alpha");
    const ItemId alphaLower = Add("alpha");
    const ItemId alp = Add("Alp");
    const ItemId id = Add("Beta");
    // The link goes to the lower-case "alpha", the later of the two names that match apart from
    // case.
    Item(id).m_pFormulaItemY = &Item(alphaLower);
    Item(id).m_nFormulaValueY = CSekuro::kFormulaInvestmentUnits;
    Item(id).m_nFormulaValueX = 9;  // no such value

    // Opened straight on the Advanced page, without the list.
    ItemSheetForm sheet({&Doc(), id, ItemKind::kOrdinary, -1}, ReadItemSheetValues(Item(id)), PageId::kAdvanced);
    AdvancedPageForm* page = ShowPage<AdvancedPageForm>(sheet);
    ASSERT_NE(page, nullptr);
    // Only the test's own items are kept, since the page also lists the document's built-in items.
    std::vector<ItemId> order;
    for (const auto& entry : page->Items()) {
        if (entry.id == alphaUpper || entry.id == alphaLower || entry.id == alp || entry.id == id)
            order.push_back(entry.id);
    }
    // "Alp" sorts first as a prefix of "Alpha"; "Alpha" and "alpha" compare equal apart from case
    // and keep their order of adding; "Beta" comes last.
    EXPECT_EQ(order, (std::vector<ItemId>{alp, alphaUpper, alphaLower, id})) << "by name, any case, stable";
    EXPECT_EQ(page->Items().size(), static_cast<size_t>(Doc().GetItemCount())) << "the built-in items too";
    ASSERT_GE(page->yItemIndex, 0);
    // The selection is matched by the linked item's id.
    EXPECT_EQ(page->Items()[static_cast<size_t>(page->yItemIndex)].id, alphaLower)
        << "the linked item, not the first of its name";
    EXPECT_EQ(page->yKind, CSekuro::kFormulaInvestmentUnits);
    // The stored value 9 is not offered, so X's kind shows as nothing selected.
    EXPECT_EQ(page->xKind, -1);

    // Result turns the selections back into ids: Y stays "alpha", the unlinked X becomes the item
    // itself, and the unknown X value comes back as -1.
    const ItemFormulaBlock back = page->Result();
    EXPECT_EQ(back.formulaItemY, alphaLower);
    EXPECT_EQ(back.formulaItemX, id);
    EXPECT_EQ(back.m_nFormulaValueX, -1);
}

}  // namespace
