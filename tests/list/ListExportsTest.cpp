// The names the list proposes for its exports and the refusal of the portfolio's own file.
#include <gtest/gtest.h>

#include <filesystem>

#include "list/ListExports.h"
#include "support/ScratchFolder.h"

namespace {

using namespace listview;

TEST(ListExports, ProposedNamesCutAThreeLetterExtension) {
    struct Case {
        std::string portfolio, portfolioExport, quotationExport;
    };
    const std::vector<Case> cases = {
        {"/data/depot.tkw", "/data/depot", "/data/depot.csv"},
        {"", "", ""},                                   // never saved
        {"/data/depot", "/data/depot", "/data/depot"},  // nothing to cut: the dialog adds its extension
        {"/data/my.portfolio", "/data/my.portfolio", "/data/my.portfolio"},
        {"/d.x/depot.tkw", "/d.x/depot", "/d.x/depot.csv"},
        {".tkw", "", ".csv"},
        {"tkw", "tkw", "tkw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.portfolio);
        EXPECT_EQ(ProposedExportName(c.portfolio), c.portfolioExport);
        EXPECT_EQ(ProposedQuotationExportName(c.portfolio), c.quotationExport);
    }
}

TEST(ListExports, ThePortfolioFileItselfIsRecognisedUnderAnyOfItsNames) {
    tw::test::ScratchFolder folder;
    const std::string portfolio = folder.File("depot.tkw");
    tw::test::WriteFileText(portfolio, "x");
    std::filesystem::create_directory(folder / "sub");
    std::filesystem::create_symlink(portfolio, folder / "link.tkw");
    std::filesystem::create_hard_link(portfolio, folder / "second.tkw");

    struct Case {
        std::string chosen;
        bool same;
    };
    const std::vector<Case> cases = {
        {portfolio, true},
        {folder.File("sub/../depot.tkw"), true},
        {folder.File("./depot.tkw"), true},
        {folder.File("link.tkw"), true},
        {folder.File("second.tkw"), true},
        {folder.File("depot.csv"), false},
        {folder.File("depot"), false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        EXPECT_EQ(IsPortfolioFile(c.chosen, portfolio), c.same);
    }
    // A portfolio not saved yet has no file to protect; one that is gone is still its own path.
    EXPECT_FALSE(IsPortfolioFile(portfolio, ""));
    const std::string gone = folder.File("gone.tkw");
    EXPECT_TRUE(IsPortfolioFile(folder.File("sub/../gone.tkw"), gone));
}

}  // namespace
