/*
 * Maps each command id to the view that carries it out, decides its enabled and checked state from
 * one FrameCommandContext, and lists every id the main window can send. EvaluateFrameCommand first
 * derives the state from OwnerOf, so a list or chart command is enabled only while its view
 * exists. The command's own rule then narrows that state or replaces it. AllFrameCommands gathers
 * the ids once from the menus, accelerators and toolbar, and StepDecimalCases keeps the decimal
 * places within the range the decimal rules test.
 */
#include "kit/FrameCommands.h"

#include <algorithm>
#include <set>

#include "resources/CommandIds.h"
#include "resources/Menus.h"

namespace {

// Column commands are a fixed set of ids plus the nine ids from kColumnTimeFrameFirst; each of
// them is checkable and owned by the list.
bool IsColumnCommand(int id) { return (id >= 32888 && id <= 32898) || id == 32905 || id == 32933 ||
                                      (id >= cmd::kColumnTimeFrameFirst && id <= cmd::kColumnTimeFrameFirst + 8); }

bool IsMruCommand(int id) { return id >= cmd::kFileMruFirst && id < cmd::kFileMruFirst + cmd::kFileMruCount; }

// Walks popups recursively, so commands nested at any depth are found. Entries of other kinds add
// nothing, and the set drops ids that appear twice.
void Collect(const std::vector<tw::MenuEntry>& entries, std::set<int>& ids) {
    for (const tw::MenuEntry& e : entries) {
        if (e.kind == tw::MenuEntry::kCommand) ids.insert(e.id);
        if (e.kind == tw::MenuEntry::kPopup) Collect(e.children, ids);
    }
}

}  // namespace

CommandOwner OwnerOf(int id) {
    using namespace cmd;
    switch (id) {
        case kInsertItem: case kEditCut: case kEditCopy: case kEditPaste: case kDeleteItem:
        case kUpdateQuotation: case kUpdateQuotationDate: case kAddQuotation: case kTestQuotationUpdate:
        case kImportHistorical: case kDisplayQuotations: case kAddInvestment: case kDisplayInvestments:
        case kRecalculateHistory: case kOpenWebPage: case kProperties:
        case kRefresh: case kExportPortfolio: case kExportQuotations:
        case kImportAllHistorical: case kTogglePercent: case kDecreaseDecimals: case kIncreaseDecimals:
        case kCompareAll: case kChartProperties:
            return CommandOwner::kList;
        // The three investment page ids follow kInvestmentPageFirst and are routed like the other
        // item commands.
        case kInvestmentPageFirst: case kInvestmentPageFirst + 1: case kInvestmentPageFirst + 2:
            return CommandOwner::kList;
        // Printing prints the chart of the list's chart selection.
        case kComparisonLimits: case kZoomIntoInterval: case kZoomOut:
        case kFilePrint: case kFilePrintDirect: case kFilePrintPreview:
            return CommandOwner::kChart;
        default:
            return IsColumnCommand(id) ? CommandOwner::kList : CommandOwner::kFrame;
    }
}

bool IsCheckableCommand(int id) {
    using namespace cmd;
    return IsColumnCommand(id) || id == kViewToolbar || id == kViewStatusBar || id == kConnectionStatus ||
           id == kTogglePercent || id == kCompareAll;
}

CommandState EvaluateFrameCommand(int id, const FrameCommandContext& c) {
    using namespace cmd;
    CommandState s;
    // The owner sets `enabled` first. Rules below that combine it with `&&` keep a list command
    // off without a list view, while rules that assign it outright ignore the owner.
    switch (OwnerOf(id)) {
        case CommandOwner::kList: s.enabled = c.listPresent; break;
        case CommandOwner::kChart: s.enabled = c.chartPresent; break;
        case CommandOwner::kFrame: break;
    }
    // MRU ids return here, before the switch, so the activeDownloads rule is the only one they
    // get.
    if (IsMruCommand(id)) {
        // Opening another portfolio would swap the document under running jobs.
        s.enabled = c.activeDownloads == 0;
        return s;
    }
    switch (id) {
        case kFileNew:
        case kFileOpen:
            s.enabled = c.activeDownloads == 0;
            break;
        case kFileSendMail:
            s.enabled = c.canSendMail;
            break;
        case kUpdateAll:
            // The two built-in items are always there; anything less is no portfolio to update.
            s.enabled = c.itemCount >= 2;
            break;
        case kConnectionStatus:
            s.checked = c.downloadsWindowVisible;
            break;
        case kAbortDownloads:
            s.enabled = c.activeDownloads > 0 && !c.abortPending;
            break;
        case kCalculator:
            s.enabled = c.calculatorAvailable;
            break;
        case kExportPortfolio:
        case kExportQuotations:
            s.enabled = s.enabled && c.itemCount > 0;
            break;
        case kCompareAll:
            s.enabled = s.enabled && c.listRows > 1;
            // Checked only when every row is selected and there is at least one: 3 of 3 rows
            // checks it, 0 of 0 does not.
            s.checked = c.listRows > 0 && c.selectedRows == c.listRows;
            break;
        case kTogglePercent:
            s.checked = c.listPresent && c.percentMode;
            break;
        case kDecreaseDecimals:
            s.enabled = s.enabled && c.decimalCases > 0;
            break;
        case kIncreaseDecimals:
            // Matches StepDecimalCases: at 6 places, increase is disabled; at 0, decrease is.
            s.enabled = s.enabled && c.decimalCases < 6;
            break;
        case kFilePrint:
            s.enabled = s.enabled && c.listRows > 0;
            break;
        case kProperties:
            s.enabled = s.enabled && c.focusedRowExists && !c.focusedItemUpdating;
            break;
        case kChartProperties:
            s.enabled = s.enabled && c.selectedRows > 0;
            break;
        case kViewToolbar:
            s.checked = c.toolbarVisible;
            break;
        case kViewStatusBar:
            s.checked = c.statusBarVisible;
            break;
        default:
            break;
    }
    return s;
}

const std::vector<int>& AllFrameCommands() {
    // Built on the first call and shared afterwards. The set sorts and removes duplicates, toolbar
    // entries of 0 are skipped, and the MRU ids and kChartProperties are added whether or not a
    // menu holds them.
    static const std::vector<int> all = [] {
        std::set<int> ids;
        Collect(tw::MainMenu(), ids);
        Collect(tw::TrayMenu(), ids);
        for (const tw::Accelerator& a : tw::MainAccelerators()) ids.insert(a.id);
        for (int id : tw::MainToolbarButtons())
            if (id != 0) ids.insert(id);
        for (int i = 0; i < cmd::kFileMruCount; ++i) ids.insert(cmd::kFileMruFirst + i);
        ids.insert(cmd::kChartProperties);
        return std::vector<int>(ids.begin(), ids.end());
    }();
    return all;
}

// A step that would leave the range 0 to 6 returns `current` unchanged: 6 with +1 stays 6, and 2
// with -1 gives 1.
int StepDecimalCases(int current, int delta) {
    const int next = current + delta;
    // Stored values are brought into the range when they are read, so a step never leaves it.
    if (next < 0 || next > 6) return current;
    return next;
}
