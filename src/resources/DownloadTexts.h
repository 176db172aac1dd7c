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
// A rule that compiles only without the steps at which a search looks at its time and at Stop.
inline constexpr const char* kRuleCannotBeBounded =
    "regular expression is too large to be searched with a time limit; shorten it";
// A rule with a class whose Unicode properties or characters cost so much per character that not even a short
// part of a page could be searched between two looks at the time and at Stop.
inline constexpr const char* kRuleTooCostly =
    "regular expression has a class too costly to be searched with a time limit; shorten it";
// A search that would have to read further from one place of the page than the rule's costliest class allows.
inline constexpr const char* kSearchTooCostly =
    "RegExp search stopped: the rule's classes cost too much to search this page with a time limit!";
// The same two ends of an import's search through its quotation list, which the import calls a file whether it
// was downloaded or read from the user's disk, and reads by its data format.
inline constexpr const char* kFileSearchTimedOut =
    "RegExp search stopped after %lld seconds: the data format needs too much backtracking in this file!";
inline constexpr const char* kFileSearchTooCostly =
    "RegExp search stopped: the data format's classes cost too much to search this file with a time limit!";
}  // namespace extraction

}  // namespace text
