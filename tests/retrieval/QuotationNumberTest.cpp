/*
 * Checks ParseQuotationNumber, which reads a number from the start of a text or view with the
 * given thousands and decimal separators. Either separator may be empty or longer than one byte.
 * It sets status 0 for a number and 1 where no number begins or a separator ends the text. It sets
 * 3 for a sign without digits or a number longer than its buffer, and in each refused case the
 * value is 0.
 */
#include <gtest/gtest.h>

#include <string>

#include "retrieval/QuotationNumber.h"

namespace {

struct NumberCase {
    const char* thousands;
    const char* decimal;
    std::string text;
    long double value;
    int status;
};

TEST(QuotationNumber, ReadsWithEachSeparatorPair) {
    // A separator not followed by a digit ends the number, and so does a second decimal separator:
    // "1,2,3" reads 1.2. With equal separators each one counts as a thousands separator, so "1.5"
    // reads 15.
    const NumberCase cases[] = {
        {".", ",", "1.234,56 EUR", 1234.56L, 0},
        {".", ",", "-1.234", -1234, 0},
        {".", ",", "7", 7, 0},
        {".", ",", "12 EUR", 12, 0},
        {".", ",", "1,2,3", 1.2L, 0},      // a second decimal separator ends the number
        {".", ",", "0,00", 0, 0},
        {".", ",", "+5", 5, 0},
        {",", ".", "9,999.99", 9999.99L, 0},
        {"'", ".", "9'999.99", 9999.99L, 0},
        {" ", ",", "12 000", 12000, 0},
        {" ", ".", "12 000.5", 12000.5L, 0},
        {"", ".", "1234.5", 1234.5L, 0},
        {".", "", "1.234", 1234, 0},
        {"", "", "12.5", 12, 0},
        {".", ".", "1.5", 15, 0},           // equal separators: every one is a thousands separator
        {",", ".", "1,,2", 1, 0},           // a separator not followed by a digit ends the number
        {"&#160;", ",", "1&#160;234,5", 1234.5L, 0},
        {".", ",", "-,5", -0.5L, 0},
    };
    for (const NumberCase& c : cases) {
        // Preset to -1, so every call must set the status.
        int status = -1;
        const long double v = ParseQuotationNumber(c.text, c.thousands, c.decimal, status);
        EXPECT_EQ(status, c.status) << c.text;
        EXPECT_NEAR(static_cast<double>(v), static_cast<double>(c.value), 1e-9) << c.text;
    }
}

TEST(QuotationNumber, RefusesWhatIsNoNumber) {
    const NumberCase cases[] = {
        {".", ",", "", 0, 1},
        {".", ",", "x1", 0, 1},
        {".", ",", " 1", 0, 1},             // no blank is skipped
        {".", ",", "12.", 0, 1},            // a separator at the very end of the text
        {".", ",", "12,", 0, 1},
        {".", ",", "-x", 0, 3},
        {".", ",", "+", 0, 3},
        {".", ",", "-", 0, 3},
        {".", ",", std::string(300, '9'), 0, 3},  // longer than the number buffer
    };
    for (const NumberCase& c : cases) {
        int status = -1;
        const long double v = ParseQuotationNumber(c.text, c.thousands, c.decimal, status);
        EXPECT_EQ(status, c.status) << c.text;
        EXPECT_EQ(v, 0) << c.text;
    }
}

TEST(QuotationNumber, ReadsOnlyUpToTheEndOfTheView) {
    const std::string page = "12,5";
    int status = -1;
    EXPECT_NEAR(static_cast<double>(ParseQuotationNumber(std::string_view(page).substr(0, 2), ".", ",", status)),
                12.0, 1e-12);
    EXPECT_EQ(status, 0);
    // Three bytes end in the separator: the "5" beyond the view is not read, and the number is
    // refused.
    EXPECT_EQ(ParseQuotationNumber(std::string_view(page).substr(0, 3), ".", ",", status), 0);
    EXPECT_EQ(status, 1);
}

}  // namespace
