// The texts of the quote-server template editor, its save-as dialog, the currency conversion page and
// the exchange-rate item dialog.
#pragma once

namespace text {

namespace serverprop {
// A number, not a text. Its trailing comment gives the format it stands for, whose one %s goes
// between the brackets.
inline constexpr int kTitleId = 40034;  // "Server properties - [%s]"

inline constexpr const char* kDownloadUrl = "Download URL:";
inline constexpr const char* kTimeout = "Download timeout:";
inline constexpr const char* kSeconds = "seconds";
inline constexpr const char* kGroupConversion = "File conversion";
inline constexpr const char* kFormatNone = "None";
// By its own words, a tag keeps only its angle brackets, so "<td>12.5</td>" would become
// "<>12.5<>".
inline constexpr const char* kFormatSemiHtml =
    "Convert to semi-html (remove html tag contents, i.e. leave html tags empty \"<>\")";
// The same example would become "12.5".
inline constexpr const char* kFormatText = "Convert to text-only (remove html tags completely)";
inline constexpr const char* kGroupQuotationFormat = "Quotation format";
inline constexpr const char* kSeparators = "Thousands/decimal separator format:";
inline constexpr const char* kGroupRules = "Quotation extraction rules";
// The same words as the import page's kCaseInsensitive.
inline constexpr const char* kNoCase =
    "Case insensitive search (don't differentiate lower case and capital letters)";
inline constexpr const char* kStandardSearch = "Standard Search";
inline constexpr const char* kGroupStartAfter = "Start searching for quotation after the following text:";
// kAnd ends in a space and kHtmlTagsAnd begins with three, so the fragments keep their spacing
// wherever they are shown.
inline constexpr const char* kAnd = "and ";
inline constexpr const char* kHtmlTagsAnd = "   html tags and";
inline constexpr const char* kNumbers = "numbers.";
inline constexpr const char* kAdvancedSearch = "Advanced Search";
inline constexpr const char* kAdvancedExpanded = "Advanced <<";
inline constexpr const char* kAdvancedCollapsed = "Advanced >>";
inline constexpr const char* kGroupRegExp = "Regular expression (extended by TKW place holders and variables)";
// The three notes carry their own \n breaks, so their line layout is part of the text.
inline constexpr const char* kNote1 =
    "Note:\nYou must specify the exact data format, including spaces and separators such as commas, periods, "
    "colons, quotes, etc.";
inline constexpr const char* kNote2 =
    "Use the place holders [&day], [&month], [&year], [&hour], [&minute]; [&quotation_open], "
    "[&quotation_close],\n[&quotation_high], [&quotation_low] and [&volume] to specify quotation "
    "date/time,open,close,high,low and vol. positions.";
inline constexpr const char* kNote3 =
    "You can use the place holder [&dummyvalue] to specify values to be skipped (e.g. previous day quotation, "
    "etc.).\nThe place holder [&symbol] can be used to match selected item's symbol/ISIN.";
inline constexpr const char* kTestConfiguration = "&Test Configuration...";
inline constexpr const char* kSaveAs = "Save Configuration &As...";
inline constexpr const char* kHelp = "Help";
// A file name, not shown text; kHelpMissingId's format has a %s for a help page name.
inline constexpr const char* kHelpPage = "ServerSettings.html";
// What a screen reader calls the part of the dialog that scrolls its fields on a small screen.
inline constexpr const char* kFieldsName = "Server settings";

// The doubled backslash in the source is a single backslash on screen.
inline constexpr const char* kTipUrl =
    "Server URL, e.g. https://quotes.example.net/quote.asp?id=[&symbol] or file://c:\\temp\\quotes.html";
inline constexpr const char* kTipDownloadUrl = "Press this button to open URL in web browser";
inline constexpr const char* kTipTimeout = "Web page download timeout";
inline constexpr const char* kTipConversion = "Enable/disable web page convertion prior to quotation extraction";
// [&symbol] and [&name] are written in the same bracket syntax as the place holders of kNote2.
inline constexpr const char* kTipSearchText =
    "Text that appears on the web page before the quotation - might contain TKW variables such as [&symbol] "
    "and [&name]";
// Read with kTipNumbers, the two tips describe a search: after the search text, skip this many
// tags, then that many values. Say the text is followed by "<b><i>9.8 10.2": skipping 2 tags and 1
// value would reach 10.2.
inline constexpr const char* kTipTags =
    "Number of HTML tags to skip after the text above is found, so that the quotation can be located";
inline constexpr const char* kTipNumbers =
    "Number of values to skip after the text above is found and the HTML tags are skipped, so that the "
    "quotation can be located";

// Another id given with its format in the comment. The %s holds a help page name, such as
// kHelpPage.
inline constexpr int kHelpMissingId = 61024;  // "The help page \"%s\" is not installed."
}  // namespace serverprop

namespace saveserverprop {
inline constexpr const char* kCaption = "Server Configuration";
// Label for the choice between the two options that follow. kTemplateName names the field for the
// template's name.
inline constexpr const char* kSaveAs = "Save as:";
inline constexpr const char* kItemSpecific = "Item-specific configuration";
inline constexpr const char* kTemplate = "Template configuration";
inline constexpr const char* kTemplateName = "Template name";
}  // namespace saveserverprop

namespace currencypage {
inline constexpr const char* kCaption = "Currency Conversion";
inline constexpr const char* kGroup = "Automatic currency conversion";
// By its words, a quote of 10 with an exchange rate of 0.9 becomes 9.
inline constexpr const char* kConvert =
    "Upon download automatically convert quotation currency by multiplying it by the exchange rate provided by:";
inline constexpr const char* kRateItem = "Exchange rate item";
inline constexpr const char* kCreate = "Create exchange rate item...";
inline constexpr const char* kNote1 =
    "Note: When you update all items at the same time, Tickwise will automatically update the currency "
    "quotation before updating this item.";
// The counterpart of kNote1: that case is automatic, this one relies on the user.
inline constexpr const char* kNote2 =
    "When you update this item separetly (e.g. by importing quotations), you must make sure that the currency "
    "quotation has been previously updated.";
}  // namespace currencypage

namespace currencyitem {
inline constexpr const char* kCaption = "Currency exchange rate";
// kPrompt, kInto and the two currency fields read as one sentence, e.g. converting kDefaultFrom
// into kDefaultInto.
inline constexpr const char* kPrompt = "Create currency exchange rate item for converting:";
inline constexpr const char* kInto = "into";
inline constexpr const char* kFrom = "Currency to convert";
inline constexpr const char* kIntoName = "Currency to convert into";
// Followed by the template name in double quotation marks and ")".
inline constexpr const char* kServerNote = "(by default exchange rates will be downloaded from the server ";
// Each default is a currency name followed by its code in parentheses.
inline constexpr const char* kDefaultFrom = "U.S. Dollar (USD)";
inline constexpr const char* kDefaultInto = "Euro (EUR)";
}  // namespace currencyitem

}  // namespace text
