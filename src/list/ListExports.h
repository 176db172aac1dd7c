// The file names the list proposes for the two exports, and the one file an export must never write.
#pragma once

#include <string>

namespace listview {

// The portfolio's path without its extension when the name ends in a dot and three characters
// ("/data/depot.tkw" -> "/data/depot"), else the path as it is; "" for a portfolio never saved.
std::string ProposedExportName(const std::string& portfolioPath);
// ProposedExportName with ".csv" in place of the extension it cut; the path as it is when nothing was cut.
std::string ProposedQuotationExportName(const std::string& portfolioPath);

// Whether `chosen` names the portfolio's own file: the same path, or another path to the same file (a
// link, "..", a second name of the same file).
bool IsPortfolioFile(const std::string& chosen, const std::string& portfolioPath);

// The save dialogs' filters and default extensions.
inline constexpr const char* kPortfolioExportFilter = "Excel Files (*.xls);;Text Files (*.txt)";
inline constexpr const char* kPortfolioExportSuffix = "xls";
inline constexpr const char* kQuotationExportFilter = "CSV Files (*.csv)";
inline constexpr const char* kQuotationExportSuffix = "csv";

}  // namespace listview
