// The main window's command rules: which command is enabled or checked in which state of the program.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "kit/FrameCommands.h"
#include "resources/CommandIds.h"
#include "resources/Menus.h"

namespace {

using namespace cmd;

// The baseline that every case changes: five items, list and chart present, one of five rows
// selected, a focused row and a calculator. The cases named idle rely on the fields left at their
// defaults, for example no downloads running.
FrameCommandContext IdlePortfolio() {
    FrameCommandContext c;
    c.itemCount = 5;
    c.listPresent = true;
    c.chartPresent = true;
    c.listRows = 5;
    c.selectedRows = 1;
    c.focusedRowExists = true;
    c.calculatorAvailable = true;
    return c;
}

// A case names itself for failure messages, changes the baseline through a function pointer, and
// gives a command with its expected enabled state. Captureless lambdas convert to that pointer.
struct Case {
    const char* what;
    void (*change)(FrameCommandContext&);
    int id;
    bool enabled;
};

// Running downloads disable New, Open and recent files but not Save, Update all or Options. Abort
// is enabled only while downloads run and no abort is pending. Update all needs at least two
// items. Decimals step within 0 to 6.
TEST(FrameCommandsTest, EnableRulesFollowTheProgramState) {
    const Case cases[] = {
        {"idle: New", [](FrameCommandContext&) {}, kFileNew, true},
        {"downloading: New", [](FrameCommandContext& c) { c.activeDownloads = 3; }, kFileNew, false},
        {"downloading: Open", [](FrameCommandContext& c) { c.activeDownloads = 1; }, kFileOpen, false},
        {"downloading: recent file", [](FrameCommandContext& c) { c.activeDownloads = 1; }, kFileMruFirst + 2, false},
        {"idle: recent file", [](FrameCommandContext&) {}, kFileMruFirst, true},
        {"downloading: Save", [](FrameCommandContext& c) { c.activeDownloads = 1; }, kFileSave, true},
        {"idle: Abort", [](FrameCommandContext&) {}, kAbortDownloads, false},
        {"downloading: Abort", [](FrameCommandContext& c) { c.activeDownloads = 2; }, kAbortDownloads, true},
        {"abort pending: Abort",
         [](FrameCommandContext& c) {
             c.activeDownloads = 2;
             c.abortPending = true;
         },
         kAbortDownloads, false},
        {"built-in items only: Update all", [](FrameCommandContext& c) { c.itemCount = 2; }, kUpdateAll, true},
        {"one item: Update all", [](FrameCommandContext& c) { c.itemCount = 1; }, kUpdateAll, false},
        {"downloading: Update all", [](FrameCommandContext& c) { c.activeDownloads = 4; }, kUpdateAll, true},
        {"no items: Export quotations", [](FrameCommandContext& c) { c.itemCount = 0; }, kExportQuotations, false},
        {"no list: Export quotations", [](FrameCommandContext& c) { c.listPresent = false; }, kExportQuotations, false},
        {"no list: Insert item", [](FrameCommandContext& c) { c.listPresent = false; }, kInsertItem, false},
        {"no chart: Comparison limits", [](FrameCommandContext& c) { c.chartPresent = false; }, kComparisonLimits, false},
        {"one row: Compare all", [](FrameCommandContext& c) { c.listRows = 1; }, kCompareAll, false},
        {"two rows: Compare all", [](FrameCommandContext& c) { c.listRows = 2; }, kCompareAll, true},
        {"empty list: Print", [](FrameCommandContext& c) { c.listRows = 0; }, kFilePrint, false},
        {"no chart: Print preview", [](FrameCommandContext& c) { c.chartPresent = false; }, kFilePrintPreview, false},
        {"focused item updating: Properties", [](FrameCommandContext& c) { c.focusedItemUpdating = true; },
         kProperties, false},
        {"no focused row: Properties", [](FrameCommandContext& c) { c.focusedRowExists = false; }, kProperties, false},
        {"nothing selected: chart properties", [](FrameCommandContext& c) { c.selectedRows = 0; }, kChartProperties,
         false},
        {"0 decimals: decrease", [](FrameCommandContext& c) { c.decimalCases = 0; }, kDecreaseDecimals, false},
        {"0 decimals: increase", [](FrameCommandContext& c) { c.decimalCases = 0; }, kIncreaseDecimals, true},
        {"6 decimals: increase", [](FrameCommandContext& c) { c.decimalCases = 6; }, kIncreaseDecimals, false},
        {"no calculator", [](FrameCommandContext& c) { c.calculatorAvailable = false; }, kCalculator, false},
        {"no mail program: Send", [](FrameCommandContext& c) { c.canSendMail = false; }, kFileSendMail, false},
        {"downloading: Options", [](FrameCommandContext& c) { c.activeDownloads = 1; }, kOptions, true},
    };
    for (const Case& c : cases) {
        // A fresh baseline for each case keeps one case's change from leaking into the next.
        FrameCommandContext context = IdlePortfolio();
        c.change(context);
        EXPECT_EQ(EvaluateFrameCommand(c.id, context).enabled, c.enabled) << c.what;
    }
}

TEST(FrameCommandsTest, CheckMarks) {
    // With every row selected and the downloads window visible, Compare all and Connection status
    // are checked. Percent and the status bar are checked from the defaults alone.
    FrameCommandContext c = IdlePortfolio();
    c.selectedRows = c.listRows;
    c.downloadsWindowVisible = true;
    c.toolbarVisible = false;
    EXPECT_TRUE(EvaluateFrameCommand(kCompareAll, c).checked);
    EXPECT_TRUE(EvaluateFrameCommand(kConnectionStatus, c).checked);
    EXPECT_TRUE(EvaluateFrameCommand(kTogglePercent, c).checked);
    EXPECT_FALSE(EvaluateFrameCommand(kViewToolbar, c).checked);
    EXPECT_TRUE(EvaluateFrameCommand(kViewStatusBar, c).checked);
    c.selectedRows = c.listRows - 1;
    c.percentMode = false;
    EXPECT_FALSE(EvaluateFrameCommand(kCompareAll, c).checked);
    EXPECT_FALSE(EvaluateFrameCommand(kTogglePercent, c).checked);
    // Zero selected rows out of zero are equal counts, yet Compare all stays unchecked, so the
    // rule also needs rows to exist.
    c.listRows = c.selectedRows = 0;
    EXPECT_FALSE(EvaluateFrameCommand(kCompareAll, c).checked) << "an empty list is not all selected";
}

TEST(FrameCommandsTest, EveryMenuToolbarAndKeyCommandHasOneEntry) {
    // The command list must hold no duplicates and must include every toolbar and accelerator
    // command. Zero toolbar entries are skipped and are not counted as buttons.
    const std::vector<int>& all = AllFrameCommands();
    const std::set<int> unique(all.begin(), all.end());
    EXPECT_EQ(unique.size(), all.size());
    for (int id : tw::MainToolbarButtons())
        if (id != 0) {
            EXPECT_TRUE(unique.count(id)) << id;
        }
    for (const tw::Accelerator& a : tw::MainAccelerators()) EXPECT_TRUE(unique.count(a.id)) << a.keys;
    int buttons = 0;
    for (int id : tw::MainToolbarButtons()) buttons += id != 0;
    EXPECT_EQ(buttons, 20) << "one image of the strip per button";
}

TEST(FrameCommandsTest, CommandsOfContextMenusAndPrintingHaveTheirOwners) {
    // The print commands belong to the chart and Chart properties to the list, while Print setup
    // stays with the frame.
    const std::pair<int, CommandOwner> owners[] = {
        {kZoomIntoInterval, CommandOwner::kChart}, {kZoomOut, CommandOwner::kChart},
        {kComparisonLimits, CommandOwner::kChart}, {kFilePrint, CommandOwner::kChart},
        {kFilePrintDirect, CommandOwner::kChart}, {kFilePrintPreview, CommandOwner::kChart},
        {kChartProperties, CommandOwner::kList},  {kFilePrintSetup, CommandOwner::kFrame},
    };
    for (const auto& [id, owner] : owners) EXPECT_EQ(OwnerOf(id), owner) << id;
    // A context menu offers only commands that someone carries out.
    for (const auto* menu : {&tw::ListItemMenu(), &tw::ChartItemMenu(), &tw::ChartComparisonMenu()})
        for (const tw::MenuEntry& e : *menu) {
            // Only command entries are checked, and popups and other kinds are skipped.
            if (e.kind == tw::MenuEntry::kCommand) {
                EXPECT_NE(OwnerOf(e.id), CommandOwner::kFrame) << e.text;
            }
        }
}

// The letters after "&" of one menu level (lower case), each entry's checked to have at most one.
std::vector<char> Mnemonics(const std::vector<tw::MenuEntry>& entries) {
    std::vector<char> letters;
    for (const tw::MenuEntry& e : entries) {
        // Text after a tab is cut off before scanning. The loop bound ignores a trailing "&", and
        // a doubled "&&" is a literal ampersand skipped as a pair. So "&Save\tCtrl+S" gives 's'
        // and "R&&D" gives nothing.
        const std::string label = e.text.substr(0, e.text.find('\t'));
        int marks = 0;
        for (size_t i = 0; i + 1 < label.size(); ++i) {
            if (label[i] != '&') continue;
            if (label[i + 1] == '&') {
                ++i;
                continue;
            }
            ++marks;
            // The cast to unsigned char keeps tolower's argument in its allowed range for bytes
            // above 127.
            letters.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(label[i + 1]))));
        }
        EXPECT_LE(marks, 1) << e.text;
    }
    return letters;
}

void ExpectOwnLetters(const std::vector<tw::MenuEntry>& entries, const std::string& where) {
    // A letter used twice on one level is flagged. Each popup's children are checked as a level of
    // their own, so a letter may repeat across levels.
    const std::vector<char> letters = Mnemonics(entries);
    std::multiset<char> seen(letters.begin(), letters.end());
    for (char c : std::set<char>(letters.begin(), letters.end()))
        EXPECT_EQ(seen.count(c), 1u) << where << ": Alt+" << c << " would only move between entries";
    for (const tw::MenuEntry& e : entries)
        if (e.kind == tw::MenuEntry::kPopup) ExpectOwnLetters(e.children, where + " > " + e.text);
}

TEST(FrameCommandsTest, EveryEntryOfAMenuHasALetterOfItsOwn) {
    ExpectOwnLetters(tw::MainMenu(), "menu bar");
    ExpectOwnLetters(tw::TrayMenu(), "tray");
    ExpectOwnLetters(tw::ListItemMenu(), "list");
    ExpectOwnLetters(tw::ColumnMenu(), "columns");
    ExpectOwnLetters(tw::ChartItemMenu(), "chart");
    ExpectOwnLetters(tw::ChartComparisonMenu(), "comparison");
}

TEST(FrameCommandsTest, DecimalPlacesStayWithinZeroToSix) {
    // StepDecimalCases clamps the result to 0 through 6, at both ends.
    EXPECT_EQ(StepDecimalCases(0, -1), 0);
    EXPECT_EQ(StepDecimalCases(1, -1), 0);
    EXPECT_EQ(StepDecimalCases(6, 1), 6);
    EXPECT_EQ(StepDecimalCases(5, 1), 6);
}

}  // namespace
