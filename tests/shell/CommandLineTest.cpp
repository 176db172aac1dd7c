/*
 * Checks how CMyCommandLineInfo::Parse turns an argument list into a mode, a portfolio file name,
 * a platform and a list of unknown flags, and how QuotationExportPath derives an export file from
 * a portfolio path. Each test walks a table of cases, and any failure prints the argument list or
 * path that caused it.
 */
#include <gtest/gtest.h>

#include "shell/CommandLine.h"

// Only "-u" and "-e" in exactly that spelling set a mode. Only the first argument that is not a
// dash switch becomes the file, so "/u" counts as a path. An unknown switch such as "-U" is kept
// without its dash.
TEST(CommandLine, SwitchesMatchWholeAndCaseSensitive) {
    struct Case {
        std::vector<std::string> args;
        CMyCommandLineInfo::Mode mode;
        std::string file;
    };
    const Case cases[] = {
        {{"-u", "/home/a/depot.tkw"}, CMyCommandLineInfo::update, "/home/a/depot.tkw"},
        {{"/home/a/depot.tkw", "-e"}, CMyCommandLineInfo::exportQuotations, "/home/a/depot.tkw"},
        {{"-u"}, CMyCommandLineInfo::update, ""},
        {{"-U", "depot.tkw"}, CMyCommandLineInfo::none, "depot.tkw"},
        {{"-update", "depot.tkw"}, CMyCommandLineInfo::none, "depot.tkw"},
        {{"/u", "depot.tkw"}, CMyCommandLineInfo::none, "/u"},  // a path, not a switch
        {{"first.tkw", "second.tkw"}, CMyCommandLineInfo::none, "first.tkw"},
        {{}, CMyCommandLineInfo::none, ""},
    };
    for (const Case& c : cases) {
        const CMyCommandLineInfo info = CMyCommandLineInfo::Parse(c.args);
        EXPECT_EQ(info.m_nMode, c.mode) << testing::PrintToString(c.args);
        EXPECT_EQ(info.m_strFileName, c.file) << testing::PrintToString(c.args);
    }
    EXPECT_EQ(CMyCommandLineInfo::Parse({"-U"}).m_otherFlags, std::vector<std::string>{"U"});
}

// The toolkit's own options, in either the "-platform value" or the "=value" form, take their
// values with them and are never read as a file name. Only the platform is kept. A trailing
// "-platform" with no value leaves it empty.
TEST(CommandLine, TheToolkitsOwnSwitchesAndTheirValuesAreNoPortfolio) {
    struct Case {
        std::vector<std::string> args;
        std::string file;
        std::string platform;
        std::vector<std::string> unknown;
    };
    const Case cases[] = {
        {{"-platform", "offscreen", "-u", "p.tkw"}, "p.tkw", "offscreen", {}},
        {{"--platform", "xcb", "p.tkw"}, "p.tkw", "xcb", {}},
        {{"-style", "Fusion", "p.tkw", "-reverse"}, "p.tkw", "", {}},
        {{"-style=Fusion", "p.tkw"}, "p.tkw", "", {}},
        {{"-platform=minimal", "p.tkw"}, "p.tkw", "minimal", {}},
        {{"-U", "p.tkw", "-x"}, "p.tkw", "", {"U", "x"}},
        {{"p.tkw", "-platform"}, "p.tkw", "", {}},
    };
    for (const Case& c : cases) {
        const CMyCommandLineInfo info = CMyCommandLineInfo::Parse(c.args);
        EXPECT_EQ(info.m_strFileName, c.file) << testing::PrintToString(c.args);
        EXPECT_EQ(info.m_platform, c.platform) << testing::PrintToString(c.args);
        EXPECT_EQ(info.m_otherFlags, c.unknown) << testing::PrintToString(c.args);
    }
}

// A ".tkw" ending in any case is replaced by ".csv", and any other name gets ".csv" appended. So
// "x.csv" becomes "x.csv.csv", and the result can never equal the portfolio path. A dot inside a
// folder name, or a name that is only ".tkw", is not treated as an ending.
TEST(CommandLine, ExportPathNeverNamesThePortfolio) {
    const std::pair<std::string, std::string> cases[] = {
        {"depot.tkw", "depot.csv"},
        {"/home/a/depot.TKW", "/home/a/depot.csv"},
        {"/home/a/depot", "/home/a/depot.csv"},
        {"/home/a/x.csv", "/home/a/x.csv.csv"},
        {"/home/a.b/depot", "/home/a.b/depot.csv"},
        {"/home/a/.tkw", "/home/a/.tkw.csv"},
        {"/home/a/my.depot.tkw", "/home/a/my.depot.csv"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(QuotationExportPath(in), out) << in;
        EXPECT_NE(QuotationExportPath(in), in);
    }
}
