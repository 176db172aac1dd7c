#include "retrieval/WebPageUrl.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "model/UserDialogs.h"
#include "platform/HttpTransport.h"
#include "resources/Strings.h"
#include "retrieval/Placeholders.h"

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

constexpr std::string_view kFileScheme = "file://";

}  // namespace

std::string WebPageUrl(std::string_view urlTemplate, std::string_view name, std::string_view symbol,
                       const tw::DateTime& now) {
    // The order and the limits of an update: the item's texts first, the dates when the page is fetched.
    std::string items;
    ExpandItemPlaceholders(urlTemplate, items, name, symbol, false);
    std::string url;
    ExpandDatePlaceholdersNow(items, url, 0, now);
    return StartsWithNoCase(url, kFileScheme) ? url : tw::EncodeUrlForRequest(url);
}

bool IsWebPageUrl(std::string_view url) {
    for (const char c : url) {
        const auto b = static_cast<unsigned char>(c);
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

std::string LocalPagePath(std::string_view url) {
    if (!StartsWithNoCase(url, kFileScheme)) return {};
    return std::string(url.substr(kFileScheme.size()));
}

bool IsOpenableLocalPage(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    // The desktop opens a file by its kind; a program it might start instead of showing.
    constexpr fs::perms kRunnable = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    return !ec && fs::is_regular_file(status) && (status.permissions() & kRunnable) == fs::perms::none;
}

bool OpenWebPage(IUserDialogs& dialogs, const std::string& url) {
    std::string page = url;
    if (const std::string path = LocalPagePath(url); !path.empty()) {
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
        if (ec || !std::filesystem::exists(absolute, ec)) {
            dialogs.ShowMessage(tw::FormatString(61025, url.c_str()), INotifier::kExclamation);
            return false;
        }
        if (!IsOpenableLocalPage(absolute.string())) {
            dialogs.ShowMessage(tw::FormatString(61263, url.c_str()), INotifier::kExclamation);
            return false;
        }
        page = std::string(kFileScheme) + absolute.string();
    } else if (!IsWebPageUrl(url)) {
        dialogs.ShowMessage(tw::FormatString(61263, url.c_str()), INotifier::kExclamation);
        return false;
    }
    if (!dialogs.OpenWebPage(page)) {
        dialogs.ShowMessage(tw::FormatString(61025, url.c_str()), INotifier::kExclamation);
        return false;
    }
    return true;
}
