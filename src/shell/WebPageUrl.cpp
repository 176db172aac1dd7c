/*
 * Builds a web page address from a template and checks it before opening. WebPageUrl fills date
 * placeholders, then the item's name and symbol; IsWebPageUrl accepts only http or https with a
 * host; OpenWebPage shows a warning and returns false when the check or the opening fails.
 */
#include "shell/WebPageUrl.h"

#include <cctype>
#include <limits>

#include "resources/Strings.h"
#include "retrieval/Placeholders.h"
#include "shell/UserDialogs.h"

namespace {

constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max() / 2;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // Only text is lowered, so prefix must be given in lowercase.
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

}  // namespace

std::string WebPageUrl(std::string_view urlTemplate, std::string_view name, std::string_view symbol,
                       const tw::DateTime& now) {
    std::string dated;
    ExpandDatePlaceholdersNow(urlTemplate, dated, 0, now, kNoLimit);
    std::string url;
    ExpandItemPlaceholdersForUrl(dated, url, name, symbol, kNoLimit);
    return url;
}

bool IsWebPageUrl(std::string_view url) {
    for (const char c : url) {
        const auto b = static_cast<unsigned char>(c);
        // Spaces, control bytes and DEL anywhere reject the URL.
        if (b <= 0x20 || b == 0x7F) return false;
    }
    std::size_t host = 0;
    if (StartsWithNoCase(url, "http://")) {
        host = 7;
    } else if (StartsWithNoCase(url, "https://")) {
        host = 8;
    } else {
        return false;
    }
    return host < url.size() && url[host] != '/' && url[host] != '?' && url[host] != '#';
}

bool OpenWebPage(IUserDialogs& dialogs, const std::string& url) {
    if (!IsWebPageUrl(url)) {
        dialogs.ShowMessage(tw::FormatString(61263, url.c_str()), INotifier::kExclamation);
        return false;
    }
    if (!dialogs.OpenWebPage(url)) {
        dialogs.ShowMessage(tw::FormatString(61025, url.c_str()), INotifier::kExclamation);
        return false;
    }
    return true;
}
