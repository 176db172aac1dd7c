// The rules of the historical-import pages without their widgets: which template the source page
// selects, when the import page may download, its two steps, Finish, Back, Delete, Save As and viewing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "platform/TempFiles.h"
#include "retrieval/DownloadRecords.h"
#include "retrieval/ImportForms.h"
#include "support/DocumentFakes.h"
#include "support/ScratchFolder.h"
#include "support/TestHttpServer.h"

namespace {

using namespace std::chrono_literals;
using tw::DateTime;
using tw::test::ScratchFolder;

// FakePort answers the form's requests to the user from fields the test sets beforehand, and it
// records each request so the test can check what was asked, offered, opened or shown.
class FakePort : public IImportPort {
public:
    // Joins filter and start with "|" so one string holds both, e.g. "All Files
    // (*)|/data/old.csv". It returns whatever `path` holds, even an empty string.
    std::string AskOpenPath(const std::string& filter, const std::string& start) override {
        askedPaths.push_back(filter + "|" + start);
        return path;
    }
    // Keeps the offered names for later checks. While answerName is empty it answers like a
    // cancelled dialog, returning false and leaving `name` untouched.
    bool AskTemplateName(const std::vector<std::string>& offered, std::string& name) override {
        offeredNames = offered;
        if (!answerName) return false;
        name = *answerName;
        return true;
    }
    // Only records the path and reports success, so a test sees which copy a viewer would have
    // been given.
    bool OpenFile(const std::string& p) override {
        opened.push_back(p);
        return true;
    }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }

    std::string path;
    // Left empty, the name dialog counts as cancelled. Set to "", it counts as confirmed with an
    // empty name.
    std::optional<std::string> answerName;
    std::vector<std::string> askedPaths, offeredNames, opened, messages;
};

// The template's "'" or "." separators pick a separator row. Format 2 comes back as m_nConversion
// 2, and NoCaseSensitiv 0 comes back as m_bIgnoreCase false, as the separator test checks.
ImportServerSettings Template(const std::string& url, const std::string& thousands, const std::string& decimal) {
    ImportServerSettings s;
    s.URL = url;
    s.TAUSEND = thousands;
    s.DECIMAL = decimal;
    s.Format = 2;
    s.NoCaseSensitiv = 0;
    s.RegExp = "[&year]-[&month]-[&day];[&quotation_close]";
    return s;
}

class ImportFormTest : public tw::test::DocumentFixture {
protected:
    // The registry and the temp base are pointed at scratch folders, and proxy settings are
    // cleared from the environment. The global abort flag is reset because an earlier test may
    // have left it set.
    ImportFormTest() {
        tw::SetRegistryForTesting(std::make_unique<tw::RegistryStore>(m_dir.File("registry.reg")));
        tw::SetTempBaseForTesting(m_temp.Path());
        tw::test::ClearProxyEnvironment();
        g_bAbortDownloads = false;
    }
    // The form goes first and the download threads are stopped before the private temp folder is
    // checked. So every test must end with OnEnd and DeleteFiles, or the check fails with "files
    // left behind".
    ~ImportFormTest() override {
        form.reset();
        Doc().StopDownloadThreads();
        EXPECT_EQ(ScratchFolder::Entries(tw::PrivateTempDir()), std::vector<std::string>()) << "files left behind";
        tw::SetTempBaseForTesting("");
        tw::SetRegistryForTesting(nullptr);
    }

    // The form is built on first use. A test can therefore store templates before the form exists.
    ImportForm& Form() {
        if (!form) form = std::make_unique<ImportForm>(Doc());
        return *form;
    }
    // A local quotation list the import page can load.
    std::string LocalList() {
        const std::string path = m_dir.File("list.csv");
        tw::test::WriteFileText(path, "2021-03-01;10.5\n");
        return "file://" + path;
    }
    // The form with a local file of `text` loaded.
    ImportForm& Loaded(const std::string& text) {
        // Writes the text, opens the form and starts the download, then hands over records until
        // the download ends. The returned form has the page loaded unless the download failed.
        const std::string path = m_dir.File("list.csv");
        tw::test::WriteFileText(path, text);
        ImportForm& f = Form();
        f.m_strURL = "file://" + path;
        f.Open(sink, &port);
        f.OnStart();
        Pump();
        return f;
    }
    // Hands the download's records to the form until it has ended.
    ImportForm::Outcome Pump() {
        // Returns the first outcome other than kStay, which means the dialog ends. It returns
        // kStay when the download ends and the form stays open. An empty pop after 30 s counts as
        // a hung download and fails the test instead of blocking.
        while (Form().Downloading()) {
            std::unique_ptr<ImportDownloadRecord> record = sink->WaitPop(30s);
            if (!record) {
                ADD_FAILURE() << "the download never ended";
                break;
            }
            const ImportForm::Outcome outcome = Form().OnRecord(std::move(record));
            if (outcome != ImportForm::Outcome::kStay) return outcome;
        }
        return ImportForm::Outcome::kStay;
    }

    ScratchFolder m_dir;
    ScratchFolder m_temp;
    FakePort port;
    // The record queue handed to Open; Pump pops the download's records from it.
    std::shared_ptr<tw::QueueSink<ImportDownloadRecord>> sink = std::make_shared<tw::QueueSink<ImportDownloadRecord>>();
    std::unique_ptr<ImportForm> form;
};

// The stored name only has to begin the template's name, in any case: "yahoo" selects "Yahoo
// Finance". Unknown or empty names fall to "-- New --", and only a template with SymbolInfo gets a
// note.
TEST_F(ImportFormTest, TheSourcePageSelectsTheTemplateThatBeginsWithTheStoredNameInAnyCase) {
    ImportServerSettings stooq;
    stooq.SymbolInfo = "Use the ticker with its market, e.g. bas.de";
    ASSERT_TRUE(SaveImportServerSettings("Yahoo Finance", ImportServerSettings{}));
    ASSERT_TRUE(SaveImportServerSettings("Stooq Daily", stooq));
    // Writes SymbolInfo straight into the template's registry key as well, under
    // ImportServer/Stooq Daily.
    ASSERT_TRUE(tw::Registry().SetString(tw::RegPath::Root().Child("ImportServer").Child("Stooq Daily"),
                                         "SymbolInfo", stooq.SymbolInfo));
    struct Case {
        const char* stored;
        const char* chosen;
        const char* note;
    };
    const Case cases[] = {
        {"yahoo", "Yahoo Finance", ""},
        {"STOOQ daily", "Stooq Daily", "For server \"Stooq Daily\" Use the ticker with its market, e.g. bas.de"},
        {"Unknown", "-- New --", ""},
        {"", "-- New --", ""},
    };
    for (const Case& c : cases) {
        ImportSourceForm source;
        source.m_strTemplateName = c.stored;
        source.Open();
        // "-- New --" heads the list and the names follow alphabetically, not in the order they
        // were saved.
        EXPECT_EQ(source.Templates(), (std::vector<std::string>{"-- New --", "Stooq Daily", "Yahoo Finance"}));
        EXPECT_EQ(source.m_strTemplateName, c.chosen) << c.stored;
        // The selected index and the chosen name must agree.
        EXPECT_EQ(source.Templates()[static_cast<size_t>(source.SelectedTemplate())], c.chosen);
        EXPECT_EQ(source.Note(), c.note) << c.stored;
    }

    // A local-file source enables only the file controls. The file dialog starts at the current
    // path and its answer replaces that path.
    ImportSourceForm source;
    source.m_strFilePath = "/data/old.csv";
    source.SetSource(ImportSourceForm::kLocalFile);
    EXPECT_TRUE(source.FileControlsEnabled());
    EXPECT_FALSE(source.InternetControlsEnabled());
    port.path = "/data/new.csv";
    source.OnFilePath(port);
    EXPECT_EQ(port.askedPaths, std::vector<std::string>{"All Files (*)|/data/old.csv"});
    EXPECT_EQ(source.m_strFilePath, "/data/new.csv");
}

TEST_F(ImportFormTest, OnlyAnHttpHttpsOrFileAddressLongerThanSevenCharactersCanBeLoaded) {
    struct Case {
        const char* url;
        bool usable;
    };
    const Case cases[] = {
        {"http://", false},         {"http://x", true},       {"  https://q.example/x  ", true},
        {"file:///tmp/a.csv", true}, {"ftp://host/list", false}, {"HTTP://host/list", false},
        {"", false},
    };
    ImportForm& f = Form();
    f.Open(sink, &port);
    for (const Case& c : cases) {
        f.OnUrlChanged(c.url);
        // Start and Finish follow whether the address is usable. OK and View stay off until a page
        // is loaded.
        EXPECT_EQ(f.StartEnabled(), c.usable) << c.url;
        EXPECT_EQ(f.FinishVisible(), c.usable) << c.url;
        EXPECT_TRUE(f.StartVisible());
        EXPECT_FALSE(f.OkVisible());
        EXPECT_FALSE(f.ViewEnabled());
    }
}

// With no template the page shows row 3. A template with "'" and "," selects row 5. With "#" and
// ";", which no row shows, the row is -1 and the separators read as "" and ",".
TEST_F(ImportFormTest, ATemplateFillsThePageAndItsSeparatorsSelectTheirRow) {
    ImportForm& f = Form();
    EXPECT_EQ(f.SeparatorRow(), 3) << "the page starts with \" 9999.99\"";
    f.LoadTemplate(Template("http://q.example/[&symbol]", "'", ","));
    f.Open(sink, &port);
    EXPECT_EQ(f.SeparatorRow(), 5) << "9'999,99";
    EXPECT_EQ(f.m_nConversion, 2);
    EXPECT_FALSE(f.m_bIgnoreCase);
    EXPECT_EQ(f.m_formatHistory, std::vector<std::string>{"[&year]-[&month]-[&day];[&quotation_close]"});

    f.LoadTemplate(Template("http://q.example/", "#", ";"));
    f.Open(sink, &port);
    EXPECT_EQ(f.SeparatorRow(), -1) << "no row shows a pair the table does not have";
    EXPECT_EQ(f.m_strThousands, "") << "and what no row shows is read as none and \",\"";
    EXPECT_EQ(f.m_strDecimal, ",");
}

// Start is disabled while the download runs, and a loaded page shows OK and enables View. The
// first Back returns to the first step and clears the status. The second Back ends the dialog with
// kEndCancel and sets Back() to mark a return to the source page.
TEST_F(ImportFormTest, NextLoadsThePageAndBackReturnsToTheFirstStepThenToTheSourcePage) {
    ImportForm& f = Form();
    f.m_strURL = LocalList();
    ASSERT_EQ(f.Open(sink, &port), ImportForm::Outcome::kStay);
    ASSERT_EQ(f.OnStart(), ImportForm::Outcome::kStay);
    EXPECT_FALSE(f.StartEnabled()) << "one download at a time";
    EXPECT_EQ(Pump(), ImportForm::Outcome::kStay) << "Next > leaves the choice to the user";
    EXPECT_TRUE(f.Loaded());
    EXPECT_TRUE(f.OkVisible());
    EXPECT_FALSE(f.StartVisible());
    EXPECT_TRUE(f.ViewEnabled());
    EXPECT_EQ(tw::test::ReadFileText(f.ResultFile()), "2021-03-01;10.5\n");

    EXPECT_EQ(f.OnBack(), ImportForm::Outcome::kStay);
    EXPECT_FALSE(f.Loaded());
    EXPECT_TRUE(f.StartVisible());
    EXPECT_FALSE(f.ViewEnabled());
    EXPECT_EQ(f.StatusText(), "");
    EXPECT_FALSE(f.Back());
    EXPECT_EQ(f.OnBack(), ImportForm::Outcome::kEndCancel);
    EXPECT_TRUE(f.Back());
    f.OnEnd();
    f.DeleteFiles();
}

// With m_bFinish set, Open starts the download itself, hides Finish and ends with kEndOk as soon
// as the records are in. In the second half the flag is cleared, so the form stays loaded until
// OnNextOk, and the flag stays false.
TEST_F(ImportFormTest, FinishImportsAsSoonAsThePageIsLoaded) {
    ImportForm& f = Form();
    f.m_strURL = LocalList();
    f.m_bFinish = true;  // "Finish" on the source page
    ASSERT_EQ(f.Open(sink, &port), ImportForm::Outcome::kStay);
    EXPECT_TRUE(f.Downloading()) << "opening acts as Finish";
    EXPECT_FALSE(f.FinishVisible());
    EXPECT_EQ(Pump(), ImportForm::Outcome::kEndOk);
    EXPECT_TRUE(f.m_bFinish);

    // Next > on the second step clears the flag: the import shows what it found.
    f.m_bFinish = false;
    f.Open(sink, &port);
    f.OnStart();
    EXPECT_EQ(Pump(), ImportForm::Outcome::kStay);
    EXPECT_EQ(f.OnNextOk(), ImportForm::Outcome::kEndOk);
    EXPECT_FALSE(f.m_bFinish);
    f.OnEnd();
    f.DeleteFiles();
}

// The server holds its reply at the gate "held". Once the request waits there, the address changes
// and Start comes back at once.
TEST_F(ImportFormTest, ChangingTheAddressDropsTheDownloadThatRuns) {
    tw::test::TestHttpServer server;
    tw::test::TestResponse held = tw::test::TestResponse::Ok("2021-03-01;10.5\n");
    held.gate = "held";
    server.SetResponse("/list", held);
    ImportForm& f = Form();
    f.m_strURL = server.Url("/list");
    f.Open(sink, &port);
    f.OnStart();
    ASSERT_TRUE(server.WaitForGate("held", 30s));
    f.OnUrlChanged(server.Url("/other"));
    EXPECT_TRUE(f.StartEnabled());
    server.OpenGate("held");
    // Waiting until the threads are idle puts every late record in the queue before it is drained.
    // Each late record must be ignored: the result is kStay, nothing is loaded and there is no
    // result file.
    ASSERT_TRUE(Doc().GetDownloadThreads().WaitIdle(30s));
    while (auto late = sink->TryPop()) EXPECT_EQ(f.OnRecord(std::move(late)), ImportForm::Outcome::kStay);
    EXPECT_FALSE(f.Loaded());
    EXPECT_EQ(f.ResultFile(), "");
}

// The pseudo-templates "-- Local File --" and "-- New --" cannot be deleted, and OnDelete leaves
// them alone. Deleting "Mine" ends the dialog with Back set, and the store is left empty.
TEST_F(ImportFormTest, DeleteRemovesTheTemplateAndShowsTheSourcePageAgain) {
    ASSERT_TRUE(SaveImportServerSettings("Mine", Template("http://q.example/", ".", ",")));
    ImportForm& f = Form();
    for (const char* label : {"-- Local File --", "-- New --"}) {
        f.m_strTemplateLabel = label;
        EXPECT_FALSE(f.DeleteEnabled()) << label;
        EXPECT_EQ(f.OnDelete(), ImportForm::Outcome::kStay) << label;
    }
    f.m_strTemplateLabel = "Mine";
    f.Open(sink, &port);
    EXPECT_TRUE(f.DeleteEnabled());
    EXPECT_EQ(f.OnDelete(), ImportForm::Outcome::kEndCancel);
    EXPECT_TRUE(f.Back());
    std::vector<std::string> names;
    EnumImportServerNames(names);
    EXPECT_TRUE(names.empty());
}

// The store starts with "Zeta" only. Names that are empty, contain a backslash or contain a
// control character are refused with a message, and nothing new is stored.
TEST_F(ImportFormTest, SaveAsStoresThePageUnderANameTheStoreTakes) {
    ASSERT_TRUE(SaveImportServerSettings("Zeta", ImportServerSettings{}));
    ImportForm& f = Form();
    f.m_strTemplateLabel = "-- New --";
    f.m_strURL = "http://q.example/[&symbol]?a=[&year_begin]";
    f.SetSeparatorRow(4);  // 9'999.99
    f.SetConversion(1);
    f.m_bIgnoreCase = false;
    f.m_strDataFormat = "[&day].[&month].[&year] [&quotation_close]";
    f.Open(sink, &port);

    for (const char* refused : {"", "Back\\slash", "Bell\a"}) {
        port.answerName = refused;
        f.OnSaveAs();
        ASSERT_EQ(port.messages.size(), 1u) << refused;
        EXPECT_NE(port.messages.back().find("cannot be the name of a template"), std::string::npos);
        port.messages.clear();
    }
    std::vector<std::string> names;
    EnumImportServerNames(names);
    EXPECT_EQ(names, std::vector<std::string>{"Zeta"});

    // Saving as "Alpha" offers the existing names, relabels the form and stores the page. Row 4
    // becomes TAUSEND "'" and DECIMAL ".", conversion 1 becomes Format 1, and m_bIgnoreCase false
    // becomes NoCaseSensitiv 0.
    port.answerName = "Alpha";
    f.OnSaveAs();
    EXPECT_EQ(port.offeredNames, std::vector<std::string>{"Zeta"});
    EXPECT_TRUE(port.messages.empty());
    EXPECT_EQ(f.m_strTemplateLabel, "Alpha");
    ImportServerSettings saved;
    LoadImportServerSettings("Alpha", saved);
    EXPECT_EQ(saved.URL, "http://q.example/[&symbol]?a=[&year_begin]");
    EXPECT_EQ(saved.TAUSEND, "'");
    EXPECT_EQ(saved.DECIMAL, ".");
    EXPECT_EQ(saved.Format, 1);
    EXPECT_EQ(saved.NoCaseSensitiv, 0);
    EXPECT_EQ(saved.RegExp, "[&day].[&month].[&year] [&quotation_close]");
}

// OnView(true) opens a .html copy and OnView(false) a .txt copy. Each copy sits beside the page
// with the same stem and content, and ResultFile stays unchanged. DeleteFiles removes the copies
// too.
TEST_F(ImportFormTest, ViewingCopiesThePageBesideItWithTheViewersExtension) {
    ImportForm& f = Form();
    f.m_strURL = LocalList();
    f.Open(sink, &port);
    f.OnStart();
    Pump();
    f.SetConversion(ImportDownload::kTextOnly);
    const std::string page = f.ResultFile();
    f.OnView(true);
    f.OnView(false);
    ASSERT_EQ(port.opened.size(), 2u);
    for (const std::string& copy : port.opened) {
        EXPECT_EQ(std::filesystem::path(copy).parent_path(), std::filesystem::path(page).parent_path());
        EXPECT_EQ(std::filesystem::path(copy).stem(), std::filesystem::path(page).stem());
        EXPECT_EQ(tw::test::ReadFileText(copy), tw::test::ReadFileText(page));
    }
    EXPECT_EQ(std::filesystem::path(port.opened[0]).extension(), ".html");
    EXPECT_EQ(std::filesystem::path(port.opened[1]).extension(), ".txt");
    EXPECT_EQ(f.ResultFile(), page) << "the import reads the page itself";
    f.OnEnd();
    f.DeleteFiles();
    for (const std::string& copy : port.opened) EXPECT_FALSE(tw::test::FileExists(copy));
}

// A copy cut short (here by the file size limit, under which the program lives on, its writes failing) is no
// copy: it goes, and the viewer is not opened on it.
TEST_F(ImportFormTest, ACopyCutShortGoesAndIsNotViewed) {
    // 64 KiB of padding puts the copy well past the 16 KiB file size limit set below.
    ImportForm& f = Loaded("2021-03-01;10.5\n" + std::string(64 << 10, ' '));
    ASSERT_TRUE(f.ViewEnabled());
    {
        // SIGXFSZ is ignored so that writing past the limit fails with an error instead of ending
        // the process. The old handler is kept to be restored.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        struct sigaction before {};
        ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &before), 0);
        rlimit limit{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
        // Only the soft limit drops to 16 KiB. The hard limit stays, so the old limit can be set
        // again afterwards.
        const rlimit small{16 << 10, limit.rlim_max};
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        f.OnView(true);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::sigaction(SIGXFSZ, &before, nullptr);
    }
    // No viewer is opened, the message carries the system's error text, and the partial .html copy
    // has been removed.
    EXPECT_TRUE(port.opened.empty());
    EXPECT_EQ(port.messages, std::vector<std::string>{"The file could not be shown: File too large"});
    EXPECT_FALSE(tw::test::FileExists(std::filesystem::path(f.ResultFile()).replace_extension(".html").string()));
    f.OnEnd();
    f.DeleteFiles();
}

TEST_F(ImportFormTest, ACopyThatBeginsAsALauncherIsNotViewed) {
    ImportForm& f = Loaded("[Desktop Entry]\nType=Application\nExec=touch ran\n2021-03-01;10.5\n");
    ASSERT_TRUE(f.ViewEnabled());
    f.OnView(true);
    EXPECT_TRUE(port.opened.empty());
    const std::string copy = std::filesystem::path(f.ResultFile()).replace_extension(".html").string();
    EXPECT_EQ(port.messages, std::vector<std::string>{"Only web pages (http:// or https://) and local files that are "
                                                      "no programs (file://) can be opened:\nfile://" + copy});
    f.OnEnd();
    f.DeleteFiles();
}

}  // namespace
