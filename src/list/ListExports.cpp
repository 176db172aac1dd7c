/*
 * Proposes export file names from the portfolio's path and tells whether a chosen export path
 * names the portfolio file itself.
 */
#include "list/ListExports.h"

#include <filesystem>
#include <system_error>

namespace listview {
namespace {

// Only the dot's position is checked, so "depot.tkw" counts, and ProposedExportName of ".tkw" is
// "".
bool HasThreeLetterExtension(const std::string& path) { return path.size() >= 4 && path[path.size() - 4] == '.'; }

}  // namespace

std::string ProposedExportName(const std::string& portfolioPath) {
    if (!HasThreeLetterExtension(portfolioPath)) return portfolioPath;
    return portfolioPath.substr(0, portfolioPath.size() - 4);
}

std::string ProposedQuotationExportName(const std::string& portfolioPath) {
    if (!HasThreeLetterExtension(portfolioPath)) return portfolioPath;
    return ProposedExportName(portfolioPath) + ".csv";
}

bool IsPortfolioFile(const std::string& chosen, const std::string& portfolioPath) {
    if (chosen.empty() || portfolioPath.empty()) return false;
    namespace fs = std::filesystem;
    std::error_code ec;
    // equivalent needs both files to exist; when either is missing it sets ec, and the normalised
    // paths are compared instead.
    if (fs::equivalent(chosen, portfolioPath, ec) && !ec) return true;
    // Either file may not exist yet; then the paths themselves are compared, made absolute and plain.
    const fs::path a = fs::weakly_canonical(fs::absolute(chosen, ec), ec);
    // When a path cannot be normalised, the raw texts decide.
    if (ec) return chosen == portfolioPath;
    const fs::path b = fs::weakly_canonical(fs::absolute(portfolioPath, ec), ec);
    if (ec) return chosen == portfolioPath;
    return a == b;
}

}  // namespace listview
