// Writes the example portfolio of the README, whose items read the pages in examples/pages.
#include <cstdio>
#include <filesystem>
#include <string>

#include "model/SekuroDoc.h"
#include "platform/Clock.h"
#include "platform/Locale.h"
#include "shell/ExamplePortfolio.h"

int main(int argc, char** argv) {
    // The exit status is 2 for wrong usage and 1 when the portfolio cannot be saved.
    if (argc != 3) {
        std::fprintf(stderr, "usage: tickwise-example PAGES_FOLDER PORTFOLIO\n");
        return 2;
    }
    tw::InitUserLocale();
    // The folder is made absolute and normalised, so the items find their pages whatever the
    // working folder is when the portfolio is opened.
    const std::string pages = std::filesystem::absolute(argv[1]).lexically_normal().string();
    CSekuroDoc doc;
    doc.OnNewDocument();
    BuildExamplePortfolio(doc, pages, tw::GetClock().Now());
    if (!doc.OnSaveDocument(argv[2])) {
        std::fprintf(stderr, "could not write %s\n", argv[2]);
        return 1;
    }
    std::printf("Example portfolio written to %s\n", argv[2]);
    return 0;
}
