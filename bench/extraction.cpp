// Page forms, rules, text search and history import over pages of realistic size.
// Set TW_EXTRACTION_PAGE_OUT and TW_EXTRACTION_RULE_OUT to paths to get the generated page and the
// translated rule (to compare with other matchers on the same input).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "model/Kurs.h"
#include "retrieval/ImportFormat.h"
#include "retrieval/RegExpExtraction.h"
#include "retrieval/filtering.h"

namespace {

constexpr std::size_t kPageBytes = 2u << 20;
constexpr int kEntities = 20000;
constexpr int kHistoryLines = 20000;

// A table-heavy page of 2 MB with 20,000 entities and the quotation near its end.
const std::string& Page() {
    static const std::string page = [] {
        std::string p = "<html><head><script>var a = 1 < 2;</script></head><body>\n";
        const char* entities[] = {"&nbsp;", "&amp;", "&quot;", "&lt;", "&gt;", "&amp;amp;"};
        int row = 0;
        int placed = 0;
        while (p.size() < kPageBytes - 200) {
            const bool entityRow = placed < kEntities;
            p += "<tr class=\"r\"><td>Item ";
            p += std::to_string(row);
            p += entityRow ? entities[row % 6] : " ";
            if (entityRow) ++placed;
            p += "</td><td>";
            p += std::to_string(row % 997);
            p += ",";
            p += std::to_string(row % 100);
            p += "</td><!-- c --></tr>\n";
            ++row;
        }
        p += "<tr><td>Last: 1.234,56</td><td>12.03.2016 17:35</td></tr></body></html>\n";
        if (const char* out = std::getenv("TW_EXTRACTION_PAGE_OUT")) {
            std::ofstream(out, std::ios::binary) << p;
        }
        return p;
    }();
    return page;
}

void BM_SemiHtml(benchmark::State& state) {
    const std::string& page = Page();
    for (auto _ : state) benchmark::DoNotOptimize(HtmlToSemiHtml(page));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_SemiHtml)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TextOnly(benchmark::State& state) {
    const std::string& page = Page();
    for (auto _ : state) benchmark::DoNotOptimize(HtmlToTextOnly(page));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_TextOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// Extracts the quotation near the page's end with `rule` (placeholders not yet translated); `written` gives
// the translated rule to TW_EXTRACTION_RULE_OUT.
void ExtractWithRule(benchmark::State& state, std::string rule, bool written = false) {
    const std::string& page = Page();
    RegExpGroups g;
    BuildImportFormatRegExp(rule, g, ",", ".");
    const char* out = std::getenv("TW_EXTRACTION_RULE_OUT");
    if (written && out) std::ofstream(out, std::ios::binary) << rule;
    for (auto _ : state) {
        CKurs q(tw::DateTime(2016, 3, 12), 0);
        int start = 0, length = 0, status = 0;
        std::string error;
        const bool ok = RegExpGetQuotation(page, q, rule, g, true, true, start, length, ".", ",", status, error);
        if (!ok || q.m_dClose != 1234.56) state.SkipWithError("rule did not find the quotation");
        benchmark::DoNotOptimize(q);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

void BM_RegExpRule(benchmark::State& state) {
    ExtractWithRule(state, "Last: [&quotation_close]</td><td>[&day].[&month].[&year] [&hour]:[&minute]", true);
}
BENCHMARK(BM_RegExpRule)->Unit(benchmark::kMillisecond)->UseRealTime();

// The plain expression alone, as another matcher would run it.
void BM_RegExpPlain(benchmark::State& state) {
    const std::string& page = Page();
    for (auto _ : state) {
        std::string text;
        int start = 0, length = 0, status = 0;
        std::string error;
        if (!RegExpMatchGroup(page, "Last: ([0-9.,]+)", false, 1, text, start, length, status, error))
            state.SkipWithError("no match");
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_RegExpPlain)->Unit(benchmark::kMillisecond)->UseRealTime();

// A rule that starts with a tag: a match is tried at every tag of the page and fails a few bytes in, as
// hand-written rules that name the table cell before the value do.
void BM_RegExpTagRule(benchmark::State& state) { ExtractWithRule(state, "<td>Last: [&quotation_close]</td>"); }
BENCHMARK(BM_RegExpTagRule)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TextSearch(benchmark::State& state) {
    const std::string page = HtmlToTextOnly(Page());
    for (auto _ : state) {
        int status = 0;
        std::string error;
        const long double v = SearchQuotationTextPage(page, "last:", ".", ",", 0, true, status, error);
        if (status != 0 || v != 1234.56L) state.SkipWithError("search did not find the quotation");
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_TextSearch)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportHistory(benchmark::State& state) {
    std::string text = "Date,Open,High,Low,Close,Volume\n";
    for (int i = 0; i < kHistoryLines; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "%02d-%02d-%04d,%d.%02d,%d.%02d,%d.%02d,%d.%02d,%d\n", i % 28 + 1,
                      i / 28 % 12 + 1, 1950 + i / 336, i % 90 + 10, i % 100, i % 90 + 11, i % 100, i % 90 + 9,
                      i % 100, i % 90 + 10, (i * 7) % 100, 1000 + i);
        text += line;
    }
    std::string format =
        "[&day]-[&month]-[&year],[&quotation_open],[&quotation_high],[&quotation_low],[&quotation_close],[&volume]";
    RegExpGroups g;
    BuildImportFormatRegExp(format, g, ".", "'");
    for (auto _ : state) {
        std::vector<std::unique_ptr<CKurs>> list;
        int status = 0;
        std::string error;
        ImportQuotationsRegExpText(text, list, format, g, true, true, true, "'", ".", status, error,
                                   tw::DateTime(2016, 7, 14));
        if (list.size() != static_cast<std::size_t>(kHistoryLines)) state.SkipWithError("lines were lost");
        benchmark::DoNotOptimize(list);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kHistoryLines);
}
BENCHMARK(BM_ImportHistory)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
