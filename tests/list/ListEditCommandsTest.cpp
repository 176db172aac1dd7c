// The list's commands on the selection as a whole, on a real document with the user played by the test:
// delete with its question and the row that keeps the focus, cut, copy and paste through the clipboard
// form, the two exports with their names and the refusal of the portfolio's own file, the web page.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "list/ListExports.h"
#include "list/PortfolioList.h"
#include "model/ItemClipboard.h"
#include "model/SekuroDoc.h"
#include "platform/Registry.h"
#include "resources/CommandIds.h"
#include "resources/Strings.h"
#include "support/DocumentFakes.h"
#include "support/FakeDialogs.h"
#include "support/FigureItems.h"
#include "support/ListViews.h"
#include "support/ScratchFolder.h"

namespace {

using namespace listview;

// These are ordinary items. They are added in ascending order, the same order the list sorts by
// name.
constexpr const char* kNames[] = {"Allianz", "BASF", "Gold", "Siemens", "Zinc"};

class ListEditCommandsTest : public ::testing::Test {
protected:
    // The registry is redirected before anything reads it, so options and server settings go to
    // the scratch file. The hooks are filled before the document is built because the document
    // takes them.
    ListEditCommandsTest() {
        tw::SetRegistryForTesting(std::make_unique<tw::RegistryStore>(dir.File("registry.reg")));
        hooks.views = &views;
        hooks.notifier = &notifier;
        doc = std::make_unique<CSekuroDoc>(hooks);
        doc->OnNewDocument();
        for (const char* name : kNames) Add(name);
        ListViewOptions options = ListViewOptions::Defaults();
        // Sorting by name ascending gives the rows a predictable order for the focus and deletion
        // cases.
        options.sortColumn = 0;
        options.sortReverse = false;
        list = std::make_unique<CPortfolioList>(*doc, options);
        list->SetUserPort(&port);
        // Document refreshes reach the list through views. The destructor clears this pointer
        // before the list member is destroyed.
        views.list = list.get();
        // Builds the rows. kNoItem names no single item, and the tests call this again after
        // re-adding items.
        list->OnUpdate(kNoItem);
    }
    ~ListEditCommandsTest() override {
        views.list = nullptr;
        tw::SetRegistryForTesting(nullptr);
    }

    ItemId Add(const std::string& name) {
        auto item = std::make_unique<CSekuro>();
        item->m_strName = name;
        return doc->AppendItem(std::move(item));
    }
    // Returns kNoItem for a name no item has. The tests use that to see that an item was deleted.
    ItemId Find(const std::string& name) const {
        for (ItemId id : doc->GetItemIds())
            if (doc->GetItemName(id) == name) return id;
        return kNoItem;
    }
    // Missing names stay in the result as kNoItem, so counting kNoItem reveals items that were not
    // created.
    std::vector<ItemId> Ids(const std::vector<std::string>& names) const {
        std::vector<ItemId> ids;
        for (const std::string& n : names) ids.push_back(Find(n));
        return ids;
    }
    // Reads the names in displayed row order, not document order.
    std::vector<std::string> RowNames() const {
        std::vector<std::string> names;
        for (int r = 0; r < list->RowCount(); ++r) names.push_back(doc->GetItemName(list->Row(r).id));
        return names;
    }
    // An empty focused name finds no item, so nothing gets the focus.
    void Select(const std::vector<std::string>& names, const std::string& focused) {
        list->SelectItems(Ids(names), Find(focused));
    }
    bool Enabled(int id) const { return list->CommandStateOf(id, CommandState{}).enabled; }
    // Resets the refresh counter so each check counts only the refreshes caused by this one
    // command. OnCommand must report the command as handled.
    void Run(int id) {
        views.refreshes = 0;
        EXPECT_TRUE(list->OnCommand(id));
    }

    // Members are destroyed in reverse order. The list therefore goes before the document it
    // refers to, and the scratch folder outlives everything that uses its files.
    tw::test::ScratchFolder dir;
    tw::test::ForwardingViews views;
    tw::test::RecordingNotifier notifier;
    DocumentHooks hooks;
    std::unique_ptr<CSekuroDoc> doc;
    tw::test::FakeListPort port;
    std::unique_ptr<CPortfolioList> list;
};

TEST_F(ListEditCommandsTest, DeleteAsksThenKeepsTheFocusOnARowThatStays) {
    // The document's two built-in items appear above the five ordinary ones.
    ASSERT_EQ(RowNames(), (std::vector<std::string>{" Investment History", " Cash Account", "Allianz", "BASF", "Gold",
                                                    "Siemens", "Zinc"}));
    struct Case {
        const char* name;
        std::vector<std::string> selected;
        std::string focused;
        std::string focusAfter;
    };
    // The focus moves to the first remaining row below the deleted block. If no row is left below,
    // it moves to the row just above the block. A focused row that is not deleted keeps the focus.
    const std::vector<Case> cases = {
        {"the next row below", {"BASF"}, "BASF", "Gold"},
        {"below the block", {"Allianz", "BASF"}, "Allianz", "Gold"},
        {"the last rows: the row above them", {"Gold", "Siemens", "Zinc"}, "Gold", "BASF"},
        {"a focused row that is not selected stays focused", {"Zinc"}, "Allianz", "Allianz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Names deleted by an earlier case are added again, so each case starts with all five
        // items. The rebuild sorts the re-added items back into name order.
        for (const char* name : kNames)
            if (Find(name) == kNoItem) Add(name);
        list->OnUpdate(kNoItem);
        Select(c.selected, c.focused);
        port.questions.clear();
        port.yesNoAnswer = true;
        Run(cmd::kDeleteItem);
        // Exactly one question is asked before anything is removed.
        EXPECT_EQ(port.questions, std::vector<std::string>{tw::LoadString(40057)});
        EXPECT_EQ(views.refreshes, 1);
        for (const std::string& name : c.selected) EXPECT_EQ(Find(name), kNoItem) << name;
        EXPECT_EQ(list->FocusedItem(), Find(c.focusAfter));
        // After the delete, the selection shrinks to the row that received the focus.
        EXPECT_EQ(list->SelectedItems(), Ids({c.focusAfter}));
    }

    // No changes nothing.
    Select({"Allianz"}, "Allianz");
    // Answering no must leave the item count unchanged and cause no refresh.
    port.yesNoAnswer = false;
    const int before = doc->GetItemCount();
    Run(cmd::kDeleteItem);
    EXPECT_EQ(doc->GetItemCount(), before);
    EXPECT_EQ(views.refreshes, 0);
}

TEST_F(ListEditCommandsTest, WhatTheCommandsNeedToBeEnabled) {
    const std::vector<int> commands = {cmd::kDeleteItem, cmd::kEditCut, cmd::kEditCopy, cmd::kEditPaste,
                                       cmd::kOpenWebPage};
    struct Case {
        const char* name;
        std::vector<std::string> selected;
        std::string focused;
        bool clipboard;
        std::vector<bool> enabled;  // in the order of `commands`
    };
    // Built-in items alone allow only copy. Paste needs item data on the clipboard. The web page
    // is enabled only in the case with a single ordinary item.
    const std::vector<Case> cases = {
        {"nothing selected", {}, "", false, {false, false, false, false, false}},
        {"only the built-in items", {" Cash Account", " Investment History"}, " Cash Account", false,
         {false, false, true, false, false}},
        {"a built-in item and an ordinary one", {" Cash Account", "Gold"}, " Cash Account", true,
         {true, true, true, true, false}},
        {"an ordinary item", {"Gold"}, "Gold", true, {true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select(c.selected, c.focused);
        // The clipboard is cleared first so an earlier case cannot enable paste.
        port.clipboard.clear();
        // Any content under the item type enables paste; "x" is never parsed for the enabled
        // state.
        if (c.clipboard) port.clipboard[kItemClipboardMimeType] = "x";
        std::vector<bool> enabled;
        for (int id : commands) enabled.push_back(Enabled(id));
        EXPECT_EQ(enabled, c.enabled);
    }
}

TEST_F(ListEditCommandsTest, CutAnsweredNoStillCopiesAndPasteAddsTheCopies) {
    Select({"BASF", "Gold"}, "Gold");
    port.yesNoAnswer = false;
    // A cut answered no still puts the items on the clipboard but deletes nothing.
    Run(cmd::kEditCut);
    EXPECT_EQ(port.questions.size(), 1u);
    EXPECT_NE(Find("Gold"), kNoItem);
    EXPECT_EQ(views.refreshes, 0);
    ASSERT_TRUE(port.clipboard.count(kItemClipboardMimeType));
    EXPECT_TRUE(Enabled(cmd::kEditPaste));

    Run(cmd::kEditPaste);
    EXPECT_EQ(views.refreshes, 1);
    // The originals still exist, so the pasted items are renamed with a "Copy of" prefix.
    const std::vector<ItemId> copies = Ids({"Copy of BASF", "Copy of Gold"});
    EXPECT_EQ(std::count(copies.begin(), copies.end(), kNoItem), 0);
    // The pasted items become the selection, and the focus rests on the last one.
    EXPECT_EQ(list->SelectedItems(), copies);
    EXPECT_EQ(list->FocusedItem(), copies.back());
    EXPECT_TRUE(port.messages.empty());

    // Cut answered Yes moves them: pasted back, they keep their names.
    Select({"Gold"}, "Gold");
    port.yesNoAnswer = true;
    Run(cmd::kEditCut);
    EXPECT_EQ(Find("Gold"), kNoItem);
    Run(cmd::kEditPaste);
    EXPECT_NE(Find("Gold"), kNoItem);
}

TEST_F(ListEditCommandsTest, TheHistoryRowShowsTheNewTotalAtOnceAfterADeleteOrAPaste) {
    const tw::test::FiguresClock clock;
    // Allianz adds 2 × 50 = 100 and Gold adds 10 × 100 = 1000, so the history total starts at
    // 1100.
    for (const auto& [name, close, units] : {std::tuple{"Allianz", 50.0, 2.0}, std::tuple{"Gold", 100.0, 10.0}}) {
        CSekuro& item = *doc->GetItem(Find(name));
        tw::test::AddQuotation(item, 1, close);
        tw::test::AddPurchase(item, 2, units, close);
        item.RecalculateAverageInvestPrice();
    }
    // The history item's latest quotation receives the sum of the invested values.
    doc->UpdateSumInvestValue();
    const ItemId history = doc->FindInvestmentHistoryItem();
    // The history's row as a refresh of the whole list would write it, and its latest value.
    const auto rowIsCurrent = [&] {
        const ListViewOptions& o = list->Options();
        const ListRow fresh = ComputeRow(*doc->GetItem(history), RowSettings{o.procentualValue, o.decimalCases, o.timeFrameDays},
                                         tw::test::FiguresNow());
        // The history row is current when its cells match a row freshly computed with the list's
        // own options.
        return list->Row(list->RowOf(history)).cells == fresh.cells;
    };
    const auto total = [&] {
        CKurs latest;
        doc->GetItem(history)->GetLastQuotation(latest);
        return latest.m_dClose;
    };
    ASSERT_DOUBLE_EQ(total(), 1100);
    ASSERT_TRUE(rowIsCurrent());

    Select({"Gold"}, "Gold");
    port.yesNoAnswer = true;
    Run(cmd::kDeleteItem);
    // Deleting Gold leaves only Allianz's 100.
    EXPECT_DOUBLE_EQ(total(), 100);
    EXPECT_TRUE(rowIsCurrent()) << "after the delete";

    Select({"Allianz"}, "Allianz");
    Run(cmd::kEditCopy);
    Run(cmd::kEditPaste);
    // Pasting a copy of Allianz adds another 100, giving 200.
    EXPECT_DOUBLE_EQ(total(), 200);
    EXPECT_TRUE(rowIsCurrent()) << "after the paste";
}

TEST_F(ListEditCommandsTest, DamagedClipboardDataAddsNothing) {
    Select({"Gold"}, "Gold");
    Run(cmd::kEditCopy);
    std::string& data = port.clipboard[kItemClipboardMimeType];
    // Cutting off the tail makes the data unreadable. The paste must then add nothing, cause no
    // refresh and show exactly one message.
    data.resize(data.size() - 5);
    const int before = doc->GetItemCount();
    Run(cmd::kEditPaste);
    EXPECT_EQ(doc->GetItemCount(), before);
    EXPECT_EQ(views.refreshes, 0);
    EXPECT_EQ(port.messages, std::vector<std::string>{tw::LoadString(115)});
}

TEST_F(ListEditCommandsTest, ExportsProposeNamesAskBeforeOverwritingAndRefuseThePortfolio) {
    const std::string portfolio = dir.File("depot.tkw");
    // The document needs a path on disk so the export names can be proposed from it and the
    // portfolio's own file can be recognised.
    ASSERT_TRUE(doc->OnSaveDocument(portfolio));
    doc->SetPathName(portfolio);
    const std::string before = tw::test::ReadFileText(portfolio);
    struct Case {
        int command;
        std::string proposed, filter, suffix, target;
    };
    // The portfolio export proposes the name without an extension and uses the xls suffix, yet
    // accepts a .txt answer. The quotation export proposes depot.csv itself.
    const std::vector<Case> cases = {
        {cmd::kExportPortfolio, dir.File("depot"), kPortfolioExportFilter, "xls", dir.File("depot.txt")},
        {cmd::kExportQuotations, dir.File("depot.csv"), kQuotationExportFilter, "csv", dir.File("depot.csv")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.proposed);
        // The portfolio's own file is refused and the dialog comes back; the second answer is written.
        port.messages.clear();
        port.savePathRequests.clear();
        // The first answer names the portfolio file through a "./" segment. It is still recognised
        // and refused, so a second dialog follows.
        port.paths = {dir.File("./depot.tkw"), c.target};
        Run(c.command);
        ASSERT_EQ(port.savePathRequests.size(), 2u);
        for (const auto& request : port.savePathRequests) {
            EXPECT_EQ(request.suggested, c.proposed);
            EXPECT_EQ(request.filter, c.filter);
            EXPECT_EQ(request.suffix, c.suffix);
            EXPECT_TRUE(request.confirmOverwrite);
        }
        EXPECT_EQ(port.messages, std::vector<std::string>{tw::LoadString(61062)});
        EXPECT_FALSE(tw::test::ReadFileText(c.target).empty());
        // The refusal must leave the portfolio file byte for byte unchanged.
        EXPECT_EQ(tw::test::ReadFileText(portfolio), before);

        // Cancel writes nothing.
        std::filesystem::remove(c.target);
        // The queued paths were used up by the previous run, so this run gets no path and must
        // create no file.
        Run(c.command);
        EXPECT_FALSE(std::filesystem::exists(c.target));
    }
}

TEST_F(ListEditCommandsTest, WebPageOfTheItemsOwnAddressOrOfItsTemplate) {
    ServerSettings metals;
    // The [&symbol] placeholder in the template is replaced by the item's symbol.
    metals.URL = "https://metals.example/quote?s=[&symbol]";
    SaveServerSettings("Metals", metals);
    CSekuro& gold = *doc->GetItem(Find("Gold"));
    // In the opened address the space becomes %20, while & and # are kept as they are.
    gold.m_strSymbol = "AU&AG #1";
    struct Case {
        const char* name;
        std::string templateName, ownUrl, opened;
    };
    // An item with no template name uses its own address, with both name and symbol filled in.
    // Once a template is named, the item's own address is ignored.
    const std::vector<Case> cases = {
        {"own address", "", "http://q.example/[&name]/[&symbol]", "http://q.example/Gold/AU&AG%20#1"},
        {"the template's address", "Metals", "http://ignored.example/", "https://metals.example/quote?s=AU&AG%20#1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gold.m_serverSettings.name = c.templateName;
        gold.m_serverSettings.URL = c.ownUrl;
        Select({"Gold"}, "Gold");
        port.openedPages.clear();
        Run(cmd::kOpenWebPage);
        EXPECT_EQ(port.openedPages, std::vector<std::string>{c.opened});
    }
}

}  // namespace
