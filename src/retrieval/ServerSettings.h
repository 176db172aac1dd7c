// Quote-server and import-source definitions: registry templates and the copy inside every item.
#pragma once

#include <string>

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
