// The portfolio list's column layout and view options, and their place in the registry.
#include <gtest/gtest.h>

#include "list/ListColumns.h"
#include "support/ScratchFolder.h"

namespace {

using namespace listview;
using Widths = std::array<int, kColumnCount>;

// A piece of the string fills the width at its own position. Any column the string does not reach
// keeps its own fallback width. With "100,200" only columns 0 and 1 change.
TEST(ListColumns, StoredWidthsFallBackPerColumn) {
    EXPECT_EQ(ParseColumnWidths("100,200"), (Widths{100, 200, 121, 83, 67, 70, 50, 129, 143, 113, 78, 75, 75}));
    // With nothing stored, every column takes its fallback. Column 0 falls back to 254, which
    // differs from the 245 that Defaults stores for it.
    EXPECT_EQ(ParseColumnWidths(""), (Widths{254, 75, 121, 83, 67, 70, 50, 129, 143, 113, 78, 75, 75}));
    // A piece that is no number hides its column; damaged values stay within bounds.
    EXPECT_EQ(ParseColumnWidths("x,-5,99999,,7")[0], 0);
    // A negative piece comes out as 0, just like a piece that is no number.
    EXPECT_EQ(ParseColumnWidths("x,-5,99999,,7")[1], 0);
    // 99999 is cut down to the upper bound 8000.
    EXPECT_EQ(ParseColumnWidths("x,-5,99999,,7")[2], 8000);
    // The empty piece between 99999 and 7 is not counted, so 7 lands at index 3 instead of that
    // column's fallback 83.
    EXPECT_EQ(ParseColumnWidths("x,-5,99999,,7")[3], 7);
    // Defaults' widths are this exact list. The zeros at columns 1 and 7 are what make those two
    // columns hidden on a fresh installation.
    EXPECT_EQ(ParseColumnWidths("245,0,130,87,75,82,127,0,153,71,94,100,75"), ListViewOptions::Defaults().widths);
}

TEST(ListColumns, OrderFallsBackToTheIndexAndIsCheckedForCompleteness) {
    // Only the first three positions come from the string; every later position holds its own
    // index.
    const std::array<int, kColumnCount> order = ParseColumnOrder("2,0,1");
    EXPECT_EQ(order[0], 2);
    EXPECT_EQ(order[2], 1);
    EXPECT_EQ(order[3], 3);
    EXPECT_EQ(order[12], 12);
    // "1,0" counts as complete because the positions it leaves out are filled with their own
    // indices.
    EXPECT_TRUE(IsCompleteOrder(ParseColumnOrder("1,0")));
    EXPECT_TRUE(IsCompleteOrder(order));
    // A repeated index makes the order incomplete even though the count is right.
    EXPECT_FALSE(IsCompleteOrder(ParseColumnOrder("2,2")));
    // 13 is past the last index 12, so this order is rejected.
    EXPECT_FALSE(IsCompleteOrder(ParseColumnOrder("13")));
    // An empty order formats as the identity list, joined with commas and without spaces.
    EXPECT_EQ(FormatColumnList(ParseColumnOrder("")), "0,1,2,3,4,5,6,7,8,9,10,11,12");
}

TEST(ListColumns, FreshInstallationShowsElevenColumnsSortedByNameDescending) {
    const ListViewOptions o = ListViewOptions::Defaults();
    int shown = 0;
    for (int c = 0; c < kColumnCount; ++c) shown += o.IsColumnShown(c) ? 1 : 0;
    // 11 of the 13 columns are shown: all except 1 and 7, whose default width is 0.
    EXPECT_EQ(shown, 11);
    EXPECT_FALSE(o.IsColumnShown(1));
    EXPECT_FALSE(o.IsColumnShown(7));
    EXPECT_EQ(o.sortColumn, 0);
    EXPECT_TRUE(o.sortReverse);
    EXPECT_TRUE(o.procentualValue);
    EXPECT_EQ(o.decimalCases, 2);
    EXPECT_EQ(o.timeFrameDays, 365);
}

TEST(ListColumns, ShowingAColumnAgainUsesItsFallbackWidth) {
    ListViewOptions o = ListViewOptions::Defaults();
    // Column 7 is hidden by Defaults, so toggling it shows it again at its fallback 129 rather
    // than 0.
    o.ToggleColumn(ColumnOfCommand(32895));
    EXPECT_EQ(o.widths[7], 129);
    o.ToggleColumn(ColumnOfCommand(32933));
    EXPECT_EQ(o.widths[12], 0);
    // A second toggle restores column 12's fallback 75, which here equals the width it had before
    // it was hidden.
    o.ToggleColumn(ColumnOfCommand(32933));
    EXPECT_EQ(o.widths[12], 75);
    EXPECT_EQ(ColumnOfCommand(32888), 0);
    EXPECT_EQ(ColumnOfCommand(32905), 11);
    // This command number maps to no column, so it gives -1.
    EXPECT_EQ(ColumnOfCommand(32896), -1);
}

TEST(ListColumns, TimeFrameCommandsSetOrHideTheColumn) {
    ListViewOptions o = ListViewOptions::Defaults();
    EXPECT_EQ(TimeFrameDaysOfCommand(32919), 365);
    EXPECT_EQ(TimeFrameDaysOfCommand(32923), -1);
    // Choosing the time frame the column already shows hides column 8 and returns false.
    EXPECT_FALSE(o.ChooseTimeFrame(365));  // "1 Year" while it shows a year: hidden
    EXPECT_EQ(o.widths[8], 0);
    // A different frame stores its days, shows column 8 at its fallback 143 and returns true.
    EXPECT_TRUE(o.ChooseTimeFrame(730));
    EXPECT_EQ(o.widths[8], 143);
    EXPECT_EQ(o.timeFrameDays, 730);
    EXPECT_TRUE(o.IsTimeFrameChecked(730));
    EXPECT_FALSE(o.ChooseTimeFrame(730));
    EXPECT_EQ(o.widths[8], 0);
    EXPECT_TRUE(o.ChooseTimeFrame(-1));  // "Max" shows it again
    EXPECT_EQ(o.widths[8], 143);
    EXPECT_EQ(o.timeFrameDays, -1);
}

TEST(ListColumns, OptionsSurviveARestartThroughTheRegistry) {
    tw::test::ScratchFolder dir;
    {
        // The first store lives in its own block, so it is gone before the second store reads the
        // same file.
        tw::RegistryStore store(dir.File("registry.reg"));
        const ListViewOptions fresh = LoadListViewOptions(store);
        EXPECT_EQ(fresh.widths, ListViewOptions::Defaults().widths);
        // Nothing was stored yet, so widthsStored stays false even though widths hold the
        // defaults.
        EXPECT_FALSE(fresh.widthsStored);
        EXPECT_TRUE(fresh.sortReverse);
        ListViewOptions o = fresh;
        // Column 1 goes from 0 to its fallback 75 and column 3 goes from 87 to 0, as the stored
        // width string shows.
        o.ToggleColumn(1);
        o.ToggleColumn(3);
        // Swapping positions 0 and 2 keeps the order complete.
        o.order[0] = 2;
        o.order[2] = 0;
        o.sortColumn = 8;
        o.sortReverse = false;
        o.procentualValue = false;
        o.decimalCases = 4;
        o.timeFrameDays = -1;
        ASSERT_TRUE(SaveListViewOptions(store, o));
    }
    tw::RegistryStore again(dir.File("registry.reg"));
    const ListViewOptions o = LoadListViewOptions(again);
    EXPECT_EQ(again.GetStringOr(ListViewSection(), "ColumnsXWidth", ""), "245,75,130,0,75,82,127,0,153,71,94,100,75");
    EXPECT_EQ(again.GetStringOr(ListViewSection(), "ColumnsXOrder", ""), "2,1,0,3,4,5,6,7,8,9,10,11,12");
    EXPECT_TRUE(o.widthsStored);
    EXPECT_TRUE(o.IsColumnShown(1));
    EXPECT_FALSE(o.IsColumnShown(3));
    EXPECT_EQ(o.order[0], 2);
    EXPECT_EQ(o.sortColumn, 8);
    EXPECT_FALSE(o.sortReverse);
    EXPECT_FALSE(o.procentualValue);
    EXPECT_EQ(o.decimalCases, 4);
    EXPECT_EQ(o.timeFrameDays, -1);
}

TEST(ListColumnsTest, StoredDecimalPlacesAreBroughtIntoTheRangeOfTheCommands) {
    tw::test::ScratchFolder dir;
    tw::RegistryStore store(dir.File("registry.reg"));
    // 9 is clamped to 6. 0xFFFFFFFD yields 0, not the upper bound 6, so it is not treated as a
    // large unsigned number.
    for (const auto& [stored, used] : {std::pair{9u, 6}, std::pair{0xFFFFFFFDu, 0}, std::pair{4u, 4}, std::pair{0u, 0}}) {
        store.SetDword(ListViewSection(), "DecimalCases", stored);
        EXPECT_EQ(LoadListViewOptions(store).decimalCases, used) << stored;
    }
}

}  // namespace
