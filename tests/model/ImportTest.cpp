// A historical quotation list imported into an item: the time frame, the range dialog, the conversion by
// the exchange-rate item and the refresh.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "retrieval/RegExpExtraction.h"
#include "support/DocumentFakes.h"
#include "support/ScratchFolder.h"

namespace {

using tw::DateTime;
using tw::test::FakeRangeDialog;

// Newest first, as many pages list them.
constexpr const char* kFile =
    "02-03-2015 17:30,10\n"
    "01-09-2014 17:30,7\n"
    "03-03-2014 17:30,5\n";

// Each test starts from a new document holding the built-in history item and one ordinary item
// named "X", with the fake range dialog wired in. The modified flag and the recorded view updates
// are cleared, so the checks see only what the import changed.
class ImportTest : public tw::test::DocumentFixture {
protected:
    void SetUp() override {
        // Set before the first Doc() call; a later change is passed on with SetHooks, as the
        // cancel test does.
        hooks.importRange = &dialog;
        Doc().OnNewDocument();
        history = Doc().FindInvestmentHistoryItem();
        item = Add("X");
        Doc().SetModifiedFlag(false);
        views.updates.clear();
    }

    // Writes the text to a scratch file and imports it into `id`, or into "X" when none is given.
    // Begin and end go by reference so a test can see whether the frame is written back.
    bool Import(const std::string& text, DateTime& begin, DateTime& end, bool showDialog, ItemId id = kNoItem) {
        const std::string path = folder.File("quotes.txt");
        tw::test::WriteFileText(path, text);
        // Day comes before month, so "02-03-2015" is 2 March 2015.
        std::string rule = "[&day]-[&month]-[&year] [&hour]:[&minute],[&quotation_close]";
        RegExpGroups g;
        // Fills g with the group number of each placeholder; the same two separator marks go to
        // ImportQuotations again.
        BuildImportFormatRegExp(rule, g, ".", "'");
        return Doc().ImportQuotations(id == kNoItem ? item : id, path, rule, g.open, g.close, g.high, g.low,
                                      g.volume, true, g.day, g.month, g.year, true, g.hour, g.minute, true, "'",
                                      ".", begin, end, showDialog);
    }
    std::vector<double> Stored() { return Closes(Item(item).GetQuotationListCopy()); }

    tw::test::ScratchFolder folder;
    FakeRangeDialog dialog;
    ItemId history = kNoItem;
    ItemId item = kNoItem;
};

// The given start lies after the earliest found day, so it is proposed as it is, while the end is
// cut to the last found day at 23:59:59; the close of 3 March 2014 lies before the start and is
// not stored.
TEST_F(ImportTest, DialogProposesTheGivenFrameCutToTheFoundDaysOldestFirst) {
    DateTime begin(2014, 6, 1), end(2020, 1, 1);
    ASSERT_TRUE(Import(kFile, begin, end, true));
    ASSERT_EQ(dialog.shown, 1);
    EXPECT_TRUE(dialog.proposedBegin == DateTime(2014, 6, 1));
    EXPECT_TRUE(dialog.proposedEnd == DateTime(2015, 3, 2, 23, 59, 59));
    EXPECT_EQ(dialog.request.itemName, "X");
    EXPECT_EQ(dialog.request.countText, "3 quotations found:");
    // Only the oldest and the newest quotation are shown, dates as month/day/year and closes to
    // four decimals.
    EXPECT_EQ(dialog.request.foundText, "03/03/14  5.0000\n...\n03/02/15  10.0000");
    EXPECT_EQ(Stored(), (std::vector<double>{7, 10}));
    // The caller's frame is only written back without the dialog.
    EXPECT_TRUE(begin == DateTime(2014, 6, 1));
    EXPECT_TRUE(end == DateTime(2020, 1, 1));
}

// The repeated 10 January line counts twice among the 6 found but is stored once, leaving five
// closes. The second case shows the proposal is always whole days, from midnight of the first
// found day to 23:59:59 of the last, whatever time the given frame carries.
TEST_F(ImportTest, DialogProposesWholeDaysFromTheEarliestToTheLatestFoundQuotation) {
    // Two blocks joined, each newest first: the first and the last line are the same day.
    constexpr const char* kJoined =
        "10-01-2021 20:00,3\n"
        "05-01-2021 20:00,2\n"
        "01-01-2021 20:00,1\n"
        "20-01-2021 20:00,5\n"
        "15-01-2021 20:00,4\n"
        "10-01-2021 20:00,3\n";
    const struct {
        const char* name;
        DateTime begin, end;
    } cases[] = {
        {"a wide frame", DateTime(2000, 1, 1), DateTime(2030, 1, 1)},
        // The source page's days carry the time of day they were set at.
        {"the found days, set late and early in the day", DateTime(2021, 1, 1, 21, 0, 0),
         DateTime(2021, 1, 20, 10, 0, 0)},
    };
    for (const auto& c : cases) {
        Item(item).DeleteAllQuotations();
        DateTime begin = c.begin, end = c.end;
        ASSERT_TRUE(Import(kJoined, begin, end, true)) << c.name;
        EXPECT_TRUE(dialog.proposedBegin == DateTime(2021, 1, 1)) << c.name;
        EXPECT_TRUE(dialog.proposedEnd == DateTime(2021, 1, 20, 23, 59, 59)) << c.name;
        EXPECT_EQ(dialog.request.countText, "6 quotations found:");
        EXPECT_EQ(dialog.request.foundText, "01/01/21  1.0000\n...\n01/20/21  5.0000");
        EXPECT_EQ(Stored(), (std::vector<double>{1, 2, 3, 4, 5})) << c.name;
    }
}

// An end 0.4 seconds past 17:30 keeps the close of 2 March 2015 at 17:30, and an end one second
// before drops it. An end one second after the 1 September 2014 close keeps that close alone.
TEST_F(ImportTest, TheEndOfTheChosenFrameIsIncludedToTheHalfSecond) {
    const struct {
        DateTime end;
        std::vector<double> stored;
    } cases[] = {
        {DateTime(2015, 3, 2, 17, 30, 0), {7, 10}},
        {DateTime(2015, 3, 2, 17, 30, 0).AddSeconds(0.4), {7, 10}},
        {DateTime(2015, 3, 2, 17, 29, 59), {7}},
        {DateTime(2014, 9, 1, 17, 30, 1), {7}},
    };
    for (const auto& c : cases) {
        Item(item).DeleteAllQuotations();
        dialog.chosenBegin = DateTime(2014, 9, 1, 17, 30, 0);
        dialog.chosenEnd = c.end;
        DateTime begin(2000, 1, 1), end(2030, 1, 1);
        ASSERT_TRUE(Import(kFile, begin, end, true));
        EXPECT_EQ(Stored(), c.stored) << c.end.Format("%c");
    }
}

// Both a cancelled dialog and a missing dialog hook make the import fail while showDialog is set;
// neither stores a close, marks the document modified or refreshes a view.
TEST_F(ImportTest, CancelOrNoDialogLeavesTheDocumentAlone) {
    dialog.ok = false;
    DateTime begin(2000, 1, 1), end(2030, 1, 1);
    EXPECT_FALSE(Import(kFile, begin, end, true));
    hooks.importRange = nullptr;
    Doc().SetHooks(hooks);
    EXPECT_FALSE(Import(kFile, begin, end, true));
    EXPECT_TRUE(Stored().empty());
    EXPECT_FALSE(Doc().IsModified());
    EXPECT_TRUE(views.updates.empty());
}

// The given begin lies after the given end; the import puts them in order and widens them to
// 00:00:00 of the first day and 23:59:59 of the last, leaving the close of 3 March 2014 outside.
TEST_F(ImportTest, WithoutDialogTheFrameIsPutInOrderWidenedAndWrittenBack) {
    DateTime begin(2015, 3, 2, 12, 0, 0), end(2014, 9, 1, 18, 0, 0);
    ASSERT_TRUE(Import(kFile, begin, end, false));
    EXPECT_EQ(dialog.shown, 0);
    EXPECT_TRUE(begin == DateTime(2014, 9, 1, 0, 0, 0));
    EXPECT_TRUE(end == DateTime(2015, 3, 2, 23, 59, 59));
    EXPECT_EQ(Stored(), (std::vector<double>{7, 10}));
}

// The only rate is dated 1 January 2015, so the close of 31 December 2014 shows a rate and a
// result of 0 and is not stored, while 10 × 2.0 gives the stored 20.
TEST_F(ImportTest, ConversionSkipsQuotationsBeforeTheFirstRate) {
    const ItemId rate = Add("EUR/USD");
    Item(rate).AddOrUpdateQuotation(CKurs(DateTime(2015, 1, 1), 2.0), false);
    Item(item).m_bConvertCurrency = true;
    Item(item).m_pExchangeItem = &Item(rate);
    DateTime begin(2000, 1, 1), end(2030, 1, 1);
    ASSERT_TRUE(Import("02-03-2015 17:30,10\n31-12-2014 17:30,5\n", begin, end, true));
    EXPECT_EQ(dialog.request.foundText,
              "12/31/14  5.0000 x (Currency: 0.0000) = 0.0000\n...\n03/02/15  10.0000 x (Currency: 2.0000) = 20.0000");
    EXPECT_EQ(Stored(), (std::vector<double>{20}));
}

TEST_F(ImportTest, ViewsAreRefreshedOnceForTheItemAndOnceForTheHistory) {
    DateTime begin(2000, 1, 1), end(2030, 1, 1);
    ASSERT_TRUE(Import(kFile, begin, end, false));
    EXPECT_TRUE(Doc().IsModified());
    EXPECT_EQ(views.updates, (std::vector<tw::test::FakeViews::Update>{{item, true}, {history, true}}));
}

// A file with no matching line gives false and one error message. An item deleted before the
// import also gives false, with no further message, change or refresh.
TEST_F(ImportTest, NothingFoundOrItemGoneGivesFalse) {
    DateTime begin(2000, 1, 1), end(2030, 1, 1);
    EXPECT_FALSE(Import("no quotations here\n", begin, end, false));
    ASSERT_EQ(notifier.messages.size(), 1u);
    EXPECT_EQ(notifier.messages[0].first.rfind("Error importing quotations from file \"", 0), 0u);

    const ItemId gone = Add("gone");
    Doc().DeleteItem(gone);
    // Reset so the checks below see only the second import.
    views.updates.clear();
    Doc().SetModifiedFlag(false);
    EXPECT_FALSE(Import(kFile, begin, end, false, gone));
    EXPECT_EQ(notifier.messages.size(), 1u);
    EXPECT_FALSE(Doc().IsModified());
    EXPECT_TRUE(views.updates.empty());
}

}  // namespace
