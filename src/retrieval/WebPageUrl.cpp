#include "retrieval/WebPageUrl.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "model/UserDialogs.h"
#include "platform/HttpTransport.h"
#include "platform/RegFormat.h"
#include "platform/TempFiles.h"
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

// Read from the descriptor that was checked, so that a file put in the place of the page after the check (a
// FIFO, which would hold the window until someone writes to it) is never what is read.
bool BeginsAsLauncher(int fd) {
    // As far into the file as the desktop looks for a launcher's group.
    char head[512];
    std::size_t size = 0;
    while (size < sizeof head) {
        const ssize_t n = ::read(fd, head + size, sizeof head - size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return true;  // what cannot be read cannot be shown to be a page
        if (n == 0) break;
        size += static_cast<std::size_t>(n);
    }
    const std::string_view start(head, size);
    for (const std::string_view group : {"[Desktop Entry]", "[KDE Desktop Entry]"}) {
        if (start.find(group) != std::string_view::npos) return true;
    }
    return false;
}

// A mail address as the About box puts it in its link: nothing that could add a header, a recipient or an
// attachment to the message.
bool IsPlainMailAddress(std::string_view address) {
    const std::size_t at = address.find('@');
    if (at == 0 || at == std::string_view::npos || at + 1 == address.size()) return false;
    for (std::size_t i = 0; i < address.size(); ++i) {
        const auto c = static_cast<unsigned char>(address[i]);
        const bool allowed = std::isalnum(c) || c == '.' || c == '-' || c == '_' || c == '+' || (c == '@' && i == at);
        if (!allowed) return false;
    }
    return true;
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

std::string LocalFileUrl(std::string_view path) { return std::string(kFileScheme).append(path); }

std::string OpenableLocalPage(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A link is judged by its own name and by the name of the file it leads to.
    const fs::path target = fs::canonical(path, ec);
    if (ec || !HasPageName(path) || !HasPageName(target)) return {};
    // The target has no link left in its path; one put there since is not followed. Without O_NONBLOCK a FIFO
    // would hold the open until something writes to it.
    tw::UniqueFd fd(::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (!fd || ::fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode)) return {};
    // The desktop opens a file by its kind; a program it might start instead of showing.
    if ((status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0) return {};
    if (BeginsAsLauncher(fd.Get())) return {};
    return target.string();
}

bool IsMailLink(std::string_view url) {
    constexpr std::string_view kScheme = "mailto:";
    constexpr std::string_view kSubject = "?subject=Tickwise";
    if (!StartsWithNoCase(url, kScheme)) return false;
    std::string_view address = url.substr(kScheme.size());
    if (address.size() > kSubject.size() && address.substr(address.size() - kSubject.size()) == kSubject)
        address.remove_suffix(kSubject.size());
    return IsPlainMailAddress(address);
}

std::string DesktopAddress(const std::string& url) {
    if (StartsWithNoCase(url, kFileScheme)) {
        const std::string path = LocalPagePath(url);
        // A relative path would be read from whatever folder the program or the desktop happens to be in.
        if (path.empty() || path.front() != '/') return {};
        const std::string page = OpenableLocalPage(path);
        // The desktop takes a file's name as text: bytes that are no text would name another file there.
        if (page.empty() || !tw::IsValidUtf8(page)) return {};
        return LocalFileUrl(page);
    }
    return IsWebPageUrl(url) || IsMailLink(url) ? url : std::string();
}

bool OpenWebPage(IUserDialogs& dialogs, const std::string& url) {
    const std::string path = LocalPagePath(url);
    if (!path.empty() && path.front() == '/') {
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) {
            dialogs.ShowMessage(tw::FormatString(61025, url.c_str()), INotifier::kExclamation);
            return false;
        }
    }
    // Web pages and local pages only: the mail link is the About box's.
    const std::string page = IsMailLink(url) ? std::string() : DesktopAddress(url);
    if (page.empty()) {
        dialogs.ShowMessage(tw::FormatString(61263, url.c_str()), INotifier::kExclamation);
        return false;
    }
    if (!dialogs.OpenWebPage(page)) {
        dialogs.ShowMessage(tw::FormatString(61025, url.c_str()), INotifier::kExclamation);
        return false;
    }
    return true;
}
