#include "retrieval/WebPageUrl.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "model/UserDialogs.h"
#include "platform/HttpTransport.h"
#include "platform/TextTools.h"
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

// What the desktop shows as a document and never runs. Some desktops' openers start a launcher whatever its
// execute bits, so a file is taken by its name and by its first bytes, not by its mode alone.
bool HasPageName(const std::filesystem::path& path) {
    const std::string extension = path.extension().string();
    for (const std::string_view page : {".htm", ".html", ".txt", ".csv", ".json", ".xml"}) {
        if (tw::IEquals(extension, page)) return true;
    }
    return false;
}

bool BeginsAsLauncher(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return true;  // what cannot be read cannot be shown to be a page
    // As far into the file as the desktop looks for a launcher's group.
    char head[512];
    file.read(head, sizeof head);
    const std::string_view start(head, static_cast<std::size_t>(file.gcount()));
    for (const std::string_view group : {"[Desktop Entry]", "[KDE Desktop Entry]"}) {
        if (start.find(group) != std::string_view::npos) return true;
    }
    return false;
}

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
    if (ec || !fs::is_regular_file(status)) return false;
    // The desktop opens a file by its kind; a program it might start instead of showing.
    constexpr fs::perms kRunnable = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    if ((status.permissions() & kRunnable) != fs::perms::none) return false;
    // A link is judged by its own name and by the name of the file it leads to.
    const fs::path target = fs::canonical(path, ec);
    return !ec && HasPageName(path) && HasPageName(target) && !BeginsAsLauncher(target);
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
