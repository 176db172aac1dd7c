#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "support/BuiltLocale.h"
#include "support/ScratchFolder.h"
#include "support/ToolRunner.h"

using tw::DateTime;

TEST(DateTime, CalendarFieldsRoundTrip) {
    struct Case {
        int y, mo, d, h, mi, s;
        double days;
    };
    const Case cases[] = {
        {1899, 12, 30, 0, 0, 0, 0.0},
        {1900, 1, 1, 12, 0, 0, 2.5},
        {1899, 12, 29, 6, 0, 0, -1.25},  // the fraction counts forward from midnight
        {2000, 2, 29, 0, 0, 0, 36585.0},
        {1975, 1, 23, 0, 0, 0, 27417.0},
    };
    for (const Case& c : cases) {
        DateTime dt(c.y, c.mo, c.d, c.h, c.mi, c.s);
        ASSERT_TRUE(dt.IsValid());
        EXPECT_DOUBLE_EQ(dt.GetDays(), c.days) << c.y << "-" << c.mo << "-" << c.d;
        EXPECT_EQ(dt.GetYear(), c.y);
        EXPECT_EQ(dt.GetMonth(), c.mo);
        EXPECT_EQ(dt.GetDay(), c.d);
        EXPECT_EQ(dt.GetHour(), c.h);
        EXPECT_EQ(dt.GetMinute(), c.mi);
        EXPECT_EQ(dt.GetSecond(), c.s);
    }
}

TEST(DateTime, ImpossibleDatesAreInvalid) {
    EXPECT_FALSE(DateTime(2012, 2, 30).IsValid());
    EXPECT_FALSE(DateTime(2011, 2, 29).IsValid());
    EXPECT_FALSE(DateTime(2012, 13, 1).IsValid());
    EXPECT_FALSE(DateTime(2012, 1, 1, 24, 0, 0).IsValid());
    EXPECT_EQ(DateTime(2011, 2, 29).GetYear(), -1);
}

TEST(DateTime, HalfSecondEquality) {
    const DateTime a(2020, 5, 1, 10, 0, 0);
    EXPECT_TRUE(a == a.AddSeconds(0.4));
    EXPECT_TRUE(a == a.AddSeconds(-0.4));
    EXPECT_FALSE(a == a.AddSeconds(0.6));
    EXPECT_FALSE(a == a.AddSeconds(-0.6));
    EXPECT_TRUE(a < a.AddSeconds(0.6));
    EXPECT_TRUE(a <= a.AddSeconds(0.4));
}

TEST(DateTime, NegativeDayCountsOrderByPointInTime) {
    const DateTime morning(1899, 12, 29, 6, 0, 0);   // -1.25
    const DateTime evening(1899, 12, 29, 18, 0, 0);  // -1.75
    const DateTime dayBefore(1899, 12, 28, 23, 0, 0);
    EXPECT_LT(evening.GetDays(), morning.GetDays());
    EXPECT_TRUE(morning < evening);
    EXPECT_TRUE(dayBefore < morning);
    EXPECT_NEAR(evening.DaysSince(morning), 0.5, 1e-9);
    EXPECT_TRUE(morning.AddDays(0.5) == evening);
}

TEST(DateTime, NullAndInvalidRules) {
    const DateTime valid(2020, 1, 1);
    const DateTime invalid = DateTime::Invalid();
    const DateTime null = DateTime::Null();
    EXPECT_TRUE(null == DateTime::Null());
    EXPECT_FALSE(invalid == DateTime::Invalid());
    EXPECT_FALSE(valid == null);
    EXPECT_FALSE(valid == invalid);
    EXPECT_FALSE(valid < invalid);
    EXPECT_FALSE(invalid < valid);
    EXPECT_FALSE(null < valid);
    EXPECT_FALSE(valid <= invalid);
    EXPECT_EQ(DateTime().GetStatus(), DateTime::valid);
    EXPECT_EQ(DateTime().GetDays(), 0.0);
}

TEST(DateTime, DayOfWeekAndFormat) {
    EXPECT_EQ(DateTime(1899, 12, 30).GetDayOfWeek(), 7);  // Saturday
    EXPECT_EQ(DateTime(2026, 12, 14).GetDayOfWeek(), 2);  // Monday
    EXPECT_EQ(DateTime(2024, 12, 31).GetDayOfYear(), 366);
    EXPECT_EQ(DateTime(2024, 3, 5, 7, 8, 9).Format("%Y-%m-%d %H:%M:%S"), "2024-03-05 07:08:09");
    EXPECT_EQ(DateTime::Invalid().Format("%Y"), "");
}

// What a date shows under the locale in force: the weekdays of one week and a day of every month, at a time
// of the morning and one of the evening, in the layouts the windows use.
std::vector<std::string> FormattedDates() {
    std::vector<DateTime> dates;
    for (int day = 11; day <= 17; ++day) dates.emplace_back(2026, 5, day, 9, 5, 0);
    for (int month = 1; month <= 12; ++month) dates.emplace_back(2026, month, 15, 17, 30, 0);
    std::vector<std::string> texts;
    for (const DateTime& d : dates)
        for (const char* pattern : {"%c", "%A   %H:%M", "%x   %H:%M", "%a %b %B %p %X"})
            texts.push_back(d.Format(pattern));
    return texts;
}

// A locale whose codeset is not UTF-8 writes its names of days and months in that codeset: inside the
// program they are UTF-8, as the same locale in UTF-8 writes them, whatever locales the numbers and the
// characters come from: the codeset of the dates' own category is the one they are read in.
TEST(DateTime, NamesOfALocaleOfAnotherCodesetAreUtf8) {
    const std::pair<const char*, const char*> locales[] = {{"ru_RU", "KOI8-R"}, {"fr_FR", "ISO-8859-1"}};
    for (const auto& [source, codeset] : locales) {
        SCOPED_TRACE(std::string(source) + "." + codeset);
        std::vector<std::string> utf8;
        {
            const tw::test::BuiltLocale locale(source, "UTF-8");
            ASSERT_TRUE(locale.Ok()) << locale.Output();
            utf8 = FormattedDates();
        }
        const tw::test::BuiltLocale locale(source, codeset);
        ASSERT_TRUE(locale.Ok()) << locale.Output();
        EXPECT_EQ(FormattedDates(), utf8);
        if (std::string(codeset) == "KOI8-R") {
            EXPECT_EQ(DateTime(2026, 5, 15, 17, 30, 0).Format("%c"), "Пт 15 мая 2026 17:30:00");
        }
        std::setlocale(LC_NUMERIC, "C");
        EXPECT_EQ(FormattedDates(), utf8) << "numbers of the C locale";
        std::setlocale(LC_CTYPE, "C");
        EXPECT_EQ(FormattedDates(), utf8) << "characters of the C locale";
    }
}

// Names in a codeset that no conversion knows are written as the C locale writes them rather than broken.
TEST(DateTime, NamesOfAnUnknownCodesetAreThoseOfTheCLocale) {
    const tw::test::ScratchFolder folder;
    std::string charmap =
        tw::test::RunTool("/bin/gzip", {"-dc", "/usr/share/i18n/charmaps/KOI8-R.gz"}, {}, folder.Path()).output;
    const std::string name = "<code_set_name> KOI8-R";
    ASSERT_EQ(charmap.rfind(name, 0), 0u) << charmap.substr(0, 200);
    charmap.replace(0, name.size(), "<code_set_name> TW-NO-SUCH-CODESET");
    tw::test::WriteFileText(folder.File("TW-NO-SUCH-CODESET"), charmap);
    const tw::test::BuiltLocale locale("ru_RU", folder.File("TW-NO-SUCH-CODESET"));
    ASSERT_TRUE(locale.Ok()) << locale.Output();
    EXPECT_EQ(DateTime(2026, 5, 15, 17, 30, 0).Format("%c"), "Fri May 15 17:30:00 2026");
    EXPECT_EQ(DateTime(2026, 5, 15, 17, 30, 0).Format("%x"), "15.05.2026")
        << "a text in ASCII stays as the locale writes it";
}

TEST(DateTime, LocalTimeConversionUnderFixedZone) {
    // 2010-03-15 09:00 UTC is 10:00 in the test zone (winter time), 2010-07-01 08:00 UTC is 10:00 (summer).
    const DateTime winter = DateTime::FromTimeT(1268643600);
    EXPECT_EQ(winter.Format("%Y-%m-%d %H:%M"), "2010-03-15 10:00");
    const DateTime summer = DateTime::FromTimeT(1277971200);
    EXPECT_EQ(summer.Format("%Y-%m-%d %H:%M"), "2010-07-01 10:00");
    int64_t back = 0;
    ASSERT_TRUE(winter.ToTimeT(back));
    EXPECT_EQ(back, 1268643600);
}
