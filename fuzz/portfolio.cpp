// The portfolio loader, plain and zipped, with the completion that follows loading (cash account, due
// recurring transactions, figures). A portfolio that opens saves, and what it saves opens, saves and opens
// again to the same portfolio in as many bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "model/SekuroDoc.h"
#include "platform/Clock.h"
#include "platform/SafeFile.h"
#include "platform/Zip.h"
#include "shell/Options.h"

namespace {

void Put(std::string& out, double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%a;", v);
    out += buf;
}
void Put(std::string& out, const tw::DateTime& d) {
    out += std::to_string(static_cast<int>(d.GetStatus())) + ":";
    Put(out, d.Linear());
}

// What a portfolio holds, in a form two loads compare by. The files themselves differ in the link
// identities, which each process hands out afresh.
std::string Contents(const CSekuroDoc& doc) {
    const CSKVector items = doc.GetItemsSnapshot();
    const auto indexOf = [&](const CSekuro* p) {
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i] == p) return static_cast<int>(i);
        return -1;
    };
    std::string out;
    for (const CSekuro* item : items) {
        out += item->m_strName + "|" + item->m_strSymbol + "|" + item->m_strCategory + "|" + item->m_strNote + "|" +
               item->m_strFormula + "|" + item->m_serverSettings.URL + "|";
        out += std::to_string(item->m_bDownload) + std::to_string(item->m_bCashAccount) +
               std::to_string(item->m_bInvestmentHistory) + std::to_string(item->m_bConvertCurrency) + "|";
        out += std::to_string(indexOf(item->m_pExchangeItem)) + "," + std::to_string(indexOf(item->m_pFormulaItemX)) +
               "," + std::to_string(indexOf(item->m_pFormulaItemY)) + "\n";
        for (const CKurs& k : item->GetQuotationListCopy()) {
            Put(out, k.m_date);
            for (double v : {k.m_dClose, k.m_dOpen, k.m_dHigh, k.m_dLow, k.m_dVolume}) Put(out, v);
        }
        out += "\n";
        for (const CTransaction& t : item->GetTransactionListCopy()) {
            out += std::to_string(t.m_nType) + ";" + std::to_string(t.m_nRecurrence) + ";" +
                   std::to_string(t.m_bUntil) + ";" + t.m_strNote + ";";
            Put(out, t.m_date);
            Put(out, t.m_dateUntil);
            for (double v : {t.m_dUnits, t.m_dQuotation, t.m_dTaxes}) Put(out, v);
        }
        out += "\n";
    }
    return out;
}

std::vector<uint8_t> ReadBack(const std::string& path) {
    std::vector<uint8_t> bytes;
    tw::fuzz::Check(static_cast<bool>(tw::ReadWholeFile(path, bytes)), "a saved portfolio reads back");
    if (!tw::IsZipArchive(bytes)) return bytes;
    // The zip entry carries the time of saving; the archive inside is what is compared.
    std::optional<std::vector<uint8_t>> entry = tw::UnzipFirstEntry(bytes, bytes.size() * 1100 + 4096);
    tw::fuzz::Check(entry.has_value(), "a saved zip unpacks");
    return *entry;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using tw::fuzz::Check;
    static tw::FixedClock clock(tw::DateTime(2026, 1, 15, 12, 0, 0));
    static const std::string dir = [] {
        tw::SetClockForTesting(&clock);
        const std::string folder = tw::fuzz::ScratchFolder();
        ::setenv("TICKWISE_REGISTRY", (folder + "/registry.reg").c_str(), 1);
        return folder;
    }();
    const std::string input = dir + "/in.tkw";
    const std::string first = dir + "/first.tkw";
    const std::string second = dir + "/second.tkw";
    tw::fuzz::WriteFile(input, std::string_view(reinterpret_cast<const char*>(data), size));

    GeneralOptions options;
    options.ZipFile = size >= 2 && data[0] == 'P' && data[1] == 'K' ? 1 : 0;  // saved the way it came
    DocumentHooks hooks;
    hooks.options = &options;
    CSekuroDoc doc(hooks);
    if (!doc.OnOpenDocument(input)) return 0;
    // Loading may complete the portfolio (a cash account, due instances); what it then saves is complete.
    Check(doc.OnSaveDocument(first), "a portfolio that opens saves");
    CSekuroDoc again(hooks);
    Check(again.OnOpenDocument(first), "a saved portfolio opens");
    Check(again.OnSaveDocument(second), "a reopened portfolio saves");
    CSekuroDoc third(hooks);
    Check(third.OnOpenDocument(second), "a portfolio saved twice opens");
    Check(Contents(again) == Contents(third), "saving and loading again gives the same portfolio");
    const std::string last = dir + "/third.tkw";
    Check(third.OnSaveDocument(last), "a portfolio saved twice saves again");
    Check(ReadBack(second).size() == ReadBack(last).size(), "saving what was saved gives as many bytes");
    return 0;
}
