// The currency conversion page in the real sheet on the offscreen platform: the stored rate item shown,
// the list following the check box, and an exchange-rate item created through its dialog that stays in
// the portfolio when the sheet is cancelled.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include "dialogs/ui/SKPropertiesSheet.h"
#include "support/ui/UiTestSupport.h"

namespace {

using tw::test::Child;

// The fixture builds a new portfolio with a share, a rate item named "USD / EUR" and a plain "USD"
// item, ties the share to the rate item, and opens the sheet on the currency page.
class SKCurrencyPropPageTest : public ::testing::Test {
protected:
    SKCurrencyPropPageTest() {
        doc.OnNewDocument();
        item = Add("Siemens");
        rate = Add("USD / EUR");
        Add("USD");
        // Set on the stored item before ReadItemSheetValues reads it, so the form starts ticked
        // and names the rate item.
        doc.GetItem(item)->m_bConvertCurrency = true;
        doc.GetItem(item)->m_pExchangeItem = doc.GetItem(rate);
        form = std::make_unique<ItemSheetForm>(ItemSheetContext{&doc, item, ItemKind::kOrdinary, -1},
                                               ReadItemSheetValues(*doc.GetItem(item)), PageId::kCurrencyConversion);
        // The sheet works on the form, so the form must be built first and outlive it.
        sheet = std::make_unique<CSKPropertiesSheet>(*form, &dialogs);
        sheet->show();
    }
    // The sheet goes first, before the form and the portfolio it reads from.
    ~SKCurrencyPropPageTest() override { sheet.reset(); }

    // Appends an item with a name and no symbol, and returns the id the portfolio gives it.
    ItemId Add(const std::string& name) {
        auto added = std::make_unique<CSekuro>();
        added->m_strName = name;
        return doc.AppendItem(std::move(added));
    }

    // Members start in declaration order, so the application and the scratch registry exist before
    // the portfolio and the sheet.
    QApplication& app = tw::test::TestApp();
    tw::test::ScratchRegistry registry;
    CSekuroDoc doc;
    tw::test::FakeDialogs dialogs;
    ItemId item = kNoItem;
    ItemId rate = kNoItem;
    std::unique_ptr<ItemSheetForm> form;
    std::unique_ptr<CSKPropertiesSheet> sheet;
};

TEST_F(SKCurrencyPropPageTest, TheStoredRateItemIsShownAndTheListFollowsTheCheckBox) {
    QWidget* page = Child<QWidget>(*sheet, "currencyPage");
    EXPECT_TRUE(page->isVisible()) << "the sheet opens on the page asked for";
    QComboBox* items = Child<QComboBox>(*sheet, "exchangeRateItem");
    EXPECT_EQ(items->currentText(), QStringLiteral("USD / EUR"));
    EXPECT_TRUE(items->isEnabled());
    tw::test::MaybeGrab(*sheet, "currency-page");
    sheet->setPalette(tw::test::DarkPalette());
    tw::test::MaybeGrab(*sheet, "currency-page-dark");

    // The box starts ticked, so one click unticks it, and both the list and the create button must
    // turn off.
    Child<QCheckBox>(*sheet, "convertCurrency")->click();
    EXPECT_FALSE(items->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(*sheet, "createExchangeRateItem")->isEnabled());
    Child<QPushButton>(*sheet, "ok")->click();
    // CollectValues is read after OK, so it holds what the page handed back.
    const ItemSheetValues v = form->CollectValues();
    EXPECT_FALSE(v.properties.currency.m_bConvertCurrency);
    EXPECT_EQ(v.properties.currency.exchangeItem, rate) << "the unticked list still hands its item back";
}

TEST_F(SKCurrencyPropPageTest, ACreatedExchangeRateItemIsChosenAndOutlivesCancel) {
    // The script runs its action on the dialog whose object name matches, once that dialog is
    // open, and records the name in seen.
    tw::test::ModalScript script({{"currencyExchangeItemDialog", [&](QDialog& d) {
                                       EXPECT_EQ(Child<QComboBox>(d, "fromCurrency")->currentText(),
                                                 QStringLiteral("U.S. Dollar (USD)"));
                                       EXPECT_EQ(Child<QComboBox>(d, "intoCurrency")->currentText(),
                                                 QStringLiteral("Euro (EUR)"));
                                       EXPECT_EQ(Child<QComboBox>(d, "fromCurrency")->count(), 159);
                                       tw::test::MaybeGrab(d, "currency-item-dialog");
                                       d.setPalette(tw::test::DarkPalette());
                                       tw::test::MaybeGrab(d, "currency-item-dialog-dark");
                                       // Choosing CHF as the target currency makes the new item's
                                       // name "U.S. Dollar (USD) / Swiss Franc (CHF)" and its
                                       // symbol "USDCHF", both checked below.
                                       Child<QComboBox>(d, "intoCurrency")->setCurrentText(
                                           QStringLiteral("Swiss Franc (CHF)"));
                                       Child<QPushButton>(d, "okButton")->click();
                                   }}});
    // The count before the click, so that exactly one new item can be checked for.
    const int count = doc.GetItemCount();
    Child<QPushButton>(*sheet, "createExchangeRateItem")->click();
    EXPECT_EQ(script.seen, std::vector<std::string>{"currencyExchangeItemDialog"});
    ASSERT_EQ(doc.GetItemCount(), count + 1);
    EXPECT_EQ(Child<QComboBox>(*sheet, "exchangeRateItem")->currentText(),
              QStringLiteral("U.S. Dollar (USD) / Swiss Franc (CHF)"));

    // The item was appended to the portfolio when the dialog closed with OK, so cancelling the
    // sheet must leave the count at count + 1.
    Child<QPushButton>(*sheet, "cancel")->click();
    EXPECT_EQ(doc.GetItemCount(), count + 1);
    bool found = false;
    // The new item is found by its symbol, since the snapshot gives no id for it.
    for (const CSekuro* i : doc.GetItemsSnapshot()) found |= i->m_strSymbol == "USDCHF";
    EXPECT_TRUE(found);
}

}  // namespace
