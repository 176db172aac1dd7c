// The main window's stored placement, its title, the recent-file list, the daily update window and the
// start-up question, all without a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <memory>

#include "kit/DesktopPrograms.h"
#include "platform/Registry.h"
#include "shell/FrameLayout.h"
#include "shell/Options.h"
#include "shell/RecentFileList.h"
#include "shell/UpdateSchedule.h"
#include "support/ScratchFolder.h"

namespace {

// A rectangle needs exactly four comma-separated integers with nothing after them, at most 255
// characters, and its right and bottom beyond its left and top. For example, "10,20,810,620" gives
// a width of 800 and a height of 600.
TEST(FrameLayoutTest, WindowDimensionsReadOnlyAWholeRectangle) {
    const auto r = ParseWindowDimensions("10,20,810,620");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->left, 10);
    EXPECT_EQ(r->Width(), 800);
    EXPECT_EQ(r->Height(), 600);
    for (const char* bad : {"", "10,20,810", "10,20,810,620,5", "a,b,c,d", "10;20;810;620", "100,100,50,50",
                            "10,20,810,620x"}) {
        EXPECT_FALSE(ParseWindowDimensions(bad)) << bad;
    }
    EXPECT_FALSE(ParseWindowDimensions(std::string(300, '1'))) << "longer than 255 characters";
    EXPECT_TRUE(ParseWindowDimensions("-4,-4,1924,1084")) << "a negative corner is still a place";
}

// Any zero or negative number, as a maximized window reports, means nothing is written.
TEST(FrameLayoutTest, WindowDimensionsAreWrittenOnlyWhenAllNumbersArePositive) {
    EXPECT_EQ(FormatWindowDimensions({10, 20, 810, 620}).value_or(""), "10,20,810,620");
    EXPECT_FALSE(FormatWindowDimensions({-4, -4, 1924, 1084})) << "a maximized window";
    EXPECT_FALSE(FormatWindowDimensions({0, 20, 810, 620}));
}

// The status message shows its first text when it is not empty and otherwise falls back to the
// second.
TEST(FrameLayoutTest, TitleAndStatusMessage) {
    EXPECT_EQ(FrameTitle("depot.tkw"), "depot.tkw - Tickwise");
    EXPECT_EQ(FrameTitle(NewDocumentTitle(), "[*]"), "Quotes[*] - Tickwise");
    EXPECT_EQ(StatusMessageText("Ready soon", "Selection: 5"), "Ready soon");
    EXPECT_EQ(StatusMessageText("", "Selection: 5"), "Selection: 5");
    EXPECT_EQ(StatusMessageText("", ""), "");
}

// After ten additions the oldest two are dropped. Adding p5 again moves it to the front, leaving
// p5, p10, p9, p8, p7, p6, p4 and p3, so p3 is at index 7. Saving after a removal must also clear
// the eighth stored value.
TEST(FrameLayoutTest, RecentFilesKeepEightNewestFirstAndSurviveARestart) {
    tw::test::ScratchFolder dir;
    tw::RegistryStore store(dir.File("registry.reg"));
    RecentFileList list;
    for (int i = 1; i <= 10; ++i) list.Add("/data/p" + std::to_string(i) + ".tkw");
    list.Add("/data/p5.tkw");  // opened again: moves to the top, no second entry
    ASSERT_EQ(list.Entries().size(), 8u);
    EXPECT_EQ(list.Entries()[0], "/data/p5.tkw");
    EXPECT_EQ(list.Entries()[1], "/data/p10.tkw");
    EXPECT_EQ(list.Entries()[7], "/data/p3.tkw");
    ASSERT_TRUE(list.Save(store));

    RecentFileList again;
    again.Load(store);
    EXPECT_EQ(again.Entries(), list.Entries());

    again.Remove(0);
    ASSERT_TRUE(again.Save(store));
    RecentFileList third;
    third.Load(store);
    EXPECT_EQ(third.Entries().size(), 7u) << "the last value is removed, not left behind";
    EXPECT_EQ(std::count(third.Entries().begin(), third.Entries().end(), "/data/p5.tkw"), 0)
        << "a removed entry does not come back";
}

// Relative names are made absolute against the current folder and ".." is resolved. Adding the
// absolute form of an existing entry moves that entry to the front rather than adding a second
// one.
TEST(FrameLayoutTest, RecentFilesAreStoredAsAbsoluteNames) {
    RecentFileList list;
    list.Add("p.tkw");  // as typed on the command line
    list.Add("/data/../data/q.tkw");
    list.Add(std::filesystem::current_path().string() + "/p.tkw");
    EXPECT_EQ(list.Entries(), (std::vector<std::string>{std::filesystem::current_path().string() + "/p.tkw",
                                                         "/data/q.tkw"}));
}

// Entries are numbered "&1" onwards. "&" is doubled so it shows as itself rather than marking a
// shortcut, and the home folder becomes "~" only for paths inside it. A long path is shortened
// with "..." in the middle but keeps its file name.
TEST(FrameLayoutTest, RecentFileMenuTexts) {
    RecentFileList list;
    list.Add("/home/ann/Shares & Funds/depot.tkw");
    EXPECT_EQ(list.MenuText(0, "/home/ann"), "&1 ~/Shares && Funds/depot.tkw");
    list.Add("/home/ann2/x");
    EXPECT_EQ(list.MenuText(0, "/home/ann"), "&1 /home/ann2/x") << "another user's folder is no home";
    list.Add("/srv/" + std::string(100, 'x') + "/very-long-name.tkw");
    const std::string text = list.MenuText(0, "/home/ann", 60);
    EXPECT_LE(text.size(), 63u);
    EXPECT_NE(text.find("...") , std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 19), "/very-long-name.tkw") << text;
}

// The default window runs from 9:30 to 18:30 and includes both ends. An invalid start hour means
// no time qualifies. A start later than the end does not wrap past midnight, so that window
// matches no time. With Autoupdate_Time at 0, every time qualifies.
TEST(FrameLayoutTest, DailyUpdateWindowIncludesBothEnds) {
    GeneralOptions o;  // 9:30 to 18:30, "Only between" set
    const auto at = [](int h, int m, int s) { return tw::DateTime(2026, 12, 14, h, m, s); };
    EXPECT_TRUE(IsWithinUpdateWindow(o, at(9, 30, 0)));
    EXPECT_TRUE(IsWithinUpdateWindow(o, at(18, 30, 0)));
    EXPECT_TRUE(IsWithinUpdateWindow(o, at(12, 0, 0)));
    EXPECT_FALSE(IsWithinUpdateWindow(o, at(18, 31, 0)));
    EXPECT_FALSE(IsWithinUpdateWindow(o, at(9, 29, 59)));
    GeneralOptions invalid = o;
    invalid.Hour1 = -1;
    EXPECT_FALSE(IsWithinUpdateWindow(invalid, at(12, 0, 0)));
    GeneralOptions overnight = o;
    overnight.Hour1 = 22;
    overnight.Minute1 = 0;
    overnight.Hour2 = 6;
    overnight.Minute2 = 0;
    EXPECT_FALSE(IsWithinUpdateWindow(overnight, at(23, 0, 0)));
    EXPECT_FALSE(IsWithinUpdateWindow(overnight, at(3, 0, 0)));
    GeneralOptions always = overnight;
    always.Autoupdate_Time = 0;
    EXPECT_TRUE(IsWithinUpdateWindow(always, at(3, 0, 0)));
}

// The calculator is looked up in the PATH folders. A folder that does not exist is skipped, and a
// missing PATH finds nothing.
TEST(FrameLayoutTest, CalculatorIsFoundOnlyInAbsolutePathFolders) {
    tw::test::ScratchFolder dir;
    const std::string bin = dir.File("bin");
    std::filesystem::create_directory(bin);
    tw::test::WriteFileText(bin + "/xcalc", "#!/bin/sh\n");
    std::filesystem::permissions(bin + "/xcalc", std::filesystem::perms::owner_all);
    EXPECT_EQ(FindCalculator(tw::FixedEnvironment({{"PATH", "/nonexistent:" + bin}})), bin + "/xcalc");
    EXPECT_EQ(FindCalculator(tw::FixedEnvironment({{"PATH", "/nonexistent"}})), "");
    EXPECT_EQ(FindCalculator(tw::FixedEnvironment({})), "");
}

// The help folder beside the program wins once it holds the page. Otherwise the installed share
// folder above the program is used, and a page found in neither place gives an empty path.
TEST(FrameLayoutTest, HelpPagesBesideTheProgramOrInstalled) {
    tw::test::ScratchFolder dir;
    std::filesystem::create_directories(dir / "bin");
    std::filesystem::create_directories(dir / "share/tickwise/help");
    tw::test::WriteFileText(dir.File("share/tickwise/help/FAQ.html"), "<html></html>");
    EXPECT_EQ(HelpPagePath(dir.File("bin"), "FAQ.html"), dir.File("bin") + "/../share/tickwise/help/FAQ.html");
    std::filesystem::create_directories(dir / "bin/help");
    tw::test::WriteFileText(dir.File("bin/help/FAQ.html"), "<html></html>");
    EXPECT_EQ(HelpPagePath(dir.File("bin"), "FAQ.html"), dir.File("bin") + "/help/FAQ.html");
    EXPECT_EQ(HelpPagePath(dir.File("bin"), "ServerSettings.html"), "");
}

// An empty DISPLAY counts as none. A QT_QPA_PLATFORM of xcb or wayland alone does not count as a
// display, while any entry of offscreen or minimal does, options after a colon included. A
// platform passed as the second argument overrides the environment.
TEST(FrameLayoutTest, DisplayIsKnownFromTheEnvironment) {
    EXPECT_FALSE(HasDisplay(tw::FixedEnvironment({})));
    EXPECT_FALSE(HasDisplay(tw::FixedEnvironment({{"DISPLAY", ""}})));
    EXPECT_TRUE(HasDisplay(tw::FixedEnvironment({{"DISPLAY", ":0"}})));
    EXPECT_TRUE(HasDisplay(tw::FixedEnvironment({{"WAYLAND_DISPLAY", "wayland-0"}})));
    // A platform set system-wide is no display: cron reads it too.
    struct Case {
        const char* platform;
        bool display;
    };
    for (const Case& c : {Case{"xcb", false}, Case{"wayland;xcb", false}, Case{"offscreen", true},
                          Case{"minimal", true}, Case{"offscreen:fontengine=freetype", true},
                          Case{"wayland;offscreen", true}, Case{"", false}}) {
        EXPECT_EQ(HasDisplay(tw::FixedEnvironment({{"QT_QPA_PLATFORM", c.platform}})), c.display) << c.platform;
    }
    EXPECT_TRUE(HasDisplay(tw::FixedEnvironment({{"QT_QPA_PLATFORM", "xcb"}}), "offscreen"))
        << "the command line's -platform comes first";
    EXPECT_FALSE(HasDisplay(tw::FixedEnvironment({{"QT_QPA_PLATFORM", "offscreen"}}), "xcb"));
}

}  // namespace
