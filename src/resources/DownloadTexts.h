// The labels of the two download windows (the Downloads window and the download-continue dialog), and the
// extraction texts they show.
#pragma once

namespace text {

namespace downloads {
inline constexpr const char* kCaption = "Downloads";
inline constexpr const char* kHide = "&Hide";
inline constexpr const char* kAbort = "&Abort Downloads";
inline constexpr const char* kList = "Downloads";
// A download that no thread could take; the cause in the system's words follows.
inline constexpr const char* kThreadNotStarted = "Could not start the download (%s)!";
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
// A search that could not be made: each text says why, and all begin alike.
inline constexpr const char* kSearchFailedStart = "RegExp search failed: ";
inline constexpr const char* kSearchFailed = "RegExp search failed: the search helper program could not run!";
inline constexpr const char* kSearchOutOfMemory = "RegExp search failed: not enough memory for the search!";
inline constexpr const char* kHelperNotStarted =
    "RegExp search failed: the search helper program %s could not be started (%s)!";
// Where it was found nowhere: every place it was looked for, beside the program first.
inline constexpr const char* kHelperNotFound =
    "RegExp search failed: the search helper program, looked for at %s and at %s, could not be started (%s)!";
inline constexpr const char* kHelperCannotServe = "RegExp search failed: the search helper program %s could not start (%s)!";
inline constexpr const char* kHelperEnded = "RegExp search failed: the search helper program %s ended before it answered (%s)!";
inline constexpr const char* kHelperSilent = "RegExp search failed: the search helper program %s did not answer!";
inline constexpr const char* kHelperHungUp =
    "RegExp search failed: the search helper program %s closed its connection before it answered!";
inline constexpr const char* kHelperExitCode = "exit code %d";
inline constexpr const char* kHelperSignal = "signal %d";
inline constexpr const char* kHelperOfAnotherBuild =
    "RegExp search failed: the search helper program %s is of another build than the program; start the program "
    "again!";
inline constexpr const char* kHelperReplyUnfit =
    "RegExp search failed: the search helper program %s gave an answer that does not fit the search!";
inline constexpr const char* kPageMemoryShort =
    "RegExp search failed: not enough memory to hand the page of %llu bytes to the search helper (%s)!";
inline constexpr const char* kNoFileForPage =
    "RegExp search failed: no file could be opened to hand the page to the search helper (%s)!";
inline constexpr const char* kPageOverFileSizeLimit =
    "RegExp search failed: the page of %llu bytes is larger than the file size limit of this program (%llu bytes, "
    "ulimit -f)!";
inline constexpr const char* kRuleTooLong =
    "RegExp search failed: the rule of %llu bytes is longer than the search helper reads (%llu bytes)!";
// The allowance's end of an import's search through its quotation list, which the import calls a file whether
// it was downloaded or read from the user's disk, and reads by its data format.
inline constexpr const char* kFileSearchTimedOut =
    "RegExp search stopped after %lld seconds: the data format needs too much backtracking in this file!";
}  // namespace extraction

}  // namespace text
