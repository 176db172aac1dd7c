/*
 * Builds the tables that Menus.h declares. Each public function fills a function-local static
 * vector on its first call and returns a reference to it, so every caller shares one table that is
 * built once; the language also guarantees a single initialization when first calls overlap. Item,
 * Separator and Popup make the MenuEntry values, and Popup nests them through its children.
 * BuildColumnMenu is used twice: as the "Show/Hide Columns" popup inside the View menu, and as
 * ColumnMenu. Command ids come from the cmd constants, except in the column list, which uses
 * literal numbers.
 */
#include "resources/Menus.h"

#include "resources/CommandIds.h"

namespace tw {
namespace {

// A kCommand entry with no children. The const char* becomes the std::string field, so the entry
// keeps its own copy of the text and does not rely on the literal.
MenuEntry Item(int id, const char* text) { return MenuEntry{MenuEntry::kCommand, id, text, {}}; }
// Only the kind marks a separator; its id is 0 and its text is empty.
MenuEntry Separator() { return MenuEntry{MenuEntry::kSeparator, 0, {}, {}}; }
// The id is 0, because choosing a popup opens its children instead of sending a command. The
// children are taken by value and moved in, so nested brace lists build the tree without a second
// copy.
MenuEntry Popup(const char* text, std::vector<MenuEntry> children) {
    return MenuEntry{MenuEntry::kPopup, 0, text, std::move(children)};
}

// Returns a new vector on each call; MainMenu and ColumnMenu each call it once, through their
// statics. The time-frame ids 32915 to 32923 run one per entry, in the order 30 Days through Max.
// The top-level ids are not consecutive after 32895.
std::vector<MenuEntry> BuildColumnMenu() {
    return {Item(32888, "Name"), Item(32889, "Category"), Item(32890, "Last Update"),
            Item(32891, "Last/Close"), Item(32892, "Low"), Item(32893, "High"),
            Item(32894, "+- Last Day"), Item(32895, "+- Last"),
            Popup("+- Time Frame...",
                  {Item(32915, "30 Days"), Item(32916, "60 Days"), Item(32917, "90 Days"),
                   Item(32918, "180 Days"), Item(32919, "1 Year"), Item(32920, "2 Years"),
                   Item(32921, "3 Years"), Item(32922, "5 Years"), Item(32923, "Max")}),
            Item(32897, "# Units"), Item(32898, "Investment"), Item(32905, "+- Investment"),
            Item(32933, "User-defined Value")};
}

// Called only from MainMenu's static initializer. The shortcut text after each tab is separate
// data from MainAccelerators, so the two are kept alike by hand, e.g. "Ctrl+N" appears for
// kFileNew in both.
std::vector<MenuEntry> BuildMainMenu() {
    using namespace cmd;
    // Five popups, in menu-bar order. The File popup's kRecentFiles entry, with kFileMruFirst as
    // its id, is the only entry written as a MenuEntry literal, because none of the helpers sets
    // that kind.
    return {
        Popup("&File", {Item(kFileNew, "&New\tCtrl+N"), Item(kFileOpen, "&Open...\tCtrl+O"),
                        Item(kFileSave, "&Save\tCtrl+S"), Item(kFileSaveAs, "Save &As..."),
                        Item(kFileSendMail, "Sen&d..."), Separator(),
                        Item(kUpdateAll, "&Update all quotations\tCtrl+U"),
                        Item(kImportAllHistorical, "Import historical quotations for all items..."), Separator(),
                        Item(kExportPortfolio, "Export portfolio..."),
                        Item(kExportQuotations, "&Export quotations...\tCtrl+E"), Separator(),
                        Item(kFilePrint, "&Print...\tCtrl+P"), Item(kFilePrintPreview, "P&rint preview"),
                        Item(kFilePrintSetup, "Prin&t Setup..."), Separator(),
                        MenuEntry{MenuEntry::kRecentFiles, kFileMruFirst, "Recent File", {}}, Separator(),
                        Item(kAppExit, "E&xit")}),
        Popup("&Item", {Item(kInsertItem, "Insert &new item\tIns"), Separator(), Item(kEditCut, "&Cut\tCtrl+X"),
                        Item(kEditCopy, "C&opy\tCtrl+C"), Item(kEditPaste, "&Paste\tCtrl+V"),
                        Item(kDeleteItem, "&Delete item\tDel"), Separator(),
                        Item(kUpdateQuotation, "&Update quotation\tCtrl+Y"),
                        Item(kUpdateQuotationDate, "Upd&ate quotation using different date...\tCtrl+D"),
                        Item(kAddQuotation, "&Manually add new quotation\tCtrl+M"),
                        Item(kTestQuotationUpdate, "&Test quotation update\tCtrl+T"),
                        Item(kImportHistorical, "Import &historical quotations...\tCtrl+R"),
                        Item(kDisplayQuotations, "Display &quotations\tCtrl+Q"), Separator(),
                        Item(kAddInvestment, "Add new &investment transaction\tCtrl+I"),
                        Item(kDisplayInvestments, "Display investment transactions"), Separator(),
                        Item(kRecalculateHistory, "&Recalculate investment history"), Separator(),
                        Item(kOpenWebPage, "Open &web page\tCtrl+G"), Separator(),
                        Item(kProperties, "Properti&es\tEnter")}),
        Popup("&View",
              {Item(kViewToolbar, "&Toolbar"), Item(kViewStatusBar, "&Statusbar"), Separator(),
               Popup("Show/Hide Columns", BuildColumnMenu()),
               Item(kTogglePercent, "Toggle &Percentual/Nominal values"), Separator(),
               Item(kConnectionStatus, "&Connection status"), Separator(), Item(kRefresh, "&Refresh"),
               Separator(), Item(kSaveViewOptions, "S&ave view options")}),
        Popup("&Extras", {Item(kCalculator, "Open &Calculator..."), Separator(),
                          Item(kExportServerSettings, "&Export Server Settings..."), Separator(),
                          Item(kOptions, "&Options...")}),
        Popup("&Help", {Item(kAppAbout, "&About Tickwise..."), Separator(),
                        Item(kHelpFaq, "&Frequently Asked Questions (FAQ)"),
                        Item(kHelpServerSettings, "&Server Configuration Info"), Separator(),
                        Item(kCheckForUpdates, "&Check for Updates..."), Item(kWebPage, "Tickwise on the &Web")}),
    };
}

}  // namespace

// The returned reference stays valid for the rest of the program, because the vector is a static.
const std::vector<MenuEntry>& MainMenu() {
    static const std::vector<MenuEntry> menu = BuildMainMenu();
    return menu;
}

// Two commands only. "&Close" sends kAbortDownloads, not kAppExit, so choosing it runs whatever
// handles that command.
const std::vector<MenuEntry>& TrayMenu() {
    static const std::vector<MenuEntry> menu = {Item(cmd::kConnectionStatus, "Connection &status..."),
                                                Item(cmd::kAbortDownloads, "&Close")};
    return menu;
}

// Holds the same entries, with the same command ids, as the main menu's Item popup, minus "Insert
// new item" and the separator after it. Two texts differ: the date entry has no mnemonic, and the
// investments entry reads "Display in&vestment". A command changed in one of the two lists must be
// changed in the other.
const std::vector<MenuEntry>& ListItemMenu() {
    using namespace cmd;
    static const std::vector<MenuEntry> menu = {
        Item(kEditCut, "&Cut\tCtrl+X"), Item(kEditCopy, "C&opy\tCtrl+C"), Item(kEditPaste, "&Paste\tCtrl+V"),
        Item(kDeleteItem, "&Delete item\tDel"), Separator(),
        Item(kUpdateQuotation, "&Update quotation\tCtrl+Y"),
        Item(kUpdateQuotationDate, "Update quotation for a specific date...\tCtrl+D"),
        Item(kAddQuotation, "&Manually add new quotation\tCtrl+M"),
        Item(kTestQuotationUpdate, "&Test quotation update\tCtrl+T"),
        Item(kImportHistorical, "Import &historical quotations...\tCtrl+R"),
        Item(kDisplayQuotations, "Display &quotations\tCtrl+Q"), Separator(),
        Item(kAddInvestment, "Add new &investment transaction\tCtrl+I"),
        Item(kDisplayInvestments, "Display in&vestment"), Separator(),
        Item(kRecalculateHistory, "&Recalculate investment history"), Separator(),
        Item(kOpenWebPage, "Open &web page\tCtrl+G"), Separator(), Item(kProperties, "Properti&es\tEnter")};
    return menu;
}

// A static of its own, so it is a second, equal vector and not the one nested in MainMenu.
const std::vector<MenuEntry>& ColumnMenu() {
    static const std::vector<MenuEntry> menu = BuildColumnMenu();
    return menu;
}

// The last entry sends kChartProperties, not the list's kProperties, although both texts show
// "Enter".
const std::vector<MenuEntry>& ChartItemMenu() {
    using namespace cmd;
    static const std::vector<MenuEntry> menu = {
        Item(kZoomIntoInterval, "Zoom &Into Interval"), Item(kZoomOut, "Zoom &Out"), Separator(),
        Item(kUpdateQuotation, "Upda&te quotation\tCtrl+Y"),
        Item(kImportHistorical, "Import &historical quotations...\tCtrl+R"),
        Item(kDisplayQuotations, "Display &quotations\tCtrl+Q"),
        Item(kRecalculateHistory, "&Recalculate investment history"),
        Item(kOpenWebPage, "Open &web page\tCtrl+G"), Separator(), Item(kChartProperties, "&Properties\tEnter")};
    return menu;
}

// Its one command, kComparisonLimits, is also a toolbar button.
const std::vector<MenuEntry>& ChartComparisonMenu() {
    static const std::vector<MenuEntry> menu = {Item(cmd::kComparisonLimits, "&Properties")};
    return menu;
}

// Copy, cut, paste and properties each appear twice, under different keys. kCompareAll, kNextPane
// and kPrevPane have keys here but no entry in MainMenu. kHelpFaq gets F1 here, although its menu
// text shows no key.
const std::vector<Accelerator>& MainAccelerators() {
    using namespace cmd;
    static const std::vector<Accelerator> keys = {
        {kFileNew, "Ctrl+N"},          {kFileOpen, "Ctrl+O"},         {kFileSave, "Ctrl+S"},
        {kFilePrint, "Ctrl+P"},        {kExportQuotations, "Ctrl+E"}, {kUpdateAll, "Ctrl+U"},
        {kUpdateQuotation, "Ctrl+Y"},  {kUpdateQuotationDate, "Ctrl+D"}, {kAddQuotation, "Ctrl+M"},
        {kTestQuotationUpdate, "Ctrl+T"}, {kImportHistorical, "Ctrl+R"}, {kDisplayQuotations, "Ctrl+Q"},
        {kAddInvestment, "Ctrl+I"},    {kOpenWebPage, "Ctrl+G"},      {kCompareAll, "Ctrl+A"},
        {kEditCopy, "Ctrl+C"},         {kEditCopy, "Ctrl+Ins"},       {kEditCut, "Ctrl+X"},
        {kEditCut, "Shift+Del"},       {kEditPaste, "Ctrl+V"},        {kEditPaste, "Shift+Ins"},
        {kInsertItem, "Ins"},          {kDeleteItem, "Del"},          {kProperties, "Return"},
        {kProperties, "Enter"},        {kHelpFaq, "F1"},              {kNextPane, "F6"},
        {kPrevPane, "Shift+F6"},
    };
    return keys;
}

// 29 slots, 9 of them 0, which leaves 20 buttons. Because images are counted over buttons only,
// kUpdateAll is the eighth button and shows the eighth image of the strip. Inserting a button
// shifts the image of every button after it; inserting a separator shifts none.
const std::vector<int>& MainToolbarButtons() {
    using namespace cmd;
    static const std::vector<int> buttons = {
        kFileNew,       kFileOpen,       kFileSave,          0,          kInsertItem,        0,
        kEditCut,       kEditCopy,       kEditPaste,         0,          kUpdateAll,         kAbortDownloads,
        kAddQuotation,  kImportHistorical, 0,               kAddInvestment, 0,              kTogglePercent,
        kDecreaseDecimals, kIncreaseDecimals, 0,             kCompareAll, kComparisonLimits, 0,
        kFilePrintPreview, 0,            kCalculator,        0,          kAppAbout,
    };
    return buttons;
}

}  // namespace tw
