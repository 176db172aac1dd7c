/*
 * Decides whether a page is UTF-8 or Windows-1252 and converts texts between UTF-8 and that
 * encoding. DetectPageEncoding tries, in turn, a byte-order mark, the charset the server sent
 * (which CharsetOfContentType takes out of a Content-Type value), a meta-tag charset that
 * MetaCharset finds in the page's first 8192 bytes, and finally whether the bytes are valid UTF-8.
 * Charset names are looked up in two fixed lists after trimming and ASCII lower-casing; any other
 * name counts as unknown and passes the choice on.
 */
#include "retrieval/PageEncoding.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/Codec.h"
#include "platform/RegFormat.h"

namespace {

// How far into a page a meta charset is looked for: it belongs into the head, which comes first.
constexpr std::size_t kMetaScanBytes = 8192;

constexpr std::array<std::string_view, 4> kUtf8Names = {"utf-8", "utf8", "unicode-1-1-utf-8", "x-unicode20utf8"};
// The names browsers read as Windows-1252.
constexpr std::array<std::string_view, 17> kWindows1252Names = {
    "windows-1252", "x-cp1252", "cp1252",   "iso-8859-1", "iso8859-1", "iso88591",        "iso_8859-1",
    "iso_8859-1:1987", "iso-ir-100", "latin1", "l1",      "csisolatin1", "ibm819", "cp819", "us-ascii",
    "ascii",        "ansi_x3.4-1968"};

// Only ASCII letters change, so a text's length and byte offsets stay as they were.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerTrimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), Lower);
    return out;
}

// An empty or unknown name yields nullopt, so the caller falls through to its next source.
std::optional<PageEncoding> EncodingOfName(std::string_view name) {
    const std::string key = LowerTrimmed(name);
    if (std::find(kUtf8Names.begin(), kUtf8Names.end(), key) != kUtf8Names.end()) return PageEncoding::Utf8;
    if (std::find(kWindows1252Names.begin(), kWindows1252Names.end(), key) != kWindows1252Names.end()) {
        return PageEncoding::Windows1252;
    }
    return std::nullopt;
}

// The value after "charset" and "=" at `pos` of `text`, without quotes; empty when there is none.
std::string CharsetValueAt(std::string_view text, std::size_t pos) {
    // The caller found "charset" at `pos`; the value is read after blanks, one "=", then any
    // blanks and quotes: `charset = "utf-8";` gives utf-8, while `charset utf-8` gives "" for lack
    // of "=".
    pos += 7;  // "charset"
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    if (pos >= text.size() || text[pos] != '=') return {};
    ++pos;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '"' || text[pos] == '\'')) {
        ++pos;
    }
    std::size_t end = pos;
    while (end < text.size() && text[end] != '"' && text[end] != '\'' && text[end] != ';' && text[end] != ' ' &&
           text[end] != '\t' && text[end] != '>' && text[end] != '/') {
        ++end;
    }
    return std::string(text.substr(pos, end - pos));
}

// The charset of the first meta tag near the start of the page that names one, in either form
// (<meta charset=...> or <meta http-equiv="Content-Type" content="...; charset=...">).
std::string MetaCharset(std::string_view page) {
    // Searched in a lower-cased copy so that "<META" and "Charset" are found too; a tag cut off by
    // the scan limit reads to the end of the copy.
    std::string head(page.substr(0, std::min(page.size(), kMetaScanBytes)));
    std::transform(head.begin(), head.end(), head.begin(), Lower);
    for (std::size_t tag = head.find("<meta"); tag != std::string::npos; tag = head.find("<meta", tag + 5)) {
        const std::size_t close = std::min(head.find('>', tag), head.size());
        const std::string_view inside = std::string_view(head).substr(tag, close - tag);
        const std::size_t charset = inside.find("charset");
        if (charset == std::string_view::npos) continue;
        std::string value = CharsetValueAt(inside, charset);
        if (!value.empty()) return value;
    }
    return {};
}

}  // namespace

std::string CharsetOfContentType(std::string_view contentType) {
    std::string lower(contentType);
    std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
    // Only the lower-cased copy is searched; because Lower keeps the length, positions found there
    // are valid in `contentType`, from which the value is read. The first parameter beginning with
    // "charset" decides, even when its value is empty.
    for (std::size_t semi = lower.find(';'); semi != std::string::npos; semi = lower.find(';', semi + 1)) {
        std::size_t p = semi + 1;
        while (p < lower.size() && (lower[p] == ' ' || lower[p] == '\t')) ++p;
        if (std::string_view(lower).substr(p).starts_with("charset")) {
            // The value keeps the server's spelling.
            return CharsetValueAt(contentType, p);
        }
    }
    return {};
}

PageEncoding DetectPageEncoding(std::string_view page, std::string_view httpCharset) {
    if (page.starts_with("\xEF\xBB\xBF")) return PageEncoding::Utf8;
    // A known server charset outranks the meta tag: a page the server calls latin1 is read as
    // Windows-1252 even if its bytes are valid UTF-8.
    if (const auto named = EncodingOfName(httpCharset)) return *named;
    if (const auto meta = EncodingOfName(MetaCharset(page))) return *meta;
    return tw::IsValidUtf8(page) ? PageEncoding::Utf8 : PageEncoding::Windows1252;
}

std::string TemplateTextForPage(std::string_view utf8, PageEncoding encoding) {
    return encoding == PageEncoding::Windows1252 ? tw::Utf8ToCp1252KeepingOthers(utf8) : std::string(utf8);
}

std::string PageTextToUtf8(std::string_view text, PageEncoding encoding) {
    return encoding == PageEncoding::Windows1252 ? tw::Cp1252ToUtf8(text) : std::string(text);
}
