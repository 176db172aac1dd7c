// The rule search of the configuration wizard: from a page in one of its forms and a value the user read
// off it, standard-search rules (a text, then tags and numbers to skip) that lead to that value. The search
// runs on a worker thread of its own and hands every attempt to the rule page as a record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

#include "platform/StatusSink.h"
#include "retrieval/PageEncoding.h"

// The page form of the second pass over a page as downloaded: candidate texts start at a line start.
// Rules found then are stored with the form as downloaded.
inline constexpr int FORMAT_ORIGINAL_ON_BEGIN = 3;

// Tags tried in the semi-HTML form (the other forms try none) and numbers tried in every form.
inline constexpr int kWizardMaxTags = 15;
inline constexpr int kWizardMaxNumbers = 5;
// The longest value searched for, in bytes of the page's encoding.
inline constexpr std::size_t kWizardValueMax = 259;

// The regular expression of one attempt: group 1 captures the candidate text (2 to 30 bytes) before
// `tags` tags, `numbers` numbers and the value. The value is inserted as a literal, so "(" or "$" in it
// cannot break the pattern and "." matches only a dot. In a UTF-8 page the candidate holds whole characters.
std::string BuildExtractionPattern(int pageForm, int tags, int numbers, bool commaUsed, bool dotUsed,
                                   std::string_view value, PageEncoding encoding);

// One rule found.
struct CExtractionRule {
    std::string m_strText;  // the text before the value, in UTF-8
    int m_nFormat = 0;      // the page form searched; the second pass's form is stored as 0
    int m_nTags = 0;        // tags to skip after the text
    int m_nNumbers = 0;     // numbers to skip after those
    int m_nPosition = 0;    // where the text starts in the page, in bytes
    int m_nLength = 0;      // bytes from there through the end of the value
};

// One attempt of a search, posted whether it found a rule or not.
struct WizardRuleMessage {
    std::uint64_t m_nSearch = 0;  // the search it belongs to: records of an older search are dropped
    std::uint32_t m_nThreadId = 0;
    bool m_bLast = false;  // the last attempt of a pass
    std::unique_ptr<CExtractionRule> m_pRule;  // null when the attempt produced none
};

using WizardRuleSink = tw::StatusSink<WizardRuleMessage>;

// What the search thread is given; it owns the request and the page copy inside it.
struct WizardSearchRequest {
    int m_nFormat = 1;  // 0 as downloaded, 1 semi-HTML, 2 text only (FORMAT_ORIGINAL_ON_BEGIN: second pass)
    int m_nMaxTags = kWizardMaxTags;
    int m_nMaxNumbers = kWizardMaxNumbers;
    std::string m_strValue;  // in the page's encoding, at most kWizardValueMax bytes
    std::string m_strPage;   // the page text of the chosen form
    // The separators of the format chosen, in the page's encoding: a rule is offered only when the update's
    // text search, reading with them, gives the value.
    std::string m_strThousands;
    std::string m_strDecimal;
    bool m_bDotUsed = false;
    bool m_bCommaUsed = false;
    PageEncoding m_encoding = PageEncoding::Utf8;
    std::uint64_t m_nSearch = 0;
    // Set when the rule page has gone (or a newer search replaced this one): the thread ends before its
    // next record.
    std::stop_token m_stop;
    std::shared_ptr<WizardRuleSink> m_pSink;
};

// The thread procedure. Tries every number count from 0 to the largest and within each every tag count;
// a page as downloaded in which nothing was captured is searched once more with candidates anchored at
// line starts. Touches only its request, what it allocates and the log.
void SearchExtractionRule(std::unique_ptr<WizardSearchRequest> request);

// The rule list's line for a rule.
std::string ExtractionRuleText(const CExtractionRule& rule);
