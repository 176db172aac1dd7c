// The template editor's form over a real document and a settings store of the test's own: the range
// checks of its number fields, what the radios enable, a definition round trip through the controls for
// each separator format, Save As to a template and to the item, the address it opens, a test download with
// its current values, and the General page handing a definition to it and taking it back.
#include <gtest/gtest.h>

#include <chrono>

#include "dialogs/GeneralPageForm.h"
#include "model/SekuroDoc.h"
#include "platform/Registry.h"
#include "resources/Strings.h"
#include "retrieval/DownloadRecords.h"
#include "retrieval/SeparatorFormat.h"
#include "retrieval/ServerPropForm.h"
#include "support/DocumentFakes.h"
#include "support/FakeDialogs.h"
#include "support/SheetPages.h"
#include "support/ScratchFolder.h"
#include "support/TestHttpServer.h"

namespace {

using Field = ServerPropForm::Field;

// The name under which the item's own definition appears. Saving under this name writes into the
// item rather than into the template store.
const std::string& Local() { return tw::LoadString(40035); }

class ServerPropFormTest : public ::testing::Test {
protected:
    // The settings store is pointed at a file in the scratch folder before anything reads it, so
    // templates written by one test never reach another. The item gets its own URL and a quotation
    // index that the editor does not show, so tests can tell the item's definition apart from
    // edited values.
    ServerPropFormTest() {
        tw::SetRegistryForTesting(std::make_unique<tw::RegistryStore>(dir.File("registry.reg")));
        doc.OnNewDocument();
        auto gold = std::make_unique<CSekuro>();
        gold->m_strName = "Gold";
        gold->m_strSymbol = "GLD";
        gold->m_serverSettings.URL = "http://own.example/[&symbol]";
        gold->m_serverSettings.RegExpQuotationIndex = 3;
        item = doc.AppendItem(std::move(gold));
    }
    ~ServerPropFormTest() override {
        // Download threads are stopped first, so no download started by a test still runs when the
        // store override is removed after them.
        doc.StopDownloadThreads();
        tw::SetRegistryForTesting(nullptr);
    }

    // An editor as the General page fills it for the item's own definition.
    std::unique_ptr<ServerPropForm> Editor(const std::string& serverName = Local()) {
        auto editor = std::make_unique<ServerPropForm>(doc, item, dialogs);
        // The name here differs from the item's "Gold", so a title or a substituted address shows
        // which of the two it took.
        editor->m_strName = "Gold & Silver";
        editor->m_strSymbol = "GLD";
        editor->m_strServerName = serverName;
        editor->SetDefinition(doc.GetItem(item)->m_serverSettings);
        // OnInitDialog runs after SetDefinition, so opening state such as Expanded() follows the
        // definition just loaded.
        editor->OnInitDialog();
        return editor;
    }

    tw::test::ScratchFolder dir;
    tw::test::SinkFrame frame;
    // The document reports download results to this sink frame, from which the download test takes
    // its final record.
    CSekuroDoc doc{DocumentHooks{.frame = &frame}};
    tw::test::FakeDialogs dialogs;
    // Stays kNoItem until the constructor appends the item.
    ItemId item = kNoItem;
};

TEST_F(ServerPropFormTest, NumberFieldsAreCheckedInOrderAndTheFirstBadOneStops) {
    struct Case {
        std::string tags, timeout, numbers;
        std::optional<Field> field;
        std::string message;
    };
    const std::string noInteger = "Please enter an integer.";
    // Bounds are inclusive: tags and numbers take 0 to 10000, and the time-out 1 to 600.
    // Surrounding spaces are accepted (" 7 "), while an empty field or trailing characters ("12x")
    // give the integer message instead of the range one.
    const Case cases[] = {
        {"0", "1", "0", std::nullopt, ""},
        {"10000", "600", "10000", std::nullopt, ""},
        {" 7 ", "60", "3", std::nullopt, ""},
        {"", "60", "0", Field::kTags, noInteger},
        {"10001", "60", "0", Field::kTags, "Please enter an integer between 0 and 10000."},
        {"-1", "60", "0", Field::kTags, "Please enter an integer between 0 and 10000."},
        {"0", "0", "0", Field::kTimeout, "Please enter an integer between 1 and 600."},
        {"0", "601", "0", Field::kTimeout, "Please enter an integer between 1 and 600."},
        {"0", "", "0", Field::kTimeout, noInteger},
        {"0", "12x", "0", Field::kTimeout, noInteger},
        {"0", "60", "", Field::kNumbers, noInteger},
        {"0", "60", "10001", Field::kNumbers, "Please enter an integer between 0 and 10000."},
        {"x", "0", "", Field::kTags, noInteger},  // the first bad field is the one reported
    };
    for (const Case& c : cases) {
        auto editor = Editor();
        ServerPropForm::Controls controls = editor->LoadControls();
        controls.tags = c.tags;
        controls.timeout = c.timeout;
        controls.numbers = c.numbers;
        // The regular expression is stored after the number fields, so its value shows how far
        // storing got: "changed" on success, and still the item's empty one when an earlier field
        // failed.
        controls.regExp = "changed";
        const auto error = editor->StoreControls(controls);
        SCOPED_TRACE(c.tags + "|" + c.timeout + "|" + c.numbers);
        // Presence must agree before error or field is dereferenced below.
        ASSERT_EQ(error.has_value(), c.field.has_value());
        if (!error) {
            EXPECT_EQ(editor->RegExp, "changed");
            continue;
        }
        EXPECT_EQ(error->field, *c.field);
        EXPECT_EQ(error->message, c.message);
        EXPECT_EQ(editor->RegExp, "") << "nothing after the bad field is taken";
    }
    // The time-out's arrows stop at 300, though up to 600 may be typed; 0 is reachable but refused.
    EXPECT_EQ(ServerPropForm::StepRange(Field::kTimeout), std::pair(0, 300));
    EXPECT_EQ(ServerPropForm::CheckRange(Field::kTimeout), std::pair(1, 600));
}

TEST_F(ServerPropFormTest, TheMethodAndThePageFormDecideWhatIsEnabled) {
    struct Case {
        int filtering, format;
        bool rule, searchText, tags, numbers, toggle;
    };
    // Filtering 0 enables search text, numbers and the toggle, and enables tags only with format
    // 1. Filtering 1 enables the rule alone and hides the toggle. The value -1 leaves only the
    // toggle enabled.
    const Case cases[] = {
        {0, 0, false, true, false, true, true},  {0, 1, false, true, true, true, true},
        {0, 2, false, true, false, true, true},  {1, 0, true, false, false, false, false},
        {1, 1, true, false, false, false, false}, {1, 2, true, false, false, false, false},
        {-1, 1, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        const ServerPropForm::Enabling e = ServerPropForm::EnablingFor(c.filtering, c.format);
        SCOPED_TRACE(std::to_string(c.filtering) + "/" + std::to_string(c.format));
        EXPECT_EQ(e.rule, c.rule);
        EXPECT_EQ(e.searchText, c.searchText);
        EXPECT_EQ(e.tags, c.tags);
        EXPECT_EQ(e.numbers, c.numbers);
        EXPECT_EQ(e.toggle, c.toggle);
    }

    // Opening: expanded exactly for the advanced search; choosing it keeps the lower part open.
    auto editor = Editor();
    EXPECT_FALSE(editor->Expanded());
    editor->OnAdvancedToggle();
    EXPECT_TRUE(editor->Expanded());
    editor->OnAdvancedToggle();
    editor->OnAdvancedSearch();
    EXPECT_TRUE(editor->Expanded());
    // Reopening with Filtering 1 starts expanded, whatever the toggle did before.
    editor->Filtering = 1;
    editor->OnInitDialog();
    EXPECT_TRUE(editor->Expanded());
}

TEST_F(ServerPropFormTest, EveryFieldGoesThroughTheControlsUnchangedForEachSeparatorFormat) {
    for (const SeparatorFormat& format : SeparatorFormats()) {
        // Every field gets a non-default value, including the range ends 600 and 10000, so a field
        // that LoadControls or StoreControls drops shows up as an inequality. The controls are
        // stored into a fresh form, so nothing left in the first editor can make the comparison
        // pass.
        ServerSettings s;
        s.URL = "http://127.0.0.1/q?s=[&symbol]&d=[&d]";
        s.Timeout = 600;
        s.TAUSEND = format.thousands;
        s.DECIMAL = format.decimal;
        s.Format = 2;
        s.Text_before_Value = "[&name] last:";
        s.Nr_HTML_before_Value = 10000;
        s.Numbers_before_Value = 4;
        s.NoCaseSensitiv = 0;
        s.Filtering = 1;
        s.RegExp = "[&symbol];[&quotation_close]";
        auto editor = Editor();
        editor->SetDefinition(s);
        const ServerPropForm::Controls shown = editor->LoadControls();
        EXPECT_EQ(shown.separatorRow, SeparatorFormatRow(format.thousands, format.decimal));
        ServerPropForm fresh(doc, item, dialogs);
        ASSERT_FALSE(fresh.StoreControls(shown).has_value());
        ServerSettings back;
        // The definition's name is not among the controls, so CopyDefinitionTo must leave it
        // alone; both sides get "kept" before they are compared.
        back.name = "kept";
        fresh.CopyDefinitionTo(back);
        s.name = "kept";
        EXPECT_EQ(back, s) << format.text;
    }

    // A pair no row shows leaves the list without a choice, which stores no thousands separator and ",".
    auto editor = Editor();
    editor->TAUSEND = "_";
    editor->DECIMAL = ".";
    const ServerPropForm::Controls shown = editor->LoadControls();
    EXPECT_EQ(shown.separatorRow, -1);
    ASSERT_FALSE(editor->StoreControls(shown).has_value());
    EXPECT_EQ(editor->TAUSEND, "");
    EXPECT_EQ(editor->DECIMAL, ",");
}

TEST_F(ServerPropFormTest, SaveAsWritesATemplateOrTheItemsOwnDefinitionAtOnce) {
    // Opened under the template name "Metals", which both the title and the Save As start name
    // use.
    auto editor = Editor("Metals");
    EXPECT_EQ(editor->Title(), "Server properties - [Metals]");
    EXPECT_EQ(editor->SaveAsStartName(), "Metals");
    editor->URL = "http://127.0.0.1/new/[&symbol]";
    editor->Timeout = 45;

    ASSERT_TRUE(editor->SaveAs("Precious"));
    EXPECT_EQ(editor->Title(), "Server properties - [Precious]");
    ServerSettings stored;
    LoadServerSettings("Precious", stored);
    EXPECT_EQ(stored.URL, "http://127.0.0.1/new/[&symbol]");
    EXPECT_EQ(stored.Timeout, 45);

    // Saving under Local() targets the item. With no template name left, the title falls back to
    // the editor's m_strName, the item's stored name becomes empty, and the document is marked
    // modified without any message.
    ASSERT_TRUE(editor->SaveAs(Local()));
    EXPECT_EQ(editor->m_strServerName, Local());
    EXPECT_EQ(editor->Title(), "Server properties - [Gold & Silver]");
    EXPECT_EQ(editor->SaveAsStartName(), "") << "a later Save As offers no name";
    const ServerSettings& own = doc.GetItem(item)->m_serverSettings;
    EXPECT_EQ(own.name, "");
    EXPECT_EQ(own.URL, "http://127.0.0.1/new/[&symbol]");
    EXPECT_EQ(own.Timeout, 45);
    EXPECT_EQ(own.RegExpQuotationIndex, 3) << "what the editor does not show stays";
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(dialogs.messages.empty());

    // Names the store refuses are told, and nothing changes.
    for (const std::string& refused : {std::string(), std::string("Metals\\Gold"), std::string("Tab\tName"),
                                       std::string(1024, 'n')}) {
        // Messages are cleared on each round so that exactly one refusal is counted per name. The
        // names cover empty, a backslash, a tab and 1024 characters.
        dialogs.messages.clear();
        EXPECT_FALSE(editor->SaveAs(refused));
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_NE(dialogs.messages[0].find("cannot be a template name"), std::string::npos);
        EXPECT_EQ(editor->m_strServerName, Local());
    }
    // Only "Precious" is in the store afterwards: neither the save into the item nor any refused
    // name reached the template list.
    std::vector<std::string> names;
    EnumServerNames(names);
    EXPECT_EQ(names, std::vector<std::string>{"Precious"});
}

TEST_F(ServerPropFormTest, TheSaveAsChoiceAndItsNameChecks) {
    // The form gets the current template name, but its default choice is the item's own
    // definition, whose name is Local() whatever m_strName holds.
    SaveServerPropForm form("Metals");
    EXPECT_EQ(form.m_nChoice, SaveServerPropForm::kItemSpecific) << "the item's own definition comes first";
    EXPECT_FALSE(form.CheckOk().has_value());
    EXPECT_EQ(form.ChosenName(), Local()) << "whatever the combo shows";
    form.m_nChoice = SaveServerPropForm::kTemplate;
    EXPECT_EQ(form.ChosenName(), "Metals");
    // The checks are on m_strName, so they apply only to the template choice. Empty names,
    // backslashes and line breaks are refused with the same message that SaveAs shows.
    for (const std::string& refused : {std::string(), std::string("a\\b"), std::string("a\nb")}) {
        form.m_strName = refused;
        ASSERT_TRUE(form.CheckOk().has_value());
        EXPECT_NE(form.CheckOk()->find("cannot be a template name"), std::string::npos);
    }

    // The names are saved out of order and in mixed case; TemplateNames returns them sorted
    // without regard to case.
    ASSERT_TRUE(SaveServerSettings("zinc", ServerSettings()));
    ASSERT_TRUE(SaveServerSettings("Copper", ServerSettings()));
    ASSERT_TRUE(SaveServerSettings("aluminium", ServerSettings()));
    EXPECT_EQ(SaveServerPropForm::TemplateNames(), (std::vector<std::string>{"aluminium", "Copper", "zinc"}));
}

TEST_F(ServerPropFormTest, TheBrowserGetsTheAddressAnUpdateFetches) {
    auto editor = Editor();
    editor->URL = "http://127.0.0.1/q?n=[&name]&s=[&symbol]&y=[&y]";
    // [&name] takes the editor's "Gold & Silver", not the item's "Gold". Spaces become %20 while
    // the ampersand stays, [&symbol] becomes GLD, and [&y] becomes the year of the given date,
    // 2024.
    EXPECT_EQ(editor->WebPageAddress(tw::DateTime(2024, 6, 14, 17, 30, 0)),
              "http://127.0.0.1/q?n=Gold%20&%20Silver&s=GLD&y=2024");
}

TEST_F(ServerPropFormTest, TestDownloadsWithTheEditorsValuesAndStoresNothing) {
    // Proxy variables are cleared so the request goes straight to the local test server.
    tw::test::ClearProxyEnvironment();
    tw::test::TestHttpServer server;
    // The server answers only this path, so one request counted there shows that [&symbol] was
    // replaced with GLD.
    server.SetResponse("/edited/GLD", tw::test::TestResponse::Ok("<b>Spot</b> 1.923,40"));
    auto editor = Editor();
    ServerPropForm::Controls c = editor->LoadControls();
    c.url = server.Url("/edited/[&symbol]");
    c.textBefore = "Spot";
    c.format = 1;
    c.tags = "1";
    c.filtering = 0;
    // Separator row 0, shown as 9.999,99, is what lets "1.923,40" read as 1923.40.
    c.separatorRow = 0;
    ASSERT_FALSE(editor->StoreControls(c).has_value());
    editor->TestStandardSearch();
    // TestStandardSearch runs on the document's download threads. WaitIdle blocks until they
    // finish, after which the frame's last final record holds the result.
    ASSERT_TRUE(doc.GetDownloadThreads().WaitIdle(std::chrono::seconds(30)));

    const std::unique_ptr<DownloadStatusRecord> result = frame.TakeLastFinalRecord();
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->m_bReport);
    ASSERT_EQ(result->m_nState, DOWNLOAD_FINISHED);
    ASSERT_NE(result->m_pKurs, nullptr);
    EXPECT_DOUBLE_EQ(result->m_pKurs->m_dClose, 1923.40);
    EXPECT_EQ(server.RequestCount("/edited/GLD"), 1u);
    // The fixture's own URL survives and no quotation was added, so StoreControls and the test
    // download changed only the editor.
    EXPECT_EQ(doc.GetItem(item)->m_serverSettings.URL, "http://own.example/[&symbol]");
    EXPECT_TRUE(doc.GetItem(item)->IsQuotationListEmpty());
}

// ---------------------------------------------------------------- the General page's Edit

class GeneralPageEditTest : public ServerPropFormTest {
protected:
    GeneralPageForm& Open() {
        // Opens the General page alone on a sheet for an ordinary item, with values read from the
        // item. The sheet stays in the fixture so tests can collect its values afterwards.
        return tw::test::OpenOnePage<GeneralPageForm>(sheet, ItemSheetContext{&doc, item, ItemKind::kOrdinary, -1},
                                                      ReadItemSheetValues(*doc.GetItem(item)), &dialogs);
    }
    // The page of the item that names the template "Metals", an editor filled from it.
    GeneralPageForm& OpenOnMetals(ServerPropForm& editor) {
        ServerSettings metals;
        metals.URL = "http://127.0.0.1/metals";
        // The template must be in the store before the page opens, because PrepareEditor then
        // fills the editor from it rather than from the item's own URL.
        EXPECT_TRUE(SaveServerSettings("Metals", metals));
        doc.GetItem(item)->m_serverSettings.name = "Metals";
        GeneralPageForm& page = Open();
        page.PrepareEditor(editor);
        return page;
    }
    std::unique_ptr<ItemSheetForm> sheet;
};

TEST_F(GeneralPageEditTest, TheOwnDefinitionTakesTheEditedValuesOnOkOnly) {
    GeneralPageForm& page = Open();
    ServerPropForm editor(doc, item, dialogs);
    page.PrepareEditor(editor);
    EXPECT_EQ(editor.m_strServerName, Local());
    EXPECT_EQ(editor.URL, "http://own.example/[&symbol]");
    EXPECT_EQ(editor.m_strName, "Gold");
    editor.URL = "http://127.0.0.1/edited";

    // Cancel (false) leaves the sheet's server values as they were. OK copies the editor's
    // definition with an empty name, because the editor holds the item's own definition, and asks
    // no question.
    page.TakeEditor(editor, false);
    EXPECT_EQ(sheet->CollectValues().server.URL, "http://own.example/[&symbol]");
    page.TakeEditor(editor, true);
    EXPECT_EQ(sheet->CollectValues().server.URL, "http://127.0.0.1/edited");
    EXPECT_EQ(sheet->CollectValues().server.name, "");
    EXPECT_TRUE(dialogs.questions.empty());
}

TEST_F(GeneralPageEditTest, ATemplateIsWrittenOnlyWhenTheUserAgreesButThePageFollowsTheEditorsName) {
    ServerPropForm editor(doc, item, dialogs);
    GeneralPageForm& page = OpenOnMetals(editor);
    EXPECT_EQ(editor.URL, "http://127.0.0.1/metals");
    editor.URL = "http://127.0.0.1/edited";
    ASSERT_TRUE(editor.SaveAs("Metals 2"));  // Save As wrote the copy at once

    // Answering No leaves "Metals" with its old URL and "Metals 2" with the copy Save As wrote.
    // The page still switches its template name to "Metals 2" and lists it.
    dialogs.yesNoAnswer = false;
    page.TakeEditor(editor, true);
    EXPECT_EQ(dialogs.questions.back(),
              "Are you sure you want to save modifications to server settings template\n\"Metals 2\"?");
    EXPECT_EQ(page.ControlValues().templateName, "Metals 2");
    EXPECT_NE(std::find(page.TemplateEntries().begin(), page.TemplateEntries().end(), "Metals 2"),
              page.TemplateEntries().end());
    ServerSettings stored;
    LoadServerSettings("Metals", stored);
    EXPECT_EQ(stored.URL, "http://127.0.0.1/metals");

    // Pointing the editor back at "Metals" and answering Yes writes the edited URL into that
    // template.
    editor.m_strServerName = "Metals";
    dialogs.yesNoAnswer = true;
    page.TakeEditor(editor, true);
    LoadServerSettings("Metals", stored);
    EXPECT_EQ(stored.URL, "http://127.0.0.1/edited");
}

TEST_F(GeneralPageEditTest, WhatSaveAsPutIntoTheItemStaysAfterCancelAndTheSheetsOk) {
    ServerPropForm editor(doc, item, dialogs);
    GeneralPageForm& page = OpenOnMetals(editor);
    editor.URL = "http://127.0.0.1/own";
    ASSERT_TRUE(editor.SaveAs(Local()));

    // Save As under Local() has already written the item. Cancel leaves the page's template name
    // at Local(), and applying the sheet keeps the URL from Save As with an empty template name.
    page.TakeEditor(editor, false);
    EXPECT_EQ(page.ControlValues().templateName, Local());
    ApplyItemSheetValues(doc, item, sheet->CollectValues());
    const CSekuro* saved = doc.GetItem(item);
    EXPECT_EQ(saved->m_serverSettings.name, "");
    EXPECT_EQ(saved->m_serverSettings.URL, "http://127.0.0.1/own");
}

}  // namespace
