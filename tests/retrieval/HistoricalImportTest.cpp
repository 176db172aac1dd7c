// The import of historical quotations over several items with the pages answered by a script: which
// items are offered, Cancel on either page, starting over after Back or a failed import, and what the
// source page hands to the import page.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "platform/Spawn.h"
#include "platform/TempFiles.h"
#include "resources/Strings.h"
#include "retrieval/DownloadRecords.h"
#include "retrieval/HistoricalImport.h"
#include "support/DocumentFakes.h"
#include "support/RegExpClock.h"
#include "support/ScratchFolder.h"
#include "support/ScriptedImport.h"
#include "support/TestHttpServer.h"

namespace {

using namespace std::chrono_literals;
using tw::DateTime;
using tw::test::ScratchFolder;
using tw::test::TestResponse;

// A data format that backtracks some milliseconds on each of these lines before it reads it.
constexpr const char* kSlowFormat = "[&year]-[&month]-[&day];[&quotation_close];((a|aa)+c|a)";
std::string SlowLines() {
    std::string lines;
    for (int day = 10; day <= 28; ++day) {
        for (int i = 0; i < 10; ++i) {
            lines += tw::FormatText("2021-02-%02d;%i.5;", day, i) + std::string(28, 'a') + "\n";
        }
    }
    return lines;
}

class CountingRangeDialog : public IImportRangeDialog {
public:
    bool Show(const Request&, DateTime&, DateTime&) override {
        ++shown;
        return true;
    }
    int shown = 0;
};

using ScriptedDialogs = tw::test::ScriptedImportDialogs;

class HistoricalImportTest : public tw::test::DocumentFixture {
protected:
    HistoricalImportTest() {
        tw::SetRegistryForTesting(std::make_unique<tw::RegistryStore>(m_dir.File("registry.reg")));
        tw::SetTempBaseForTesting(m_temp.Path());
        hooks.importRange = &range;
    }
    ~HistoricalImportTest() override {
        import.reset();
        Doc().StopDownloadThreads();
        EXPECT_EQ(ScratchFolder::Entries(tw::PrivateTempDir()), std::vector<std::string>()) << "files left behind";
        tw::SetTempBaseForTesting("");
        tw::SetRegistryForTesting(nullptr);
    }

    CHistoricalImport& Import() {
        if (!import) {
            import = std::make_unique<CHistoricalImport>(Doc());
            import->SetDialogs(&dialogs);
            import->SetInitialChoices(DateTime(2021, 3, 10, 12, 0, 0));
            import->ImportPage().m_strDataFormat = "[&year]-[&month]-[&day];[&quotation_close]";
        }
        return *import;
    }
    ItemId AddItem(const std::string& name, const std::string& symbol) {
        const ItemId id = Add(name);
        Item(id).m_strSymbol = symbol;
        return id;
    }
    // A local list of one quotation with the close `close`, dated within the initial time frame.
    std::string List(const std::string& name, double close) {
        const std::string path = m_dir.File(name);
        tw::test::WriteFileText(path, tw::FormatText("2021-03-01;%.1f\n", close));
        return path;
    }

    static ScriptedDialogs::SourceStep LocalFile(const std::string& path, bool finish = false) {
        return ScriptedDialogs::LocalFile(path, finish);
    }
    ScriptedDialogs::ImportStep LoadAndGoOn() { return dialogs.LoadAndGoOn(); }
    static ScriptedDialogs::ImportStep GoBack() {
        return [](ImportForm& f) { return f.OnBack() != ImportForm::Outcome::kEndCancel; };
    }

    std::vector<double> Closes(ItemId id) { return DocumentFixture::Closes(Doc().GetQuotationListCopy(id)); }

    ScratchFolder m_dir;
    ScratchFolder m_temp;
    CountingRangeDialog range;
    ScriptedDialogs dialogs;
    std::unique_ptr<CHistoricalImport> import;
};

TEST_F(HistoricalImportTest, ThreeItemsWithCancelOnTheSecond) {
    enum Cancel { kSourcePage, kImportPage, kWindowCloses };
    struct Case {
        const char* name;
        Cancel cancel;
        std::vector<std::string> titlesShown;
        std::vector<double> closesOfC;
    };
    const Case cases[] = {
        {"Cancel on the source page ends the import", kSourcePage,
         {"Import historical quotations for \"A\"", "Import historical quotations for \"B\""}, {}},
        {"Cancel on the import page skips the item", kImportPage,
         {"Import historical quotations for \"A\"", "Import historical quotations for \"B\"",
          "Import historical quotations for \"C\""},
         {3.0}},
        {"the closing window cancels the import page and ends the import", kWindowCloses,
         {"Import historical quotations for \"A\"", "Import historical quotations for \"B\""}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc.reset();
        import.reset();
        dialogs = ScriptedDialogs();
        const ItemId a = AddItem("A", "AA"), b = AddItem("B", "BB"), cItem = AddItem("C", "CC");
        dialogs.sources = {LocalFile(List("a.csv", 1))};
        dialogs.imports = {LoadAndGoOn()};
        if (c.cancel == kSourcePage) {
            dialogs.sources.push_back([](ImportSourceForm&) { return false; });
        } else {
            dialogs.sources.push_back(LocalFile(List("b.csv", 2)));
            dialogs.imports.push_back([this, c](ImportForm&) {
                dialogs.stopped = c.cancel == kWindowCloses;
                return false;
            });
            if (c.cancel == kImportPage) {
                dialogs.sources.push_back(LocalFile(List("c.csv", 3)));
                dialogs.imports.push_back(LoadAndGoOn());
            }
        }
        Import().Run([&] { return std::vector<ItemId>{a, b, cItem}; });
        EXPECT_EQ(dialogs.titles, c.titlesShown);
        EXPECT_EQ(Closes(a), std::vector<double>{1.0});
        EXPECT_EQ(Closes(b), std::vector<double>{});
        EXPECT_EQ(Closes(cItem), c.closesOfC);
        EXPECT_TRUE(dialogs.sources.empty() && dialogs.imports.empty()) << "every scripted page was shown";
    }
}

TEST_F(HistoricalImportTest, BackOrAFailedImportStartsOverThenTheFirstRunGoesOn) {
    const ItemId a = AddItem("A", "AA"), b = AddItem("B", "BB");
    const std::string empty = m_dir.File("empty.csv");
    tw::test::WriteFileText(empty, "no quotations here\n");
    dialogs.sources = {LocalFile(List("a.csv", 1)),     // A: Back on the import page
                       LocalFile(empty),                 // A again: nothing found
                       LocalFile(List("a.csv", 1)),     // A once more
                       LocalFile(List("b.csv", 2)),     // B
                       LocalFile(List("b2.csv", 5))};   // B, as the first run goes on
    dialogs.imports = {GoBack(), LoadAndGoOn(), LoadAndGoOn(), LoadAndGoOn(), LoadAndGoOn()};
    Import().Run([&] { return std::vector<ItemId>{a, b}; });
    const std::string ta = "Import historical quotations for \"A\"", tb = "Import historical quotations for \"B\"";
    EXPECT_EQ(dialogs.titles, (std::vector<std::string>{ta, ta, ta, tb, tb, tb}));
    EXPECT_EQ(Closes(a), std::vector<double>{1.0});
    EXPECT_EQ(Closes(b), std::vector<double>{5.0}) << "the same day, imported twice, holds the later value";
    ASSERT_FALSE(notifier.messages.empty());
    EXPECT_NE(notifier.messages.front().first.find("Error importing quotations from file"), std::string::npos);
}

// An import that starts over, after Back and after a failed import, names the item as its caller does, as the
// first run did: the item sheet's name and symbol as the user typed them, which the portfolio does not hold yet.
TEST_F(HistoricalImportTest, AnImportStartedOverNamesTheItemAsItsCallerDoes) {
    const ItemId a = AddItem("A", "AA");
    const std::string empty = m_dir.File("empty.csv");
    tw::test::WriteFileText(empty, "no quotations here\n");
    std::vector<std::string> symbols;
    const auto local = [&symbols](const std::string& path) -> ScriptedDialogs::SourceStep {
        return [&symbols, step = LocalFile(path)](ImportSourceForm& f) {
            symbols.push_back(f.m_strSymbol);
            return step(f);
        };
    };
    dialogs.sources = {local(List("a.csv", 1)), local(empty), local(List("a.csv", 1))};
    dialogs.imports = {GoBack(), LoadAndGoOn(), LoadAndGoOn()};
    Import().Run([&] { return std::vector<ItemId>{a}; },
                 [](const CSekuro&) { return CHistoricalImport::ItemNaming{"Alpha Inc", "ALP.X"}; });
    const std::string title = "Import historical quotations for \"Alpha Inc\"";
    EXPECT_EQ(dialogs.titles, (std::vector<std::string>{title, title, title}));
    EXPECT_EQ(symbols, (std::vector<std::string>{"ALP.X", "ALP.X", "ALP.X"}));
    EXPECT_EQ(Closes(a), std::vector<double>{1.0});
}

// The import page reads the whole list as one search with one allowance. Here every line costs the format some
// milliseconds of backtracking and the clock moves on a second at every look: the lines share ten seconds,
// which end within the list, and not one of the lines read before is stored; the message says why, and the
// import starts over as after any failed import.
TEST_F(HistoricalImportTest, AListWhoseReadingRunsOutOfItsAllowanceStoresNothing) {
    const ItemId a = AddItem("A", "AA");
    const std::string list = m_dir.File("long.csv");
    tw::test::WriteFileText(list, SlowLines());
    dialogs.sources = {LocalFile(list), [](ImportSourceForm&) { return false; }};
    dialogs.imports = {LoadAndGoOn()};
    Import().ImportPage().m_strDataFormat = kSlowFormat;
    const tw::test::RegExpClock clock(1s);
    Import().Run([&] { return std::vector<ItemId>{a}; });
    EXPECT_EQ(Closes(a), std::vector<double>{});
    ASSERT_EQ(notifier.messages.size(), 1u);
    EXPECT_NE(notifier.messages[0].first.find("RegExp search stopped after 10 seconds"), std::string::npos)
        << notifier.messages[0].first;
    EXPECT_EQ(dialogs.titles.size(), 2u) << "the import started over";
}

// An import that fails names the list as the user knows it, the file chosen on the source page or the address
// it was downloaded from (without its password), never the program's own copy of it; and each reason speaks
// of a file, not of a page.
TEST_F(HistoricalImportTest, AFailedImportNamesTheUsersFileOrAddress) {
    const ItemId a = AddItem("A", "AA");
    const std::string format = "[&year]-[&month]-[&day];[&quotation_close]";
    tw::test::TestHttpServer server;
    server.SetResponse("/list.csv", TestResponse::Ok("no quotations here\n"));

    enum Source { kFile, kFileWhoseCopyIsGone, kAddress };
    struct Case {
        const char* name;
        Source source;
        std::string contents;
        std::string format;
        std::string why;  // what the message says after the list's name, or how it begins
        bool timed = false;
        bool helperGone = false;
    };
    const Case cases[] = {
        {"bad format", kFile, "2021-03-01;1.5\n", format + "(", "RegExp compilation failed at pos. "},
        {"no match", kFile, "no quotations here\n", format, "No match found for specified data format!"},
        {"timeout", kFile, SlowLines(), kSlowFormat,
         "RegExp search stopped after 10 seconds: the data format needs too much backtracking in this file!", true},
        {"no helper", kFile, "2021-03-01;1.5\n", format,
         "RegExp search failed: the search helper program '", false, true},
        {"read error", kFileWhoseCopyIsGone, "2021-03-01;1.5\n", format, "Could not open file!"},
        {"downloaded", kAddress, "", format, "No match found for specified data format!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_dir.File(std::string(c.name) + " list.csv");
        tw::test::WriteFileText(path, c.contents);
        const std::string address = "http://127.0.0.1:" + std::to_string(server.Port()) + "/list.csv";
        std::string copy;  // the program's own copy of the list, which the import reads
        const auto lose = [&copy, &c](ImportForm& f) {
            copy = f.ResultFile();
            if (c.source != kFileWhoseCopyIsGone) return true;
            std::filesystem::remove(copy);
            return false;
        };
        if (c.source == kAddress) {
            dialogs.sources = {[](ImportSourceForm& f) {
                f.SetSource(ImportSourceForm::kInternet);
                const auto& t = f.Templates();
                f.ChooseTemplate(static_cast<int>(std::find(t.begin(), t.end(), "-- New --") - t.begin()));
                f.OnNext();
                return true;
            }};
            dialogs.imports = {[&](ImportForm& f) {
                f.OnUrlChanged("http://someone:secret@127.0.0.1:" + std::to_string(server.Port()) + "/list.csv");
                return LoadAndGoOn()(f);
            }};
        } else {
            dialogs.sources = {LocalFile(path)};
            dialogs.imports = {dialogs.LoadAndGoOn(lose)};
        }
        Import().ImportPage().m_strDataFormat = c.format;
        notifier.messages.clear();
        std::optional<tw::test::RegExpClock> clock;
        if (c.timed) clock.emplace(1s);
        if (c.helperGone) tw::SetHelperProgramFolder(m_dir.File("no helpers here"));
        Import().Run([&] { return std::vector<ItemId>{a}; });
        tw::SetHelperProgramFolder(TW_BINARY_DIR "/src");
        clock.reset();

        EXPECT_EQ(Closes(a), std::vector<double>{});
        ASSERT_EQ(notifier.messages.size(), 1u);
        const std::string& told = notifier.messages[0].first;
        const std::string name = c.source == kAddress ? address : path;
        EXPECT_EQ(told.rfind("Error importing quotations from file \"" + name + "\":\n" + c.why, 0), 0u) << told;
        EXPECT_EQ(told.find("page"), std::string::npos) << told;
        EXPECT_EQ(told.find("secret"), std::string::npos) << told;
        EXPECT_EQ(told.find("TKW"), std::string::npos) << told;
        EXPECT_EQ(told.find(tw::PrivateTempDir()), std::string::npos) << told;
        if (c.source != kAddress) {
            EXPECT_NE(copy, path) << "the import read a copy";
        }
    }
}

TEST_F(HistoricalImportTest, TheSourcePageHandsItsChoicesToTheImportPage) {
    ImportServerSettings mine;
    mine.URL = "file://" + m_dir.File("[&symbol].csv");
    mine.TAUSEND = "";
    mine.DECIMAL = ".";
    mine.RegExp = "[&year]-[&month]-[&day];[&quotation_close]";
    ASSERT_TRUE(SaveImportServerSettings("Mine", mine));
    List("EDITED.csv", 7);
    List("AA.csv", 8);
    const ItemId a = AddItem("A", "AA");
    std::vector<std::string> seen;
    dialogs.sources = {[](ImportSourceForm& f) {
                           f.SetSource(ImportSourceForm::kInternet);
                           f.ChooseTemplate(1);  // "-- New --", "Mine"
                           f.m_strSymbol = "EDITED";
                           f.OnFinish();
                           return true;
                       },
                       [](ImportSourceForm& f) {
                           f.ChooseTemplate(0);  // "-- New --": the import page keeps its values
                           f.OnNext();
                           return true;
                       }};
    auto capture = [this, &seen](ImportForm& f) {
        seen.push_back(f.m_strTemplateLabel + "|" + f.m_strSymbol + "|" + f.m_strCaption + "|" + f.m_strURL);
        return LoadAndGoOn()(f);
    };
    dialogs.imports = {capture, capture};
    Import().SourceForm().m_strTemplateName = "";  // opens on "-- New --"
    ASSERT_EQ(Import().SourceForm().m_strTemplateName, "");
    Import().Run([&] { return std::vector<ItemId>{a}; });
    EXPECT_EQ(Closes(a), std::vector<double>{7.0}) << "the edited symbol fetched EDITED.csv";
    EXPECT_EQ(range.shown, 0) << "Finish imports without showing what was found";
    Import().Run([&] { return std::vector<ItemId>{a}; });
    EXPECT_EQ(Closes(a), std::vector<double>{8.0});
    EXPECT_EQ(range.shown, 1) << "Next > shows it";
    ASSERT_EQ(seen.size(), 2u);
    const std::string caption = "Import historical quotations for \"A\"";
    EXPECT_EQ(seen[0], "Mine|EDITED|" + caption + "|" + mine.URL);
    EXPECT_EQ(seen[1], "-- New --|AA|" + caption + "|" + mine.URL);
}

TEST_F(HistoricalImportTest, ItemsOfferedAndItemsThatWentMeanwhile) {
    Doc().OnNewDocument();
    const ItemId cash = Doc().FindCashAccountItem(), history = Doc().FindInvestmentHistoryItem();
    const ItemId a = AddItem("A", "AA"), b = AddItem("B", "BB");
    struct Case {
        std::vector<ItemId> selected;
        std::vector<ItemId> offered;
    };
    const Case cases[] = {
        {{cash, a, b, history}, {a, b}},
        {{history, a}, {history, a}},
        {{a, history, b}, {a, b}},
        {{cash}, {}},
        {{a, 999'999}, {a}},
    };
    for (const Case& c : cases) EXPECT_EQ(HistoricalImportCandidates(Doc(), c.selected), c.offered);

    // B is deleted while its source page is open: its import page never comes.
    dialogs.sources = {[&](ImportSourceForm& f) {
        Doc().DeleteItem(b);
        return LocalFile(List("b.csv", 2))(f);
    }};
    Import().Run([&] { return std::vector<ItemId>{b, a}; });
    EXPECT_EQ(dialogs.titles.size(), 2u) << "A is still offered";
    EXPECT_TRUE(dialogs.imports.empty());
}

}  // namespace
