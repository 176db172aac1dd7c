// The General page's form over a real document and a settings store of the test's own: the record in and
// out, the lists, the hint, the pages it opens, deleting a template, and a test update with the page's
// values against the loopback server.
#include <gtest/gtest.h>

#include <chrono>

#include "dialogs/GeneralPageForm.h"
#include "model/SekuroDoc.h"
#include "platform/Registry.h"
#include "resources/Strings.h"
#include "retrieval/DownloadRecords.h"
#include "support/DocumentFakes.h"
#include "support/FakeDialogs.h"
#include "support/ScratchFolder.h"
#include "support/SheetPages.h"
#include "support/TestHttpServer.h"

namespace {

// A page that stands for the currency page's values as the user left them.
class CurrencyStandIn : public ItemPageForm {
public:
    // Fill ignores what it is given, and WriteBack always switches conversion on with the given
    // rate item, so values collected from the sheet carry that rate.
    CurrencyStandIn(ItemSheetForm& sheet, ItemId rate) : ItemPageForm(sheet), m_rate(rate) {}
    PageId Id() const override { return PageId::kCurrencyConversion; }
    void Fill(const ItemSheetValues&) override {}
    void WriteBack(ItemSheetValues& v) const override {
        v.properties.currency.m_bConvertCurrency = true;
        v.properties.currency.exchangeItem = m_rate;
    }

private:
    ItemId m_rate;
};

// Each test has its own registry file and a document holding "Gold" on template "Metals" and
// "USD/EUR" on none, both with symbol GLD and their own address.
class GeneralPageFormTest : public ::testing::Test {
protected:
    GeneralPageFormTest() {
        tw::SetRegistryForTesting(std::make_unique<tw::RegistryStore>(dir.File("registry.reg")));
        doc.OnNewDocument();
        item = Add("Gold", "Metals");
        rate = Add("USD/EUR", "");
    }
    ~GeneralPageFormTest() override {
        // Tests start updates on the document's download threads; they are stopped here, before
        // the members are destroyed.
        doc.StopDownloadThreads();
        tw::SetRegistryForTesting(nullptr);
    }

    // Each item gets the symbol "GLD" and an own address with a [&symbol] placeholder; the
    // local-entry tests read that address back.
    ItemId Add(const std::string& name, const std::string& templateName) {
        auto added = std::make_unique<CSekuro>();
        added->m_strName = name;
        added->m_strSymbol = "GLD";
        added->m_serverSettings.name = templateName;
        added->m_serverSettings.URL = "http://own.example/[&symbol]";
        return doc.AppendItem(std::move(added));
    }
    // A registry template; the symbol texts only come with template files, so they are written apart.
    static void Template(const std::string& name, const std::string& url, const std::string& info = {},
                         const std::string& search = {}) {
        // ASSERT in a helper only leaves the helper, so a failed save also skips writing the texts
        // below.
        ServerSettings s;
        s.URL = url;
        ASSERT_TRUE(SaveServerSettings(name, s));
        // The template's key is rebuilt from string resource 40036 and the name, and the symbol
        // texts are written there directly.
        const tw::RegPath key = tw::RegPath::FromText(tw::LoadString(40036)).Child(name);
        // Empty texts are not written, so the template has none.
        if (!info.empty()) tw::Registry().SetString(key, "SymbolInfo", info);
        if (!search.empty()) tw::Registry().SetString(key, "SymbolSearchUrl", search);
    }
    // The page of `id`'s sheet, shown.
    GeneralPageForm& Open(ItemId id) {
        // The fake dialogs record messages, questions and opened pages for the checks.
        return tw::test::OpenOnePage<GeneralPageForm>(sheet, ItemSheetContext{&doc, id, ItemKind::kOrdinary, -1},
                                                      ReadItemSheetValues(*doc.GetItem(id)), &dialogs);
    }
    // Reads all controls, lets the test change some of them, and stores them all back, so the
    // fields left alone keep their values.
    void Store(GeneralPageForm& form, const std::function<void(GeneralPageForm::Controls&)>& change) {
        GeneralPageForm::Controls c = form.ControlValues();
        change(c);
        form.StoreControls(c);
    }

    tw::test::ScratchFolder dir;
    tw::test::SinkFrame frame;
    CSekuroDoc doc{DocumentHooks{.frame = &frame}};
    tw::test::FakeDialogs dialogs;
    std::unique_ptr<ItemSheetForm> sheet;
    ItemId item = kNoItem;
    ItemId rate = kNoItem;
};

TEST_F(GeneralPageFormTest, TheRecordGoesInAndBackWithTheLocalEntryForTheItemsOwnDefinition) {
    Template("Metals", "http://metals.example/");
    GeneralPageForm& form = Open(item);
    EXPECT_EQ(form.ControlValues().templateName, "Metals");
    EXPECT_FALSE(form.IsLocalSelected());
    Store(form, [](auto& c) {
        // The symbol is stored trimmed, "  XAU \t" becoming "XAU"; an empty template choice leaves
        // "Metals" in place.
        c.symbol = "  XAU \t";
        c.templateName = "";  // nothing chosen: the template stays
        c.name = "Fine gold";
    });
    EXPECT_EQ(form.ControlValues().symbol, "XAU");
    ItemSheetValues values = sheet->CollectValues();
    EXPECT_EQ(values.server.name, "Metals");
    EXPECT_EQ(values.symbol, "XAU");

    // The local entry empties the template name while the item's own address stays.
    Store(form, [](auto& c) { c.templateName = GeneralPageForm::LocalEntry(); });
    values = sheet->CollectValues();
    EXPECT_EQ(values.server.name, "");
    EXPECT_EQ(values.server.URL, "http://own.example/[&symbol]");
    // "USD/EUR" has no template, so its sheet opens on the local entry.
    EXPECT_EQ(Open(rate).ControlValues().templateName, "-- Local definition / Non-template --");
}

TEST_F(GeneralPageFormTest, ListsAndAMissingTemplateThatIsKept) {
    Template("Zeta", "http://z.example/");
    Template("alpha", "http://a.example/");
    doc.GetItem(item)->m_strCategory = "Equities";
    GeneralPageForm& form = Open(item);
    // The item's category "Equities" takes its sorted place among the other entries.
    EXPECT_EQ(form.CategoryEntries(),
              (std::vector<std::string>{"Bond", "Certificate", "Currency", "Equities", "Equity", "Fund equity",
                                        "Fund fixed-income", "Fund money market", "Index", "Warrant"}));
    // "Metals" is not installed: the user is told, and the item keeps it.
    EXPECT_EQ(dialogs.messages,
              std::vector<std::string>{"The server properties for 'Metals'\n do not exist on this computer!"});
    // The local entry comes first, then the templates sorted apart from case: "alpha", "Metals",
    // "Zeta"; the missing "Metals" is still listed.
    EXPECT_EQ(form.TemplateEntries(),
              (std::vector<std::string>{"-- Local definition / Non-template --", "alpha", "Metals", "Zeta"}));
    EXPECT_EQ(sheet->CollectValues().server.name, "Metals");
    EXPECT_EQ(form.Hint(), "For server \"Metals\" try using Ticker, ISIN or WKN as symbol.");

    // Nothing is said for an item without name and note.
    doc.GetItem(rate)->m_strName.clear();
    doc.GetItem(rate)->m_serverSettings.name = "Gone";
    // Cleared so that only what this Open reports is checked.
    dialogs.messages.clear();
    Open(rate);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(GeneralPageFormTest, TheHintAndTheLookupFollowTheTemplate) {
    Template("Metals", "http://metals.example/q", "use the ISIN", "http://metals.example/find?q=[&name]");
    Template("Plain", "http://plain.example/", "", "http://plain.example/find?q=[&name]");
    GeneralPageForm& form = Open(item);
    // With both the info text and a search address, the hint quotes the info and names the look-up
    // button.
    EXPECT_EQ(form.Hint(), "For server \"Metals\" use the ISIN\n"
                           "Press the \"Symbol Look-up\" button to open the server's symbol search page.");
    EXPECT_TRUE(form.LookupVisible());
    // OnTemplateChanged stands for the user picking another template; "Plain" has a search address
    // but no info text, and the hint falls back to the general wording with the look-up hidden.
    form.OnTemplateChanged("Plain");
    EXPECT_EQ(form.Hint(), "For server \"Plain\" try using Ticker, ISIN or WKN as symbol.");
    EXPECT_FALSE(form.LookupVisible());
    form.OnTemplateChanged(GeneralPageForm::LocalEntry());
    EXPECT_EQ(form.Hint(),
              "For server \"-- Local definition / Non-template --\" try using Ticker, ISIN or WKN as symbol.");
    EXPECT_FALSE(form.LookupVisible());
}

TEST_F(GeneralPageFormTest, LookupCarriesTheNameEncodedAndTheWebPageIsTheAddressOfAnUpdate) {
    Template("Metals", "https://metals.example/q/[&symbol]", "use the ISIN", "[&url]?find=[&name]&lang=en");
    GeneralPageForm& form = Open(item);
    Store(form, [](auto& c) {
        c.name = "AT&T #1 Inc";
        c.symbol = "T&T";
    });
    // [&url] becomes the template's address with its [&symbol] left as it is; [&name] becomes
    // "AT&T #1 Inc" encoded, & as %26, # as %23 and spaces as +.
    EXPECT_EQ(form.LookupUrl(), "https://metals.example/q/[&symbol]?find=AT%26T+%231+Inc&lang=en");
    form.SymbolLookup();
    // The web page is the template's address with [&symbol] replaced by the symbol "T&T" as typed,
    // unencoded.
    form.OpenWebPage();
    EXPECT_EQ(dialogs.openedPages, (std::vector<std::string>{
                                       "https://metals.example/q/[&symbol]?find=AT%26T+%231+Inc&lang=en",
                                       "https://metals.example/q/T&T"}));

    // The item's own definition; an address that is no web page is not opened.
    Store(form, [](auto& c) { c.templateName = GeneralPageForm::LocalEntry(); });
    EXPECT_EQ(form.WebPageAddress(), "http://own.example/T&T");
    // The address is changed before the sheet for "USD/EUR" is opened, so its page reads the ftp
    // address.
    doc.GetItem(rate)->m_serverSettings.URL = "ftp://own.example/[&symbol]";
    GeneralPageForm& other = Open(rate);
    other.OpenWebPage();
    // No third page is opened; a message names the address with the stored symbol GLD instead.
    EXPECT_EQ(dialogs.openedPages.size(), 2u);
    EXPECT_EQ(dialogs.messages.back(), "Only web pages (http:// or https://) and local files that are no programs "
                                       "(file://) can be opened:\nftp://own.example/GLD");
}

TEST_F(GeneralPageFormTest, TheWebPageIsWhatTheUpdateReads) {
    // Cleared so that the requests go straight to the loopback server and not through a proxy set
    // in the environment.
    tw::test::ClearProxyEnvironment();
    tw::test::TestHttpServer server;
    // With no template name, the item's own address to the test server is used.
    doc.GetItem(item)->m_serverSettings.name.clear();
    doc.GetItem(item)->m_serverSettings.URL = server.Url("/q/[&symbol]?n=[&name]");
    GeneralPageForm& form = Open(item);
    Store(form, [](auto& c) {
        c.name = "Müller & Co";
        c.symbol = "^GD/A&B";
    });
    // The update runs on the download threads; WaitIdle bounds the wait to 30 seconds.
    form.TestQuotationUpdate();
    ASSERT_TRUE(doc.GetDownloadThreads().WaitIdle(std::chrono::seconds(30)));
    ASSERT_EQ(server.Requests().size(), 1u);
    // The symbol "^GD/A&B" goes in unencoded; the name "Müller & Co" is percent-encoded from UTF-8
    // with spaces as %20 and its & kept.
    EXPECT_EQ(server.Requests()[0].target, "/q/^GD/A&B?n=M%C3%BCller%20&%20Co");
    form.OpenWebPage();
    // The page opens the same address the server received.
    EXPECT_EQ(dialogs.openedPages, std::vector<std::string>{server.Url(server.Requests()[0].target)});
}

TEST_F(GeneralPageFormTest, DeletingATemplateAsksWhenOthersUseItAndThenShowsTheLocalEntry) {
    Template("Metals", "http://metals.example/");
    Template("Spare", "http://spare.example/");
    // "Silver" also uses "Metals", so deleting it from "Gold"'s sheet asks first.
    Add("Silver", "Metals");
    GeneralPageForm& form = Open(item);

    form.DeleteTemplate();  // answered No
    EXPECT_EQ(dialogs.questions,
              std::vector<std::string>{"The template \"Metals\" is also used by 1 other items of this portfolio, "
                                       "which cannot update their quotations without it.\nDelete the template all "
                                       "the same?"});
    // Both templates are still stored after the No.
    std::vector<std::string> names;
    EnumServerNames(names);
    EXPECT_EQ(names.size(), 2u);
    EXPECT_EQ(form.ControlValues().templateName, "Metals");

    dialogs.yesNoAnswer = true;
    form.DeleteTemplate();
    EnumServerNames(names);
    EXPECT_EQ(names, std::vector<std::string>{"Spare"});
    // After deleting, the page selects the local entry and no longer lists "Metals".
    EXPECT_TRUE(form.IsLocalSelected());
    EXPECT_EQ(form.TemplateEntries(), (std::vector<std::string>{GeneralPageForm::LocalEntry(), "Spare"}));

    // Nobody else uses "Spare": no question. The local entry deletes nothing.
    form.OnTemplateChanged("Spare");
    // Nobody else uses "Spare", so it goes without a question and the count stays at 2.
    form.DeleteTemplate();
    EXPECT_EQ(dialogs.questions.size(), 2u);
    form.DeleteTemplate();
    // After the local entry's delete nothing is left, and nothing else was removed.
    EnumServerNames(names);
    EXPECT_TRUE(names.empty());
}

TEST_F(GeneralPageFormTest, ATemplateNameTheStoreRefusesIsReported) {
    doc.GetItem(item)->m_serverSettings.name = "Metals\\Gold";
    GeneralPageForm& form = Open(item);
    dialogs.messages.clear();
    form.DeleteTemplate();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // rfind from position 0 checks that the message starts with this text.
    EXPECT_EQ(dialogs.messages[0].rfind("\"Metals\\Gold\" cannot be a template name", 0), 0u);
    // The refused name stays selected on the page.
    EXPECT_EQ(form.ControlValues().templateName, "Metals\\Gold");
}

TEST_F(GeneralPageFormTest, TestUsesThePagesValuesAndLeavesTheItemAsItWas) {
    tw::test::ClearProxyEnvironment();
    tw::test::TestHttpServer server;
    server.SetResponse("/q/XAU", tw::test::TestResponse::Ok("XAU 2.5"));
    // Gives the rate item one quotation.
    doc.GetItem(rate)->AddOrUpdateQuotation(CKurs(tw::DateTime(2000, 1, 1), 1.1), false);
    doc.GetItem(item)->m_serverSettings.name.clear();
    doc.GetItem(item)->m_serverSettings.URL = server.Url("/q/[&symbol]");
    // The served body is the symbol followed by the number, and the text before the value is the
    // symbol placeholder.
    doc.GetItem(item)->m_serverSettings.Text_before_Value = "[&symbol]";

    GeneralPageForm& form = Open(item);
    sheet->AddPage(std::make_unique<CurrencyStandIn>(*sheet, rate));
    sheet->ShowPage(sheet->IndexOf(PageId::kCurrencyConversion));
    Store(form, [](auto& c) {
        c.name = "Fine gold";
        c.symbol = "XAU";
    });
    form.TestQuotationUpdate();
    ASSERT_TRUE(doc.GetDownloadThreads().WaitIdle(std::chrono::seconds(30)));

    // The last final record the frame received for the update.
    const std::unique_ptr<DownloadStatusRecord> result = frame.TakeLastFinalRecord();
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->m_bReport);
    EXPECT_EQ(result->m_nState, DOWNLOAD_FINISHED);
    EXPECT_EQ(result->m_szItemName, "Fine gold");
    EXPECT_EQ(result->m_nRateItem, rate);
    EXPECT_EQ(server.RequestCount("/q/XAU"), 1u);
    // The item keeps its name, symbol and conversion setting, and no quotation is stored.
    const CSekuro& stored = *doc.GetItem(item);
    EXPECT_EQ(stored.m_strName, "Gold");
    EXPECT_EQ(stored.m_strSymbol, "GLD");
    EXPECT_FALSE(stored.m_bConvertCurrency);
    EXPECT_TRUE(stored.IsQuotationListEmpty());
}

}  // namespace
