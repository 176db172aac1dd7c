/*
 * These tests load and save GeneralOptions and DebugOptions through a RegistryStore kept in a file
 * in a scratch folder. A table gives each integer option's value name, member pointer and default,
 * so one loop can set or check every option. Scrambled fills every field with values that no
 * default matches, so any field a load leaves untouched shows up. Block builds the binary time
 * record as 16-bit little-endian words. The tests cover defaults on a fresh store, the 16-byte
 * rule for the time record, clamping of stored dwords, and a save-and-load round trip that also
 * checks the order in which the values are written.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "shell/Options.h"
#include "support/ScratchFolder.h"

using tw::DateTime;
using tw::RegistryStore;

namespace {

using tw::test::ScratchFolder;

// m_store is built from a file path inside m_dir, so m_dir must be declared first: members are
// initialised in declaration order.
class OptionsTest : public ::testing::Test {
protected:
    ScratchFolder m_dir;
    RegistryStore m_store{m_dir.File("registry.reg")};
};

// The member pointer lets one loop read or write any integer option, with the name giving the
// value's name in the section.
struct IntField {
    const char* name;
    int GeneralOptions::*field;
    int defaultValue;
};

// The integer options in the order of the section, with the defaults of the options table.
const IntField kIntFields[] = {
    {"StandardProxy", &GeneralOptions::StandardProxy, 1},
    {"ProxyPort", &GeneralOptions::ProxyPort, 80},
    {"NumberDownloads", &GeneralOptions::NumberDownloads, 5},
    {"AutosaveOnExit", &GeneralOptions::AutosaveOnExit, 0},
    {"Autoupdate", &GeneralOptions::Autoupdate, 0},
    {"Autoupdate_Time", &GeneralOptions::Autoupdate_Time, 1},
    {"DownloadStatus", &GeneralOptions::DownloadStatus, 1},
    {"Hour1", &GeneralOptions::Hour1, 9},
    {"Hour2", &GeneralOptions::Hour2, 18},
    {"Minute1", &GeneralOptions::Minute1, 30},
    {"Minute2", &GeneralOptions::Minute2, 30},
    {"UpdateIntervall", &GeneralOptions::UpdateIntervall, 60},
    {"DisableIntraday", &GeneralOptions::DisableIntraday, 0},
    {"AutoSaveAfterAutoUpdate", &GeneralOptions::AutoSaveAfterAutoUpdate, 0},
    {"AutosaveWindows", &GeneralOptions::AutosaveWindows, 1},
    {"ShowFileOnError", &GeneralOptions::ShowFileOnError, 0},
    {"AutoCreateCashAccountTransactions", &GeneralOptions::AutoCreateCashAccountTransactions, 1},
    {"ZipFile", &GeneralOptions::ZipFile, 0},
    {"CheckUpToDate", &GeneralOptions::CheckUpToDate, 1},
};

// None of the table's defaults is 77, and the 2020 date differs from the 1975 default, so after a
// load every field must have been overwritten.
GeneralOptions Scrambled() {
    GeneralOptions o;
    for (const IntField& f : kIntFields) o.*f.field = 77;
    o.ProxyAddress = "scrambled";
    o.LastUpToDateCheck = DateTime(2020, 5, 5);
    return o;
}

// A system-time block: year, month, day of week, day, hour, minute, second, milliseconds.
std::vector<uint8_t> Block(std::initializer_list<int> fields) {
    // Each field takes two bytes, low byte first; for example 2024 (0x07E8) becomes E8 07. Eight
    // fields make the 16-byte record.
    std::vector<uint8_t> b;
    for (int f : fields) {
        b.push_back(static_cast<uint8_t>(f & 0xFF));
        b.push_back(static_cast<uint8_t>(f >> 8));
    }
    return b;
}

// A fresh store yields every table default, "proxy" as the address, and 23 January 1975 at
// midnight as the last check.
TEST_F(OptionsTest, FreshStoreGivesEveryDefault) {
    GeneralOptions o = Scrambled();
    LoadOptions(o, m_store);
    for (const IntField& f : kIntFields) EXPECT_EQ(o.*f.field, f.defaultValue) << f.name;
    EXPECT_EQ(o.ProxyAddress, "proxy");
    EXPECT_TRUE(o.LastUpToDateCheck.IsValid());
    EXPECT_EQ(o.LastUpToDateCheck, DateTime(1975, 1, 23, 0, 0, 0));

    const DebugOptions d = LoadDebugOptions(m_store);
    EXPECT_EQ(d.LogToFile, 0);
    EXPECT_EQ(d.BetaLogToFile, 0);
    // Debug options are read from the Debug key under the registry root, so setting the value
    // there changes the next load.
    ASSERT_TRUE(m_store.SetDword(tw::RegPath::Root().Child("Debug"), "BetaLogToFile", 1));
    EXPECT_EQ(LoadDebugOptions(m_store).BetaLogToFile, 1);
}

// Only a record of exactly 16 bytes is read. 15 bytes, 17 bytes or an empty record fall back to
// the 1975 default, while a full record holding 29 February 2023, a day that does not exist, loads
// as an invalid date rather than the default.
TEST_F(OptionsTest, TimeBlockMustBeSixteenBytes) {
    std::vector<uint8_t> leapDay = Block({2024, 2, 4, 29, 13, 45, 10, 500});
    std::vector<uint8_t> shortBlock(leapDay.begin(), leapDay.end() - 1);
    std::vector<uint8_t> longBlock = leapDay;
    longBlock.push_back(0);
    struct Case {
        const char* what;
        std::vector<uint8_t> block;
        DateTime expected;
    };
    const Case cases[] = {
        {"16 bytes", leapDay, DateTime(2024, 2, 29, 13, 45, 10)},
        {"15 bytes", shortBlock, DateTime(1975, 1, 23)},
        {"17 bytes", longBlock, DateTime(1975, 1, 23)},
        {"empty", {}, DateTime(1975, 1, 23)},
        {"impossible date", Block({2023, 2, 0, 29, 0, 0, 0, 0}), DateTime::Invalid()},
    };
    const tw::RegPath key = GeneralOptionsKey();
    for (const Case& c : cases) {
        ASSERT_TRUE(m_store.SetBinary(key, "LastUpToDateCheck", c.block));
        GeneralOptions o = Scrambled();
        LoadOptions(o, m_store);
        // Statuses are compared first. Dates are compared only when the expected date is valid.
        EXPECT_EQ(o.LastUpToDateCheck.GetStatus(), c.expected.GetStatus()) << c.what;
        if (c.expected.IsValid()) {
            EXPECT_EQ(o.LastUpToDateCheck, c.expected) << c.what;
        }
    }
    // Stored as another type, the value is ignored as well.
    ASSERT_TRUE(m_store.SetDword(key, "LastUpToDateCheck", 5));
    GeneralOptions o = Scrambled();
    LoadOptions(o, m_store);
    EXPECT_EQ(o.LastUpToDateCheck, DateTime(1975, 1, 23));
}

// Dwords are read as signed ints, so 0xFFFFFFFF is -1 and 0x80000000 is INT_MIN. Counts clamp to
// their range: -1 and 0 downloads become 1, and 501 becomes 500. Any negative hour or minute
// becomes -1, the invalid-time marker, and values too high clamp to 23 or 59. The port is not
// clamped.
TEST_F(OptionsTest, OutOfRangeValuesAreClampedOnLoad) {
    struct Case {
        const char* name;
        uint32_t stored;
        int GeneralOptions::*field;
        int expected;
    };
    const Case cases[] = {
        {"NumberDownloads", 0, &GeneralOptions::NumberDownloads, 1},
        {"NumberDownloads", 501, &GeneralOptions::NumberDownloads, 500},
        {"NumberDownloads", 0xFFFFFFFF, &GeneralOptions::NumberDownloads, 1},
        {"NumberDownloads", 500, &GeneralOptions::NumberDownloads, 500},
        {"UpdateIntervall", 4, &GeneralOptions::UpdateIntervall, 5},
        {"UpdateIntervall", 501, &GeneralOptions::UpdateIntervall, 500},
        {"UpdateIntervall", 5, &GeneralOptions::UpdateIntervall, 5},
        {"Hour1", 0xFFFFFFFF, &GeneralOptions::Hour1, -1},  // an invalid time, kept
        {"Hour1", 0xFFFFFFFE, &GeneralOptions::Hour1, -1},
        {"Hour2", 24, &GeneralOptions::Hour2, 23},
        {"Hour2", 0, &GeneralOptions::Hour2, 0},
        {"Minute1", 0xFFFFFFFF, &GeneralOptions::Minute1, -1},
        {"Minute1", 60, &GeneralOptions::Minute1, 59},
        {"Minute2", 0x80000000, &GeneralOptions::Minute2, -1},
        {"ProxyPort", 0xFFFFFFFF, &GeneralOptions::ProxyPort, -1},  // any integer
        {"ProxyPort", 0x7FFFFFFF, &GeneralOptions::ProxyPort, INT_MAX},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(m_store.SetDword(GeneralOptionsKey(), c.name, c.stored));
        GeneralOptions o;
        LoadOptions(o, m_store);
        EXPECT_EQ(o.*c.field, c.expected) << c.name << " stored as " << c.stored;
    }
}

TEST_F(OptionsTest, SaveAndLoadRoundTrip) {
    GeneralOptions saved;
    int n = 0;
    // The values 1 to 19 are in range for every option. The next lines then set the edge values:
    // the download maximum, the interval minimum, an invalid end time and a negative port.
    for (const IntField& f : kIntFields) saved.*f.field = ++n;  // in range for every option
    saved.NumberDownloads = 500;
    saved.UpdateIntervall = 5;
    saved.Hour2 = -1;
    saved.Minute2 = -1;
    saved.ProxyPort = -8080;
    saved.ProxyAddress = "proxy.example.test";
    saved.LastUpToDateCheck = DateTime(2024, 2, 29, 13, 45, 10);
    ASSERT_TRUE(SaveOptions(saved, m_store));

    // A second store reads the same file anew, so the checks see what was written to disk.
    const RegistryStore fresh(m_store.FilePath());
    GeneralOptions loaded = Scrambled();
    LoadOptions(loaded, fresh);
    for (const IntField& f : kIntFields) EXPECT_EQ(loaded.*f.field, saved.*f.field) << f.name;
    EXPECT_EQ(loaded.ProxyAddress, saved.ProxyAddress);
    EXPECT_EQ(loaded.LastUpToDateCheck, saved.LastUpToDateCheck);

    // The stored record, field by field: 29 February 2024 was a Thursday (4).
    std::vector<uint8_t> block;
    ASSERT_TRUE(fresh.GetBinary(GeneralOptionsKey(), "LastUpToDateCheck", block));
    // The day of the week is written as 4 (Thursday), and the milliseconds as 0.
    EXPECT_EQ(block, Block({2024, 2, 4, 29, 13, 45, 10, 0}));
    uint32_t raw = 0;
    ASSERT_TRUE(fresh.GetDword(GeneralOptionsKey(), "Hour2", raw));
    // An hour of -1 is stored as the dword 0xFFFFFFFF.
    EXPECT_EQ(raw, 0xFFFFFFFFu);

    std::vector<std::string> order;
    for (const tw::RegNamedValue& v : fresh.EnumValues(GeneralOptionsKey())) order.push_back(v.name);
    std::vector<std::string> expected;
    for (const IntField& f : kIntFields) expected.push_back(f.name);
    // Values are listed in write order: the integers in table order, ProxyAddress right after
    // StandardProxy, and LastUpToDateCheck last.
    expected.insert(expected.begin() + 1, "ProxyAddress");
    expected.push_back("LastUpToDateCheck");
    EXPECT_EQ(order, expected);
}

}  // namespace
