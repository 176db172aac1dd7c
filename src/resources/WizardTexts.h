// The texts of the regular-expression test dialog and of the two pages of the configuration wizard.
#pragma once

namespace text {

// Shared by the test dialog and the wizard's rule page.
namespace page_forms {
inline constexpr const char* kLabel = "Web page format:";
inline constexpr const char* kHint = "(standard = convert to semi-html)";
inline constexpr const char* kForms[3] = {"original", "convert to semi-html", "convert to text-only"};
inline constexpr const char* kPageText = "Web page text";
inline constexpr const char* kCouldNotAllocate = "Could not allocate buffer!";
inline constexpr const char* kCouldNotOpen = "Could not open file for reading!";
}  // namespace page_forms

namespace regexp_search {
inline constexpr const char* kTitle = "Regular Expression Test - [%s]";
inline constexpr const char* kGroup = "Quotation Extraction Rules";
inline constexpr const char* kRule = "Regular Expression:";
inline constexpr const char* kSearch = "Search";
// The search button while a search runs.
inline constexpr const char* kStop = "Stop";
inline constexpr const char* kMatch = "Match:";
inline constexpr const char* kClose = "Quotation Last/Close:";
inline constexpr const char* kOpen = "Quotation Open:";
inline constexpr const char* kLow = "Quotation Low:";
inline constexpr const char* kHigh = "Quotation High:";
inline constexpr const char* kVolume = "Volume:";
inline constexpr const char* kDay = "Day:";
inline constexpr const char* kMonth = "Month:";
inline constexpr const char* kYear = "Year:";
inline constexpr const char* kHour = "Hour:";
inline constexpr const char* kMinute = "Minute:";
inline constexpr const char* kOk = "OK";
inline constexpr const char* kCancel = "Cancel";
inline constexpr const char* kNoResult = "--";
// The rule edit's tooltip; the template editor shows the same text.
inline constexpr const char* kRuleHelp =
    "Regular expression specifying how to extract quotation info from web page (TKW variables [&symbol] and "
    "[&name] allowed):\n"
    "\n"
    "You should use the place holders [&day], [&month], [&year], [&hour] and [&minute] to specify quotation "
    "date/time position and \n"
    "the place holders [&quotation_open], [&quotation_close], [&quotation_high], [&quotation_low] and [&volume] "
    "to specify the value positions\n"
    "\n"
    "e.g.: [&symbol],[&quotation_close],[&month]/[&day]/[&year],[&dummyvalue],[&quotation_open],"
    "[&quotation_high],[&quotation_low],[&volume]\n"
    "\n"
    "Note that only the place holder [&quotation_close] is mandatory.";
}  // namespace regexp_search

namespace wizard {
inline constexpr const char* kCaption = "Server configuration wizard";
inline constexpr const char* kTitle = "Server Configuration Wizard - [%s]";
inline constexpr const char* kBack = "< Back";
inline constexpr const char* kNext = "Next >";
inline constexpr const char* kUrlNext = "Next     >";
inline constexpr const char* kCancel = "Cancel";
inline constexpr const char* kPicture = "Wizard picture";
// What a screen reader calls the part of a page that scrolls on a small screen.
inline constexpr const char* kPageFields = "Wizard page";

// The URL page.
inline constexpr const char* kAddress = "Quotation web page address:";
// The original named one browser and its menu; any browser's frame menu offers the same.
inline constexpr const char* kFrameNote =
    "Note: to get the correct address of a web page that is embedded in a frame, in your web browser you must "
    "press the right mouse button in the frame containing the quotation and select \"Properties\" or "
    "\"This Frame\" in the context menu.";
inline constexpr const char* kVariablesIntro =
    "If you want to setup a server configuration template, you might user the following TKW variables in the "
    "web page address:";
inline constexpr const char* kVariables =
    "  [&name] = item's name (e.g. Microsoft),  [&symbol] = item's symbol (e.g. MSFT),\n"
    "  [&d] = day (e.g. 09),  [&dw] = day of the week (e.g. 01 for monday), \n"
    "  [&m] = month (e.g. 07),  [&mstr] = month short string (e.g. jan),  [&y] = year (e.g. 2005)";
inline constexpr const char* kStatus = "Status:";
inline constexpr const char* kPressNext = "Press next to download the web page";
inline constexpr const char* kDownloaded =
    "The file has been successfully downloaded, the web page is displayed in the\r\n"
    "web browser. If the page is ok, press next to go to the next step where\r\n"
    "you can configure the quotation extraction rules.";
inline constexpr const char* kDownloadedNotShown =
    "The file has been successfully downloaded, but no web browser could be started\r\n"
    "to display it (%s).\r\nIf the page is ok, press next to go to the next step where\r\n"
    "you can configure the quotation extraction rules.";

// The rule page.
inline constexpr const char* kValue =
    "Quotation that is to be extracted from the web page:\n"
    "(actual value displayed on the web page in browser, e.g. 1.234,56)";
inline constexpr const char* kGetConfiguration = "Get &Configuration";
inline constexpr const char* kSeparators = "Quotation's thousands/decimal separator format:";
inline constexpr const char* kProgress = "Search progress";
inline constexpr const char* kRules = "Select quotation extraction rule (related web page text will be highlighted):";
inline constexpr const char* kEnterValue = "Please enter the quotation to be extracted!";
inline constexpr const char* kCorrectSeparators = "Please correct quotation's thousands/decimal separator format!";
inline constexpr const char* kValueNotOnPage = "Quotation doesn't exist in the specified web page!";
// The value is not one number in the chosen format (%s: the format's row in the list).
inline constexpr const char* kValueNotInFormat =
    "The quotation cannot be read in the format \"%s\"!\n"
    "Please correct the quotation or its thousands/decimal separator format.";
inline constexpr const char* kRuleTagsAndNumbers = "find text \"%s\", skip %i html tag(s) and then skip %i number(s)";
inline constexpr const char* kRuleTags = "find text \"%s\" and skip %i html tag(s)";
inline constexpr const char* kRuleNumbers = "find text \"%s\" and skip %i number(s)";
// Asked before a rule found for a template is written into it.
inline constexpr const char* kSaveToTemplate =
    "Are you sure you want to save modifications to server settings template\n\"%s\"?";
// The rule found could not be kept in the template the user chose.
inline constexpr const char* kSaveFailed = "The server settings template \"%s\" could not be saved.";
}  // namespace wizard

}  // namespace text
