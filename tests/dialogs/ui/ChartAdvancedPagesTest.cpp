// The Chart and Advanced pages in the real sheet on the offscreen platform: controls enabled by the kind
// of item, the values they leave in their forms, the colour swatch and the x and y lists.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "dialogs/ui/SKAdvancedPropPage.h"
#include "dialogs/ui/SKGraphPropertyPage.h"
#include "dialogs/ui/SKPropertiesSheet.h"
#include "kit/ui/ColorWidgets.h"
#include "support/ui/UiTestSupport.h"

namespace {

// Stands in for the colour dialog: whatever the current colour and the sixteen custom colours, it
// always returns the same fixed colour, so the swatch test can expect an exact value.
class PickColor : public IColorChooser {
public:
    std::optional<uint32_t> ChooseColor(uint32_t, const std::array<uint32_t, 16>&) override { return 0x00C08040u; }
};

// Each test gets a fresh document with one fully set up item and two bare ones, and reopens sheets
// over it through Open.
class ChartAdvancedPagesTest : public ::testing::Test {
protected:
    ChartAdvancedPagesTest() {
        doc.OnNewDocument();
        // Allianz carries chart and formula settings so the pages have non-default values to show;
        // its chart-begin flag is left unset, which is why the begin date picker starts disabled.
        auto allianz = std::make_unique<CSekuro>();
        allianz->m_strName = "Allianz";
        allianz->m_colorChart = 0x000000FF;
        allianz->m_dateChartBegin = tw::DateTime(2023, 1, 1);
        allianz->m_dateChartEnd = tw::DateTime(2024, 1, 1);
        allianz->m_bChartBreakEven = 1;
        allianz->m_strFormula = "x/y";
        allianz->m_nFormulaValueY = CSekuro::kFormulaInvestmentVolume;
        item = doc.AppendItem(std::move(allianz));
        // Zurich and BASF exist only to fill the x and y item lists with other choices.
        for (const char* name : {"Zurich", "BASF"}) {
            auto other = std::make_unique<CSekuro>();
            other->m_strName = name;
            doc.AppendItem(std::move(other));
        }
    }

    // Builds a form from the item's current values, starting on the given page, then a sheet over
    // that form; the dialogs fake is passed in so the sheet's dialog requests go to it.
    CSKPropertiesSheet& Open(ItemId id, PageId start) {
        // The old sheet is destroyed before its form is replaced, because each sheet is built over
        // a reference to the form.
        sheet.reset();
        form = std::make_unique<ItemSheetForm>(ItemSheetContext{&doc, id, KindOf(*doc.GetItem(id)), -1},
                                               ReadItemSheetValues(*doc.GetItem(id)), start);
        sheet = std::make_unique<CSKPropertiesSheet>(*form, &dialogs);
        return *sheet;
    }
    template <class T>
    T* Find(const char* name) {
        T* w = sheet->findChild<T*>(QString::fromUtf8(name));
        // A missing widget is reported with its object name, and the test goes on.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // Declared first so the test application exists before any widget-owning member is built.
    QApplication& app = tw::test::TestApp();
    CSekuroDoc doc;
    tw::test::FakeDialogs dialogs;
    ItemId item = kNoItem;
    std::unique_ptr<ItemSheetForm> form;
    std::unique_ptr<CSKPropertiesSheet> sheet;
};

TEST_F(ChartAdvancedPagesTest, ChartControlsEnabledByKindOfItem) {
    struct Case {
        ItemId id;
        bool values, investment;
        const char* png;
    };
    // The ordinary item enables everything; the cash account disables both the value and
    // investment groups; the history item keeps the value group but not the investment one.
    const Case cases[] = {{item, true, true, "chart-page"},
                          {doc.FindCashAccountItem(), false, false, "chart-page-cash-account"},
                          {doc.FindInvestmentHistoryItem(), true, false, "chart-page-history"}};
    for (const Case& c : cases) {
        Open(c.id, PageId::kChart);
        sheet->show();
        EXPECT_EQ(sheet->Tabs()->tabText(sheet->Tabs()->currentIndex()).toStdString(), "Chart");
        EXPECT_TRUE(Find<QCheckBox>("grid")->isEnabled());
        EXPECT_TRUE(Find<QPushButton>("chartColorButton")->isEnabled());
        EXPECT_TRUE(Find<QCheckBox>("begin")->isEnabled());
        for (const char* radio : {"valuesNone", "valuesSquareMark", "axesPercentual", "axesNominal"})
            EXPECT_EQ(Find<QRadioButton>(radio)->isEnabled(), c.values) << radio << c.png;
        for (const char* check : {"breakEven", "investmentMarks"})
            EXPECT_EQ(Find<QCheckBox>(check)->isEnabled(), c.investment) << check << c.png;
        // Saves a screenshot under the case's name when the support code is set to grab.
        tw::test::MaybeGrab(*sheet, c.png);
    }
}

TEST_F(ChartAdvancedPagesTest, ChartControlsWriteIntoTheRecord) {
    Open(item, PageId::kChart);
    sheet->show();
    PickColor chooser;
    // The chooser is injected into the Chart page widget found by the page's tab index, so
    // clicking the swatch never opens a real dialog.
    static_cast<CSKGraphPropertyPage*>(sheet->PageWidget(form->IndexOf(PageId::kChart)))->SetColorChooser(chooser);
    auto* beginDate = Find<QDateEdit>("beginDate");
    EXPECT_FALSE(beginDate->isEnabled());
    // The date shown while disabled still comes from the record's stored begin date.
    EXPECT_EQ(beginDate->date(), QDate(2023, 1, 1)) << "a disabled picker keeps its date";
    // Ticking begin is what enables the picker; the new date is only set afterwards.
    Find<QCheckBox>("begin")->click();
    EXPECT_TRUE(beginDate->isEnabled());
    beginDate->setDate(QDate(2022, 5, 6));
    Find<QRadioButton>("valuesSquareMark")->click();
    Find<QRadioButton>("axesNominal")->click();
    Find<QCheckBox>("investmentMarks")->click();
    // Clicking the swatch asks the injected chooser, and the button then holds the returned
    // colour.
    Find<QPushButton>("chartColor")->click();
    EXPECT_EQ(Find<CButtonColor>("chartColor")->Color(), 0x00C08040u);
    Find<QPushButton>("ok")->click();
    ASSERT_EQ(sheet->result(), QDialog::Accepted);

    // The results are read back from the form after OK, not from the document, so this checks what
    // the pages wrote into their form.
    const ItemChartBlock chart = form->CollectValues().properties.chart;
    EXPECT_EQ(chart.m_bChartBegin, 1);
    EXPECT_EQ(chart.m_dateChartBegin, tw::DateTime(2022, 5, 6));
    // After the clicks above, the form holds 3 for the square-mark values choice and 1 for nominal
    // axes.
    EXPECT_EQ(chart.m_nChartValues, 3);
    EXPECT_EQ(chart.m_nChartAxes, 1);
    EXPECT_EQ(chart.m_bChartTransactions, 1);
    EXPECT_EQ(chart.m_colorChart, 0x00C08040);
}

TEST_F(ChartAdvancedPagesTest, AdvancedListsShowTheLinksAndWriteIntoTheRecord) {
    Open(item, PageId::kGeneral);
    sheet->show();
    // Opening on General and then switching tabs checks that the Advanced page fills its lists
    // when shown later.
    sheet->Tabs()->setCurrentIndex(form->IndexOf(PageId::kAdvanced));
    auto* xItem = Find<QComboBox>("xItem");
    // The x list is locked to the item being edited, so it shows Allianz and comes back as the
    // same item id.
    EXPECT_FALSE(xItem->isEnabled());
    EXPECT_EQ(xItem->currentText().toStdString(), "Allianz");
    auto* yItem = Find<QComboBox>("yItem");
    EXPECT_EQ(yItem->currentText().toStdString(), "Allianz");
    EXPECT_EQ(Find<QComboBox>("yKind")->currentText().toStdString(), "Investment volume");
    EXPECT_EQ(Find<QLineEdit>("formula")->text().toStdString(), "x/y");
    EXPECT_FALSE(Find<QLineEdit>("formula")->toolTip().isEmpty());
    tw::test::MaybeGrab(*sheet, "advanced-page");

    yItem->setCurrentIndex(yItem->findText(QStringLiteral("Zurich")));
    // Index 3 of the x kind list is expected to come back as the annualized variation value.
    Find<QComboBox>("xKind")->setCurrentIndex(3);
    Find<QLineEdit>("formula")->setText(QStringLiteral("x*y"));
    Find<QCheckBox>("percent")->click();
    Find<QPushButton>("ok")->click();
    ASSERT_EQ(sheet->result(), QDialog::Accepted);
    const ItemFormulaBlock back = form->CollectValues().properties.formula;
    // The y link is checked by resolving its id to a name through the document.
    EXPECT_EQ(doc.GetItemName(back.formulaItemY), "Zurich");
    EXPECT_EQ(back.formulaItemX, item);
    EXPECT_EQ(back.m_nFormulaValueX, CSekuro::kFormulaAnnualizedVariation);
    EXPECT_EQ(back.m_strFormula, "x*y");
    EXPECT_TRUE(back.m_bFormulaPercent);
}

}  // namespace
