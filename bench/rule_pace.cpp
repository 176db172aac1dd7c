// A search with one rule beside one plain match of the library with the same rule (compiled with the JIT, no
// callout, no limit of time), on pages of realistic size: UTF classes of letters, classes of many Unicode
// properties, a rule with alternatives, a rule that reaches the library's match limit, short repeats before a
// run that a start position enters once for each of their counts, and a history imported with a format of that
// kind. Each pair counts what a search costs from the rule's text: compiling it and
// matching it once over the page.
//
// Built from this file alone against another revision's libraries, the same benchmarks compare with it.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "model/Kurs.h"
#include "retrieval/ImportFormat.h"
#include "retrieval/RegExpExtraction.h"
#include "retrieval/RegExpRule.h"

namespace {

// A quote table in UTF-8 of about `bytes`, Cyrillic names and numbers, the value's line at its end.
std::string CyrillicTable(std::size_t bytes) {
    const char* names[] = {"Газпром", "Сбербанк", "Лукойл", "Норникель", "Роснефть",
                           "Магнит",  "Яндекс",   "Полюс",  "Татнефть",  "Новатэк"};
    std::string p = "<html><body><table>\n";
    for (int row = 0; p.size() < bytes; ++row) {
        p += "<tr><td>";
        p += names[row % 10];
        p += " ао</td><td>" + std::to_string(row % 997) + "," + std::to_string(10 + row % 90) + "</td><td>объём " +
             std::to_string(row * 37 % 100000) + "</td></tr>\n";
    }
    return p + "<tr><td>Цена: 1.234,56 RUB</td></tr>\n</table></body></html>\n";
}

// Running text of about `bytes` in Latin, accented, Greek and Cyrillic words with prices, the value's line at
// its end.
std::string WordsAndPrices(std::size_t bytes) {
    const char* words[] = {"Kurs",  "Börse",  "Aktie", "Preis",   "Straße", "über",   "résumé",
                           "café",  "Ölpreis", "Zürich", "αβγ",    "Δέλτα",  "Цена",   "объём",
                           "Wert",  "Umsatz", "Handel", "Volumen", "München", "déjà"};
    std::mt19937 random(7);
    std::string p;
    while (p.size() < bytes) {
        for (int i = 0; i < 12; ++i) {
            p += words[random() % 20];
            p += ' ';
        }
        p += std::to_string(random() % 10000) + "," + std::to_string(random() % 100) + " EUR; ";
        if (random() % 4 == 0) p += "\n";
    }
    return p + "Schlusskurs: 1.234,56 EUR\n";
}

// A table of 2 MB with the value in its last cell, as quote pages hold it.
std::string TablePage() {
    std::string p = "<html><body><table>\n";
    for (int row = 0; p.size() < (std::size_t{2} << 20); ++row) {
        p += "<tr class=\"r\"><td>Item " + std::to_string(row) + "</td><td>Open: " + std::to_string(row % 997) +
             "," + std::to_string(row % 100) + "</td><td>High: " + std::to_string(row % 991) + "</td></tr>\n";
    }
    return p + "<tr><td>Close: 1.234,56</td></tr></table></body></html>\n";
}

std::string Properties20() {
    std::string classes;
    for (const char* p : {"Lu", "Ll", "Lt", "Lm", "Lo", "Mn", "Mc", "Me", "Nd", "Nl", "No", "Pc", "Pd", "Ps", "Pe",
                          "Pi", "Pf", "Po", "Sm", "Zs"}) {
        classes += std::string("\\p{") + p + "}";
    }
    return "[" + classes + "]+: ([\\d.,]+) EUR";
}

const std::string& Page(int which) {
    static const std::vector<std::string> pages = {CyrillicTable(std::size_t{1} << 20),
                                                   CyrillicTable(std::size_t{5} << 20),
                                                   WordsAndPrices(std::size_t{1} << 20),
                                                   WordsAndPrices(std::size_t{5} << 20),
                                                   TablePage(),
                                                   std::string(36, 'a') + "!",
                                                   std::string(std::size_t{1} << 20, 'a') + "b!Xxcz"};
    return pages[static_cast<std::size_t>(which)];
}

enum PageIndex { kCyrillic1MB, kCyrillic5MB, kWords1MB, kWords5MB, kTable, kLetters, kRunOfLetters };

struct Case {
    std::string rule;
    int page;
    int expected;  // the pairs a match sets, or the library's code
};

const Case& CaseOf(int index) {
    static const std::vector<Case> cases = {
        {"(*UTF)[а-яА-ЯёЁ]+: ([\\d.,]+)", kCyrillic1MB, 2},
        {"(*UTF)[а-яА-ЯёЁ]+: ([\\d.,]+)", kCyrillic5MB, 2},
        {"(*UTF)(?i)[a-zà-ÿĀ-žА-яα-ω]+: ([\\d.,]+)", kWords1MB, 2},
        {Properties20(), kWords1MB, 2},
        {Properties20(), kWords5MB, 2},
        {"(*UTF)" + Properties20(), kWords1MB, 2},
        {"(*UTF)" + Properties20(), kWords5MB, 2},
        {"(*UTF)(*UCP)(\\w+):\\s+([\\d.,]+)\\s+EUR", kWords5MB, 3},
        {"<td>(?:Last|Close): ([\\d.,]+)", kTable, 2},
        {"(?:a|aa)+(?:\\d|x)", kLetters, PCRE2_ERROR_MATCHLIMIT},
        {"a{0,255}[^b]*b!(?:Y|Z)", kRunOfLetters, PCRE2_ERROR_NOMATCH},
    };
    return cases[static_cast<std::size_t>(index)];
}

const char* const kCaseNames[] = {"UtfLetterClass/1MB",    "UtfLetterClass/5MB",   "UtfCaselessClass/1MB",
                                  "PropertyClass/1MB",     "PropertyClass/5MB",    "UtfPropertyClass/1MB",
                                  "UtfPropertyClass/5MB",  "UcpWord/5MB",          "Alternatives/2MB",
                                  "ReachesTheMatchLimit",  "ShortRepeatsBeforeARun/1MB"};

struct CodeFree {
    void operator()(pcre2_code* p) const { pcre2_code_free(p); }
    void operator()(pcre2_match_data* p) const { pcre2_match_data_free(p); }
};

// One plain match, as the library does it without anything around it.
void BM_PlainMatch(benchmark::State& state) {
    const Case& c = CaseOf(static_cast<int>(state.range(0)));
    const std::string& page = Page(c.page);
    const std::unique_ptr<pcre2_match_data, CodeFree> data(pcre2_match_data_create(20, nullptr));
    for (auto _ : state) {
        int error = 0;
        PCRE2_SIZE offset = 0;
        const std::unique_ptr<pcre2_code, CodeFree> code(pcre2_compile(
            reinterpret_cast<PCRE2_SPTR>(c.rule.data()), c.rule.size(), PCRE2_MULTILINE | PCRE2_DOTALL, &error,
            &offset, nullptr));
        pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);
        const int rc = pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(page.data()), page.size(), 0, 0,
                                   data.get(), nullptr);
        if (rc != c.expected) state.SkipWithError("the plain match found another result");
    }
    state.SetLabel(kCaseNames[state.range(0)]);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

// The same search as the program makes it: within a budget, ready to stop.
void BM_RuleSearch(benchmark::State& state) {
    const Case& c = CaseOf(static_cast<int>(state.range(0)));
    const std::string& page = Page(c.page);
    for (auto _ : state) {
        int offset = 0;
        std::string message;
        const std::unique_ptr<RegExpRule> rule = RegExpRule::Compile(c.rule, false, offset, message);
        const int rc = rule ? rule->Match(page, RegExpBudget()) : 0;
        if (rc != c.expected) state.SkipWithError("the search found another result");
    }
    state.SetLabel(kCaseNames[state.range(0)]);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

constexpr int kCases = static_cast<int>(sizeof kCaseNames / sizeof kCaseNames[0]);
BENCHMARK(BM_PlainMatch)->DenseRange(0, kCases - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RuleSearch)->DenseRange(0, kCases - 1)->Unit(benchmark::kMillisecond);

// A history whose lines the format reaches the library's match limit on, searched line after line: one plain
// match per line beside the import.
const std::string& MatchLimitHistory() {
    static const std::string text = [] {
        std::string t;
        for (int i = 0; i < 1000; ++i) t += std::string(24, 'a') + ";" + std::to_string(i % 90 + 10) + ".5\n";
        return t;
    }();
    return text;
}
constexpr const char* kMatchLimitFormat = "(a|aa)+(\\d|x)|;[&quotation_close]";

void BM_PlainMatchLimitHistory(benchmark::State& state) {
    const std::string& text = MatchLimitHistory();
    std::string rule = kMatchLimitFormat;
    RegExpGroups groups;
    BuildImportFormatRegExp(rule, groups, "'", ".");
    const std::unique_ptr<pcre2_match_data, CodeFree> data(pcre2_match_data_create(20, nullptr));
    for (auto _ : state) {
        int error = 0;
        PCRE2_SIZE offset = 0;
        const std::unique_ptr<pcre2_code, CodeFree> code(
            pcre2_compile(reinterpret_cast<PCRE2_SPTR>(rule.data()), rule.size(),
                          PCRE2_MULTILINE | PCRE2_DOTALL | PCRE2_CASELESS, &error, &offset, nullptr));
        pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);
        std::size_t lines = 0;
        for (std::size_t p = 0; p < text.size();) {
            const int rc = pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(text.data() + p), text.size() - p, 0,
                                       0, data.get(), nullptr);
            if (rc <= 0) break;
            p += pcre2_get_ovector_pointer(data.get())[1];
            ++lines;
        }
        if (lines != 1000) state.SkipWithError("lines were lost");
    }
}
BENCHMARK(BM_PlainMatchLimitHistory)->Unit(benchmark::kMillisecond);

void BM_ImportMatchLimitHistory(benchmark::State& state) {
    const std::string& text = MatchLimitHistory();
    std::string format = kMatchLimitFormat;
    RegExpGroups groups;
    BuildImportFormatRegExp(format, groups, "'", ".");
    for (auto _ : state) {
        std::vector<std::unique_ptr<CKurs>> list;
        int status = 0;
        std::string error;
        ImportQuotationsRegExpText(text, list, format, groups, true, true, true, "'", ".", status, error,
                                   tw::DateTime(2016, 7, 14));
        if (list.size() != 1000) state.SkipWithError("lines were lost");
    }
}
BENCHMARK(BM_ImportMatchLimitHistory)->Unit(benchmark::kMillisecond);

}  // namespace
