// The list's item commands on a real document, with the user played by the test: every field the sheet
// carries goes into it and back into the item, a new item and its defaults, Cancel, an item that goes
// while its sheet is open, a quotation added by hand, and the update for a chosen date.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "dialogs/ItemSheet.h"
#include "dialogs/QuotationDialogs.h"
#include "list/PortfolioList.h"
#include "model/SekuroDoc.h"
#include "platform/Registry.h"
#include "resources/CommandIds.h"
#include "support/DocumentFakes.h"
#include "support/FakeDialogs.h"
#include "support/FigureItems.h"
#include "support/ListViews.h"
#include "support/ScratchFolder.h"
#include "support/TestHttpServer.h"

namespace {

using namespace listview;
using tw::test::DaysAgo;

// The page a test puts into the sheet: it gives back what the test wants the user to have entered.
class EditingPage : public ItemPageForm {
public:
    // The page carries the id of a page the sheet already shows and the edit the test plays as the
    // user; the sheet's values come back only through WriteBack.
    EditingPage(ItemSheetForm& sheet, PageId id, std::function<void(ItemSheetValues&)> edit)
        : ItemPageForm(sheet), m_id(id), m_edit(std::move(edit)) {}
    // The sheet knows the page by this id, so it stands for the sheet's own page of that kind.
    PageId Id() const override { return m_id; }
    // The opening values are ignored here: the tests read them through sheet.OpeningValues()
    // instead.
    void Fill(const ItemSheetValues&) override {}
    // The test's edit is run on the values the sheet collects from its pages, so a change stands
    // as if entered on this page. An empty edit leaves the values as they came.
    void WriteBack(ItemSheetValues& values) const override {
        if (m_edit) m_edit(values);
    }

private:
    PageId m_id;
    std::function<void(ItemSheetValues&)> m_edit;
};

// Shows a page that makes `edit`, as a user who changed it would.
void Edit(ItemSheetForm& sheet, std::function<void(ItemSheetValues&)> edit) {
    // Takes the last id of the page order for the sheet's kind.
    const PageId id = PageOrder(sheet.Kind()).back();  // every kind shows the advanced page
    // A fatal assertion here returns from Edit only, not from the onSheet lambda that called it,
    // so the lambda still returns its answer to the list.
    ASSERT_TRUE(sheet.AddPage(std::make_unique<EditingPage>(sheet, id, std::move(edit))));
    // The page is shown through its index, as a user who opened it would see it.
    sheet.ShowPage(sheet.IndexOf(id));
}

// Every field is compared as text. std::to_string gives six decimals, so 12.5 reads "12.500000",
// and a bool or int reaches this overload, so true reads "1.000000" and 0x123456 reads
// "1193046.000000".
std::string Text(double v) { return std::to_string(v); }
// A date reads as its day count and its status, so an invalid date differs from a valid one even
// where the day counts match.
std::string Text(const tw::DateTime& d) { return std::to_string(d.GetDays()) + "/" + std::to_string(d.GetStatus()); }

class ItemCommandsTest : public ::testing::Test {
protected:
    // Gold is given a value other than the new-item default in every field the sheet carries, so
    // each change in Fields() can be told from the value before. Its links point at the other two
    // items.
    ItemCommandsTest() {
        // The registry is kept in a file in the scratch folder, apart from the user's.
        tw::SetRegistryForTesting(std::make_unique<tw::RegistryStore>(dir.File("registry.reg")));
        doc.OnNewDocument();
        rate = Add("USD/EUR");
        silver = Add("Silver");
        gold = Add("Gold");
        // A reference into the document: the settings below change the stored item itself.
        CSekuro& g = *doc.GetItem(gold);
        g.m_strSymbol = "GLD";
        g.m_strCategory = "Commodity";
        g.m_strNote = "bars\r\nin the safe";
        g.m_bDownload = 1;
        ServerSettings& s = g.m_serverSettings;
        s.name = "Metals";
        s.URL = "http://metals.example/[&symbol]";
        s.Timeout = 33;
        s.TAUSEND = "'";
        s.DECIMAL = ".";
        s.Format = 2;
        s.Text_before_Value = "Gold:";
        s.Nr_HTML_before_Value = 3;
        s.Numbers_before_Value = 4;
        s.NoCaseSensitiv = 0;
        s.Filtering = 1;
        s.RegExp = "([0-9.]+)";
        s.RegExpQuotationIndex = 9;  // kept by the item, not carried by the sheet
        g.m_bChartOptions = 0;
        g.m_bChartGrid = 1;
        g.m_nChartValues = 2;
        g.m_nChartAxes = 1;
        g.m_dateChartBegin = DaysAgo(100);
        g.m_dateChartEnd = DaysAgo(-100);
        g.m_bChartBegin = 1;
        g.m_bChartEnd = 1;
        g.m_colorChart = 0x123456;
        g.m_bChartBreakEven = 0;
        g.m_bChartTransactions = 0;
        g.m_bWarnAbove = 1;
        g.m_bWarnBelow = 1;
        g.m_bWarnDeviation = 1;
        g.m_dWarnAbove = 2000;
        g.m_dWarnBelow = 1500;
        g.m_dWarnDeviation = 12.5;
        g.m_bConvertCurrency = 1;
        // Links are pointers to items of the same document, while the sheet's record holds item
        // ids.
        g.m_pExchangeItem = doc.GetItem(rate);
        g.m_strFormula = "x*2";
        g.m_bFormulaPercent = true;
        g.m_pFormulaItemX = doc.GetItem(silver);
        g.m_nFormulaValueX = 1;
        g.m_pFormulaItemY = doc.GetItem(rate);
        g.m_nFormulaValueY = 3;
        // A single purchase: after the recalculation the item holds 4 units with an average price
        // and break-even of 1800, which OkWithoutChangesKeepsTheItemAndRecomputesItsFigures
        // checks.
        tw::test::AddPurchase(g, 10, 4, 1800);
        g.RecalculateAverageInvestPrice();

        // The list asks the port to run each sheet and form, so a test answers for the user
        // through port.onSheet and its siblings.
        list = std::make_unique<CPortfolioList>(doc, ListViewOptions::Defaults());
        list->SetUserPort(&port);
        // Hooked into the views, the list hears the document's updates; OnUpdate(kNoItem) then
        // fills its rows.
        views.list = list.get();
        list->OnUpdate(kNoItem);
        // Item commands act on the selection, which starts as Gold.
        list->SelectItems({gold});
    }
    // The list is unhooked first, so nothing the document reports while its download threads stop
    // reaches it; the registry is reset only after the threads have stopped.
    ~ItemCommandsTest() override {
        views.list = nullptr;
        doc.StopDownloadThreads();
        tw::SetRegistryForTesting(nullptr);
    }

    // Appends an item that has nothing but a name and returns the id the document gave it.
    ItemId Add(const std::string& name) {
        auto item = std::make_unique<CSekuro>();
        item->m_strName = name;
        return doc.AppendItem(std::move(item));
    }
    const CSekuro& Gold() const { return *doc.GetItem(gold); }
    std::string NameOf(ItemId id) const { return id == kNoItem ? "<none>" : doc.GetItemName(id); }

    // Members are built in declaration order and destroyed in reverse: the clock, folder, views,
    // country and frame come before doc, which holds pointers to three of them, and list comes
    // after doc, so the list goes before the document it reads.
    tw::test::FiguresClock clock;
    tw::test::ScratchFolder dir;
    tw::test::ForwardingViews views;
    tw::test::FakeCountry country;
    tw::test::SinkFrame frame;
    // The document reports to these fakes instead of a window.
    CSekuroDoc doc{DocumentHooks{.views = &views, .frame = &frame, .country = &country}};
    tw::test::FakeListPort port;
    std::unique_ptr<CPortfolioList> list;
    // Set by the constructor; kNoItem until then.
    ItemId rate = kNoItem, silver = kNoItem, gold = kNoItem;
};

// Each field the sheet carries: how the record shows it, how the item shows it, and a change a user
// could make. The sheet must open with the item's value and OK must leave the changed value in the item.
struct SheetField {
    // The name shown in the trace of a failed check.
    const char* name;
    // Reads the field from the sheet's record; the document turns a linked item's id into its
    // name.
    std::function<std::string(const ItemSheetValues&, const CSekuroDoc&)> record;
    // Reads the same field from the item, in the same form as the record.
    std::function<std::string(const CSekuro&)> item;
    // Makes a change a user could make; `other` is the item to link to where the field is a link.
    std::function<void(ItemSheetValues&, ItemId other)> change;
};

// The table is built once and shared by reference, so the field a lambda captures stays valid
// while the sheet runs.
const std::vector<SheetField>& Fields() {
    using V = ItemSheetValues;
    using D = CSekuroDoc;
    const auto link = [](const CSekuro* l) { return l ? l->m_strName : std::string("<none>"); };
    const auto linkId = [](const D& doc, ItemId id) { return id == kNoItem ? std::string("<none>") : doc.GetItemName(id); };
    // A function-local static: built on the first call only.
    static const std::vector<SheetField> fields = {
        {"name", [](const V& v, const D&) { return v.name; }, [](const CSekuro& i) { return i.m_strName; },
         [](V& v, ItemId) { v.name = "Fine gold"; }},
        {"symbol", [](const V& v, const D&) { return v.symbol; }, [](const CSekuro& i) { return i.m_strSymbol; },
         [](V& v, ItemId) { v.symbol = "XAU"; }},
        {"category", [](const V& v, const D&) { return v.category; }, [](const CSekuro& i) { return i.m_strCategory; },
         [](V& v, ItemId) { v.category = "Metals"; }},
        {"note", [](const V& v, const D&) { return v.note; }, [](const CSekuro& i) { return i.m_strNote; },
         [](V& v, ItemId) { v.note = "sold"; }},
        {"download", [](const V& v, const D&) { return Text(v.download); },
         [](const CSekuro& i) { return Text(i.m_bDownload != 0); }, [](V& v, ItemId) { v.download = false; }},
        {"template", [](const V& v, const D&) { return v.server.name; },
         [](const CSekuro& i) { return i.m_serverSettings.name; }, [](V& v, ItemId) { v.server.name.clear(); }},
        {"URL", [](const V& v, const D&) { return v.server.URL; }, [](const CSekuro& i) { return i.m_serverSettings.URL; },
         [](V& v, ItemId) { v.server.URL = "https://other.example/"; }},
        {"Timeout", [](const V& v, const D&) { return Text(v.server.Timeout); },
         [](const CSekuro& i) { return Text(i.m_serverSettings.Timeout); }, [](V& v, ItemId) { v.server.Timeout = 61; }},
        {"TAUSEND", [](const V& v, const D&) { return v.server.TAUSEND; },
         [](const CSekuro& i) { return i.m_serverSettings.TAUSEND; }, [](V& v, ItemId) { v.server.TAUSEND = " "; }},
        {"DECIMAL", [](const V& v, const D&) { return v.server.DECIMAL; },
         [](const CSekuro& i) { return i.m_serverSettings.DECIMAL; }, [](V& v, ItemId) { v.server.DECIMAL = ","; }},
        {"Format", [](const V& v, const D&) { return Text(v.server.Format); },
         [](const CSekuro& i) { return Text(i.m_serverSettings.Format); }, [](V& v, ItemId) { v.server.Format = 1; }},
        {"Text_before_Value", [](const V& v, const D&) { return v.server.Text_before_Value; },
         [](const CSekuro& i) { return i.m_serverSettings.Text_before_Value; },
         [](V& v, ItemId) { v.server.Text_before_Value = "Au"; }},
        {"Nr_HTML_before_Value", [](const V& v, const D&) { return Text(v.server.Nr_HTML_before_Value); },
         [](const CSekuro& i) { return Text(i.m_serverSettings.Nr_HTML_before_Value); },
         [](V& v, ItemId) { v.server.Nr_HTML_before_Value = 7; }},
        {"Numbers_before_Value", [](const V& v, const D&) { return Text(v.server.Numbers_before_Value); },
         [](const CSekuro& i) { return Text(i.m_serverSettings.Numbers_before_Value); },
         [](V& v, ItemId) { v.server.Numbers_before_Value = 8; }},
        {"NoCaseSensitiv", [](const V& v, const D&) { return Text(v.server.NoCaseSensitiv); },
         [](const CSekuro& i) { return Text(i.m_serverSettings.NoCaseSensitiv); },
         [](V& v, ItemId) { v.server.NoCaseSensitiv = 1; }},
        {"Filtering", [](const V& v, const D&) { return Text(v.server.Filtering); },
         [](const CSekuro& i) { return Text(i.m_serverSettings.Filtering); }, [](V& v, ItemId) { v.server.Filtering = 0; }},
        {"RegExp", [](const V& v, const D&) { return v.server.RegExp; },
         [](const CSekuro& i) { return i.m_serverSettings.RegExp; }, [](V& v, ItemId) { v.server.RegExp = "(\\d+)"; }},
        {"chart options", [](const V& v, const D&) { return Text(v.properties.chart.m_bChartOptions); },
         [](const CSekuro& i) { return Text(i.m_bChartOptions); }, [](V& v, ItemId) { v.properties.chart.m_bChartOptions = 1; }},
        {"grid", [](const V& v, const D&) { return Text(v.properties.chart.m_bChartGrid); },
         [](const CSekuro& i) { return Text(i.m_bChartGrid); }, [](V& v, ItemId) { v.properties.chart.m_bChartGrid = 0; }},
        {"values on graphic", [](const V& v, const D&) { return Text(v.properties.chart.m_nChartValues); },
         [](const CSekuro& i) { return Text(i.m_nChartValues); }, [](V& v, ItemId) { v.properties.chart.m_nChartValues = 3; }},
        {"values on axes", [](const V& v, const D&) { return Text(v.properties.chart.m_nChartAxes); },
         [](const CSekuro& i) { return Text(i.m_nChartAxes); }, [](V& v, ItemId) { v.properties.chart.m_nChartAxes = 0; }},
        {"begin date", [](const V& v, const D&) { return Text(v.properties.chart.m_dateChartBegin); },
         [](const CSekuro& i) { return Text(i.m_dateChartBegin); },
         [](V& v, ItemId) { v.properties.chart.m_dateChartBegin = tw::DateTime::Invalid(); }},
        {"end date", [](const V& v, const D&) { return Text(v.properties.chart.m_dateChartEnd); },
         [](const CSekuro& i) { return Text(i.m_dateChartEnd); },
         [](V& v, ItemId) { v.properties.chart.m_dateChartEnd = DaysAgo(3); }},
        {"begin enabled", [](const V& v, const D&) { return Text(v.properties.chart.m_bChartBegin); },
         [](const CSekuro& i) { return Text(i.m_bChartBegin); }, [](V& v, ItemId) { v.properties.chart.m_bChartBegin = 0; }},
        {"end enabled", [](const V& v, const D&) { return Text(v.properties.chart.m_bChartEnd); },
         [](const CSekuro& i) { return Text(i.m_bChartEnd); }, [](V& v, ItemId) { v.properties.chart.m_bChartEnd = 0; }},
        {"colour", [](const V& v, const D&) { return Text(v.properties.chart.m_colorChart); },
         [](const CSekuro& i) { return Text(i.m_colorChart); }, [](V& v, ItemId) { v.properties.chart.m_colorChart = 0xFF; }},
        {"break-even line", [](const V& v, const D&) { return Text(v.properties.chart.m_bChartBreakEven); },
         [](const CSekuro& i) { return Text(i.m_bChartBreakEven); },
         [](V& v, ItemId) { v.properties.chart.m_bChartBreakEven = 1; }},
        {"investment marks", [](const V& v, const D&) { return Text(v.properties.chart.m_bChartTransactions); },
         [](const CSekuro& i) { return Text(i.m_bChartTransactions); },
         [](V& v, ItemId) { v.properties.chart.m_bChartTransactions = 1; }},
        {"above on", [](const V& v, const D&) { return Text(v.properties.limits.m_bWarnAbove); },
         [](const CSekuro& i) { return Text(i.m_bWarnAbove); }, [](V& v, ItemId) { v.properties.limits.m_bWarnAbove = 0; }},
        {"below on", [](const V& v, const D&) { return Text(v.properties.limits.m_bWarnBelow); },
         [](const CSekuro& i) { return Text(i.m_bWarnBelow); }, [](V& v, ItemId) { v.properties.limits.m_bWarnBelow = 0; }},
        {"break-even on", [](const V& v, const D&) { return Text(v.properties.limits.m_bWarnDeviation); },
         [](const CSekuro& i) { return Text(i.m_bWarnDeviation); },
         [](V& v, ItemId) { v.properties.limits.m_bWarnDeviation = 0; }},
        {"above limit", [](const V& v, const D&) { return Text(v.properties.limits.m_dWarnAbove); },
         [](const CSekuro& i) { return Text(i.m_dWarnAbove); }, [](V& v, ItemId) { v.properties.limits.m_dWarnAbove = 2100; }},
        {"below limit", [](const V& v, const D&) { return Text(v.properties.limits.m_dWarnBelow); },
         [](const CSekuro& i) { return Text(i.m_dWarnBelow); }, [](V& v, ItemId) { v.properties.limits.m_dWarnBelow = 1400; }},
        {"percentage", [](const V& v, const D&) { return Text(v.properties.limits.m_dWarnDeviation); },
         [](const CSekuro& i) { return Text(i.m_dWarnDeviation); },
         [](V& v, ItemId) { v.properties.limits.m_dWarnDeviation = 20; }},
        {"convert", [](const V& v, const D&) { return Text(v.properties.currency.m_bConvertCurrency); },
         [](const CSekuro& i) { return Text(i.m_bConvertCurrency != 0); },
         [](V& v, ItemId) { v.properties.currency.m_bConvertCurrency = false; }},
        {"rate item", [linkId](const V& v, const D& d) { return linkId(d, v.properties.currency.exchangeItem); },
         [link](const CSekuro& i) { return link(i.m_pExchangeItem); },
         [](V& v, ItemId other) { v.properties.currency.exchangeItem = other; }},
        {"formula", [](const V& v, const D&) { return v.properties.formula.m_strFormula; },
         [](const CSekuro& i) { return i.m_strFormula; }, [](V& v, ItemId) { v.properties.formula.m_strFormula = "y/x"; }},
        {"percent", [](const V& v, const D&) { return Text(v.properties.formula.m_bFormulaPercent); },
         [](const CSekuro& i) { return Text(i.m_bFormulaPercent); },
         [](V& v, ItemId) { v.properties.formula.m_bFormulaPercent = false; }},
        {"x item", [linkId](const V& v, const D& d) { return linkId(d, v.properties.formula.formulaItemX); },
         [link](const CSekuro& i) { return link(i.m_pFormulaItemX); },
         [](V& v, ItemId other) { v.properties.formula.formulaItemX = other; }},
        {"x kind", [](const V& v, const D&) { return Text(v.properties.formula.m_nFormulaValueX); },
         [](const CSekuro& i) { return Text(i.m_nFormulaValueX); },
         [](V& v, ItemId) { v.properties.formula.m_nFormulaValueX = 2; }},
        {"y item", [linkId](const V& v, const D& d) { return linkId(d, v.properties.formula.formulaItemY); },
         [link](const CSekuro& i) { return link(i.m_pFormulaItemY); },
         [](V& v, ItemId other) { v.properties.formula.formulaItemY = other; }},
        {"y kind", [](const V& v, const D&) { return Text(v.properties.formula.m_nFormulaValueY); },
         [](const CSekuro& i) { return Text(i.m_nFormulaValueY); },
         [](V& v, ItemId) { v.properties.formula.m_nFormulaValueY = 0; }},
    };
    return fields;
}

// For each field: the sheet opens with the item's value, the field is changed, OK is given, and
// the item must then hold the changed value.
TEST_F(ItemCommandsTest, EveryFieldOfTheSheetGoesInAndBack) {
    for (const SheetField& field : Fields()) {
        SCOPED_TRACE(field.name);
        // Read before the sheet opens, since OK writes into the same item.
        const std::string before = field.item(Gold());
        ItemSheetValues expected;
        // Runs while the list shows the sheet; returning true stands for OK.
        port.onSheet = [&](ItemSheetForm& sheet) {
            EXPECT_EQ(field.record(sheet.OpeningValues(), doc), before);
            // The same change made to a copy of the opening values gives the text OK should leave
            // in the item.
            expected = sheet.OpeningValues();
            // Picks a link target other than the current one: the x item links Silver, so it gets
            // the rate item; the rate item and the y item link USD/EUR, so they get Silver. Other
            // fields ignore it.
            const ItemId other = field.item(Gold()) == "Silver" ? rate : silver;
            field.change(expected, other);
            // `field` refers into the static table and outlives the sheet, so capturing it by
            // reference holds until WriteBack runs.
            Edit(sheet, [&field, other](ItemSheetValues& v) { field.change(v, other); });
            return true;
        };
        list->OnCommand(cmd::kProperties);
        // The changed value must differ from the old one, or the check below would pass without a
        // write.
        EXPECT_NE(field.item(Gold()), before);
        EXPECT_EQ(field.item(Gold()), field.record(expected, doc));
    }
    // One sheet per field, counted by the port.
    EXPECT_EQ(port.sheetsRun, static_cast<int>(Fields().size()));
}

TEST_F(ItemCommandsTest, OkWithoutChangesKeepsTheItemAndRecomputesItsFigures) {
    const std::string beforeNote = Gold().m_strNote;
    port.onSheet = [&](ItemSheetForm& sheet) {
        EXPECT_EQ(sheet.Context().doc, &doc);
        EXPECT_EQ(sheet.Item(), gold);
        // The row given to ShowQuotations below reaches the sheet's context.
        EXPECT_EQ(sheet.Context().selectRow, 5);
        EXPECT_EQ(sheet.StartPage(), PageId::kQuotations);
        EXPECT_EQ(sheet.Title(), "Properties of Gold");
        // Figures are the document's to compute, whatever a page hands back.
        Edit(sheet, [](ItemSheetValues& v) {
            // Values that differ from the item's 1800, so a page's figures taken as they are would
            // show below.
            v.properties.limits.m_dBreakEven = 1;
            v.properties.limits.m_dAveragePrice = 2;
        });
        return true;
    };
    list->ShowQuotations(gold, 5);
    EXPECT_EQ(Gold().m_strNote, beforeNote);
    // The sheet does not carry this index, yet OK keeps the item's value.
    EXPECT_EQ(Gold().m_serverSettings.RegExpQuotationIndex, 9);
    EXPECT_EQ(Gold().m_serverSettings.name, "Metals");
    EXPECT_DOUBLE_EQ(Gold().m_dUnitsHeld, 4);
    EXPECT_DOUBLE_EQ(Gold().m_dAveragePrice, 1800);
    EXPECT_DOUBLE_EQ(Gold().m_dBreakEven, 1800);
    // OK marks the document modified even where no value changed.
    EXPECT_TRUE(doc.IsModified());
}

// Each built-in item opens the sheet on the page its command names, and its opening values carry
// no warning limits.
TEST_F(ItemCommandsTest, BuiltInItemsOpenOnTheirOwnPagesAndHandBackNoLimits) {
    struct Case {
        ItemId id;
        int command;
        PageId start;
    };
    const ItemId history = doc.FindInvestmentHistoryItem();
    const ItemId cash = doc.FindCashAccountItem();
    // Set on the item so that the zero in the opening values and after OK has a value to differ
    // from.
    doc.GetItem(cash)->m_bWarnAbove = 1;
    const Case cases[] = {{history, cmd::kDisplayQuotations, PageId::kQuotations},
                          {history, cmd::kProperties, PageId::kChart},
                          {history, cmd::kDisplayInvestments, PageId::kTransactions},
                          {cash, cmd::kChartProperties, PageId::kChart},
                          {cash, cmd::kDisplayInvestments, PageId::kStatement}};
    for (const Case& c : cases) {
        list->SelectItems({c.id});
        // A value that none of the cases expect, so a sheet that never opened fails the check.
        PageId start = PageId::kGeneral;
        port.onSheet = [&](ItemSheetForm& sheet) {
            start = sheet.StartPage();
            EXPECT_EQ(sheet.OpeningValues().properties.limits.m_bWarnAbove, 0);
            return true;
        };
        list->OnCommand(c.command);
        EXPECT_EQ(start, c.start) << c.command;
    }
    // OK left the cash account without the limit the sheet did not hand over.
    EXPECT_EQ(doc.GetItem(cash)->m_bWarnAbove, 0);
}

TEST_F(ItemCommandsTest, CancelKeepsTheValuesButNotWhatPageButtonsDid) {
    port.onSheet = [&](ItemSheetForm& sheet) {
        Edit(sheet, [](ItemSheetValues& v) { v.name = "Renamed"; });
        // A page button acts on the document at once.
        doc.AddQuotation(gold, CKurs(DaysAgo(1), 1900), false, true);
        // False stands for Cancel.
        return false;
    };
    doc.SetModifiedFlag(false);
    list->OnCommand(cmd::kProperties);
    // Cancel keeps the name the page gave back out of the item.
    EXPECT_EQ(Gold().m_strName, "Gold");
    EXPECT_EQ(Gold().GetQuotationCount(), 1);
    // The quotation the page button added stays, and the list shows its close in the fourth
    // column.
    EXPECT_EQ(list->Row(list->RowOf(gold)).cells[3], "1900.00");
}

// The item is deleted while its sheet is up; OK must then write nothing and delete nothing.
TEST_F(ItemCommandsTest, AnItemThatGoesWhileItsSheetIsOpenIsLeftAlone) {
    port.onSheet = [&](ItemSheetForm& sheet) {
        Edit(sheet, [](ItemSheetValues& v) { v.name = "Renamed"; });
        // The sheet keeps the id of its item; the item is gone before the sheet returns.
        doc.DeleteItem(sheet.Item());
        return true;
    };
    list->OnCommand(cmd::kProperties);
    // OK wrote into no item, and the item was not brought back.
    EXPECT_EQ(doc.GetItem(gold), nullptr);
    const int count = doc.GetItemCount();
    list->OnCommand(cmd::kInsertItem);  // deleted under its sheet, then cancelled: nothing to delete twice
    EXPECT_EQ(doc.GetItemCount(), count);
}

// A new item gets its defaults before the sheet shows it, is selected and focused, and goes again
// on Cancel.
TEST_F(ItemCommandsTest, InsertGivesTheDefaultsAndCancelTakesTheItemAway) {
    // The country code the document is given picks the download template of a new item.
    country.text = "DE";
    const int count = doc.GetItemCount();
    ItemId created = kNoItem;
    port.onSheet = [&](ItemSheetForm& sheet) {
        created = sheet.Item();
        EXPECT_EQ(sheet.StartPage(), PageId::kGeneral);
        EXPECT_EQ(sheet.Title(), "Properties of New Item");
        // The new item is already in the list, focused and alone in the selection, while its sheet
        // is up.
        EXPECT_EQ(list->FocusedItem(), created);
        EXPECT_EQ(list->SelectedItems(), std::vector<ItemId>{created});
        return true;
    };
    list->OnCommand(cmd::kInsertItem);
    ASSERT_EQ(doc.GetItemCount(), count + 1);
    const CSekuro& item = *doc.GetItem(created);
    EXPECT_EQ(item.m_strName, "New Item");
    EXPECT_TRUE(item.m_strSymbol.empty() && item.m_strCategory.empty() && item.m_strNote.empty());
    EXPECT_EQ(item.m_bDownload, 1);
    const ServerSettings& s = item.m_serverSettings;
    // The template is taken from the document for the country set above.
    EXPECT_EQ(s.name, CSekuroDoc::TemplateForCountry("DE"));
    EXPECT_EQ(s.URL, "http://");
    EXPECT_EQ(s.Timeout, 180);
    EXPECT_EQ(s.Text_before_Value, "[&symbol]");
    EXPECT_EQ(s.NoCaseSensitiv, 1);
    EXPECT_EQ(s.Filtering, 0);
    // The default pattern is checked by its length only.
    EXPECT_EQ(s.RegExp.size(), 112u);
    EXPECT_EQ(item.m_bChartOptions, 1);
    EXPECT_EQ(item.m_bChartGrid, 1);
    // The chart runs from the test clock's now to 365 days later.
    EXPECT_EQ(item.m_dateChartBegin, tw::test::FiguresNow());
    EXPECT_EQ(item.m_dateChartEnd, tw::test::FiguresNow().AddDays(365));
    EXPECT_EQ(item.m_bChartBegin + item.m_bChartEnd, 0);
    const auto& colours = NewItemColors();
    // The colour is one of the set a new item draws from.
    EXPECT_NE(std::find(colours.begin(), colours.end(), static_cast<Color>(item.m_colorChart)), colours.end());
    EXPECT_EQ(item.m_bChartBreakEven, 1);
    EXPECT_EQ(item.m_bChartTransactions, 1);
    EXPECT_EQ(item.m_bWarnAbove + item.m_bWarnBelow + item.m_bWarnDeviation, 0);
    EXPECT_EQ(item.m_dWarnDeviation, 20.0);
    EXPECT_FALSE(item.m_bConvertCurrency);
    EXPECT_TRUE(item.m_strFormula.empty());
    EXPECT_EQ(list->FocusedItem(), created);
    EXPECT_EQ(list->SelectedItems(), std::vector<ItemId>{created});

    // Cancel on a new item takes it away: the count stays at the one item added before.
    port.onSheet = [](ItemSheetForm&) { return false; };
    list->OnCommand(cmd::kInsertItem);
    EXPECT_EQ(doc.GetItemCount(), count + 1);

    // A list with nobody to show the sheet to creates nothing.
    list->SetUserPort(nullptr);
    // With no port, no item is created.
    list->OnCommand(cmd::kInsertItem);
    EXPECT_EQ(doc.GetItemCount(), count + 1);
}

// The form opens with Gold's name, a proposed moment and an empty close; the values filled in
// reach the list and, after a save and reopen, the file.
TEST_F(ItemCommandsTest, AQuotationAddedByHandReachesTheListAndTheFile) {
    KursForm shown;
    port.onQuotation = [&](KursForm& form) {
        // The copy keeps the form as it opened, before the test fills it.
        shown = form;
        form.close = 1950.25;
        form.open = 1940;
        form.high = 1960;
        form.low = 1930;
        form.volume = 12;
        return true;
    };
    list->OnCommand(cmd::kAddQuotation);
    EXPECT_EQ(shown.itemName, "Gold");
    EXPECT_EQ(shown.GetDateTime(), tw::DateTime(2024, 6, 15, 12, 0, 0));
    EXPECT_EQ(shown.close, 0);
    // The list shows the new close with two decimals in the fourth column.
    EXPECT_EQ(list->Row(list->RowOf(gold)).cells[3], "1950.25");

    // The document is saved and read back into a second document to check what the file holds.
    const std::string path = dir.File("gold.tkw");
    ASSERT_TRUE(doc.OnSaveDocument(path));
    CSekuroDoc reread;
    ASSERT_TRUE(reread.OnOpenDocument(path));
    const CSekuro* item = nullptr;
    // Gold is found by name in the reread document; the ids of the first document are not used
    // there.
    for (const CSekuro* i : reread.GetItemsSnapshot())
        if (i->m_strName == "Gold") item = i;
    ASSERT_NE(item, nullptr);
    CKurs last;
    ASSERT_TRUE(item->GetLastQuotation(last));
    EXPECT_EQ(last.m_date, tw::DateTime(2024, 6, 15, 12, 0, 0));
    EXPECT_EQ(last.m_dClose, 1950.25);
    EXPECT_EQ(last.m_dOpen, 1940);
    EXPECT_EQ(last.m_dHigh, 1960);
    EXPECT_EQ(last.m_dLow, 1930);
    EXPECT_EQ(last.m_dVolume, 12);

    // Cancel adds nothing; the cash account takes no quotation by hand.
    port.onQuotation = [](KursForm&) { return false; };
    list->OnCommand(cmd::kAddQuotation);
    EXPECT_EQ(Gold().GetQuotationCount(), 1);
    // The cash account is selected and the form answers OK, yet the account still has no
    // quotation.
    list->SelectItems({doc.FindCashAccountItem()});
    port.onQuotation = [](KursForm&) { return true; };
    list->OnCommand(cmd::kAddQuotation);
    EXPECT_EQ(doc.GetItem(doc.FindCashAccountItem())->GetQuotationCount(), 0);
}

// The update for a chosen date fills the item's URL from that date and time, and the download
// fetches that page once.
TEST_F(ItemCommandsTest, TheUpdateForADateFetchesThePageOfThatDate) {
    // Proxy settings from the environment would send the request away from the local server.
    tw::test::ClearProxyEnvironment();
    tw::test::TestHttpServer server;
    server.SetResponse("/q/2015-03-02/09", tw::test::TestResponse::Ok("GLD 1234.5"));
    CSekuro& g = *doc.GetItem(gold);
    g.m_serverSettings.name.clear();
    // The placeholders take the year, month, day and hour: 2 March 2015 at 9:30 gives
    // /q/2015-03-02/09, the path the server answers.
    g.m_serverSettings.URL = server.Url("/q/[&y]-[&m]-[&d]/[&h]");
    g.m_serverSettings.Filtering = 0;
    g.m_serverSettings.Text_before_Value = "GLD";
    g.m_serverSettings.Format = 0;
    g.m_serverSettings.Nr_HTML_before_Value = 0;
    g.m_serverSettings.Numbers_before_Value = 0;
    g.m_bConvertCurrency = 0;

    // With nothing selected the command only shows a message.
    list->SelectItems({});
    list->OnCommand(cmd::kUpdateQuotationDate);
    EXPECT_EQ(port.messages, std::vector<std::string>{"No items selected!"});

    list->SelectItems({gold});
    tw::DateTime proposed;
    port.onUpdateDate = [&](UpdateQuotationOnForm& form) {
        proposed = form.Moment();
        // The date's clock time is not used: the hour in the URL comes from the time below.
        form.date = tw::DateTime(2015, 3, 2, 23, 59, 0);
        form.time = tw::DateTime(2001, 1, 1, 9, 30, 0);  // only its clock time counts
        return true;
    };
    list->OnCommand(cmd::kUpdateQuotationDate);
    EXPECT_EQ(proposed, tw::DateTime(2024, 6, 14, 20, 0, 0));  // Saturday: the Friday before
    // The download runs on the document's threads; the wait ends once they are idle, or after 30
    // seconds.
    ASSERT_TRUE(doc.GetDownloadThreads().WaitIdle(std::chrono::seconds(30)));
    // The page for the chosen date was fetched exactly once.
    EXPECT_EQ(server.RequestCount("/q/2015-03-02/09"), 1u);
}

// Whether a command is enabled depends on which kind of item is focused: an ordinary item, the
// cash account or the investment history.
TEST_F(ItemCommandsTest, CommandStatesFollowTheFocusedItem) {
    const ItemId cash = doc.FindCashAccountItem();
    const ItemId history = doc.FindInvestmentHistoryItem();
    struct Case {
        int command;
        bool onOrdinary, onCash, onHistory;
    };
    // Each case gives the command and whether it is enabled on Gold, on the cash account and on
    // the history item.
    const Case cases[] = {
        {cmd::kInsertItem, true, true, true},          {cmd::kProperties, true, true, true},
        {cmd::kDisplayQuotations, true, false, true},  {cmd::kAddQuotation, true, false, true},
        {cmd::kDisplayInvestments, true, true, true},  {cmd::kAddInvestment, true, true, false},
        {cmd::kInvestmentPageFirst, true, false, false}, {cmd::kInvestmentPageFirst + 2, true, false, false},
        {cmd::kUpdateQuotationDate, true, false, false},
    };
    for (const Case& c : cases) {
        // Each command is checked with each of the three items selected alone.
        for (const auto& [id, expected] : {std::pair{gold, c.onOrdinary}, {cash, c.onCash}, {history, c.onHistory}}) {
            list->SelectItems({id});
            EXPECT_EQ(list->CommandStateOf(c.command, {}).enabled, expected) << c.command << " on " << NameOf(id);
        }
    }
    list->SelectItems({});
    // Without a selection a quotation cannot be added, yet an item can still be inserted.
    EXPECT_FALSE(list->CommandStateOf(cmd::kAddQuotation, {}).enabled);
    EXPECT_TRUE(list->CommandStateOf(cmd::kInsertItem, {}).enabled);
    // With an incoming state that is off, the list leaves insert off where the default state gave
    // it on.
    EXPECT_FALSE(list->CommandStateOf(cmd::kInsertItem, CommandState{false, false}).enabled);
}

}  // namespace
