/*
 * Reads historical quotations out of a text by running one compiled regular expression over it,
 * line after line, and turning each match's groups into a CKurs appended to the caller's list.
 * ImportQuotationsRegExp loads a file, brings the expression and separators into the file's
 * detected encoding, and hands the text to ImportQuotationsRegExpText. That function compiles the
 * rule and lets RegExpRule::MatchEach call back with each search result. The date and time parts
 * live outside the callback, so a line that leaves one unset inherits it from the line before.
 * Failures are reported through `status` and `errorText`, and the error text is turned back into
 * UTF-8 at the end.
 */
#include "retrieval/ImportFormat.h"

#include "model/Kurs.h"
#include "retrieval/ExtractionStatus.h"
#include "retrieval/FilteringLog.h"
#include "retrieval/MonthNames.h"
#include "retrieval/PageEncoding.h"
#include "retrieval/PageFile.h"
#include "retrieval/RegExpFields.h"
#include "retrieval/RegExpRule.h"

namespace {

// Day, month and year are read from at most this much of their group's own text.
constexpr std::size_t kDatePartChars = 255;
// Highest number a year group may hold to be taken. A larger or negative number leaves the year of
// the line before in place.
constexpr int kLatestYear = 2100;

}  // namespace

bool ImportQuotationsRegExpText(std::string_view text, std::vector<std::unique_ptr<CKurs>>& quotations,
                                std::string_view expression, const RegExpGroups& groups, bool readDate,
                                bool readTime, bool ignoreCase, std::string_view thousands,
                                std::string_view decimal, int& status, std::string& errorText,
                                const tw::DateTime& now, const RegExpBudget& budget) {
    using namespace regexp_fields;
    // Both outputs are reset first, so values left by an earlier call do not survive a run that
    // reports nothing.
    status = ExtractionStatus::kOk;
    errorText.clear();
    // These are the starting values until a line sets its own. The lambda captures them by
    // reference, so each line's date and time parts carry over to the next line.
    int day = 30;
    int month = now.GetMonth();
    int year = now.GetYear();
    int hour = 20;
    int minute = 0;

    const std::string expr(expression);
    FILTERING_LOG(filtering_log::kInfo, "--> Using RegExp:\n%s", expr.c_str());
    int offset = 0;
    std::string message;
    // On a failed compile, `offset` and `message` say where and why, and both go to the log and to
    // the caller's text.
    const std::unique_ptr<RegExpRule> rule = RegExpRule::Compile(expression, ignoreCase, offset, message);
    if (!rule) {
        FILTERING_LOG(filtering_log::kInfo, "RegExp compilation failed at offset %d: %s", offset, message.c_str());
        FormatExtractionErrorText(errorText, "RegExp compilation failed at pos. %d: %s", offset, message.c_str());
        status = ExtractionStatus::kBadRule;
        return false;
    }

    // Quotations that were in the list before this import sit below this index, and a stopped
    // import erases only from here on.
    const std::size_t appendedFrom = quotations.size();
    // Each line's subject is the rest of the text from where the line before ended, so "^" and lookbehinds see
    // a fresh start there; the reading is whole when it reaches the text's end.
    return rule->MatchEach(text, budget, [&](std::size_t p, const int pairs) {
        // Group texts below are taken from this suffix, so they are read against the point where
        // this line's search began.
        const std::string_view subject = text.substr(p);
        // A stop, the allowance or a search that could not be made ends the import with nothing of it kept.
        if (pairs == RegExpRule::kTimedOut || pairs == RegExpRule::kCancelled || pairs == RegExpRule::kSearchFailed) {
            // The three stop results are tested before the general `pairs <= 0` case, so only they
            // take back the appended quotations and report the budget's own text.
            quotations.erase(quotations.begin() + static_cast<std::ptrdiff_t>(appendedFrom), quotations.end());
            const std::string why = rule->FileStopText(pairs, budget);
            FILTERING_LOG(filtering_log::kInfo, "%s", why.c_str());
            SetExtractionErrorText(errorText, why);
            status = ExtractionStatus::kNoMatch;
            return false;
        }
        // Any other non-positive count ends the import but keeps what was appended. -1 is the
        // ordinary end when no further line matches, other negative values are matcher errors, and
        // 0 means more groups matched than the output has room for.
        if (pairs <= 0) {
            status = ExtractionStatus::kNoMatch;
            if (pairs == -1) {
                FILTERING_LOG(filtering_log::kInfo, "RegExp no match found for '%s'", expr.c_str());
                SetExtractionErrorText(errorText, "No match found for specified data format!");
            } else if (pairs < 0) {
                FILTERING_LOG(filtering_log::kInfo, "RegExp matching error %d", pairs);
                FormatExtractionErrorText(errorText, "RegExp matching error %d", pairs);
            } else {
                FILTERING_LOG(filtering_log::kInfo, "RegExp output vector has space for only %d captured substrings",
                              RegExpRule::kMaxGroups);
                FormatExtractionErrorText(errorText, "RegExp output vector has space for only %d captured substrings",
                                          RegExpRule::kMaxGroups);
            }
            return false;
        }

        // A value the line leaves out stays 0; unlike the date parts, values are not carried over
        // from the line before.
        double open = 0, close = 0, high = 0, low = 0, volume = 0;
        bool numberFailed = false;
        // Group 0 is the whole match, so only groups 1 to pairs-1 are looked at; for example,
        // pairs 6 covers groups 1 to 5.
        for (int i = 1; i < pairs; ++i) {
            const bool set = rule->IsSet(i);
            const std::string_view group = rule->Group(subject, i);
            // The close group is read whether or not it took part in the match, and without the
            // not-available test the other values get. A failed read stops the loop with
            // ReadValueGroup's status and text.
            if (i == groups.close) {
                if (!ReadValueGroup(*rule, subject, i, thousands, decimal, close, status, errorText)) {
                    numberFailed = true;
                    break;
                }
            } else if (set && (i == groups.open || i == groups.high || i == groups.low || i == groups.volume) &&
                       !IsNotAvailable(group)) {
                // Chooses which of the four values this group fills. If one index serves several,
                // the first in open, high, low, volume order gets it.
                double& value = i == groups.open ? open : i == groups.high ? high : i == groups.low ? low : volume;
                if (!ReadValueGroup(*rule, subject, i, thousands, decimal, value, status, errorText)) {
                    numberFailed = true;
                    break;
                }
            }
            // An unset group goes no further, so a date or time part not matched on this line
            // keeps the previous line's value.
            if (!set) continue;
            // Day, month and year look only at the group's own text, cut to kDatePartChars.
            const std::string_view own = group.substr(0, kDatePartChars);
            if (readDate) {
                if (i == groups.day) {
                    const int d = ReadInt(own);
                    // An out-of-range day such as 0 or 32 is ignored, and the previous day stays.
                    if (d >= 1 && d <= 31) day = d;
                }
                if (i == groups.month) {
                    // A month name is tried first. Only when MonthFromName gives 0 is the text
                    // read as a number, so "07" gives 7.
                    int m = MonthFromName(own);
                    if (m == 0) m = ReadInt(own);
                    if (m >= 1 && m <= 12) month = m;
                }
                if (i == groups.year) {
                    const int y = ReadInt(own);
                    if (y >= 0 && y <= kLatestYear) year = ExpandYear(y);
                }
            }
            if (readTime) {
                // Hour and minute are read from FromGroup's text rather than the cut group text,
                // and unlike the date parts they are taken without a range test.
                const std::string_view from = FromGroup(*rule, subject, i);
                if (i == groups.hour) hour = ReadInt(from);
                if (i == groups.minute) minute = ReadInt(from);
            }
        }

        // The date is built from the carried parts before the group checks below.
        tw::DateTime date;
        date.SetDateTime(year, month, day, hour, minute, 0);

        // A configured group that the match lacks ends the import with kBadGroup. For example,
        // pairs 4 means groups up to 3 exist, so a close group of 5 reports max match index 3. Its
        // status and text replace any left by a failed number read.
        if (groups.close >= pairs ||
            (readDate && (groups.day >= pairs || groups.month >= pairs || groups.year >= pairs)) ||
            (readTime && (groups.hour >= pairs || groups.minute >= pairs))) {
            FILTERING_LOG(filtering_log::kInfo, "Match index doesn't exist!");
            FormatExtractionErrorText(errorText, "RegExp Match index doesn't exist (max match index = %i).",
                                      pairs - 1);
            status = ExtractionStatus::kBadGroup;
            return false;
        }
        // A close group below 1 means the format has no close placeholder; group 0, the whole
        // match, does not count.
        if (groups.close < 1) {
            FILTERING_LOG(filtering_log::kInfo, "Quotation match index doesn't exist!");
            SetExtractionErrorText(errorText, "Quotation match place holder missing!");
            status = ExtractionStatus::kBadGroup;
            return false;
        }
        // A failed value read ends the import with the status and text ReadValueGroup left, and
        // nothing is appended for this line.
        if (numberFailed) return false;

        quotations.push_back(std::make_unique<CKurs>(date, close, open, high, low, volume));
        // The date is formatted only when the info level is being logged.
        if (filtering_log::Enabled(filtering_log::kInfo)) {
            const std::string when = date.Format("%c");
            FILTERING_LOG(filtering_log::kInfo, "Adding quotation to import list: %s %3.4lf", when.c_str(), close);
        }

        return true;
    });
}

bool ImportQuotationsRegExp(const std::filesystem::path& file, std::vector<std::unique_ptr<CKurs>>& quotations,
                            std::string_view expression, const RegExpGroups& groups, bool readDate, bool readTime,
                            bool ignoreCase, std::string_view thousands, std::string_view decimal, int& status,
                            std::string& errorText, const tw::DateTime& now, const RegExpBudget& budget) {
    status = ExtractionStatus::kOk;
    errorText.clear();
    std::string text;
    std::string systemError;
    std::uintmax_t size = 0;
    // A file that cannot be read, or that is too large for ReadPageFile, fails with
    // kFileUnreadable before anything is matched.
    switch (ReadPageFile(file, text, true, systemError, size)) {
        case PageReadResult::ok: break;
        case PageReadResult::fileError:
            FILTERING_LOG(filtering_log::kInfo, "Could not open file '%s'", file.c_str());
            SetExtractionErrorText(errorText, "Could not open file!");
            status = ExtractionStatus::kFileUnreadable;
            return false;
        case PageReadResult::tooLarge:
            FILTERING_LOG(filtering_log::kInfo, "File '%s' is too large to import (%ju Bytes)", file.c_str(), size);
            SetExtractionErrorText(errorText, "File is too large to import!");
            status = ExtractionStatus::kFileUnreadable;
            return false;
    }
    // The file is matched in its own encoding, like a downloaded quotation page.
    const PageEncoding encoding = DetectPageEncoding(text);
    // The expression and both separators are converted into the page's encoding, so that their
    // literal text compares with the file's bytes.
    const bool ok = ImportQuotationsRegExpText(
        text, quotations, TemplateTextForPage(expression, encoding), groups, readDate, readTime, ignoreCase,
        TemplateTextForPage(thousands, encoding), TemplateTextForPage(decimal, encoding), status, errorText, now,
        budget);
    // Messages produced during matching are turned from the page's encoding into UTF-8 for the
    // caller, on success as well as on failure.
    errorText = PageTextToUtf8(errorText, encoding);
    return ok;
}
