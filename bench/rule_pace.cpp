// A search with one rule beside one plain match of the library with the same rule (compiled with the JIT, no
// callout, no limit of time), on pages of realistic size: a JSON page with its value at its start or without it,
// a lazy repeat before a label, UTF classes of letters, classes of many Unicode properties on pages of up to 64
// MB, a rule with alternatives, a rule that reaches the library's match limit, runs over the rest of the page
// that the JIT's early fail keeps from running again, a verb that skips, and histories imported line by line.
// Each pair counts what a search costs from the rule's text: compiling it and matching it once over the page.
//
// Built from this file alone against another revision's libraries, the same benchmarks compare with it.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <benchmark/benchmark.h>

#include <algorithm>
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

// Words of a verb's test: "aaab " repeated to about `bytes`.
std::string Skips(std::size_t bytes) {
    std::string p;
    while (p.size() < bytes) p += "aaab ";
    return p;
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

// A JSON page of quotes of about `bytes`, with the price first or not at all.
std::string JsonPage(std::size_t bytes, bool priceFirst) {
    std::string p = priceFirst ? "{\"price\": \"1234.56\", \"quotes\": [\n" : "{\"quotes\": [\n";
    for (int row = 0; p.size() < bytes; ++row) {
        p += "  {\"symbol\": \"SYM" + std::to_string(row) + "\", \"open\": " + std::to_string(row % 997) +
             ".25, \"high\": " + std::to_string(row % 991) + ".5, \"volume\": " + std::to_string(row * 37) + "},\n";
    }
    return p + "  {}\n]}\n";
}

std::string PropertyClass(int count) {
    static const char* const kProperties[] = {"Lu", "Ll", "Lt", "Lm", "Lo", "Mn", "Mc", "Me", "Nd", "Nl",
                                              "No", "Pc", "Pd", "Ps", "Pe", "Pi", "Pf", "Po", "Sm", "Zs"};
    std::string classes;
    for (int i = 0; i < count; ++i) classes += std::string("\\p{") + kProperties[i % 20] + "}";
    return "[" + classes + "]+: ([\\d.,]+) EUR";
}
std::string Properties20() { return PropertyClass(20); }

const std::string& Page(int which) {
    static const std::vector<std::string> pages = {CyrillicTable(std::size_t{1} << 20),
                                                   CyrillicTable(std::size_t{5} << 20),
                                                   WordsAndPrices(std::size_t{1} << 20),
                                                   WordsAndPrices(std::size_t{5} << 20),
                                                   TablePage(),
                                                   std::string(36, 'a') + "!",
                                                   std::string(std::size_t{1} << 20, 'a') + "b!Xxcz",
                                                   JsonPage(std::size_t{20} << 20, true),
                                                   JsonPage(std::size_t{20} << 20, false),
                                                   WordsAndPrices(std::size_t{8} << 20),
                                                   WordsAndPrices(std::size_t{32} << 20),
                                                   WordsAndPrices(std::size_t{64} << 20),
                                                   std::string(std::size_t{1} << 20, 'x') + "z",
                                                   Skips(std::size_t{64} << 10),
                                                   Skips(std::size_t{128} << 10),
                                                   Skips(std::size_t{1} << 20),
                                                   std::string(std::size_t{64} << 10, 'a') + "b!X"};
    return pages[static_cast<std::size_t>(which)];
}

enum PageIndex {
    kCyrillic1MB, kCyrillic5MB, kWords1MB, kWords5MB, kTable, kLetters, kRunOfLetters, kJsonPriceFirst,
    kJsonWithoutPrice, kWords8MB, kWords32MB, kWords64MB, kRunOfX, kSkips64KB, kSkips128KB, kSkips1MB, kLetters64KB
};

struct Case {
    std::string rule;
    int page;
    int expected;  // the pairs a match sets, or the library's code
    bool caseless = false;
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
        {"\"price\"\\s*:\\s*\"?([-\\d.]+)", kJsonPriceFirst, 2},
        {"\"price\"\\s*:\\s*\"?([-\\d.]+)", kJsonWithoutPrice, PCRE2_ERROR_NOMATCH},
        {"close\\s*:\\s*([\\d.]+)", kJsonWithoutPrice, PCRE2_ERROR_NOMATCH, true},
        {"([A-Za-z]+).*?Schlusskurs:\\s*([\\d.,]+)", kWords5MB, 3},
        {Properties20(), kWords32MB, 2},
        {"(*UTF)" + Properties20(), kWords32MB, 2},
        {"(*UTF)" + PropertyClass(100), kWords8MB, 2},
        {PropertyClass(10), kWords64MB, 2},
        {"(?:(?:(?:(?:[^<]*))))[<]z", kRunOfX, PCRE2_ERROR_NOMATCH},
        {"a(*SKIP)(*F)|.*?Q", kSkips64KB, PCRE2_ERROR_NOMATCH},
        {"a(*SKIP)(*F)|.*?Q", kSkips128KB, PCRE2_ERROR_NOMATCH},
        {"a(*SKIP)(*F)|.*?Q", kSkips1MB, PCRE2_ERROR_NOMATCH},
        {"(?:a|aa|aaa)(?:a|aa)[^b]*b!(?:Y|Z)", kLetters64KB, PCRE2_ERROR_NOMATCH},
    };
    return cases[static_cast<std::size_t>(index)];
}

const char* const kCaseNames[] = {"UtfLetterClass/1MB",    "UtfLetterClass/5MB",   "UtfCaselessClass/1MB",
                                  "PropertyClass/1MB",     "PropertyClass/5MB",    "UtfPropertyClass/1MB",
                                  "UtfPropertyClass/5MB",  "UcpWord/5MB",          "Alternatives/2MB",
                                  "ReachesTheMatchLimit",  "ShortRepeatsBeforeARun/1MB",
                                  "JsonPriceFirst/20MB",   "JsonWithoutPrice/20MB", "CaselessLabelAbsent/20MB",
                                  "LazyBeforeLabel/5MB",   "PropertyClass/32MB",   "UtfPropertyClass/32MB",
                                  "Utf100Properties/8MB",  "TenProperties/64MB",   "RunInNestedGroups/1MB",
                                  "SkipVerb/64KB",         "SkipVerb/128KB",       "SkipVerb/1MB",
                                  "AlternativesBeforeARun/64KB"};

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
        const std::unique_ptr<pcre2_code, CodeFree> code(
            pcre2_compile(reinterpret_cast<PCRE2_SPTR>(c.rule.data()), c.rule.size(),
                          PCRE2_MULTILINE | PCRE2_DOTALL | (c.caseless ? PCRE2_CASELESS : 0), &error, &offset,
                          nullptr));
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
        const std::unique_ptr<RegExpRule> rule = RegExpRule::Compile(c.rule, c.caseless, offset, message);
        const int rc = rule ? rule->Match(page, RegExpBudget()) : 0;
        if (rc != c.expected) state.SkipWithError("the search found another result");
    }
    state.SetLabel(kCaseNames[state.range(0)]);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

constexpr int kCases = static_cast<int>(sizeof kCaseNames / sizeof kCaseNames[0]);
BENCHMARK(BM_PlainMatch)->DenseRange(0, kCases - 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RuleSearch)->DenseRange(0, kCases - 1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One plain match per line of `text`, each on the rest of the text behind the highest group the match before set,
// as an import reads a list; the lines read must be `lines`.
void PlainLines(benchmark::State& state, const std::string& text, const std::string& rule, uint32_t options,
                std::size_t lines) {
    const std::unique_ptr<pcre2_match_data, CodeFree> data(pcre2_match_data_create(20, nullptr));
    for (auto _ : state) {
        int error = 0;
        PCRE2_SIZE offset = 0;
        const std::unique_ptr<pcre2_code, CodeFree> code(
            pcre2_compile(reinterpret_cast<PCRE2_SPTR>(rule.data()), rule.size(),
                          PCRE2_MULTILINE | PCRE2_DOTALL | options, &error, &offset, nullptr));
        pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);
        std::size_t read = 0;
        for (std::size_t p = 0; p < text.size();) {
            const int rc = pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(text.data() + p), text.size() - p, 0,
                                       0, data.get(), nullptr);
            if (rc <= 0) break;
            p += std::max<PCRE2_SIZE>(pcre2_get_ovector_pointer(data.get())[2 * (rc - 1) + 1], 1);
            ++read;
        }
        if (read != lines) state.SkipWithError("lines were lost");
    }
}

// The same list read by the import with the format, with dates and times where `dated`.
void ImportLines(benchmark::State& state, const std::string& text, const std::string& format,
                 const RegExpGroups& groups, bool dated, bool caseless, std::size_t lines) {
    for (auto _ : state) {
        std::vector<std::unique_ptr<CKurs>> list;
        int status = 0;
        std::string error;
        ImportQuotationsRegExpText(text, list, format, groups, dated, dated, caseless, "'", ".", status, error,
                                   tw::DateTime(2016, 7, 14));
        if (list.size() != lines) state.SkipWithError("lines were lost");
    }
}

// A history whose lines the format reaches the library's match limit on.
const std::string& MatchLimitHistory() {
    static const std::string text = [] {
        std::string t;
        for (int i = 0; i < 1000; ++i) t += std::string(24, 'a') + ";" + std::to_string(i % 90 + 10) + ".5\n";
        return t;
    }();
    return text;
}
std::string MatchLimitFormat(RegExpGroups& groups) {
    std::string format = "(a|aa)+(\\d|x)|;[&quotation_close]";
    BuildImportFormatRegExp(format, groups, "'", ".");
    return format;
}

void BM_PlainMatchLimitHistory(benchmark::State& state) {
    RegExpGroups groups;
    PlainLines(state, MatchLimitHistory(), MatchLimitFormat(groups), PCRE2_CASELESS, 1000);
}
BENCHMARK(BM_PlainMatchLimitHistory)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportMatchLimitHistory(benchmark::State& state) {
    RegExpGroups groups;
    const std::string format = MatchLimitFormat(groups);
    ImportLines(state, MatchLimitHistory(), format, groups, true, true, 1000);
}
BENCHMARK(BM_ImportMatchLimitHistory)->Unit(benchmark::kMillisecond)->UseRealTime();

// A list of 20 MB read with a lazy format.
const std::string& LazyList() {
    static const std::string text = [] {
        std::string t;
        for (int i = 0; t.size() < (std::size_t{20} << 20); ++i) {
            t += "2015-01-05;" + std::to_string(i % 97) + ".5;" + std::to_string(i % 89) + ".25;0.5;" +
                 std::to_string(i % 90 + 10) + ".75\n";
        }
        return t;
    }();
    return text;
}
constexpr const char* kLazyFormat = "^.*?;.*?;.*?;.*?;([^;\\n]*)";
std::size_t LazyListLines() { return static_cast<std::size_t>(std::count(LazyList().begin(), LazyList().end(), '\n')); }

void BM_PlainLazyHistory(benchmark::State& state) { PlainLines(state, LazyList(), kLazyFormat, 0, LazyListLines()); }
BENCHMARK(BM_PlainLazyHistory)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportLazyHistory(benchmark::State& state) {
    RegExpGroups groups;
    groups.close = 1;
    ImportLines(state, LazyList(), kLazyFormat, groups, false, false, LazyListLines());
}
BENCHMARK(BM_ImportLazyHistory)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
