/*
 * Holds the program's user-visible texts in a map keyed by resource number, and offers lookup and
 * printf-style formatting over them. Table builds the map once, on its first call. LoadString
 * returns a reference into that map, or to a static empty string for an unknown number.
 * FormatString hands that text as the format to FormatFiguresV, the same formatter FormatText uses
 * on a format the caller gives. WithCause appends ErrnoText's wording of an errno value to a
 * message. The map is never changed after it is built, so every reference and c_str() pointer
 * taken from it stays valid for the rest of the program.
 */
#include "resources/Strings.h"

#include <unordered_map>

#include "platform/TextTools.h"

namespace tw {
namespace {

// Keep the entries sorted by number.
const std::unordered_map<int, std::string>& Table() {
    // A function-local static is built on the first call and not before, and C++11 makes that
    // one-time initialisation thread-safe. The conversions in an entry decide what its
    // FormatString callers must pass: 40032 "Update: %i/%i" needs two ints, and 62001 needs a
    // string, three doubles and a string, in that order. Building from an initializer list inserts
    // without replacing, so a number listed twice would keep only its first text. The sorting
    // asked for above is for readers only, since an unordered_map keeps no order. Many entries
    // from 32774 upward hold two parts split by "\n", a sentence first and a short name after it.
    static const std::unordered_map<int, std::string> table = {
        {1, "Awaiting dependencies..."},
        {2, "Converting file..."},
        {22, "Ready"},
        {108, "Properties"},
        {109, "Time"},
        {114, "Clipboard could not be opened!"},
        {115, "Clipboard data could not be read!"},
        {118, "Current selection's investment volume: %s"},
        {119, "Total investment:                    "},
        {120, "                                        "},
        {121, "%s (%.2lf%% of total investment)"},
        {122, " Cash Account"},
        {134, "User-defined Value"},
        {135, "Date"},
        {136, "Last/Close"},
        {137, "Extracting quotation..."},
        {199, "Open"},
        {200, "Low"},
        {201, "High"},
        {202, "Volume"},
        {32774, "Show and edit the properties of the selected item\nProperties"},
        {32775, "Insert a new item into the portfolio\nNew item"},
        {32778, "Update the quotations of the selected items\nUpdate quotation"},
        {32779, "Show the quotations of the selected item\nDisplay quotations"},
        {32780, "Delete the selected items\nDelete item"},
        {32781, "Update the quotations of all items\nUpdate all quotations"},
        {32785, "Show or hide the Downloads window\nConnection status"},
        {32793, "Export the portfolio as a worksheet or as text\nExport portfolio"},
        {32794, "Save the window and list layout\nSave view options"},
        {32796, "Modify chart properties of selected item.\nChart properties"},
        {32797, "Stop all running downloads\nAbort downloads"},
        {32803, "Add a quotation to the selected item by hand\nAdd quotation"},
        {32808, "Open the Tickwise web page\nTickwise on the Web"},
        {32809, "Save all quote-server templates as a registry script\nExport server settings"},
        {32810, "Change the program options\nOptions"},
        {32811, "Look for a new version of Tickwise\nCheck for updates"},
        {32814, "Import historical quotations for the selected items\nImport historical quotations"},
        {32819, "Compare all items in the chart\nCompare all"},
        {32821, "Set the time frame of the chart comparison\nComparison Limits"},
        {32824, "Open the web page of the selected item\nOpen web page"},
        {32828, "Show changes in percent or as amounts\nToggle percentual/nominal values"},
        {32829, "Test the quotation update of the selected item\nTest quotation update"},
        {32830, "Open the frequently asked questions\nFAQ"},
        {32831, "Open the help page on quote-server templates\nServer configuration info"},
        {32833, "Update the quotations of the selected items for a chosen date\nUpdate for a date"},
        {32834, "Redraw the list\nRefresh"},
        {32848, "Compute the investment history again from all transactions\nRecalculate investment history"},
        {32849, "Show the investment transactions of the selected item\nDisplay investment transactions"},
        {32850, "Show one decimal place less\nDecrease decimal cases"},
        {32851, "Show one decimal place more\nIncrease decimal cases"},
        {32861, "Open the desktop's calculator\nCalculator"},
        {32901, "Add an investment transaction to the selected item\nAdd investment transaction"},
        {32934, "Import historical quotations for every item\nImport historical quotations for all items"},
        {32935, "Export the quotations of all items as CSV\nExport quotations"},
        {40000, "Download ID"},
        {40001, "Item"},
        {40002, "Status"},
        {40003, "Item"},
        {40004, "Last Update"},
        {40005, "Last/Close"},
        {40006, "Low"},
        {40007, "High"},
        {40008, "+- Last Day"},
        {40009, "+- Last"},
        {40010, "Initialized"},
        {40011, "Connecting..."},
        {40012, "Connected"},
        {40013, "Error: Quotation not found!!"},
        {40014, "Error: Could not create socket!"},
        {40015, "Error: Host not found!"},
        {40016, "Error: No connection!"},
        {40017, "Error: Incorrect port number!"},
        {40018, "Error: SOCKET_ERROR!"},
        {40019, "Error: File not found: "},
        {40020, "Error: Incorrect URL!"},
        {40021, "Error: Timeout!"},
        {40022, "Download aborted!"},
        {40023, "[%s] - Downloads"},
        {40024, "[%s] - Abort downloads..."},
        {40025, "Properties of "},
        {40030, "File could not be saved (%i)"},
        {40032, "Update: %i/%i"},
        {40033, "Download %i KB"},
        {40034, "Server properties - [%s]"},
        {40035, "-- Local definition / Non-template --"},
        {40036, "Software\\Tickwise\\Tickwise\\Server\\"},
        {40037, "The server properties for '%s'\n do not exist on this computer!"},
        {40040, "Category"},
        {40041, "+- Time Frame"},
        {40042, "Total investment: %s"},
        {40043, "Error: Text not found!"},
        {40044, "Error: Invalid value!"},
        {40045, "Days"},
        {40046, "Error: Bad URL!"},
        {40047, "Error: Internal Server Error!"},
        {40048, "Error: Could not write the downloaded file!"},
        {40049, "Total investment: %s"},
        {40050, "Comparison"},
        {40051, "Total investment: %s (Last: %+2.2lf%%)"},
        {40052, "Software\\Tickwise\\Tickwise\\ImportServer\\"},
        {40054, "Download %i KB / %i KB"},
        {40055, "Total investment: %s"},
        {40056, "Total investment: %s (Last: %s)"},
        {40057, "Do you really want to delete the selected items?"},
        {40058, "Do you really want to delete all quotations?"},
        {40059, "# Units Invested"},
        {40061, "Investment"},
        {40063, "+- Investment"},
        {41003, "The file has been successfully loaded.\r\nPress \"Next\" to import quotations."},
        {41004, "Months"},
        {41005, " Investment History"},
        {41006, "Years"},
        {41007, "Import engine found %i quotations in file:\n\n%s\n\nAdd quotations to item?"},
        {41008, "The file has been successfully loaded.\r\nPress \"Ok\" to continue."},
        {57600, "Create a new portfolio\nNew"},
        {57601, "Open an existing portfolio\nOpen"},
        {57603, "Save the portfolio\nSave"},
        {57604, "Save the portfolio under a new name\nSave As"},
        {57606, "Change the printer and printing options\nPrint Setup"},
        {57607, "Print the portfolio list\nPrint"},
        {57609, "Show the printed pages\nPrint Preview"},
        {57612, "Send the portfolio by e-mail\nSend"},
        {57634, "Copy the selected items to the clipboard\nCopy"},
        {57635, "Cut the selected items to the clipboard\nCut"},
        {57637, "Insert items from the clipboard\nPaste"},
        {57664, "Show the program's version and installed server settings\nAbout"},
        {57665, "Quit Tickwise; asks to save a changed portfolio\nExit"},
        {59392, "Show or hide the toolbar\nToggle toolbar"},
        {59393, "Show or hide the status bar\nToggle status bar"},
        {61000, "Quotes"},
        {61001, " - Tickwise"},
        {61002, "Tickwise Portfolios (*.tkw)"},
        {61003, "Registry Files (*.reg)"},
        {61010, "Please enter an integer."},
        {61011, "Please enter an integer between %i and %i."},
        {61021, "Timer error!"},
        {61022, "Save changes to %s?"},
        {61023, "A portfolio cannot be opened while quotations are being downloaded."},
        {61024, "The help page \"%s\" is not installed."},
        {61025, "The page could not be opened: %s"},
        {61026, "No update address is set, so Tickwise cannot look for a new version."},
        {61027, "The calculator could not be started."},
        {61028, "Tickwise needs a display for its window. Without one, use:\n"},
        {61029, "Installed server settings:"},
        {61030, "unknown"},
        {61031, "An unexpected error occurred: %s"},
        {61032, "Downloads are still running; they are stopped before Tickwise closes."},
        {61033, "%s was changed by another program since it was opened or last saved.\n\n"
                "Replace it with this portfolio? Those changes would be lost."},
        {61060, "Copy of %s"},
        {61061, "%s (%i)"},
        {61062, "An export cannot be written over the portfolio file itself. Please choose another file name."},
        {61070, "The chart could not be printed: the printer could not be started."},
        {61071, "no common period"},
        {61260, "\"%s\" cannot be a template name: a name must not be empty, hold a backslash or a control "
                "character, or be longer than 1023 characters."},
        {61261, "The template \"%s\" could not be deleted: the settings could not be written."},
        {61262, "The template \"%s\" is also used by %i other items of this portfolio, which cannot update their "
                "quotations without it.\nDelete the template all the same?"},
        {61263, "Only web pages (http:// or https://) and local files that are no programs (file://) can be "
                "opened:\n%s"},
        {61264, "Please enter a number."},
        {61265, "Please enter a smaller number."},
        {62000, "Quotation for '%s':\nValue: %2.4f\nDate/Time: %s"},
        {62001, "Quotation for '%s':\nValue: %2.4f x (Currency: %2.4f) = %2.4f\nDate/Time: %s"},
        {62002, "Quotation for '%s' not found!\n%s"},
        {62003, "Download error:\nItem: %s\nURL: %s\n%s"},
        {62005, "No items!"},
        {62600, "No items selected!"},
    };
    // The reference is to the static map itself, so callers can keep it for the program's
    // lifetime.
    return table;
}

}  // namespace

// A missing number is not an error: the lookup never throws and never inserts. For example,
// LoadString(22) gives "Ready", while LoadString(3), which has no entry, gives the empty string.
const std::string& LoadString(int id) {
    // This must be static, since a reference to a local would dangle as soon as the function
    // returned. Every unknown number shares this one object.
    static const std::string empty;
    const auto& t = Table();
    auto it = t.find(id);
    // The function uses find() rather than operator[], because operator[] cannot be called on a
    // const map and would insert a key for an unknown id.
    return it == t.end() ? empty : it->second;
}

// This simply wraps the variadic arguments into a va_list for FormatFiguresV. The header's format
// attribute lets the compiler check each call's arguments against a literal format.
std::string FormatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // FormatFiguresV reads the arguments from the va_list. After that, the list must not be read
    // again here unless it is first copied with va_copy.
    std::string text = FormatFiguresV(format, args);
    va_end(args);
    return text;
}

// The arguments are checked only against the table text that id selects, because the compiler
// cannot see that format. The last named parameter is the int id, which is why va_start names it.
// An unknown id passes an empty format.
std::string FormatString(int id, ...) {
    va_list args;
    va_start(args, id);
    // c_str() points into the static map (or the static empty string), so the pointer stays valid
    // for the whole call.
    std::string text = FormatFiguresV(LoadString(id).c_str(), args);
    va_end(args);
    return text;
}

// An error of 0 means no cause, and the text comes back unchanged. Otherwise the separator depends
// on the text's last character. For example, "Timer error!" with an errno becomes "Timer error! "
// plus the cause plus ".". "File could not be saved (27)" becomes "File could not be saved (27): "
// plus the cause. An empty text takes the colon branch and gives ": " plus the cause.
std::string WithCause(const std::string& text, int error) {
    if (error == 0) return text;
    const std::string cause = ErrnoText(error);
    // The emptiness test must come first, since calling back() on an empty string is undefined.
    // Only '.', '!' and '?' count as ending a sentence.
    if (!text.empty() && (text.back() == '.' || text.back() == '!' || text.back() == '?')) {
        return text + " " + cause + ".";
    }
    return text + ": " + cause;
}

}  // namespace tw
