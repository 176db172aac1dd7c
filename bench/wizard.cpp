// The configuration wizard's rule search over a 200 KB page fetched from the loopback server, as the wizard
// gets it: every tag and number count of the semi-HTML form with the value near the page's end, and the
// page as downloaded where nothing is captured, so that the anchored second pass runs too.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "model/SekuroDoc.h"
#include "platform/TempFiles.h"
#include "retrieval/DownloadRecords.h"
#include "retrieval/PageFile.h"
#include "retrieval/filtering.h"
#include "retrieval/wizard.h"
#include "support/TestHttpServer.h"

namespace {

// TW_WIZARD_PAGE_BYTES sets another size, to see how the search grows with the page.
const std::size_t kPageBytes = [] {
    const char* bytes = std::getenv("TW_WIZARD_PAGE_BYTES");
    return bytes != nullptr ? std::strtoull(bytes, nullptr, 10) : std::size_t{200} << 10;
}();

// A quote page of 200 KB: a table of many rows, the quotation near its end.
std::string QuotePage() {
    std::string p = "<html><head><title>Quotes</title><script>var a = 1 < 2;</script></head><body>\n<table>\n";
    int row = 0;
    while (p.size() < kPageBytes - 300) {
        p += "<tr class=\"r\"><td><a href=\"/q?id=" + std::to_string(row) + "\">Item " + std::to_string(row) +
             "</a></td><td>" + std::to_string(row % 997) + "," + std::to_string(10 + row % 90) + "</td><td>" +
             std::to_string(row % 28 + 1) + ".03.2016</td></tr>\n";
        ++row;
    }
    p += "<tr><td>Schluss:</td><td>1.234,56</td><td>12.03.2016 17:35</td></tr>\n</table></body></html>\n";
    return p;
}

struct Pages {
    std::string asDownloaded;
    std::string semiHtml;
};

// The page and its semi-HTML form as a page download delivers them.
const Pages& Downloaded() {
    static const Pages pages = [] {
        for (const char* v : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(v);
        tw::test::TestHttpServer server;
        server.SetResponse("/quotes", tw::test::TestResponse::Ok(QuotePage()));
        CSekuroDoc doc;
        auto sink = std::make_shared<tw::QueueSink<DownloadStatusRecord>>();
        doc.StartUrlDownload("Item", "IT", server.Url("/quotes"), sink);
        Pages out;
        while (auto record = sink->WaitPop(std::chrono::seconds(30))) {
            if (!IsFinalDownloadState(record->m_nState)) continue;
            std::string error;
            std::uintmax_t size = 0;
            ReadPageFile(record->m_szFile, out.asDownloaded, true, error, size);
            ReadPageFile(record->m_szSemiHtmlFile, out.semiHtml, true, error, size);
            break;  // the record removes its files
        }
        doc.StopDownloadThreads();
        return out;
    }();
    return pages;
}

int Search(const std::string& page, int form, const std::string& value) {
    auto sink = std::make_shared<tw::QueueSink<WizardRuleMessage>>();
    auto request = std::make_unique<WizardSearchRequest>();
    request->m_nFormat = form;
    request->m_nMaxTags = form == 1 ? kWizardMaxTags : 0;
    request->m_strValue = value;
    request->m_strPage = page;
    request->m_strThousands = ".";
    request->m_strDecimal = ",";
    request->m_bDotUsed = true;
    request->m_bCommaUsed = true;
    request->m_pSink = sink;
    SearchExtractionRule(std::move(request));
    int rules = 0;
    while (auto record = sink->TryPop()) rules += record->m_pRule ? 1 : 0;
    return rules;
}

void BM_RuleSearchSemiHtml(benchmark::State& state) {
    const Pages& pages = Downloaded();
    if (pages.asDownloaded.size() < kPageBytes / 2 || pages.semiHtml.empty()) {
        state.SkipWithError("the page did not arrive");
    }
    int rules = 0;
    for (auto _ : state) rules = Search(pages.semiHtml, 1, "1.234,56");
    if (rules == 0) state.SkipWithError("no rule found");
    state.counters["rules"] = rules;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pages.semiHtml.size()));
}
BENCHMARK(BM_RuleSearchSemiHtml)->Unit(benchmark::kMillisecond)->UseRealTime();

// A page that starts with the value's text: no delimiter stands before it, so only the anchored pass captures
// and both passes run.
void BM_RuleSearchAsDownloadedWithAnchoredPass(benchmark::State& state) {
    const Pages& pages = Downloaded();
    const std::string page = "Kurs:98,76;\n" + pages.asDownloaded;
    int rules = 0;
    for (auto _ : state) rules = Search(page, 0, "98,76");
    if (rules == 0) state.SkipWithError("no rule found");
    state.counters["rules"] = rules;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_RuleSearchAsDownloadedWithAnchoredPass)->Unit(benchmark::kMillisecond)->UseRealTime();

// A text page of a few long lines of words and numbers, 9 KB in all, the value near its end: every line holds
// many places where a candidate text may begin and many numbers to count.
std::string LongLines() {
    const char* words[] = {"Kurs", "Preis", "Wert", "Umsatz", "Handel", "Volumen", "Schluss", "Eroeffnung"};
    std::string text;
    for (int i = 0; text.size() < 9000; ++i) {
        text += words[i % 8];
        text += ' ';
        if (i % 3 == 0) text += std::to_string(i * 37 % 10000) + "," + std::to_string(10 + i % 90) + " ";
        if (i % 400 == 399) text += "\n";
    }
    return text + "Aktueller Kurs 4711,08 EUR\n";
}

void BM_RuleSearchLongLinesText(benchmark::State& state) {
    const std::string page = HtmlToTextOnly(LongLines());
    int rules = 0;
    for (auto _ : state) rules = Search(page, 2, "4711,08");
    if (rules == 0) state.SkipWithError("no rule found");
    state.counters["rules"] = rules;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_RuleSearchLongLinesText)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RuleSearchLongLinesAsDownloaded(benchmark::State& state) {
    const std::string page = LongLines();
    int rules = 0;
    for (auto _ : state) rules = Search(page, 0, "4711,08");
    if (rules == 0) state.SkipWithError("no rule found");
    state.counters["rules"] = rules;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_RuleSearchLongLinesAsDownloaded)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
