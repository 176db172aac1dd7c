// The texts of the historical-import dialogs: captions, labels, tool tips and the import download's
// own status texts.
#pragma once

namespace text::import {

// The download's status texts that differ from those of other page downloads.
inline constexpr const char* kDownloadingBlock = "Downloading block %i: %i KB";
// Used whole, with no format argument.
inline constexpr const char* kIncorrectImportUrl = "Error: Incorrect Import URL!";
// Takes one %s, the cause. It begins with "Error:", as the text above does.
inline constexpr const char* kJoinFailed = "Error: the downloaded blocks could not be joined (%s).";
// A block after the first failed: which one and why, then what is missing and what can be imported.
inline constexpr const char* kBlockFailed = "Block %i could not be loaded: %s";
// Takes two %i: the first missing block and the last one. For example, if block 4 of 7 fails,
// kBlockFailed reads "Block 4 could not be loaded: ..." and this text reads "Blocks 4 to 7 are
// missing". The \r\n puts the "Next" hint on its own line.
inline constexpr const char* kBlocksMissing =
    "Blocks %i to %i are missing; the blocks before them have been loaded.\r\nPress \"Next\" to import their "
    "quotations.";
// Takes one %i. It is the form for when the only missing block is the last one, where
// kBlocksMissing would name the same number twice.
inline constexpr const char* kLastBlockMissing =
    "Block %i, the last, is missing; the blocks before it have been loaded.\r\nPress \"Next\" to import their "
    "quotations.";

// Where the quotations come from.
inline constexpr const char* kSourceCaption = "Import Quotations";
// Takes one %s, shown between double quotation marks.
inline constexpr const char* kSourceTitleFormat = "Import historical quotations for \"%s\"";
// The two entries wrapped in double dashes are list choices, written so they cannot be mistaken
// for a template's own name.
inline constexpr const char* kNewTemplate = "-- New --";
inline constexpr const char* kLocalFile = "-- Local File --";
// Takes two %s: the first goes in quotation marks after "server", and the second follows after a
// space.
inline constexpr const char* kNoteFormat = "For server \"%s\" %s";
inline constexpr const char* kDefaultTemplate = "Yahoo Finance";
inline constexpr const char* kGroupSource = "Source";
inline constexpr const char* kInternet = "Download from the internet";
inline constexpr const char* kTemplate = "Import template:";
inline constexpr const char* kSymbol = "Symbol:";
inline constexpr const char* kLocal = "Local file";
inline constexpr const char* kFilePath = "File path";
inline constexpr const char* kFilePathEdit = "Path of the local file";
inline constexpr const char* kGroupTimeFrame = "Time frame";
inline constexpr const char* kFrom = "From:";
inline constexpr const char* kTo = "To:";
inline constexpr const char* kNote = "Template note";
// Every file, with or without an extension.
inline constexpr const char* kAllFiles = "All Files (*)";

// The buttons of both pages.
inline constexpr const char* kBack = "< Back";
inline constexpr const char* kNext = "Next >";
inline constexpr const char* kFinish = "Finish";
inline constexpr const char* kCancel = "Cancel";

// The import page.
inline constexpr const char* kImportCaption = "Import Quotations";
// Written in the placeholder syntax that kDataFormatTip explains: day, month and year joined by
// hyphens, then open, high, low, close and volume, separated by commas.
inline constexpr const char* kDefaultDataFormat =
    "[&day]-[&month]-[&year],[&quotation_open],[&quotation_high],[&quotation_low],[&quotation_close],[&volume]";
inline constexpr const char* kTemplateLabel = "Import template:";
inline constexpr const char* kUrl = "URL:";
inline constexpr const char* kGroupConversion = "File conversion";
inline constexpr const char* kConversionNone = "None";
inline constexpr const char* kConversionSemiHtml = "Semi-HTML";
inline constexpr const char* kConversionTextOnly = "Text only";
inline constexpr const char* kSeparators = "Number format:";
inline constexpr const char* kDataFormat = "Data format:";
// The same words as the server editor's kNoCase.
inline constexpr const char* kCaseInsensitive =
    "Case insensitive search (don't differentiate lower case and capital letters)";
inline constexpr const char* kStatus = "Status";
inline constexpr const char* kViewBrowser = "View file in Browser";
inline constexpr const char* kViewText = "View file in Notepad";
inline constexpr const char* kDelete = "&Delete";
inline constexpr const char* kSaveAs = "Save &As...";
inline constexpr const char* kConversionTip = "Enable/Disable file conversion prior to quotation extraction";
inline constexpr const char* kSeparatorsTip = "Quotation separators format used by the server";
// Markup tags (<b>, <center>, <br>) lay out the tip. The source's "\\t" shows a backslash and a t,
// which is how the tip tells the user to write a tab.
inline constexpr const char* kDataFormatTip =
    "<b><center>Data Format</center></b><br>You must specify the exact data format, including spaces and "
    "separators such as commas, periods, colons, quotes, tabs (\"\\t\"), etc.<br><br>Use the place holders "
    "[&day], [&month], [&year], [&hour], [&minute], [&quotation_open], [&quotation_close], [&quotation_high], "
    "[&quotation_low] and [&volume] to specify quotation date/time and value positions.<br>Regular "
    "expressions are also allowed in the format definition.<br><br>You can use the place holder "
    "[&dummyvalue] to specify values to be skipped (e.g. last day quotation, etc.).\nThe place holder "
    "[&symbol] can be used to match selected item's symbol/ISIN.";
// Takes one %s, the cause.
inline constexpr const char* kViewFailed = "The file could not be shown: %s";
// While the loaded list is read, before the page closes.
inline constexpr const char* kReading = "Importing quotations...\r\nPress \"Cancel\" to stop.";

// Saving an import template.
inline constexpr const char* kSaveAsCaption = "Save Import Server Template As...";
inline constexpr const char* kSaveAsName = "Template name:";
inline constexpr const char* kOk = "OK";
// Takes one %s, the rejected name, shown in quotation marks. The rule it states is what the user
// reads, so it must stay in line with the check that rejects the name.
inline constexpr const char* kBadTemplateName =
    "\"%s\" cannot be the name of a template: a name must not be empty and holds no backslash and no "
    "control character.";
// Takes one %s, the template name.
inline constexpr const char* kSaveFailed = "The import template \"%s\" could not be saved.";

// What the import found.
inline constexpr const char* kIntervalCaption = "Import Quotations";
inline constexpr const char* kIntervalItem = "Item:";
inline constexpr const char* kIntervalCount = "Number of quotations found";
inline constexpr const char* kIntervalFound = "First and last quotation found";
// Ends in a colon, as a label before the range it introduces.
inline constexpr const char* kIntervalImport = "Import quotations within:";

}  // namespace text::import
