// The options sheet without its window: enabling rules, ranges and what OK writes back.
#include <gtest/gtest.h>

#include "shell/OptionsForm.h"

namespace {

// The interval edit follows autoupdate alone, the time edits need autoupdate and autoupdateTime
// together, and the proxy edits turn on only when proxyChoice is 1.
TEST(OptionsFormTest, EnablingRules) {
    GeneralOptions o;
    OptionsForm form(o);
    EXPECT_FALSE(form.IntervalEnabled()) << "periodic update is off by default";
    EXPECT_FALSE(form.TimesEnabled());
    EXPECT_FALSE(form.ProxyEditsEnabled()) << "the system's proxy by default";
    form.autoupdate = true;
    EXPECT_TRUE(form.IntervalEnabled());
    EXPECT_TRUE(form.TimesEnabled()) << "Only between is set by default";
    // With autoupdate still on, clearing autoupdateTime disables only the time edits, which shows
    // that they need both flags.
    form.autoupdateTime = false;
    EXPECT_FALSE(form.TimesEnabled());
    form.proxyChoice = 1;
    EXPECT_TRUE(form.ProxyEditsEnabled());
}

// Each row fills the three text edits of a fresh form. A null field means Validate must return no
// error; otherwise the error names the first edit that failed and carries its exact message.
TEST(OptionsFormTest, RangesStopOkWithTheMessage) {
    struct Case {
        const char* downloads;
        const char* interval;
        const char* port;
        const char* field;  // nullptr: accepted
        const char* message;
    };
    // The accepted ranges are 1 to 500 downloads, an interval of 5 to 500, and any int for the
    // port, including -1 and 2147483647. 99999999999 does not fit an int, so it fails as "not an
    // integer", as do empty and trailing-letter text. " 12 " with spaces around it passes.
    const Case cases[] = {
        {"5", "60", "80", nullptr, ""},
        {"1", "5", "-1", nullptr, ""},
        {"500", "500", "2147483647", nullptr, ""},
        {"0", "60", "80", "numberDownloads", "Please enter an integer between 1 and 500."},
        {"501", "60", "80", "numberDownloads", "Please enter an integer between 1 and 500."},
        {"5", "4", "80", "updateInterval", "Please enter an integer between 5 and 500."},
        {"5", "501", "80", "updateInterval", "Please enter an integer between 5 and 500."},
        {"", "60", "80", "numberDownloads", "Please enter an integer."},
        {"5", "60", "eighty", "proxyPort", "Please enter an integer."},
        {"5", "60", "99999999999", "proxyPort", "Please enter an integer."},
        {"12abc", "60", "80", "numberDownloads", "Please enter an integer."},
        {" 12 ", "60", "80", nullptr, ""},
    };
    for (const Case& c : cases) {
        // Each row gets a new form so that no edit from an earlier row carries over.
        OptionsForm form{GeneralOptions{}};
        form.numberDownloads = c.downloads;
        form.updateInterval = c.interval;
        form.proxyPort = c.port;
        const auto error = form.Validate();
        if (c.field == nullptr) {
            EXPECT_FALSE(error) << c.downloads << " " << c.interval << " " << c.port;
            continue;
        }
        ASSERT_TRUE(error) << c.field;
        EXPECT_EQ(error->field, c.field);
        EXPECT_EQ(error->message, c.message);
    }
}

TEST(OptionsFormTest, OkWritesEveryValueBack) {
    GeneralOptions o;
    o.Hour2 = -1;  // an invalid end time is shown, and kept unless changed
    OptionsForm form(o);
    // Hour2 of -1 makes the form mark the end time invalid.
    EXPECT_FALSE(form.endTime.valid);
    form.numberDownloads = "12";
    form.autoupdate = true;
    form.updateInterval = "15";
    form.startTime = {8, 5, true};
    // proxyChoice 1 is written back as StandardProxy 0, so the two values run in opposite senses.
    form.proxyChoice = 1;
    form.proxyAddress = "cache.local";
    form.proxyPort = "3128";
    form.zipFile = true;
    form.autosaveWindows = false;
    ASSERT_FALSE(form.Validate());
    form.ApplyTo(o);
    EXPECT_EQ(o.NumberDownloads, 12);
    EXPECT_EQ(o.Autoupdate, 1);
    EXPECT_EQ(o.UpdateIntervall, 15);
    EXPECT_EQ(o.Hour1, 8);
    EXPECT_EQ(o.Minute1, 5);
    // The end time was left invalid, so ApplyTo writes -1 to both Hour2 and Minute2, even though
    // Minute2 started at its default of 30.
    EXPECT_EQ(o.Hour2, -1);
    EXPECT_EQ(o.Minute2, -1);
    EXPECT_EQ(o.StandardProxy, 0);
    EXPECT_EQ(o.ProxyAddress, "cache.local");
    EXPECT_EQ(o.ProxyPort, 3128);
    EXPECT_EQ(o.ZipFile, 1);
    EXPECT_EQ(o.AutosaveWindows, 0);

    OptionsForm back(o);
    // Going back to choice 0 sets StandardProxy to 1 but leaves ProxyAddress as stored.
    back.proxyChoice = 0;
    back.ApplyTo(o);
    EXPECT_EQ(o.StandardProxy, 1);
    EXPECT_EQ(o.ProxyAddress, "cache.local") << "the stored address is kept";
}

// Hours 0 to 23 and minutes 0 to 59 are valid. For 24:00, 9:60, -1:-1 and 12:-1, ApplyTo writes -1
// to both hour and minute.
TEST(OptionsFormTest, StoredTimesOfTheDailyWindowAreCheckedAndAnInvalidOneIsKeptAsMinusOne) {
    struct Case {
        int hour;
        int minute;
        bool valid;
    };
    for (const Case& c : {Case{23, 59, true}, Case{0, 0, true}, Case{24, 0, false}, Case{9, 60, false},
                          Case{-1, -1, false}, Case{12, -1, false}}) {
        GeneralOptions o;
        o.Hour1 = c.hour;
        o.Minute1 = c.minute;
        OptionsForm form(o);
        EXPECT_EQ(form.startTime.valid, c.valid) << c.hour << ":" << c.minute;
        form.ApplyTo(o);
        EXPECT_EQ(o.Hour1, c.valid ? c.hour : -1) << c.hour << ":" << c.minute;
        EXPECT_EQ(o.Minute1, c.valid ? c.minute : -1) << "an invalid time is never stored as 0:00";
    }
}

}  // namespace
