// The currency conversion page's form over a real document: which items it offers and in what order, the
// stored exchange-rate item found by identity among equal and overlapping names, a rate item that has gone,
// and an exchange-rate item created from the built-in currency table that outlives a cancelled sheet.
#include <gtest/gtest.h>

#include <algorithm>

#include "dialogs/CurrencyExchangeItem.h"
#include "dialogs/CurrencyPageForm.h"
#include "model/SekuroDoc.h"
#include "model/SekuroItem.h"
#include "retrieval/ComboOrder.h"
#include "support/DocumentFakes.h"
#include "support/SheetPages.h"

namespace {

class CurrencyPageFormTest : public ::testing::Test {
protected:
    CurrencyPageFormTest() {
        doc.OnNewDocument();
        edited = Add("Siemens");
    }

    ItemId Add(const std::string& name) {
        auto added = std::make_unique<CSekuro>();
        added->m_strName = name;
        return doc.AppendItem(std::move(added));
    }
    // The page of the edited item's sheet, shown; `rate` is the stored exchange-rate item.
    CurrencyPageForm& Open(ItemId rate, bool convert = true) {
        ItemSheetValues values = ReadItemSheetValues(*doc.GetItem(edited));
        values.properties.currency.m_bConvertCurrency = convert;
        values.properties.currency.exchangeItem = rate;  // also an id the document no longer holds
        return tw::test::OpenOnePage<CurrencyPageForm>(sheet, ItemSheetContext{&doc, edited, ItemKind::kOrdinary, -1},
                                                       std::move(values));
    }
    static std::vector<std::string> Names(const CurrencyPageForm& form) {
        std::vector<std::string> names;
        for (const auto& e : form.Entries()) names.push_back(e.name);
        return names;
    }
    ItemId SelectedId(const CurrencyPageForm& form) const {
        return form.Selected() < 0 ? kNoItem : form.Entries()[static_cast<size_t>(form.Selected())].id;
    }

    tw::test::FakeFrame frame;
    CSekuroDoc doc{DocumentHooks{.frame = &frame}};
    ItemId edited = kNoItem;
    std::unique_ptr<ItemSheetForm> sheet;
};

TEST_F(CurrencyPageFormTest, APortfolioOfOnlyTheBuiltInItemsOffersExactlyThoseTwo) {
    CurrencyPageForm& form = Open(kNoItem, false);
    ASSERT_EQ(form.Entries().size(), 2u);
    for (const auto& e : form.Entries()) {
        EXPECT_TRUE(e.id == doc.FindCashAccountItem() || e.id == doc.FindInvestmentHistoryItem()) << e.name;
    }
    EXPECT_EQ(form.Selected(), -1);
    EXPECT_FALSE(form.ListEnabled());
}

TEST_F(CurrencyPageFormTest, TheStoredItemIsSelectedByIdentityAmongEqualAndLongerNames) {
    const ItemId longer = Add("USD");   // a name that begins with the stored item's name
    const ItemId first = Add("usd");    // equal names, letter case aside
    const ItemId stored = Add("Usd");
    Add("USD / EUR");
    CurrencyPageForm& form = Open(stored);
    const std::vector<std::string> names = Names(form);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
        });
    }));
    EXPECT_EQ(std::count(names.begin(), names.end(), "Siemens"), 0) << "the edited item is never offered";
    EXPECT_EQ(SelectedId(form), stored);
    ItemSheetValues out = sheet->CollectValues();
    EXPECT_TRUE(out.properties.currency.m_bConvertCurrency);
    EXPECT_EQ(out.properties.currency.exchangeItem, stored);

    // The user picks another of the equal names; the unticked box still hands the selection back.
    const auto at = std::find_if(form.Entries().begin(), form.Entries().end(), [&](auto& e) { return e.id == first; });
    form.Select(static_cast<int>(at - form.Entries().begin()));
    form.SetConvert(false);
    out = sheet->CollectValues();
    EXPECT_FALSE(out.properties.currency.m_bConvertCurrency);
    EXPECT_EQ(out.properties.currency.exchangeItem, first);
    (void)longer;
}

TEST_F(CurrencyPageFormTest, ADeletedRateItemLeavesNoSelectionAndOkHandsBackNone) {
    const ItemId rate = Add("USD / EUR");
    Add("USD / EUR");  // one of the same name that still exists must not stand in for it
    doc.DeleteItem(rate);
    CurrencyPageForm& form = Open(rate);
    EXPECT_EQ(form.Selected(), -1);
    EXPECT_EQ(sheet->CollectValues().properties.currency.exchangeItem, kNoItem);
}

TEST_F(CurrencyPageFormTest, ACreatedExchangeRateItemIsSelectedAndStaysWhenTheSheetIsCancelled) {
    CurrencyPageForm& form = Open(kNoItem, false);
    const CurrencyExchangeItemForm choice;  // OK at once
    EXPECT_EQ(choice.m_strFrom, "U.S. Dollar (USD)");
    EXPECT_EQ(choice.m_strInto, "Euro (EUR)");
    form.CreateExchangeRateItem(choice.m_strFrom, choice.m_strInto);

    const ItemId created = SelectedId(form);
    ASSERT_NE(created, kNoItem);
    const CSekuro& item = *doc.GetItem(created);
    EXPECT_EQ(item.m_strName, "U.S. Dollar (USD) / Euro (EUR)");
    EXPECT_EQ(item.m_strSymbol, "USDEUR");
    EXPECT_EQ(item.m_serverSettings.name, CSekuroDoc::CurrencyTemplateName());
    EXPECT_TRUE(item.m_bDownload);
    EXPECT_FALSE(form.Convert()) << "creating an item does not tick the box";
    EXPECT_EQ(form.Entries().size(), 3u);

    sheet.reset();  // Cancel: the sheet goes without handing anything back
    EXPECT_TRUE(doc.ContainsItem(created));
}

TEST(CurrencyExchangeItemTest, TheTableIsOfferedSortedWithTheMetalsAndTheCodesTheItemsAreNamedBy) {
    const auto& entries = CurrencyExchangeItemForm::SortedEntries();
    ASSERT_EQ(entries.size(), 159u);
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(), ComboLess));
    for (const char* metal : {"XAL", "XAU", "XAG", "XCP", "XPD", "XPT"}) {
        const std::string code = std::string("(") + metal + ")";
        EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                                [&](const std::string& e) {
                                    return e.find("Ounces") != std::string::npos && e.find(code) != std::string::npos;
                                }),
                  1)
            << metal;
    }
    EXPECT_EQ(entries[static_cast<size_t>(CurrencyExchangeItemForm::FindEntry("u.s. dollar"))], "U.S. Dollar (USD)");
    EXPECT_EQ(CurrencyExchangeItemForm::FindEntry("Klingon"), -1);

    // The first bracketed text forms that half of the symbol.
    EXPECT_EQ(CSekuroDoc::CurrencyCode("CFA Franc (BCEAO) (XOF)") + CSekuroDoc::CurrencyCode("CFA Franc (BEAC) (XAF)"),
              "BCEAOBEAC");
}

}  // namespace
