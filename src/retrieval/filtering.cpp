/*
 * Converts a downloaded HTML page into semi-HTML or text-only form and finds a quotation by text
 * search. The file searches read the page (too large gives no match, unreadable throws
 * PageFileError) and hand it to the in-memory searches. Those fold page, key and separators
 * together when case is ignored, then start just behind the key: SemiHtmlFrom skips "<>" tags and
 * then numbers, TextFrom skips numbers only, and ReadValue parses the value with the given
 * separators. Every failure sets the status and error text and returns 0. HtmlToTxt writes one
 * converted form to a file.
 */
#include "retrieval/filtering.h"

#include <new>

#include "retrieval/ExtractionStatus.h"
#include "retrieval/FilteringLog.h"
#include "retrieval/PageFile.h"
#include "retrieval/QuotationNumber.h"
#include "retrieval/TextFold.h"

namespace {

// The error text when a skip runs off the end of the page, in place of a snippet.
constexpr std::string_view kEof = "EOF";

// Resolves the five entities in one left-to-right pass. The result equals replacing, entity by entity in
// the order nbsp, quot, amp, lt, gt, always the first occurrence from the start of the text until none
// is left: a replacement inserts a single character, so only "&amp;" can produce the start of a new
// entity (its "&"), and only of "&amp;", "&lt;" and "&gt;", whose turns have not come yet.
std::string ResolveEntities(std::string_view t) {
    std::string out;
    out.reserve(t.size());
    std::size_t i = 0;
    while (i < t.size()) {
        const std::size_t amp = t.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(t.substr(i));
            break;
        }
        out.append(t.substr(i, amp - i));
        i = amp;
        const std::string_view rest = t.substr(i);
        if (rest.starts_with("&nbsp;")) {
            out += ' ';
            i += 6;
        } else if (rest.starts_with("&quot;")) {
            out += '"';
            i += 6;
        } else if (rest.starts_with("&amp;")) {
            i += 5;
            while (t.substr(i).starts_with("amp;")) i += 4;
            if (t.substr(i).starts_with("lt;")) {
                out += '<';
                i += 3;
            } else if (t.substr(i).starts_with("gt;")) {
                out += '>';
                i += 3;
            } else {
                // Any other text after the run stays as it is: "&amp;nbsp;" gives "&nbsp;",
                // because nbsp's turn came before amp's.
                out += '&';
            }
        } else if (rest.starts_with("&lt;")) {
            out += '<';
            i += 4;
        } else if (rest.starts_with("&gt;")) {
            out += '>';
            i += 4;
        } else {
            // A lone "&" is copied, and the scan goes on right behind it.
            out += '&';
            i += 1;
        }
    }
    return out;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A digit, or a sign followed by a digit or standing last on the page.
bool IsNumberStart(std::string_view page, std::size_t p) {
    const char c = page[p];
    if (IsDigit(c)) return true;
    if (c != '+' && c != '-') return false;
    return p + 1 == page.size() || IsDigit(page[p + 1]);
}

// While numbers are skipped these five make up a number, whatever the server's separators are.
bool IsNumberChar(char c) { return IsDigit(c) || c == ',' || c == '.' || c == '-' || c == '+'; }

// Returns page.size() when no number starts at or after `p`.
std::size_t NextNumberStart(std::string_view page, std::size_t p) {
    while (p < page.size() && !IsNumberStart(page, p)) ++p;
    return p;
}

// Returns the first position behind a run of number characters, or `p` itself when none is there.
std::size_t PassNumberChars(std::string_view page, std::size_t p) {
    while (p < page.size() && IsNumberChar(page[p])) ++p;
    return p;
}

// Finds the key and folds everything when the case is ignored; npos when the key is not there.
std::size_t FindKey(std::string& page, std::string& key, std::string& thousands, std::string& decimal,
                    bool ignoreCase) {
    // The separators are folded with the page so that the parse still matches them in a folded
    // page.
    if (ignoreCase) {
        FoldCaseInPlace(page);
        FoldCaseInPlace(key);
        FoldCaseInPlace(thousands);
        FoldCaseInPlace(decimal);
    }
    const std::size_t found = page.find(key);
    // The position just behind the key, where both searches begin.
    return found == std::string::npos ? found : found + key.size();
}

long double Fail(std::string_view page, std::size_t p, int& status, std::string& errorText) {
    status = ExtractionStatus::kNoMatch;
    // The snippet starts where the search stopped, showing what stood in the way.
    SetExtractionErrorText(errorText, ExtractionSnippet(page.substr(p)));
    return 0;
}

long double FailEof(int& status, std::string& errorText) {
    status = ExtractionStatus::kNoMatch;
    SetExtractionErrorText(errorText, kEof);
    return 0;
}

long double ReadValue(std::string_view page, std::size_t p, std::string_view thousands, std::string_view decimal,
                      int& status, std::string& errorText) {
    // Tags and text between the search position and the value are passed over here.
    p = NextNumberStart(page, p);
    const long double value = ParseQuotationNumber(page.substr(p), thousands, decimal, status);
    if (status != ExtractionStatus::kOk) {
        SetExtractionErrorText(errorText, ExtractionSnippet(page.substr(p)));
        return 0;
    }
    return value;
}

// The start of both searches at `p`, just behind the text before the value (npos: that text was not found,
// which gives status 2).
bool KeyFound(std::size_t p, int& status, std::string& errorText) {
    // Cleared on every search, so a success leaves no error text behind.
    errorText.clear();
    status = p == std::string_view::npos ? ExtractionStatus::kTextNotFound : ExtractionStatus::kOk;
    return status == ExtractionStatus::kOk;
}

// The semi-HTML search from `p`, as KeyFound takes it.
long double SemiHtmlFrom(std::string_view page, std::size_t p, std::string_view t, std::string_view d,
                         int tagsToSkip, int numbersToSkip, int& status, std::string& errorText) {
    if (!KeyFound(p, status, errorText)) return 0;
    const std::size_t end = page.size();
    bool skipToNumbers = false;
    // When the page ends before all tags are skipped, no tag is missing yet: the number loop
    // starts at the end and fails there.
    for (int tag = 0; tag < tagsToSkip; ++tag) {
        if (p >= end) {
            skipToNumbers = true;
            break;
        }
        const std::size_t found = page.find("<>", p);
        if (found == std::string_view::npos) return FailEof(status, errorText);
        p = found + 2;
    }
    // Each pass moves to the next "<" or number start, then over one number. Reaching a tag while
    // numbers are still being skipped fails the search.
    int counted = 0;
    for (;;) {
        if (!skipToNumbers) {
            while (p < end && page[p] != '<' && !IsNumberStart(page, p)) ++p;
        }
        skipToNumbers = false;
        if (counted >= numbersToSkip) break;
        p = PassNumberChars(page, p);
        // A run that reaches the page end is not counted, so the next check fails.
        if (p != end) ++counted;
        if (counted >= numbersToSkip) break;
        if (p == end || page[p] == '<') return Fail(page, p, status, errorText);
    }
    // With no numbers to skip, a tag before the first number fails here. After skipped numbers,
    // only a tag right behind the last one does: with one to skip, "5 <>7" gives 7 but "5<>7"
    // fails.
    if (p < end && page[p] == '<') return Fail(page, p, status, errorText);
    return ReadValue(page, p, t, d, status, errorText);
}

// The search of the page as downloaded or of its text-only form, from `p` as above.
long double TextFrom(std::string_view page, std::size_t p, std::string_view t, std::string_view d,
                     int numbersToSkip, int& status, std::string& errorText) {
    if (!KeyFound(p, status, errorText)) return 0;
    const std::size_t end = page.size();
    int counted = 0;
    bool first = true;
    for (;;) {
        if (!(first && p == end)) p = NextNumberStart(page, p);
        first = false;
        // With one number to skip, "a 1,234 b 56" passes "1,234" and reads 56.
        if (counted >= numbersToSkip) break;
        p = PassNumberChars(page, p);
        if (p != end) ++counted;
        if (counted >= numbersToSkip) break;
        // The page ended before the value, so the error text is "EOF" rather than a snippet.
        if (p == end) return FailEof(status, errorText);
    }
    return ReadValue(page, p, t, d, status, errorText);
}

std::string ReadSearchPage(const std::filesystem::path& pageFile, bool& tooLarge) {
    std::string page;
    std::string systemError;
    std::uintmax_t size = 0;
    tooLarge = false;
    // A page too large to read gives an empty string and `tooLarge`; a read failure throws with
    // the system's words.
    switch (ReadPageFile(pageFile, page, true, systemError, size)) {
        case PageReadResult::ok: return page;
        case PageReadResult::tooLarge: tooLarge = true; return {};
        case PageReadResult::fileError: break;
    }
    throw PageFileError(systemError);
}

}  // namespace

std::string HtmlToSemiHtml(std::string_view page) {
    std::string out;
    if (page.empty()) return out;
    out.reserve(page.size());
    const std::size_t last = page.size() - 1;
    std::size_t s = 0;
    std::size_t p = 0;
    for (;;) {
        const std::size_t open = page.find('<', p);
        // A "<" in the last byte counts as text, like everything behind the final tag.
        p = (open == std::string_view::npos || open >= last) ? last : open;
        out.append(page.substr(s, p - s + 1));
        if (p == last) break;
        const std::size_t close = page.find('>', p + 1);
        // A tag that is never closed ends the output just behind its "<".
        if (close == std::string_view::npos) break;
        // Restarting at the ">" makes the next append begin with it, so "a<b>c" becomes "a<>c".
        s = p = close;
    }
    return out;
}

std::string HtmlToTextOnly(std::string_view page) {
    std::string text;
    if (page.empty()) return text;
    text.reserve(page.size());
    const std::size_t last = page.size() - 1;
    std::size_t s = 0;
    std::size_t p = 0;
    while (p <= last) {
        const std::size_t open = page.find('<', p);
        // A "<" in the last byte stays as text.
        if (open == std::string_view::npos || open >= last) {
            if (s <= last) text.append(page.substr(s));
            break;
        }
        text.append(page.substr(s, open - s));
        text += ' ';
        const std::size_t close = page.find('>', open + 1);
        // A missing ">", or one in the last byte, ends the text; `s` passing `last` keeps anything
        // more from being appended.
        p = (close == std::string_view::npos || close >= last) ? last : close;
        s = p + 1;
    }
    // Entities are resolved after tags are removed, so "&lt;b&gt;" survives as the text "<b>".
    return ResolveEntities(text);
}

bool HtmlToTxt(int form, const std::filesystem::path& source, const std::filesystem::path& destination) {
    std::string page;
    std::string systemError;
    std::uintmax_t size = 0;
    const auto logFileError = [&](const std::string& why) {
        FILTERING_LOG(filtering_log::kError, "HtmlToTxt error reading file '%s' (%s)!", source.c_str(),
                      why.c_str());
        return false;
    };
    switch (ReadPageFile(source, page, false, systemError, size)) {
        case PageReadResult::ok: break;
        case PageReadResult::fileError: return logFileError(systemError);
        case PageReadResult::tooLarge:
            // A page too large to read still empties the destination, so no converted file from an
            // earlier run is left in place.
            FILTERING_LOG(filtering_log::kError, "HtmlToTxt error allocating buffer (%u Bytes)!",
                          static_cast<unsigned>(size));
            (void)WriteFileReplacing(destination, {}, systemError);
            return false;
    }
    std::string converted;
    try {
        switch (form) {
            // The page is moved, not copied, since it is no longer needed.
            case kPageAsDownloaded: converted = std::move(page); break;
            case kPageSemiHtml: converted = HtmlToSemiHtml(page); break;
            case kPageTextOnly: converted = HtmlToTextOnly(page); break;
            default: break;  // unknown forms leave the destination empty
        }
    } catch (const std::bad_alloc&) {
        FILTERING_LOG(filtering_log::kError, "HtmlToTxt error allocating buffer (%u Bytes)!",
                      static_cast<unsigned>(size));
        (void)WriteFileReplacing(destination, {}, systemError);
        return false;
    }
    // A write failure is logged with the source's name and the system's words.
    if (!WriteFileReplacing(destination, converted, systemError)) return logFileError(systemError);
    return true;
}

long double SearchQuotationSemiHtmlPage(std::string page, std::string_view textBefore, std::string_view thousands,
                                        std::string_view decimal, int tagsToSkip, int numbersToSkip,
                                        bool ignoreCase, int& status, std::string& errorText) {
    // The page is taken by value, and the key and separators are copied, because FindKey folds all
    // four in place.
    std::string key(textBefore), t(thousands), d(decimal);
    const std::size_t p = FindKey(page, key, t, d, ignoreCase);
    return SemiHtmlFrom(page, p, t, d, tagsToSkip, numbersToSkip, status, errorText);
}

long double SearchQuotationTextPage(std::string page, std::string_view textBefore, std::string_view thousands,
                                    std::string_view decimal, int numbersToSkip, bool ignoreCase, int& status,
                                    std::string& errorText) {
    std::string key(textBefore), t(thousands), d(decimal);
    const std::size_t p = FindKey(page, key, t, d, ignoreCase);
    return TextFrom(page, p, t, d, numbersToSkip, status, errorText);
}

long double SearchQuotationFoldedPage(std::string_view foldedPage, int form, std::string_view textBefore,
                                      std::string_view thousands, std::string_view decimal, int tagsToSkip,
                                      int numbersToSkip, int& status, std::string& errorText) {
    // Only the key and separators are folded here; the page must already be folded by the caller.
    const std::string t = FoldCase(thousands), d = FoldCase(decimal);
    const std::string key = FoldCase(textBefore);
    std::size_t p = foldedPage.find(key);
    if (p != std::string_view::npos) p += key.size();
    // Any form other than semi-HTML gets the text search, which counts no tags.
    return form == kPageSemiHtml ? SemiHtmlFrom(foldedPage, p, t, d, tagsToSkip, numbersToSkip, status, errorText)
                                 : TextFrom(foldedPage, p, t, d, numbersToSkip, status, errorText);
}

long double SearchQuotationSemiHtml(const std::filesystem::path& pageFile, std::string_view textBefore,
                                    std::string_view thousands, std::string_view decimal, int tagsToSkip,
                                    int numbersToSkip, bool ignoreCase, int& status, std::string& errorText) {
    bool tooLarge = false;
    std::string page = ReadSearchPage(pageFile, tooLarge);
    if (tooLarge) {
        // A page too large to read is reported as no match with empty error text, whereas an
        // unreadable file throws.
        status = ExtractionStatus::kNoMatch;
        errorText.clear();
        return 0;
    }
    return SearchQuotationSemiHtmlPage(std::move(page), textBefore, thousands, decimal, tagsToSkip, numbersToSkip,
                                       ignoreCase, status, errorText);
}

long double SearchQuotationText(const std::filesystem::path& pageFile, std::string_view textBefore,
                                std::string_view thousands, std::string_view decimal, int numbersToSkip,
                                bool ignoreCase, int& status, std::string& errorText) {
    bool tooLarge = false;
    std::string page = ReadSearchPage(pageFile, tooLarge);
    if (tooLarge) {
        // As in the semi-HTML search, a page too large to read gives no match with no snippet.
        status = ExtractionStatus::kNoMatch;
        errorText.clear();
        return 0;
    }
    return SearchQuotationTextPage(std::move(page), textBefore, thousands, decimal, numbersToSkip, ignoreCase,
                                   status, errorText);
}
