// The item sheet's Chart and Advanced pages without their windows: what each kind of item may change,
// the colour choice, the links of the user-defined value chosen by identity, and the values reaching the
// item.
#include <gtest/gtest.h>

#include "dialogs/AdvancedPageForm.h"
#include "dialogs/ChartPageForm.h"
#include "support/DocumentFakes.h"

namespace {

class FakeColorChooser : public IColorChooser {
public:
    std::optional<uint32_t> ChooseColor(uint32_t initialColor, const std::array<uint32_t, 16>& custom) override {
        initial = initialColor;
        customColors = custom;
        return answer;
    }
    std::optional<uint32_t> answer;
    uint32_t initial = 0;
    std::array<uint32_t, 16> customColors{};
};

TEST(ChartPageFormTest, WhatEachKindOfItemMayChange) {
    struct Case {
        bool cash, history;
        bool axes, graphic, investment;
    };
    const Case cases[] = {
        {false, false, true, true, true},
        {true, false, false, false, false},   // the colour, the grid and the time frame only
        {false, true, true, true, false},     // everything but break-even and marks
    };
    for (const Case& c : cases) {
        ChartPageForm form;
        form.cashAccountItem = c.cash;
        form.investmentHistoryItem = c.history;
        form.Init();
        EXPECT_TRUE(form.GridEnabled());
        EXPECT_EQ(form.AxesEnabled(), c.axes) << c.cash << c.history;
        EXPECT_EQ(form.GraphicValuesEnabled(), c.graphic) << c.cash << c.history;
        EXPECT_EQ(form.InvestmentInfoEnabled(), c.investment) << c.cash << c.history;
    }

    ChartPageForm form;
    EXPECT_EQ(form.chart.m_nChartValues, -1) << "no radio button is chosen before the launcher fills the page";
    EXPECT_EQ(form.chart.m_bChartOptions, 0);
    form.Init();
    EXPECT_EQ(form.chart.m_bChartOptions, 1) << "a page that was shown hands back the options flag";
    EXPECT_FALSE(form.BeginDateEnabled());
    form.chart.m_bChartBegin = 1;
    EXPECT_TRUE(form.BeginDateEnabled());
    EXPECT_FALSE(form.EndDateEnabled());
}

TEST(ChartPageFormTest, ColourDialogStartsFromTheChartColour) {
    ChartPageForm form;
    form.chart.m_colorChart = 0x0000A0FF;
    FakeColorChooser chooser;
    EXPECT_FALSE(form.ChooseColor(chooser)) << "Cancel";
    EXPECT_EQ(form.chart.m_colorChart, 0x0000A0FF);
    EXPECT_EQ(chooser.initial, 0x0000A0FFu);
    EXPECT_EQ(chooser.customColors[0], 0x0000A0FFu);
    for (size_t i = 1; i < 16; ++i) EXPECT_EQ(chooser.customColors[i], 0xFFFFFFFFu) << i;
    chooser.answer = 0x00336699u;
    EXPECT_TRUE(form.ChooseColor(chooser));
    EXPECT_EQ(form.chart.m_colorChart, 0x00336699);
}

class PageValuesTest : public tw::test::DocumentFixture {
protected:
    // What the sheet's OK hands to the document for the item, with the given properties.
    void Apply(ItemId id, const ItemProperties& properties) {
        const CSekuro& item = Item(id);
        Doc().SetItemProperties(id, item.m_strName, item.m_strSymbol, item.m_strCategory, item.m_strNote,
                                item.m_bDownload != 0, item.m_serverSettings, properties);
    }
};

TEST_F(PageValuesTest, ChartValuesReachTheItem) {
    const ItemId id = Add("Allianz");
    ChartPageForm form;
    ItemProperties properties = ReadItemProperties(Item(id));
    form.chart = properties.chart;
    form.Init();
    form.chart.m_bChartGrid = 1;
    form.chart.m_nChartValues = CSekuro::kChartValuesSquareMark;
    form.chart.m_nChartAxes = CSekuro::kChartAxesNominal;
    form.chart.m_bChartBegin = 1;
    form.chart.m_dateChartBegin = tw::DateTime(2020, 1, 2);
    form.chart.m_dateChartEnd = tw::DateTime(2019, 1, 2);  // not compared with the begin
    form.chart.m_bChartBreakEven = 1;
    form.chart.m_colorChart = 0x00112233;
    properties.chart = form.chart;
    Apply(id, properties);

    const CSekuro& item = Item(id);
    EXPECT_EQ(item.m_bChartOptions, 1);
    EXPECT_EQ(item.m_bChartGrid, 1);
    EXPECT_EQ(item.m_nChartValues, 3);
    EXPECT_EQ(item.m_nChartAxes, 1);
    EXPECT_EQ(item.m_bChartBegin, 1);
    EXPECT_EQ(item.m_dateChartBegin, tw::DateTime(2020, 1, 2));
    EXPECT_EQ(item.m_dateChartEnd, tw::DateTime(2019, 1, 2));
    EXPECT_EQ(item.m_bChartEnd, 0);
    EXPECT_EQ(item.m_bChartBreakEven, 1);
    EXPECT_EQ(item.m_colorChart, 0x00112233);
}

TEST_F(PageValuesTest, AdvancedPageWithoutSelectionLinksTheItemItself) {
    Add("Zurich");
    const ItemId id = Add("Allianz");
    AdvancedPageForm form;
    form.editedItem = id;
    form.formula = ReadItemProperties(Item(id)).formula;
    form.FillValueCombo(AdvancedPageForm::DocumentItems(Doc()));
    form.Init();
    ASSERT_EQ(form.Items().size(), 2u);
    ASSERT_GE(form.xItemIndex, 0);
    EXPECT_EQ(form.Items()[static_cast<size_t>(form.xItemIndex)].name, "Allianz") << "x shows the item itself";
    ASSERT_GE(form.yItemIndex, 0);
    EXPECT_EQ(form.Items()[static_cast<size_t>(form.yItemIndex)].name, "Allianz");
    EXPECT_EQ(form.xKind, CSekuro::kFormulaLastQuotation);

    // y pointed at the other item, then its selection cleared: the item itself again, never a null link.
    form.yItemIndex = -1;
    form.yKind = -1;
    form.formula.m_strFormula = "x/y";
    ItemProperties properties = ReadItemProperties(Item(id));
    properties.formula = form.Result();
    EXPECT_EQ(properties.formula.formulaItemY, kNoItem);
    EXPECT_EQ(properties.formula.m_nFormulaValueY, -1);
    Apply(id, properties);
    EXPECT_EQ(Item(id).m_pFormulaItemY, &Item(id));
    EXPECT_EQ(Item(id).m_pFormulaItemX, &Item(id));
    EXPECT_EQ(Item(id).m_strFormula, "x/y");

    form.formula.m_strFormula.clear();
    properties.formula = form.Result();
    Apply(id, properties);
    double value = 0;
    std::string text;
    EXPECT_FALSE(Item(id).GetFormulaValue(value, text, "%4.2lf")) << "no formula, no user-defined value";
}

TEST_F(PageValuesTest, AdvancedPageChoosesItemsByIdentity) {
    const ItemId alphaUpper = Add("Alpha");
    const ItemId alphaLower = Add("alpha");
    const ItemId alp = Add("Alp");
    const ItemId id = Add("Beta");
    AdvancedPageForm form;
    form.editedItem = id;
    form.formula = ReadItemProperties(Item(id)).formula;
    form.formula.formulaItemY = alphaLower;
    form.formula.m_nFormulaValueY = CSekuro::kFormulaInvestmentUnits;
    form.formula.m_nFormulaValueX = 9;  // no such value
    form.FillValueCombo(AdvancedPageForm::DocumentItems(Doc()));
    form.Init();

    std::vector<ItemId> order;
    for (const auto& entry : form.Items()) order.push_back(entry.id);
    EXPECT_EQ(order, (std::vector<ItemId>{alp, alphaUpper, alphaLower, id})) << "by name, any case, stable";
    EXPECT_EQ(form.yItemIndex, 2) << "the linked item, not the first of its name";
    EXPECT_EQ(form.yKind, CSekuro::kFormulaInvestmentUnits);
    EXPECT_EQ(form.xKind, -1);

    const ItemFormulaBlock back = form.Result();
    EXPECT_EQ(back.formulaItemY, alphaLower);
    EXPECT_EQ(back.formulaItemX, id);
    EXPECT_EQ(back.m_nFormulaValueX, -1);
}

}  // namespace
