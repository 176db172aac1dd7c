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

}  // namespace text
