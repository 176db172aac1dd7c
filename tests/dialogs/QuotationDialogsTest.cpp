// The quotation dialogs' forms: the proposed update date, the time that follows a picked date, one moment
// from a date and a time field, and the value fields' texts.
#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

#include "dialogs/ChosenDay.h"
#include "dialogs/PageColumns.h"
#include "dialogs/QuotationDialogs.h"

namespace {

using tw::DateTime;

TEST(UpdateQuotationOnForm, ProposesThePreviousWeekdayAtEightInTheEvening) {
    const std::pair<DateTime, DateTime> cases[] = {
        {DateTime(2024, 6, 10, 9, 15, 0), DateTime(2024, 6, 7, 20, 0, 0)},   // Monday: Friday
        {DateTime(2024, 6, 9, 23, 59, 0), DateTime(2024, 6, 7, 20, 0, 0)},   // Sunday: Friday
        {DateTime(2024, 6, 8, 0, 0, 0), DateTime(2024, 6, 7, 20, 0, 0)},     // Saturday: Friday
        {DateTime(2024, 6, 11, 0, 30, 0), DateTime(2024, 6, 10, 20, 0, 0)},  // Tuesday: Monday
        {DateTime(2024, 3, 1, 12, 0, 0), DateTime(2024, 2, 29, 20, 0, 0)},   // Friday: Thursday
    };
    for (const auto& [now, proposed] : cases)
        EXPECT_EQ(UpdateQuotationOnForm::DefaultMoment(now), proposed) << now.Format("%c");
}

TEST(QuotationDialogForms, MomentsFromADateAndATimeField) {
    UpdateQuotationOnForm form;
    form.date = DateTime(2015, 3, 2, 23, 0, 0);
    form.time = DateTime(1999, 12, 31, 9, 30, 0);
    EXPECT_EQ(form.Moment(), DateTime(2015, 3, 2, 9, 30, 0));
    form.time = DateTime::Invalid();
    EXPECT_FALSE(form.Moment().IsValid());

    KursForm kurs;
    kurs.SetDateTime(DateTime(2024, 6, 15, 12, 0, 0));
    kurs.close = 3;
    EXPECT_EQ(kurs.Quotation().m_date, DateTime(2024, 6, 15, 12, 0, 0));
    EXPECT_EQ(kurs.Quotation().m_dClose, 3);

    // A picked day takes the current full hour when it is today, else 20:00.
    const DateTime now(2024, 6, 15, 14, 42, 10);
    EXPECT_EQ(TimeForChosenDay(DateTime(2024, 6, 15), now), DateTime(2024, 6, 15, 14, 0, 0));
    EXPECT_EQ(TimeForChosenDay(DateTime(2024, 6, 14), now), DateTime(2024, 6, 14, 20, 0, 0));
    EXPECT_EQ(TimeForChosenDay(DateTime(2024, 6, 16), now), DateTime(2024, 6, 16, 20, 0, 0));
}

// "Item quotation": the time follows only a day other than the record's own. Enter in the date field reports
// the day it holds again, which changes nothing; back on the record's day, after Up and Down or a day typed
// over itself (which passes through day 1), the record's own time stands again, also when that day is today.
TEST(QuotationDialogForms, TheTimeFollowsOnlyADayOtherThanTheRecordsOwn) {
    const DateTime now(2024, 6, 15, 14, 42, 10);
    struct Case {
        DateTime own;
        std::vector<std::pair<DateTime, const char*>> steps;  // a day chosen, and the moment after it
    };
    const Case cases[] = {
        {DateTime(2024, 6, 3, 23, 0, 0),
         {{DateTime(2024, 6, 3), "2024-06-03 23:00:00"},
          {DateTime(2024, 6, 3, 5, 0, 0), "2024-06-03 23:00:00"},
          {DateTime(2024, 6, 4), "2024-06-04 20:00:00"},
          {DateTime(2024, 6, 3), "2024-06-03 23:00:00"},
          {DateTime(2024, 6, 15), "2024-06-15 14:00:00"},
          {DateTime(2024, 6, 15), "2024-06-15 14:00:00"},
          {DateTime::Invalid(), "2024-06-15 14:00:00"},
          {DateTime(2024, 6, 3), "2024-06-03 23:00:00"}}},
        // "11" typed over the day 11.
        {DateTime(2024, 6, 11, 17, 30, 0),
         {{DateTime(2024, 6, 1), "2024-06-01 20:00:00"}, {DateTime(2024, 6, 11), "2024-06-11 17:30:00"}}},
        // Today's own record keeps its own time, not the current full hour.
        {DateTime(2024, 6, 15, 9, 5, 7),
         {{DateTime(2024, 6, 14), "2024-06-14 20:00:00"}, {DateTime(2024, 6, 15), "2024-06-15 09:05:07"}}},
    };
    for (const Case& c : cases) {
        KursForm form;
        form.SetDateTime(c.own);
        for (const auto& [chosen, moment] : c.steps) {
            form.ChooseDate(chosen, now);
            EXPECT_EQ(form.GetDateTime().Format("%F %T"), moment) << c.own.Format("%F %T") << ", " << chosen.Format("%F");
        }
    }
}

TEST(QuotationDialogForms, ValueFieldTexts) {
    EXPECT_EQ(FormatQuotationValue(0), "0");
    EXPECT_EQ(FormatQuotationValue(1234.5), "1234.5");
    EXPECT_EQ(FormatQuotationValue(0.1 + 0.2), "0.3");
    EXPECT_EQ(FormatQuotationValue(-0.0), "0");
    EXPECT_EQ(FormatQuotationValue(-1e-20), "-1e-20");
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"12.5", 12.5}, {"  -3 ", -3.0}, {"1e3", 1000.0}, {"", std::nullopt}, {"12abc", std::nullopt},
        {"abc", std::nullopt}, {"1e999", std::nullopt}, {"nan", std::nullopt}, {"-infinity", std::nullopt},
        {"0x1p3", std::nullopt}, {"12,5", 12.5}, {"1,234", std::nullopt},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(ParseQuotationValue(text), value) << text;
}

TEST(QuotationDialogForms, IntervalPresetIsTheLastYearWithTheLeapDayClamped) {
    const std::tuple<DateTime, DateTime, DateTime> cases[] = {
        {DateTime(2021, 3, 10, 12, 0, 0), DateTime(2020, 3, 10, 0, 0, 0), DateTime(2021, 3, 10, 23, 59, 59)},
        {DateTime(2024, 2, 29, 8, 0, 0), DateTime(2023, 2, 28, 0, 0, 0), DateTime(2024, 2, 29, 23, 59, 59)},
        {DateTime(2025, 2, 28, 8, 0, 0), DateTime(2024, 2, 28, 0, 0, 0), DateTime(2025, 2, 28, 23, 59, 59)},
    };
    for (const auto& [now, start, end] : cases) {
        DeleteQuotationsIntervalForm form;
        form.SetDefaultFrame(now);
        EXPECT_EQ(form.start, start) << now.Format("%c");
        EXPECT_EQ(form.end, end) << now.Format("%c");
        EXPECT_TRUE(form.start.IsValid() && form.end.IsValid());
    }
}

TEST(QuotationDialogForms, FormulaRangeEntriesAndPresets) {
    const std::vector<CKurs> one = {CKurs(DateTime(2021, 3, 9, 20, 0, 0), 1234.5)};
    ApplyFormulaForm form("Gold", &one);
    EXPECT_EQ(form.formula, "x/2") << "OK at once applies the first preset";
    EXPECT_EQ(ApplyFormulaForm::Presets(), (std::vector<std::string>{"x/2", "x/3", "x/4", "x*2", "x*3", "x*4", "1/x"}));
    ASSERT_EQ(form.EntryCount(), 1) << "one quotation is offered as start and end";
    EXPECT_EQ(form.EntryText(0), "Tue Mar  9 20:00:00 2021   1234.5000");
    EXPECT_EQ(form.EntryText(1), "");
    EXPECT_EQ(ApplyFormulaForm("Gold", nullptr).EntryCount(), 0);
}

TEST(PageColumns, StoredWidthsWithTheDefaultsInTheGaps) {
    const std::string defaults = "110,60,60,60,60,70";
    const std::pair<const char*, std::vector<int>> cases[] = {
        {"110,60,60,60,60,70", {110, 60, 60, 60, 60, 70}},
        {"200,80", {200, 80, 60, 60, 60, 70}},
        {"1,2,3,4,5,6,7,8", {1, 2, 3, 4, 5, 6}},
        {"abc,,-5, 90 ,9999999999", {110, 60, 60, 90, 4000, 70}},
        {"", {110, 60, 60, 60, 60, 70}},
    };
    for (const auto& [stored, widths] : cases) EXPECT_EQ(ParsePageColumnWidths(stored, defaults), widths) << stored;
}

}  // namespace
