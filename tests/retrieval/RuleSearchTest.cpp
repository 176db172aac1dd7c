// The extraction-rule search over small pages: the rules it finds, and that every one of them, run through
// the text search the download uses, gives the value back.
#include <gtest/gtest.h>

#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "retrieval/ExtractionStatus.h"
#include "platform/RegFormat.h"
#include "retrieval/PageEncoding.h"
#include "retrieval/Placeholders.h"
#include "retrieval/filtering.h"
#include "retrieval/wizard.h"

namespace {

struct Search {
    std::vector<std::unique_ptr<WizardRuleMessage>> records;
    std::vector<CExtractionRule> rules;
    int lastCount = 0;
};

// The separators are those of the format chosen on the rule page.
Search RunSearch(const std::string& page, int form, const std::string& value, const std::string& thousands = ".",
                 const std::string& decimal = ",", PageEncoding encoding = PageEncoding::Utf8,
                 std::stop_token stop = {}) {
    auto sink = std::make_shared<tw::QueueSink<WizardRuleMessage>>();
    auto request = std::make_unique<WizardSearchRequest>();
    request->m_nFormat = form;
    request->m_nMaxTags = form == kPageSemiHtml ? kWizardMaxTags : 0;
    request->m_strValue = TemplateTextForPage(value, encoding);
    request->m_strPage = page;
    request->m_strThousands = TemplateTextForPage(thousands, encoding);
    request->m_strDecimal = TemplateTextForPage(decimal, encoding);
    request->m_bDotUsed = thousands == "." || decimal == ".";
    request->m_bCommaUsed = thousands == "," || decimal == ",";
    request->m_encoding = encoding;
    request->m_nSearch = 7;
    request->m_stop = stop;
    request->m_pSink = sink;
    SearchExtractionRule(std::move(request));
    Search s;
    while (auto record = sink->TryPop()) {
        EXPECT_EQ(record->m_nSearch, 7u);
        if (record->m_bLast) ++s.lastCount;
        if (record->m_pRule) s.rules.push_back(*record->m_pRule);
        s.records.push_back(std::move(record));
    }
    return s;
}

std::string Repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

const CExtractionRule* FindRule(const Search& s, const std::string& text, int tags, int numbers) {
    for (const CExtractionRule& r : s.rules) {
        if (r.m_strText == text && r.m_nTags == tags && r.m_nNumbers == numbers) return &r;
    }
    return nullptr;
}

TEST(RuleSearch, ThePatternIsBuiltFromItsFragmentsWithTheValueAsALiteral) {
    constexpr PageEncoding kCp1252 = PageEncoding::Windows1252;
    EXPECT_EQ(BuildExtractionPattern(kPageSemiHtml, 1, 0, true, true, "1.234,56", kCp1252),
              R"x(([^-+., <>\t\r\n][^,<>\t\r\n]{0,28}[^.,<>\t\r\n])[^<>0-9.,]*<[^>]*>[^<>0-9.,]*1\.234\,56[^0-9.,])x");
    EXPECT_EQ(BuildExtractionPattern(kPageTextOnly, 0, 2, false, true, "12.5", kCp1252),
              R"x([ ",\t\r\n]([^ .,"\t\r\n][^,\t\r\n]{0,28}[^.,\t\r\n])[ ,"\t\r\n][^<>0-9.]*)x"
              R"x([-+]?[0-9][0-9.,]*[^<>0-9.]+[-+]?[0-9][0-9.,]*[^<>0-9.]+12\.5[^0-9.])x");
    EXPECT_EQ(BuildExtractionPattern(kPageSemiHtml, 2, 0, true, false, "(5)", kCp1252),
              R"x(([^-+., <>\t\r\n][^,<>\t\r\n]{0,28}[^.,<>\t\r\n])[^<>0-9,]*<[^>]*>[^<>]*<[^>]*>)x"
              R"x([^<>0-9,]*\(5\)[^0-9,])x");
    EXPECT_EQ(BuildExtractionPattern(FORMAT_ORIGINAL_ON_BEGIN, 0, 0, true, true, "1", kCp1252).substr(0, 2), "^(");
}

TEST(RuleSearch, TheSemiHtmlExampleGivesLastWithOneTag) {
    const Search s = RunSearch("<>Last:<>1.234,56<>", kPageSemiHtml, "1.234,56");
    const CExtractionRule* rule = FindRule(s, "Last:", 1, 0);
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->m_nPosition, 2);
    EXPECT_EQ(rule->m_nLength, 15);
    EXPECT_EQ(rule->m_nFormat, kPageSemiHtml);
    EXPECT_EQ(ExtractionRuleText(*rule), "find text \"Last:\" and skip 1 html tag(s)");
    for (const CExtractionRule& r : s.rules) EXPECT_NE(r.m_nTags, 0) << "nothing is found without a tag";
    EXPECT_EQ(s.lastCount, 1);
    EXPECT_TRUE(s.records.back()->m_bLast);
}

TEST(RuleSearch, TheListTextNamesTagsAndNumbers) {
    CExtractionRule rule;
    rule.m_strText = "Kurs";
    rule.m_nTags = 2;
    rule.m_nNumbers = 1;
    EXPECT_EQ(ExtractionRuleText(rule), "find text \"Kurs\", skip 2 html tag(s) and then skip 1 number(s)");
    rule.m_nTags = 0;
    EXPECT_EQ(ExtractionRuleText(rule), "find text \"Kurs\" and skip 1 number(s)");
}

struct RoundTripCase {
    const char* name;
    std::string html;  // the page as downloaded
    int form;
    std::string value;  // as typed, UTF-8
    const char* thousands;
    const char* decimal;
    double expected;
    PageEncoding encoding;
    // Texts before the value that must be among the rules: the leftmost candidate of an attempt is taken, up
    // to 30 characters long.
    std::vector<std::string> mustFind;
};

// Every rule found must lead the download's own text search to the value.
TEST(RuleSearch, EveryRuleFoundGivesTheValueBackThroughTheTextSearch) {
    const RoundTripCase cases[] = {
        {"html table",
         "<html><body><h1>BASF SE</h1>\n<table>\n<tr><th>Exchange</th><th>Last</th><th>Time</th></tr>\n"
         "<tr><td>Xetra</td><td>45,67</td><td>17:35</td></tr>\n"
         "<tr><td>Frankfurt</td><td>45,71</td><td>17:36</td></tr>\n</table></body></html>\n",
         kPageSemiHtml, "45,67", ".", ",", 45.67, PageEncoding::Utf8, {"Xetra", "Time"}},
        {"thousands and decimal commas",
         "<p>Kurs: 1.234,56 EUR</p><p>Vortag: 1.230,00 EUR</p><p>Umsatz 12.345.678 St.</p>\n",
         kPageTextOnly, "1.230,00", ".", ",", 1230.0, PageEncoding::Utf8, {"Kurs: 1.234"}},
        {"value twice", "<p>Bid:<b>12,50</b> Ask:<b>12,50</b></p>", kPageSemiHtml, "12,50", "", ",", 12.5,
         PageEncoding::Utf8, {"Bid:", "Ask:"}},
        {"Windows-1252", "<p>Schlusskurs 15. M\xE4rz: 98,76 EUR</p>", kPageSemiHtml, "98,76", ".", ",", 98.76,
         PageEncoding::Windows1252, {"Schlusskurs 15. M\xC3\xA4rz: "}},
        {"same text earlier in capitals", "<p>LAST:<b>9,99</b> Last:<b>1.234,56</b> end</p>", kPageSemiHtml,
         "1.234,56", ".", ",", 1234.56, PageEncoding::Utf8, {}},
        {"as downloaded", "Name;Last;Time\nBASF;45,67;17:35\n", kPageAsDownloaded, "45,67", "", ",", 45.67,
         PageEncoding::Utf8, {}},
        // Where the pattern and the text search count numbers differently ("-" and "+" belong to a number
        // for the text search, "." does not for the pattern when the dot is no separator in use).
        {"date with hyphens", "<p>Datum 2024-03-15: Schluss 45,67 EUR, Vortag 44,90 EUR</p>", kPageTextOnly,
         "45,67", "", ",", 45.67, PageEncoding::Utf8, {"Datum 2024-03-15: Schluss"}},
        {"dotted date, dot not in use", "<p>Stand 15.03.2024 17:35 Uhr: 234,56 EUR</p>", kPageTextOnly, "234,56",
         "", ",", 234.56, PageEncoding::Utf8, {}},
        {"hyphenated date before a later value", "<p>Stand 10-03-2021: Tief 11,90 Hoch 12,80 Schluss 12,50</p>",
         kPageSemiHtml, "12,50", ".", ",", 12.5, PageEncoding::Utf8, {}},
        // The apostrophe groups "12'500", which the value "12" only begins.
        {"apostrophe", "<p>Volumen: 12'500</p><p>Stueck 12 gehandelt</p>", kPageSemiHtml, "12", "'", ".", 12,
         PageEncoding::Utf8, {}},
        // Candidates of up to 30 bytes taken out of a run of two-byte letters.
        {"UTF-8 letters", "<p>" + Repeated("\xC3\xA4", 19) + " 12,50</p>", kPageSemiHtml, "12,50", ".", ",", 12.5,
         PageEncoding::Utf8, {}},
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string page = c.form == kPageSemiHtml  ? HtmlToSemiHtml(c.html)
                                 : c.form == kPageTextOnly ? HtmlToTextOnly(c.html)
                                                           : c.html;
        const Search s = RunSearch(page, c.form, c.value, c.thousands, c.decimal, c.encoding);
        ASSERT_FALSE(s.rules.empty());
        for (const std::string& text : c.mustFind) {
            bool found = false;
            for (const CExtractionRule& r : s.rules) found = found || r.m_strText == text;
            EXPECT_TRUE(found) << text;
        }
        for (const CExtractionRule& r : s.rules) {
            SCOPED_TRACE(r.m_strText);
            EXPECT_TRUE(tw::IsValidUtf8(r.m_strText)) << "the text starts and ends on whole characters";
            // What the update searches for: the text with the item's placeholders expanded.
            std::string expanded;
            ExpandItemPlaceholders(r.m_strText, expanded, "BASF SE", "BAS", false, kTextBeforeValueMax);
            EXPECT_EQ(expanded, r.m_strText);
            const std::string key = TemplateTextForPage(expanded, c.encoding);
            EXPECT_EQ(page.compare(r.m_nPosition, key.size(), key), 0) << "the position is the text's";
            EXPECT_EQ(page.compare(r.m_nPosition + r.m_nLength - c.value.size(), c.value.size(), c.value), 0)
                << "the stretch ends with the value";
            int status = -1;
            std::string error;
            const long double v =
                r.m_nFormat == kPageSemiHtml
                    ? SearchQuotationSemiHtmlPage(page, key, c.thousands, c.decimal, r.m_nTags, r.m_nNumbers, true,
                                                  status, error)
                    : SearchQuotationTextPage(page, key, c.thousands, c.decimal, r.m_nNumbers, true, status, error);
            EXPECT_EQ(status, ExtractionStatus::kOk) << error;
            EXPECT_NEAR(static_cast<double>(v), c.expected, 1e-9);
        }
    }
}

TEST(RuleSearch, NoRuleIsOfferedWhereTheUpdateWouldReadAnotherValue) {
    // The text search reads "45,12-46,10" as one number, the pattern as two.
    EXPECT_TRUE(RunSearch(" Spanne 45,12-46,10 ", kPageTextOnly, "46,10", "", ",").rules.empty());
    // The update expands "[&symbol]" in a rule's text, which then is no longer the page's text.
    EXPECT_TRUE(RunSearch(" Symbol [&symbol] Kurs 12,50 ", kPageTextOnly, "12,50").rules.empty());
}

TEST(RuleSearch, RulesThatWouldMisleadTheTextSearchAreLeftOut) {
    // The value at the very end: the end fragment needs one more character.
    EXPECT_TRUE(RunSearch("<>Last:<>1.234,56", kPageSemiHtml, "1.234,56").rules.empty());
    // The value is a literal: "." matches only a dot.
    EXPECT_TRUE(RunSearch("<>Last:<>1x234,56<>", kPageSemiHtml, "1.234,56").rules.empty());
    // A text that occurs earlier, in any case, would stop the search there.
    for (const char* earlier : {"Last:", "LAST:"}) {
        const std::string page = std::string("<>") + earlier + "<>9,99<>Last:<>1.234,56<>";
        const Search s = RunSearch(page, kPageSemiHtml, "1.234,56");
        EXPECT_EQ(FindRule(s, "Last:", 1, 0), nullptr) << earlier;
        EXPECT_NE(FindRule(s, "99", 2, 0), nullptr) << earlier;
    }
}

TEST(RuleSearch, APageAsDownloadedWithoutCapturesIsSearchedAgainFromLineStarts) {
    const Search s = RunSearch("Kurs:12,50 EUR\n", kPageAsDownloaded, "12,50", "", ",");
    const CExtractionRule* rule = FindRule(s, "Kurs:", 0, 0);
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->m_nFormat, kPageAsDownloaded);
    EXPECT_EQ(rule->m_nPosition, 0);
    EXPECT_EQ(rule->m_nLength, 10);
    EXPECT_EQ(s.lastCount, 2) << "each pass ends with a record marked last";
    // Forms without tags try the six number counts only.
    EXPECT_EQ(RunSearch("nothing here", kPageTextOnly, "12,50").records.size(), 6u);
}

TEST(RuleSearch, AStoppedSearchPostsNothingMore) {
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_TRUE(
        RunSearch("<>Last:<>1.234,56<>", kPageSemiHtml, "1.234,56", ".", ",", PageEncoding::Utf8, stopped.get_token())
            .records.empty());
}

}  // namespace
