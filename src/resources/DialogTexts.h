// The texts of the program's own windows: captions, labels and group titles, named after the control
// that shows them.
#pragma once

namespace text {

namespace options {
// Each constant points to a string literal with static storage, so the pointer stays valid for the
// whole run. The namespaces keep equal names, such as kCaption or kBegin, from colliding between
// windows.
inline constexpr const char* kCaption = "Program Options";
inline constexpr const char* kPageGeneral = "General";
inline constexpr const char* kPageConnection = "Connection";
inline constexpr const char* kPageAdvanced = "Advanced";

inline constexpr const char* kGroupDownload = "Quotation download";
// The trailing colon and space are part of the text itself.
inline constexpr const char* kNumberDownloads = "Maximum number of simultaneous downloads: ";
inline constexpr const char* kDownloadStatus = "Automatically display download status dialog";
inline constexpr const char* kShowFileOnError = "When quotation update fails, open downloaded file in text editor";
inline constexpr const char* kGroupAutomatic = "Automatic quotation download";
inline constexpr const char* kAutoupdate = "Automatically download quotations every";
inline constexpr const char* kMinutes = "minutes";
inline constexpr const char* kOnlyBetween = "Only between";
inline constexpr const char* kAnd = "and";
inline constexpr const char* kHours = "h.";
inline constexpr const char* kGroupIntraday = "Intraday quotations";
// The "\n" splits the label into two lines, with the part in parentheses on the second.
inline constexpr const char* kDisableIntraday =
    "Disable storage of intraday quotations\n(auto-overwrite previous intraday quotation)";

inline constexpr const char* kGroupProxy = "Proxy settings";
// The system's own proxy settings stand where the original named one particular browser's.
inline constexpr const char* kStandardProxy = "Use the system's proxy settings";
inline constexpr const char* kOwnProxy = "Use the following proxy settings:";
inline constexpr const char* kAddress = "Address:";
inline constexpr const char* kPort = "Port:";

inline constexpr const char* kGroupCash = "Cash account";
// This sentence is a single literal; its length shapes the control it is shown in, not the code.
inline constexpr const char* kAutoCreateCash =
    "Automatically create related cash account debit/credit entry when an investment transaction is created";
inline constexpr const char* kGroupCompression = "Compression";
inline constexpr const char* kZipFile = "Use compressed portfolio file format";
inline constexpr const char* kGroupProgramUpdates = "Program updates";
inline constexpr const char* kCheckUpToDate = "Automatically check for program updates";
inline constexpr const char* kGroupAutosave = "Auto-save";
inline constexpr const char* kAutoSaveAfterUpdate = "Auto-save portfolio file after updating quotations";
inline constexpr const char* kAutosaveOnExit = "Auto-save portfolio file upon exit";
inline constexpr const char* kAutosaveWindows = "Auto-save view options upon exit";
}  // namespace options

namespace about {
inline constexpr const char* kCaption = "About Tickwise";
inline constexpr const char* kProduct = "Tickwise";
// A printf-style format with one string argument. For example, "1.2" gives "Version 1.2". Passing
// no argument, or one that is not a string, is undefined behavior.
inline constexpr const char* kVersionFormat = "Version %s";
inline constexpr const char* kDescription = "Keeps your investment portfolio up to date.";
// By the usual dialog convention, the ampersand is not shown; it marks the letter after it as the
// access key, here H.
inline constexpr const char* kHelp = "&Help";
}  // namespace about

namespace zoomnote {
inline constexpr const char* kCaption = "Note";
}  // namespace zoomnote

namespace compgraph {
inline constexpr const char* kCaption = "Comparison chart properties";
// kBegin and kEnd repeat the chart page's texts as separate constants, so one can change without
// the other.
inline constexpr const char* kGroupTimeFrame = "Chart time frame";
inline constexpr const char* kBegin = "Begin";
inline constexpr const char* kEnd = "End";
inline constexpr const char* kGrid = "Display grid lines";
}  // namespace compgraph

namespace general {
// The same word as options::kPageGeneral, but a separate constant.
inline constexpr const char* kCaption = "General";
inline constexpr const char* kName = "Name:";
inline constexpr const char* kSymbol = "Symbol:";
inline constexpr const char* kCategory = "Category:";
inline constexpr const char* kNote = "Note:";
inline constexpr const char* kZoom = "Edit the note in a larger window";
inline constexpr const char* kSymbolLookup = "Symbol Look-up";
inline constexpr const char* kGroupServer = "Download server configuration";
inline constexpr const char* kDownload = "Enable quotation download";
inline constexpr const char* kTemplate = "Server configuration template";
inline constexpr const char* kHint = "Hint";
inline constexpr const char* kWizard = "Wizard";
inline constexpr const char* kEdit = "Edit";
inline constexpr const char* kDelete = "Delete";
inline constexpr const char* kTest = "Test quotation update";
// The texts from kSymbolLookup to kOpenWebPage label buttons, and each of those buttons has a
// matching kTip text below.
inline constexpr const char* kOpenWebPage = "Open web page";

// The categories offered; any other text may be typed.
inline constexpr const char* kCategories[] = {"Equity", "Bond", "Certificate", "Currency", "Fund equity",
                                              "Fund fixed-income", "Fund money market", "Index", "Warrant"};

inline constexpr const char* kHintForServer = "For server";
inline constexpr const char* kHintNoSymbolInfo = "try using Ticker, ISIN or WKN as symbol.";
inline constexpr const char* kHintLookup = "Press the \"Symbol Look-up\" button to open the server's symbol search page.";

inline constexpr const char* kTipName = "Investment item name/description, e.g. \"Siemens AG\"";
inline constexpr const char* kTipLookup = "Press button to open symbol search web site";
// Adjacent literals are joined by the compiler into one tooltip string, so the break in the source
// adds no space or line.
inline constexpr const char* kTipSymbol =
    "Item's symbol or ID to be used for quotation update, e.g. DE0007236101 or SIE.F - required symbol might "
    "depend on quotation server used";
inline constexpr const char* kTipTemplate =
    "Select server configuration template or use \"-- Local Definition / Non-Template --\"";
inline constexpr const char* kTipWizard =
    "Start server configuration wizard to update or create a new quotation server configuration";
inline constexpr const char* kTipEdit = "Manually edit quotation server configuration";
inline constexpr const char* kTipDelete = "Delete obsolete quotation server configuration";
inline constexpr const char* kTipOpenWebPage = "Open web page of selected quotation server";
}  // namespace general

namespace kurs {
inline constexpr const char* kCaption = "Item quotation";
inline constexpr const char* kItem = "Item:";
inline constexpr const char* kOn = "Quotation on ";
inline constexpr const char* kAt = "at";
inline constexpr const char* kHours = "h";
inline constexpr const char* kClose = "Last/Close quotation:";
inline constexpr const char* kOpen = "Open quotation:";
inline constexpr const char* kVolume = "Volume:";
inline constexpr const char* kLow = "Low:";
inline constexpr const char* kHigh = "High:";
}  // namespace kurs

namespace updateon {
inline constexpr const char* kCaption = "Update items' quotations for date...";
inline constexpr const char* kPrompt = "Update selected items' quotations for the following date/time:";
// The bracketed names are printed as written; they are the date and time variables that the note
// itself tells the reader about.
inline constexpr const char* kNote1 =
    "Note: This will only work correctly for items that have a server configuration that uses date/time "
    "variables such as [&day],[&month],[&year],[&h] and [&min].";
inline constexpr const char* kNote2 =
    "Otherwise latest quotations will be simply downloaded and the date/time defined above will be assigned "
    "to them.";
}  // namespace updateon

namespace quotations {
inline constexpr const char* kCaption = "Quotations";
// An ampersand marks the next letter as the access key. For example, "Multi&ple" uses p, because
// the letters before it are already taken by other buttons of this window.
inline constexpr const char* kNew = "&New";
inline constexpr const char* kEdit = "&Edit";
inline constexpr const char* kDelete = "&Delete";
inline constexpr const char* kDeleteInterval = "Delete &Interval...";
inline constexpr const char* kDeleteMultiple = "Delete Multi&ple...";
inline constexpr const char* kDeleteAll = "Delete &All";
inline constexpr const char* kUpdate = "&Update Quotation";
inline constexpr const char* kImport = "Import &Historical...";
// The "\n" puts "(split, invert, etc.)" on a second line of the button.
inline constexpr const char* kMathFormula = "&Math Formula...\n(split, invert, etc.)";
inline constexpr const char* kMultiply = "Multipl&y Items...";
inline constexpr const char* kTipDeleteMultiple = "Delete multiple quotation updates on same day or month";
// Each "\n" starts a new line of the tooltip, so it shows as three lines.
inline constexpr const char* kTipMathFormula =
    "Apply mathematical formula to quotations.\nUseful e.g. for adjusting quotations after stock splits,\nor for "
    "inverting currency exchange rates.";
inline constexpr const char* kTipMultiply =
    "Multiply quotations by quotations of another item.\nThis can be used e.g. for currency conversion.";
inline constexpr const char* kTipDeleteInterval = "Delete all quotations within a specified time frame.";
inline constexpr const char* kWrongParameter = "Wrong parameter";
// The "\n\n" leaves an empty line between the explanation and the request to choose again.
inline constexpr const char* kListChanged =
    "The quotations of this item have changed since the list was shown.\n\nThe list now shows them as they "
    "are; please choose again.";
// One string argument, placed between the quotes at the start. With "x/0", for example, the
// message opens with "x/0" in quotes and then gives the two usage examples.
inline constexpr const char* kUnreadableFormula =
    "\"%s\" cannot be applied: it is no formula of x that gives a number for every chosen quotation.\n\n"
    "Write x for the quotation, e.g. x/2 for a stock split or 1/x to invert an exchange rate.";
// Where the list's column widths are read from, and what they are without it.
inline constexpr const char* kColumnsSection = "QuotationDialog";
// Six comma-separated widths, used only when the section holds none: 110 for the first column, 60
// for the next four, and 70 for the last.
inline constexpr const char* kColumnsDefault = "110,60,60,60,60,70";
}  // namespace quotations

namespace interval {
inline constexpr const char* kCaption = "Delete Quotations";
inline constexpr const char* kItem = "Item:";
inline constexpr const char* kFrom = "From";
inline constexpr const char* kTo = "to";
}  // namespace interval

namespace thinout {
inline constexpr const char* kCaption = "Delete multiple quotations";
// The prompt is followed by the two bases below, kDaily and kMonthly.
inline constexpr const char* kPrompt = "Filter out multiple quotations on a:";
inline constexpr const char* kDaily = "Daily basis";
inline constexpr const char* kMonthly = "Monthly basis";
}  // namespace thinout

namespace formula {
inline constexpr const char* kCaption = "Apply formula";
// One string argument, placed between single quotes. A title longer than the window can show is
// cut off by the window, not here.
inline constexpr const char* kTitleFormat = "Apply formula to '%s'";
inline constexpr const char* kStart = "Apply formula starting at:";
inline constexpr const char* kUntil = "until:";
inline constexpr const char* kFx = "f(x) =";
// The "\n" starts the second example on a new line.
inline constexpr const char* kNote =
    "Note: use e.g. f(x) = x/2 for a stock split, or\nf(x) = 1/x for inverting currency exchange rates.";
}  // namespace formula

namespace multiply {
inline constexpr const char* kCaption = "Multiply Item's Quotations";
inline constexpr const char* kOf = "Multiply quotations of:";
inline constexpr const char* kBy = "by quotations of item:";
// This one note is the only explanation the multiply window carries; it has no tooltip text of its
// own here.
inline constexpr const char* kNote = "Note: This feature can be used e.g. for converting the item's quotation currency.";
}  // namespace multiply

}  // namespace text
