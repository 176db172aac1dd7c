// The texts of the program's own windows: captions, labels and group titles, named after the control
// that shows them.
#pragma once

namespace text {

namespace options {
inline constexpr const char* kCaption = "Program Options";
inline constexpr const char* kPageGeneral = "General";
inline constexpr const char* kPageConnection = "Connection";
inline constexpr const char* kPageAdvanced = "Advanced";

inline constexpr const char* kGroupDownload = "Quotation download";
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
inline constexpr const char* kDisableIntraday =
    "Disable storage of intraday quotations\n(auto-overwrite previous intraday quotation)";

inline constexpr const char* kGroupProxy = "Proxy settings";
// The system's own proxy settings stand where the original named one particular browser's.
inline constexpr const char* kStandardProxy = "Use the system's proxy settings";
inline constexpr const char* kOwnProxy = "Use the following proxy setttings:";
inline constexpr const char* kAddress = "Address:";
inline constexpr const char* kPort = "Port:";

inline constexpr const char* kGroupCash = "Cash account";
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
inline constexpr const char* kVersionFormat = "Version %s";
inline constexpr const char* kDescription = "Keeps your investment portfolio up to date.";
inline constexpr const char* kHelp = "&Help";
}  // namespace about

namespace zoomnote {
inline constexpr const char* kCaption = "Note";
}  // namespace zoomnote

namespace compgraph {
inline constexpr const char* kCaption = "Comparison chart properties";
inline constexpr const char* kGroupTimeFrame = "Chart time frame";
inline constexpr const char* kBegin = "Begin";
inline constexpr const char* kEnd = "End";
inline constexpr const char* kGrid = "Display grid lines";
}  // namespace compgraph

namespace general {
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
inline constexpr const char* kOpenWebPage = "Open web page";

// The categories offered; any other text may be typed.
inline constexpr const char* kCategories[] = {"Equity", "Bond", "Certificate", "Currency", "Fund equity",
                                              "Fund fixed-income", "Fund money market", "Index", "Warrant"};

inline constexpr const char* kHintForServer = "For server";
inline constexpr const char* kHintNoSymbolInfo = "try using Ticker, ISIN or WKN as symbol.";
inline constexpr const char* kHintLookup = "Press the \"Symbol Look-up\" button to open the server's symbol search page.";

inline constexpr const char* kTipName = "Investment item name/description, e.g. \"Siemens AG\"";
inline constexpr const char* kTipLookup = "Press button to open symbol search web site";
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
inline constexpr const char* kNote1 =
    "Note: This will only work correctly for items that have a server configuration that uses date/time "
    "variables such as [&day],[&month],[&year],[&h] and [&min].";
inline constexpr const char* kNote2 =
    "Otherwise latest quotations will be simply downloaded and the date/time defined above will be assigned "
    "to them.";
}  // namespace updateon

}  // namespace text
