/*
 * Reads a quotation number written with a market's separators from the start of a page text, and
 * checks whether a whole text reads as one such number. ParseQuotationNumber copies the sign and
 * digit runs into a plain string, drops thousands separators and writes "." for each decimal
 * separator, then converts that string. ReadsWholeAsQuotationNumber runs the parse first and then
 * walks the text again to check where each separator stands.
 */
#include "retrieval/QuotationNumber.h"

#include <locale.h>

#include <cstdlib>
#include <string>

#include "retrieval/ExtractionStatus.h"

namespace {

// The collected digits, sign and decimal points: longer texts are refused.
constexpr std::size_t kMaxCollected = 259;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The collected text carries "." as its decimal point and is converted in the C locale, so the result
// does not depend on the locale the program runs in nor on other threads changing it.
locale_t CLocale() {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

}  // namespace

long double ParseQuotationNumber(std::string_view text, std::string_view thousands, std::string_view decimal,
                                 int& status) {
    using namespace ExtractionStatus;
    if (text.empty() || !(IsDigit(text[0]) || text[0] == '+' || text[0] == '-')) {
        status = kNoMatch;
        return 0;
    }
    if (text.size() == 1 && IsDigit(text[0])) {
        status = kOk;
        return static_cast<long double>(text[0] - '0');
    }

    std::string collected;
    std::size_t pieceStart = 0;
    std::size_t i = 1;
    bool afterSeparator = false;
    // Copies text from pieceStart to `end`, plus "." after a decimal separator. With "." as
    // thousands and "," as decimal separator, "1.234,56 EUR" collects "1", then "234.", then "56"
    // at the blank, giving "1234.56".
    const auto appendPiece = [&](std::size_t end, bool withPoint) {
        if (collected.size() + (end - pieceStart) + (withPoint ? 1 : 0) > kMaxCollected) return false;
        collected.append(text.substr(pieceStart, end - pieceStart));
        if (withPoint) collected += '.';
        return true;
    };
    while (i < text.size()) {
        const char c = text[i];
        if (IsDigit(c)) {
            ++i;
            afterSeparator = false;
            continue;
        }
        // Any non-digit right after a separator, another separator included, ends the number
        // there; the empty piece after the first separator is still appended below.
        if (afterSeparator) break;
        const std::string_view rest = text.substr(i);
        const bool isThousands = !thousands.empty() && rest.starts_with(thousands);
        const bool isDecimal = !isThousands && !decimal.empty() && rest.starts_with(decimal);
        if (!isThousands && !isDecimal) break;
        if (!appendPiece(i, isDecimal)) {
            status = kBadNumber;
            return 0;
        }
        i += isThousands ? thousands.size() : decimal.size();
        pieceStart = i;
        afterSeparator = true;
        if (i == text.size()) {
            status = kNoMatch;
            return 0;
        }
    }
    if (!appendPiece(i, false)) {
        status = kBadNumber;
        return 0;
    }

    char* end = nullptr;
    const long double value = strtold_l(collected.c_str(), &end, CLocale());
    // A non-zero result stands even when conversion stopped early, as at a second decimal point:
    // "1,5,3" with "," as decimal separator collects "1.5.3" and reads 1.5. A zero counts only
    // when every collected character was used, so a lone "-" gives kBadNumber while "00" gives 0.
    if (value != 0) {
        status = kOk;
        return value;
    }
    status = (end == collected.c_str() + collected.size()) ? kOk : kBadNumber;
    return 0;
}

bool ReadsWholeAsQuotationNumber(std::string_view text, std::string_view thousands, std::string_view decimal) {
    int status = ExtractionStatus::kNoMatch;
    ParseQuotationNumber(text, thousands, decimal, status);
    if (status != ExtractionStatus::kOk) return false;
    std::size_t i = text.starts_with('+') || text.starts_with('-') ? 1 : 0;
    bool inFraction = false;
    // Every separator stands between digits; thousands separators only before the decimal separator.
    for (;;) {
        const std::size_t digits = i;
        while (i < text.size() && IsDigit(text[i])) ++i;
        // An empty digit run, whether after the sign, at the start or after a separator, refuses
        // the text.
        if (i == digits) return false;
        if (i == text.size()) return true;
        const std::string_view rest = text.substr(i);
        if (!inFraction && !thousands.empty() && rest.starts_with(thousands)) {
            i += thousands.size();
        } else if (!inFraction && !decimal.empty() && rest.starts_with(decimal)) {
            i += decimal.size();
            inFraction = true;
        } else {
            return false;
        }
    }
}
