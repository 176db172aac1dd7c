/*
 * Translates import rules whose placeholders stand for quotation fields into regular expressions
 * with capturing groups, and extracts a quotation from the first match of such a rule in a page.
 * BuildImportFormatRegExp first numbers the groups from the placeholders' positions in the
 * untranslated rule and then replaces the placeholders in one pass; ReplaceImportSymbol puts the
 * escaped symbol in. RegExpGetQuotation and RegExpMatchGroup share CompileAndMatch, which
 * compiles, searches under a RegExpBudget and turns each failure into a status and error text. The
 * quotation reader then reads numbers through ParseQuotationNumber and date and time parts through
 * ReadInt and the month names.
 */
#include "retrieval/RegExpExtraction.h"

#include <array>
#include <climits>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "model/Kurs.h"
#include "resources/Strings.h"
#include "retrieval/ExtractionStatus.h"
#include "retrieval/FilteringLog.h"
#include "retrieval/MonthNames.h"
#include "retrieval/PageFile.h"
#include "retrieval/QuotationNumber.h"
#include "retrieval/RegExpFields.h"
#include "retrieval/RegExpRule.h"

namespace {

// "ä" and "ç" of the month names, in Windows-1252 and in UTF-8, either case: PCRE2 without UTF mode
// folds ASCII letters only.
#define TW_A_UMLAUT "(?:[\xE4\xC4]|\xC3[\xA4\x84])"
#define TW_C_CEDILLA "(?:[\xE7\xC7]|\xC3[\xA7\x87])"
// The alternatives are tried in this order.
constexpr std::string_view kMonthGroup =
    "([0-9]{1,2}|jan|january|januar|janeiro|feb|fev|february|februar|fevereiro|mar|m" TW_A_UMLAUT
    "r|march|m" TW_A_UMLAUT "rz|mar" TW_C_CEDILLA
    "o|apr|abr|april|abril|may|mai|maio|jun|june|juni|junho|jul|july|juli|julho|aug|ago|august|agosto|"
    "sep|set|september|setembro|oct|okt|out|october|oktober|outubro|nov|november|novembro|dec|dez|december|"
    "dezember|dezembro)";
#undef TW_A_UMLAUT
#undef TW_C_CEDILLA

// The order matches kFieldPlaceholders index for index; kFieldCount also serves ReplacementOf as
// the id of "[&dummyvalue]".
enum Field { kDay, kMonth, kYear, kHour, kMinute, kOpen, kClose, kHigh, kLow, kVolume, kFieldCount };

constexpr std::array<std::string_view, kFieldCount> kFieldPlaceholders = {
    "[&day]",  "[&month]",           "[&year]",           "[&hour]",          "[&minute]",
    "[&quotation_open]", "[&quotation_close]", "[&quotation_high]", "[&quotation_low]", "[&volume]"};
constexpr std::string_view kDummyPlaceholder = "[&dummyvalue]";
constexpr std::string_view kSymbolPlaceholder = "[&symbol]";

// Called only with a real field; kFieldCount would land on volume as well.
int& FieldOf(RegExpGroups& g, int field) {
    switch (field) {
        case kDay: return g.day;
        case kMonth: return g.month;
        case kYear: return g.year;
        case kHour: return g.hour;
        case kMinute: return g.minute;
        case kOpen: return g.open;
        case kClose: return g.close;
        case kHigh: return g.high;
        case kLow: return g.low;
        default: return g.volume;
    }
}

// Day and hour accept blanks before one or two digits; close takes neither sign nor "N/A"; the
// other values may be "N/A" or "n/a", and the dummy also takes signs. With "." as thousands and
// "," as decimal separator, close becomes "([0-9.,]+)". Each replacement holds exactly one
// capturing group, which the numbering in BuildImportFormatRegExp counts on.
std::string ReplacementOf(int field, std::string_view decimal, std::string_view thousands) {
    const std::string separators = std::string(thousands) + std::string(decimal);
    switch (field) {
        case kDay:
        case kHour: return "[ ]*([0-9]{1,2})";
        case kMonth: return std::string(kMonthGroup);
        case kYear: return "([0-9]{2,4})";
        case kMinute: return "([0-9]{1,2})";
        case kClose: return "([0-9" + separators + "]+)";
        case kFieldCount: return "([-+0-9" + separators + "]+|N/A|n/a)";  // [&dummyvalue]
        default: return "([0-9" + separators + "]+|N/A|n/a)";
    }
}

// The compile and match steps shared by the extraction and the group look-up. On failure sets status and
// error text and logs at `level`; returns the number of pairs, or -1 after a failure.
int CompileAndMatch(std::string_view text, std::string_view expression, bool ignoreCase, int level,
                    const RegExpBudget& budget, std::unique_ptr<RegExpRule>& rule, int& status,
                    std::string& errorText) {
    int offset = 0;
    std::string message;
    rule = RegExpRule::Compile(expression, ignoreCase, offset, message);
    if (!rule) {
        FILTERING_LOG(level, "RegExp compilation failed at offset %d: %s", offset, message.c_str());
        FormatExtractionErrorText(errorText, "RegExp compilation failed at pos. %d: %s", offset, message.c_str());
        status = ExtractionStatus::kBadRule;
        return -1;
    }
    // A positive result is the number of start/end pairs, group 0 included. Every other result is
    // a failure with status kNoMatch; zero is reported as the groups not fitting into
    // RegExpRule::kMaxGroups.
    const int rc = rule->Match(text, budget);
    if (rc > 0) return rc;
    status = ExtractionStatus::kNoMatch;
    if (rc == RegExpRule::kTimedOut || rc == RegExpRule::kCancelled || rc == RegExpRule::kSearchFailed) {
        // Budget stops and search errors use the rule's own stop text, so the caller learns
        // whether time ran out or the search was cancelled.
        const std::string why = rule->StopText(rc, budget);
        FILTERING_LOG(level, "%s", why.c_str());
        SetExtractionErrorText(errorText, why);
    } else if (rc == -1) {
        const std::string expr(expression);
        FILTERING_LOG(level, "RegExp no match found for '%s'", expr.c_str());
        FormatExtractionErrorText(errorText, "No RegExp match found for '%s'", expr.c_str());
    } else if (rc < 0) {
        FILTERING_LOG(level, "RegExp matching error %d", rc);
        FormatExtractionErrorText(errorText, "RegExp matching error %d", rc);
    } else {
        FILTERING_LOG(level, "RegExp output vector has space for only %d captured substrings",
                      RegExpRule::kMaxGroups);
        FormatExtractionErrorText(errorText, "RegExp output vector has space for only %d captured substrings",
                                  RegExpRule::kMaxGroups);
    }
    return -1;
}

// Positions and lengths are handed out as int; anything above INT_MAX is clamped instead of
// wrapping.
int ToInt(std::size_t v) { return v > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(v); }

// The group line is built only when info logging is on, as " 1: '12'; " and so on for each group
// after the whole match.
void LogMatchAndGroups(const RegExpRule& rule, std::string_view text, int pairs) {
    if (!filtering_log::Enabled(filtering_log::kInfo)) return;
    const std::string_view whole = rule.Group(text, 0);
    FILTERING_LOG(filtering_log::kInfo, "Match succeeded: %.*s", ToInt(whole.size()), whole.data());
    std::string line;
    for (int i = 1; i < pairs; ++i) {
        const std::string_view g = rule.Group(text, i);
        char head[16];
        std::snprintf(head, sizeof head, "%2d: '", i);
        line += head;
        line.append(g);
        line += "'; ";
    }
    FILTERING_LOG(filtering_log::kInfo, "%s", line.c_str());
}

}  // namespace

namespace regexp_fields {

// Skips leading white space and one sign, then reads digits up to the first non-digit.
// Accumulation stops once the value passes INT_MAX, which keeps it far inside long long: "  07."
// gives 7, "-" gives 0, "99999999999" gives INT_MAX and its negative INT_MIN.
int ReadInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (value <= INT_MAX) value = value * 10 + (text[i] - '0');
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// The view runs from the group's start to the end of the subject, not to the group's end; an unset
// group or a start past the end gives an empty view.
std::string_view FromGroup(const RegExpRule& rule, std::string_view subject, int i) {
    const std::size_t start = rule.Start(i);
    if (start == RegExpRule::kUnset || start > subject.size()) return {};
    return subject.substr(start);
}

bool ReadValueGroup(const RegExpRule& rule, std::string_view subject, int i, std::string_view thousands,
                    std::string_view decimal, double& value, int& status, std::string& errorText) {
    // The reading starts at the group and does not stop at its end: a group that took no part has
    // nothing to read.
    const long double v = ParseQuotationNumber(FromGroup(rule, subject, i), thousands, decimal, status);
    if (status != ExtractionStatus::kOk) {
        SetExtractionErrorText(errorText, ExtractionSnippet(rule.Group(subject, i)));
        return false;
    }
    value = static_cast<double>(v);
    return true;
}

}  // namespace regexp_fields

int CountUnescapedParens(std::string_view text, std::ptrdiff_t position) {
    // A position past the text is clamped to its last character; a negative position or empty text
    // counts nothing. Every unescaped "(" counts, whether it opens a capturing group or not.
    if (position < 0 || text.empty()) return 0;
    const std::size_t last = std::min(static_cast<std::size_t>(position), text.size() - 1);
    int count = 0;
    for (std::size_t i = 0; i <= last; ++i) {
        if (text[i] == '(' && (i == 0 || text[i - 1] != '\\')) ++count;
    }
    return count;
}

// Numbers come from the rule before translation. Each first occurrence of a field gets the "("
// before it plus the placeholders up to and including it, since each of those becomes one group:
// in "(\d+) [&day].[&month]" day gets 1+1 = 2 and month 1+2 = 3. Every "[&dummyvalue]" raises the
// count, of the fields only their first occurrence does. Fields not found keep -1.
void BuildImportFormatRegExp(std::string& rule, RegExpGroups& groups, std::string_view decimal,
                             std::string_view thousands) {
    groups = RegExpGroups{};
    std::array<std::size_t, kFieldCount> first{};
    for (int f = 0; f < kFieldCount; ++f) first[static_cast<std::size_t>(f)] = rule.find(kFieldPlaceholders[f]);

    int count = 0;
    // Steps one byte past each "[&", so a "[&" that starts inside the previous one is still seen.
    for (std::size_t pos = rule.find("[&"); pos != std::string::npos; pos = rule.find("[&", pos + 1)) {
        bool numbered = false;
        for (int f = 0; f < kFieldCount && !numbered; ++f) {
            if (first[static_cast<std::size_t>(f)] == pos) {
                ++count;
                FieldOf(groups, f) = CountUnescapedParens(rule, static_cast<std::ptrdiff_t>(pos)) + count;
                numbered = true;
            }
        }
        if (!numbered && std::string_view(rule).substr(pos).starts_with(kDummyPlaceholder)) ++count;
    }

    // One pass from the left: inserted text is never searched again, so a separator cannot be taken
    // for a placeholder.
    std::string out;
    out.reserve(rule.size() + 64);
    std::size_t i = 0;
    while (i < rule.size()) {
        const std::size_t pos = rule.find("[&", i);
        if (pos == std::string::npos) break;
        out.append(rule, i, pos - i);
        const std::string_view rest = std::string_view(rule).substr(pos);
        int field = -1;
        std::size_t length = 0;
        for (int f = 0; f < kFieldCount; ++f) {
            if (rest.starts_with(kFieldPlaceholders[f])) {
                field = f;
                length = kFieldPlaceholders[f].size();
                break;
            }
        }
        if (field < 0 && rest.starts_with(kDummyPlaceholder)) {
            field = kFieldCount;
            length = kDummyPlaceholder.size();
        }
        // An unknown "[&...", such as "[&symbol]", is copied as it stands; the scan resumes after
        // "[&", so the rest of it is copied with the next chunk.
        if (field < 0) {
            out += "[&";
            i = pos + 2;
            continue;
        }
        out += ReplacementOf(field, decimal, thousands);
        i = pos + length;
    }
    if (i < rule.size()) out.append(rule, i);
    rule = std::move(out);
}

std::string EscapeRegExpLiteral(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        const bool alnum = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
        // A backslash before any other ASCII character makes it literal, also under (?x).
        if (u < 0x80 && !alnum) out += '\\';
        out += c;
    }
    return out;
}

void ReplaceImportSymbol(std::string& expression, std::string_view symbol) {
    const std::string escaped = EscapeRegExpLiteral(symbol);
    std::string out;
    std::size_t i = 0;
    // Each search resumes after the last replaced placeholder of the original expression, so the
    // inserted symbol is never searched again.
    for (std::size_t pos = expression.find(kSymbolPlaceholder); pos != std::string::npos;
         pos = expression.find(kSymbolPlaceholder, i)) {
        out.append(expression, i, pos - i);
        out += escaped;
        i = pos + kSymbolPlaceholder.size();
    }
    out.append(expression, i);
    expression = std::move(out);
}

bool RegExpGetQuotation(std::string_view text, CKurs& quotation, std::string_view expression,
                        const RegExpGroups& groups, bool ignoreCase, bool quotationRequired, int& matchStart,
                        int& matchLength, std::string_view thousands, std::string_view decimal, int& status,
                        std::string& errorText, const RegExpBudget& budget) {
    using namespace regexp_fields;
    status = ExtractionStatus::kOk;
    errorText.clear();
    // Values start at 0, so a group that is absent, unset or "N/A", and every value after a
    // failure, stays 0.
    quotation.m_dOpen = quotation.m_dClose = quotation.m_dHigh = quotation.m_dLow = quotation.m_dVolume = 0;
    const bool readDate = groups.HasDate();
    const bool readTime = groups.HasTime();

    tw::CivilTime civil;
    int day = -1, month = -1, year = -1, hour = -1, minute = -1;
    // Date parts that no group sets keep those of the reference time, or -1 when it has none.
    if (quotation.m_date.GetCivil(civil)) {
        day = civil.day;
        month = civil.month;
        year = civil.year;
        hour = civil.hour;
        minute = civil.minute;
    }

    std::unique_ptr<RegExpRule> rule;
    const int pairs =
        CompileAndMatch(text, expression, ignoreCase, filtering_log::kError, budget, rule, status, errorText);
    if (pairs < 0) return false;

    matchStart = ToInt(rule->Start(0));
    matchLength = ToInt(rule->Group(text, 0).size());
    LogMatchAndGroups(*rule, text, pairs);

    bool result = true;
    for (int i = 1; i < pairs; ++i) {
        const bool set = rule->IsSet(i);
        const std::string_view group = rule->Group(text, i);
        // The close group is read even when unset: its empty text does not parse and ends the
        // extraction with the parser's status.
        if (i == groups.close) {
            if (!ReadValueGroup(*rule, text, i, thousands, decimal, quotation.m_dClose, status, errorText)) {
                result = false;
                break;
            }
        } else if (set && (i == groups.open || i == groups.high || i == groups.low || i == groups.volume) &&
                   !IsNotAvailable(group)) {
            double& value = i == groups.open   ? quotation.m_dOpen
                            : i == groups.high ? quotation.m_dHigh
                            : i == groups.low  ? quotation.m_dLow
                                               : quotation.m_dVolume;
            if (!ReadValueGroup(*rule, text, i, thousands, decimal, value, status, errorText)) {
                result = false;
                break;
            }
        }
        // Date and time parts come only from groups that took part.
        if (!set) continue;
        const std::string_view from = FromGroup(*rule, text, i);
        // Only read when both day and month groups exist; a year group alone is ignored. A day
        // outside 1..31 or a month outside 1..12 keeps the reference value, a month name is tried
        // before digits, and hour and minute are taken as read.
        if (readDate) {
            if (i == groups.day) {
                const int d = ReadInt(from);
                if (d >= 1 && d <= 31) day = d;
            }
            if (i == groups.month) {
                int m = MonthFromName(group);
                if (m == 0) m = ReadInt(from);
                if (m >= 1 && m <= 12) month = m;
            }
            if (i == groups.year) {
                const int y = ReadInt(from);
                if (y >= 0) year = ExpandYear(y);
            }
        }
        if (readTime) {
            if (i == groups.hour) hour = ReadInt(from);
            if (i == groups.minute) minute = ReadInt(from);
        }
    }

    // The date is set even after a value failed, from what was read up to then.
    tw::DateTime date;
    date.SetDateTime(year, month, day, hour, minute, 0);
    quotation.m_date = date;

    const int highest = pairs - 1;
    // Groups at or beyond the pair count were never visited by the loop; kBadGroup then replaces
    // any earlier status.
    if (groups.close >= pairs ||
        (readDate && (groups.day >= pairs || groups.month >= pairs || groups.year >= pairs)) ||
        (readTime && (groups.hour >= pairs || groups.minute >= pairs))) {
        FILTERING_LOG(filtering_log::kInfo, "Match index doesn't exist!");
        FormatExtractionErrorText(errorText, "RegExp Match index doesn't exist (max match index = %i).", highest);
        status = ExtractionStatus::kBadGroup;
        result = false;
    }
    // Without a close group the extraction succeeds only when quotationRequired is false, and then
    // fills in only the other values and the date.
    if (quotationRequired && groups.close < 1) {
        FILTERING_LOG(filtering_log::kError, "Quotation match index doesn't exist!");
        SetExtractionErrorText(errorText, "Quotation match place holder missing!");
        status = ExtractionStatus::kBadGroup;
        result = false;
    }
    return result;
}

bool RegExpGetQuotationFile(const std::filesystem::path& pageFile, CKurs& quotation, std::string_view expression,
                            const RegExpGroups& groups, bool ignoreCase, int& matchStart, int& matchLength,
                            std::string_view thousands, std::string_view decimal, int& status,
                            std::string& errorText, const RegExpBudget& budget) {
    status = ExtractionStatus::kOk;
    errorText.clear();
    // Reset before the file is read, so a read failure also leaves the values at 0.
    quotation.m_dOpen = quotation.m_dClose = quotation.m_dHigh = quotation.m_dLow = quotation.m_dVolume = 0;
    std::string page;
    std::string systemError;
    std::uintmax_t size = 0;
    // A page too large to hold gives kNoMatch, not kFileUnreadable.
    switch (ReadPageFile(pageFile, page, true, systemError, size)) {
        case PageReadResult::ok: break;
        case PageReadResult::fileError:
            FILTERING_LOG(filtering_log::kError, "RegExpGetQuotationFile error reading file '%s' (%s)!",
                          pageFile.c_str(), systemError.c_str());
            errorText = ErrorTextNaming({pageFile.string()}, [&](const std::vector<std::string>& file) {
                return tw::FormatText("RegExpGetQuotationFile error reading file '%s' (%s)!", file[0].c_str(),
                                      systemError.c_str());
            });
            status = ExtractionStatus::kFileUnreadable;
            return false;
        case PageReadResult::tooLarge:
            FILTERING_LOG(filtering_log::kError, "RegExpGetQuotationFile error allocating buffer (%ju Bytes)!",
                          size);
            FormatExtractionErrorText(errorText, "RegExpGetQuotationFile error allocating buffer (%ju Bytes)!",
                                      size);
            status = ExtractionStatus::kNoMatch;
            return false;
    }
    // The close group is always required here.
    return RegExpGetQuotation(page, quotation, expression, groups, ignoreCase, true, matchStart, matchLength,
                              thousands, decimal, status, errorText, budget);
}

bool RegExpMatchGroup(std::string_view text, std::string_view expression, bool ignoreCase, int group,
                      std::string& groupText, int& matchStart, int& matchLength, int& status,
                      std::string& errorText, const RegExpBudget& budget) {
    status = ExtractionStatus::kOk;
    errorText.clear();
    groupText.clear();
    // These stay -1 and 0 when compilation or matching fails.
    matchStart = -1;
    matchLength = 0;
    std::unique_ptr<RegExpRule> rule;
    const int pairs =
        CompileAndMatch(text, expression, ignoreCase, filtering_log::kInfo, budget, rule, status, errorText);
    if (pairs < 0) return false;
    matchStart = ToInt(rule->Start(0));
    matchLength = ToInt(rule->Group(text, 0).size());
    LogMatchAndGroups(*rule, text, pairs);
    // Group 0 is the whole match. A group at or above the pair count fails although the match was
    // found, with matchStart and matchLength already set.
    if (group < 0 || group >= pairs) {
        FILTERING_LOG(filtering_log::kInfo, "Match index doesn't exist!");
        FormatExtractionErrorText(errorText, "RegExp Match index doesn't exist (max match index = %i).", pairs - 1);
        status = ExtractionStatus::kBadGroup;
        return false;
    }
    groupText.assign(rule->Group(text, group));
    return true;
}
