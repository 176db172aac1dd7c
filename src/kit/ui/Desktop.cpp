#include "kit/ui/Desktop.h"

#include <QDesktopServices>
#include <QUrl>

#include "kit/ui/QtText.h"
#include "model/UserDialogs.h"
#include "resources/Strings.h"
#include "retrieval/WebPageUrl.h"

namespace tw {

DesktopOpen OpenOnDesktop(const std::string& url, const DesktopOpener& opener) {
    // Only what the check returns is handed on: for a local page, the file it looked at.
    const std::string address = DesktopAddress(url);
    if (address.empty()) return DesktopOpen::kRefused;
    QUrl target;
    if (const std::string path = LocalPagePath(address); !path.empty()) {
        target = QUrl::fromLocalFile(Q(path));
    } else {
        // Qt reads the address once more and the desktop gets what Qt makes of it: that is judged again.
        target = QUrl(Q(address), QUrl::TolerantMode);
        const std::string handed = target.toString(QUrl::FullyEncoded).toStdString();
        if (!target.isValid() || DesktopAddress(handed) != handed) return DesktopOpen::kRefused;
    }
    const bool opened = opener ? opener(target) : QDesktopServices::openUrl(target);
    return opened ? DesktopOpen::kOpened : DesktopOpen::kNotOpened;
}

bool OpenOnDesktopOrSay(IUserDialogs& dialogs, const std::string& url, const std::string& shownIfNotOpened) {
    switch (OpenOnDesktop(url)) {
        case DesktopOpen::kOpened: return true;
        case DesktopOpen::kRefused:
            dialogs.ShowMessage(FormatString(61263, url.c_str()), INotifier::kExclamation);
            return false;
        case DesktopOpen::kNotOpened: break;
    }
    const std::string& shown = shownIfNotOpened.empty() ? url : shownIfNotOpened;
    dialogs.ShowMessage(FormatString(61025, shown.c_str()), INotifier::kExclamation);
    return false;
}

}  // namespace tw
