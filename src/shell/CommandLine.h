// The program's command line: "-u FILE" updates a portfolio and exits, "-e FILE" exports its quotations.
// Every other switch is left to the window toolkit, which takes its own ("-platform offscreen", "-style
// Fusion") and ignores the rest.
#pragma once

#include <string>
#include <vector>

class CMyCommandLineInfo {
public:
    enum Mode { none, update, exportQuotations };

    // One word of the command line; `isFlag` when it came after a "-" (which is not part of `param`).
    void ParseParam(const std::string& param, bool isFlag, bool isLast);
    // Splits argv (without argv[0]) into flags and words: only "-" starts a switch, since every
    // absolute path starts with "/".
    static CMyCommandLineInfo Parse(const std::vector<std::string>& args);

    Mode m_nMode = none;
    std::string m_strFileName;               // the first plain word: the portfolio to open
    std::string m_platform;                  // the toolkit's "-platform NAME", "" when not given
    std::vector<std::string> m_otherFlags;   // switches neither ours nor the toolkit's (ignored)
};

// The quotation export's file beside a portfolio: the file name's extension replaced by ".csv", or
// ".csv" appended when the name has no extension or that would name the portfolio itself.
std::string QuotationExportPath(const std::string& portfolioPath);
