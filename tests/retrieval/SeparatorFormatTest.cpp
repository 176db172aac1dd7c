/*
 * Checks the separator-format table against its two lookups. Each row's thousands and decimal pair
 * must map back to that row. A pair not in the table gives -1, and a row outside the table stores
 * no thousands separator and a comma.
 */
#include <gtest/gtest.h>

#include <string>

#include "retrieval/SeparatorFormat.h"

namespace {

TEST(SeparatorFormat, EveryRowRoundTripsThroughItsPair) {
    const auto& formats = SeparatorFormats();
    for (int row = 0; row < static_cast<int>(formats.size()); ++row) {
        std::string thousands, decimal;
        TakeSeparatorFormat(row, thousands, decimal);
        EXPECT_EQ(SeparatorFormatRow(thousands, decimal), row) << formats[row].text;
    }
    // Two rows are pinned by their display text, so a reordering of the table is caught.
    EXPECT_STREQ(formats[0].text, "9.999,99");
    EXPECT_STREQ(formats[5].text, "9'999,99");
}

TEST(SeparatorFormat, UnknownPairsSelectNothingAndNoSelectionStoresRowOne) {
    EXPECT_EQ(SeparatorFormatRow(" ", ","), -1);
    EXPECT_EQ(SeparatorFormatRow(".", "."), -1);
    EXPECT_EQ(SeparatorFormatRow("&#160;", ","), -1);
    for (int row : {-1, 6, 1000}) {
        std::string thousands = "x", decimal = "y";
        TakeSeparatorFormat(row, thousands, decimal);
        EXPECT_EQ(thousands, "");
        EXPECT_EQ(decimal, ",");
    }
}

}  // namespace
