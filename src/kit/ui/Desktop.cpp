#include "kit/ui/Desktop.h"

#include <QDesktopServices>
#include <QUrl>

#include "kit/ui/QtText.h"
#include "model/UserDialogs.h"
#include "resources/Strings.h"
#include "retrieval/WebPageUrl.h"

namespace tw {

DesktopOpen OpenOnDesktop(const std::string& url, const DesktopOpener& opener) {
    if (!IsOpenableOnDesktop(url)) return DesktopOpen::kRefused;
    QUrl target;
    if (const std::string path = LocalPagePath(url); !path.empty()) {
        target = QUrl::fromLocalFile(Q(path));
    } else {
        // Qt reads the address once more; what it takes for another scheme is not handed on.
        target = QUrl(Q(url), QUrl::TolerantMode);
        const QString scheme = target.scheme().toLower();
        const bool web = scheme == QStringLiteral("http") || scheme == QStringLiteral("https");
        if (!target.isValid() || (!web && scheme != QStringLiteral("mailto"))) return DesktopOpen::kRefused;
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
