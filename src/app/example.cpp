// Writes the example portfolio of the README: three items whose quotations come from the pages shipped
// in examples/pages, read through file:// addresses so the example works without a network.
#include <cstdio>
#include <filesystem>
#include <string>

#include "model/SekuroDoc.h"
#include "platform/Locale.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tickwise-example PAGES_FOLDER PORTFOLIO\n");
        return 2;
    }
    tw::InitUserLocale();
    const std::string pages = std::filesystem::absolute(argv[1]).lexically_normal().string();
    CSekuroDoc doc;
    doc.OnNewDocument();
    struct Example {
        const char* name;
        const char* symbol;
        const char* page;
    };
    const Example examples[] = {
        {"BASF", "BAS.DE", "basf.html"},
        {"Allianz", "ALV.DE", "allianz.html"},
        {"US Dollar in Euro", "USDEUR", "usdeur.txt"},
    };
    for (const Example& e : examples) {
        auto item = std::make_unique<CSekuro>();
        item->m_strName = e.name;
        item->m_strSymbol = e.symbol;
        item->m_bDownload = 1;
        item->m_serverSettings.URL = "file://" + pages + "/" + e.page;
        item->m_serverSettings.Text_before_Value = "Price:";
        item->m_serverSettings.TAUSEND = ".";
        item->m_serverSettings.DECIMAL = ",";
        item->m_serverSettings.Timeout = 10;
        doc.AppendItem(std::move(item));
    }
    if (!doc.OnSaveDocument(argv[2])) {
        std::fprintf(stderr, "could not write %s\n", argv[2]);
        return 1;
    }
    std::printf("Example portfolio written to %s\n", argv[2]);
    return 0;
}
