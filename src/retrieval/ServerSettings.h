// Quote-server and import-source definitions: registry templates and the copy inside every item.
#pragma once

#include <string>
#include <vector>

struct ServerSettings {
    std::string name;  // template name; in an item's copy, empty means the item's own definition
    std::string URL;
    int Timeout = 60;
    std::string TAUSEND = ".";
    std::string DECIMAL = ",";
    int Format = 0;  // 0 as downloaded, 1 semi-HTML, 2 text only
    std::string Text_before_Value;
    int Nr_HTML_before_Value = 0;
    int Numbers_before_Value = 0;
    int NoCaseSensitiv = 1;
    int Filtering = 0;  // 0 text search, 1 regular expression
    std::string RegExp;
    int RegExpQuotationIndex = 1;
    int reserved[4] = {0, 0, 0, 0};
    int bRegExpExtractDate = 0;
    int RegExpDayIndex = 2;
    int RegExpMonthIndex = 3;
    int RegExpYearIndex = 4;
    int bRegExpExtractTime = 0;
    int RegExpHourIndex = 5;
    int RegExpMinuteIndex = 6;
    std::string SymbolInfo;
    std::string SymbolSearchUrl;

    bool operator==(const ServerSettings&) const = default;
};

// The string-table numbers of the registry keys under which the quote-server and import-source templates stand.
inline constexpr int kServerKeyText = 40036;        // "Software\Tickwise\Tickwise\Server\"
inline constexpr int kImportServerKeyText = 40052;  // "Software\Tickwise\Tickwise\ImportServer\"

// The rule every new or rule-less definition starts with: symbol, close, date and time separated by
// blanks, quotes, semicolons, commas or line breaks.
std::string DefaultRegExpRule();
// That rule with its groups in order, date and time not extracted.
void SetDefaultRegExpRule(ServerSettings& settings);

struct ImportServerSettings {
    std::string name;
    std::string URL;
    std::string TAUSEND = ".";
    std::string DECIMAL = ",";
    int Format = 0;
    int NoCaseSensitiv = 1;
    std::string RegExp;
    std::string SymbolInfo;
    std::string SymbolSearchUrl;

    bool operator==(const ImportServerSettings&) const = default;
};

// ---- the templates in the registry: one key per name below "Server" and "ImportServer" ----

// A template name is one key name: not empty, without a backslash or a control character, and shorter
// than 1024 characters.
bool IsValidTemplateName(const std::string& name);

// Sets `settings` to the defaults with the given name, then reads the template of that name over them.
// A missing template, or a name that cannot be one, leaves the defaults.
void LoadServerSettings(const std::string& name, ServerSettings& settings);
// Creates the template if needed and writes its values (not the symbol texts, which only the template
// files carry); values already there that are not written stay. False for a refused name (nothing is
// written) or when the store could not be written.
bool SaveServerSettings(const std::string& name, const ServerSettings& settings);
// Removes the template with all its values. False for a refused name or when the store could not be
// written; a name without a template changes nothing.
bool DeleteServerSettings(const std::string& name);
// Empties `names`, then lists every template in the store's order.
void EnumServerNames(std::vector<std::string>& names);

void LoadImportServerSettings(const std::string& name, ImportServerSettings& settings);
bool SaveImportServerSettings(const std::string& name, const ImportServerSettings& settings);
bool DeleteImportServerSettings(const std::string& name);
void EnumImportServerNames(std::vector<std::string>& names);
