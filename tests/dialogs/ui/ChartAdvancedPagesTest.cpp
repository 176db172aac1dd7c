// The Chart and Advanced pages on the offscreen platform: controls enabled by the kind of item, the
// values they write into their forms, the colour swatch and the x and y lists.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "UiTestSupport.h"
#include "dialogs/ui/SKAdvancedPropPage.h"
#include "dialogs/ui/SKGraphPropertyPage.h"
#include "shell/ui/ColorWidgets.h"

namespace {

template <class T>
T* Find(QWidget& parent, const char* name) {
    T* w = parent.findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

class PickColor : public IColorChooser {
public:
    std::optional<uint32_t> ChooseColor(uint32_t, const std::array<uint32_t, 16>&) override { return 0x00C08040u; }
};

ChartPageForm FilledChartForm(bool cash, bool history) {
    ChartPageForm form;
    form.chart = ItemChartBlock{};
    form.chart.m_bChartOptions = 0;
    form.chart.m_colorChart = 0x000000FF;
    form.chart.m_dateChartBegin = tw::DateTime(2023, 1, 1);
    form.chart.m_dateChartEnd = tw::DateTime(2024, 1, 1);
    form.chart.m_bChartBreakEven = 1;
    form.cashAccountItem = cash;
    form.investmentHistoryItem = history;
    return form;
}

TEST(ChartPageTest, ControlsEnabledByKindOfItem) {
    tw::test::TestApp();
    struct Case {
        bool cash, history;
        bool values, investment;
        const char* png;
    };
    const Case cases[] = {{false, false, true, true, "chart-page"},
                          {true, false, false, false, "chart-page-cash-account"},
                          {false, true, true, false, "chart-page-history"}};
    for (const Case& c : cases) {
        ChartPageForm form = FilledChartForm(c.cash, c.history);
        PickColor chooser;
        CSKGraphPropertyPage page(form, chooser);
        page.show();
        EXPECT_EQ(form.chart.m_bChartOptions, 1) << "set when the page is first shown";
        EXPECT_TRUE(Find<QCheckBox>(page, "grid")->isEnabled());
        EXPECT_TRUE(Find<QPushButton>(page, "chartColorButton")->isEnabled());
        EXPECT_TRUE(Find<QCheckBox>(page, "begin")->isEnabled());
        for (const char* radio : {"valuesNone", "valuesSquareMark", "axesPercentual", "axesNominal"})
            EXPECT_EQ(Find<QRadioButton>(page, radio)->isEnabled(), c.values) << radio << c.png;
        for (const char* check : {"breakEven", "investmentMarks"})
            EXPECT_EQ(Find<QCheckBox>(page, check)->isEnabled(), c.investment) << check << c.png;
        tw::test::MaybeGrab(page, c.png);
    }
}

TEST(ChartPageTest, ControlsWriteIntoTheForm) {
    tw::test::TestApp();
    ChartPageForm form = FilledChartForm(false, false);
    PickColor chooser;
    CSKGraphPropertyPage page(form, chooser);
    page.show();
    auto* beginDate = Find<QDateEdit>(page, "beginDate");
    EXPECT_FALSE(beginDate->isEnabled());
    EXPECT_EQ(beginDate->date(), QDate(2023, 1, 1)) << "a disabled picker keeps its date";
    Find<QCheckBox>(page, "begin")->click();
    EXPECT_TRUE(beginDate->isEnabled());
    beginDate->setDate(QDate(2022, 5, 6));
    Find<QRadioButton>(page, "valuesSquareMark")->click();
    Find<QRadioButton>(page, "axesNominal")->click();
    Find<QCheckBox>(page, "investmentMarks")->click();
    Find<QPushButton>(page, "chartColor")->click();

    EXPECT_EQ(form.chart.m_bChartBegin, 1);
    EXPECT_EQ(form.GetBeginDate(), tw::DateTime(2022, 5, 6));
    EXPECT_EQ(form.chart.m_nChartValues, 3);
    EXPECT_EQ(form.chart.m_nChartAxes, 1);
    EXPECT_EQ(form.chart.m_bChartTransactions, 1);
    EXPECT_EQ(form.chart.m_colorChart, 0x00C08040);
    EXPECT_EQ(Find<CButtonColor>(page, "chartColor")->Color(), 0x00C08040u);
}

TEST(AdvancedPageTest, ListsShowTheLinksAndWriteIntoTheForm) {
    tw::test::TestApp();
    AdvancedPageForm form;
    form.editedItem = 2;
    form.formula.m_strFormula = "x/y";
    form.formula.formulaItemX = 2;
    form.formula.formulaItemY = 2;
    form.formula.m_nFormulaValueY = CSekuro::kFormulaInvestmentVolume;
    form.FillValueCombo({{1, "Zurich"}, {2, "Allianz"}, {3, "BASF"}});
    CSKAdvancedPropPage page(form);
    page.show();
    auto* xItem = Find<QComboBox>(page, "xItem");
    EXPECT_FALSE(xItem->isEnabled());
    EXPECT_EQ(xItem->currentText().toStdString(), "Allianz");
    auto* yItem = Find<QComboBox>(page, "yItem");
    EXPECT_EQ(yItem->currentText().toStdString(), "Allianz");
    EXPECT_EQ(yItem->itemText(2).toStdString(), "Zurich") << "sorted by name";
    EXPECT_EQ(Find<QComboBox>(page, "yKind")->currentText().toStdString(), "Investment volume");
    EXPECT_EQ(Find<QLineEdit>(page, "formula")->text().toStdString(), "x/y");
    tw::test::MaybeGrab(page, "advanced-page");

    yItem->setCurrentIndex(1);
    Find<QComboBox>(page, "xKind")->setCurrentIndex(3);
    Find<QLineEdit>(page, "formula")->setText(QStringLiteral("x*y"));
    Find<QCheckBox>(page, "percent")->click();
    const ItemFormulaBlock back = form.Result();
    EXPECT_EQ(back.formulaItemY, 3);
    EXPECT_EQ(back.formulaItemX, 2);
    EXPECT_EQ(back.m_nFormulaValueX, CSekuro::kFormulaAnnualizedVariation);
    EXPECT_EQ(back.m_strFormula, "x*y");
    EXPECT_TRUE(back.m_bFormulaPercent);
}

}  // namespace
