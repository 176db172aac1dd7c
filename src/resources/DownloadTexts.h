// The labels of the two download windows (the Downloads window and the download-continue dialog), and the
// extraction texts they show.
#pragma once

namespace text {

namespace downloads {
inline constexpr const char* kCaption = "Downloads";
inline constexpr const char* kHide = "&Hide";
inline constexpr const char* kAbort = "&Abort Downloads";
inline constexpr const char* kList = "Downloads";
}  // namespace downloads

namespace download_continue {
inline constexpr const char* kCaption = "Downloading data...";
inline constexpr const char* kOk = "OK";
inline constexpr const char* kCancel = "Cancel";
inline constexpr const char* kStatus = "Download status";
}  // namespace download_continue

// Why a regular-expression search over a page ended without its result (the Downloads window and the test
// dialog show it).
namespace extraction {
inline constexpr const char* kSearchTimedOut =
    "RegExp search stopped after %lld seconds: the rule needs too much backtracking on this page!";
inline constexpr const char* kSearchCancelled = "RegExp search cancelled!";
// A search whose helper process could not be started or broke off (its reason goes to the log).
inline constexpr const char* kSearchFailed = "RegExp search failed: the search helper program could not run!";
// The allowance's end of an import's search through its quotation list, which the import calls a file whether
// it was downloaded or read from the user's disk, and reads by its data format.
inline constexpr const char* kFileSearchTimedOut =
    "RegExp search stopped after %lld seconds: the data format needs too much backtracking in this file!";
}  // namespace extraction

}  // namespace text
