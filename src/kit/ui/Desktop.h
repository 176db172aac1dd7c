// The one way from the program to the desktop. Whatever a window hands on (a web page, a local page, a copy
// of a downloaded page, a help page, a link of the About box) passes DesktopAddress here, right before
// the desktop acts on it, so no window can hand on a program or a launcher by another way.
#pragma once

#include <functional>
#include <string>

#include "retrieval/WebPageUrl.h"

class IUserDialogs;
class QUrl;

namespace tw {

enum class DesktopOpen { kOpened, kRefused, kNotOpened };

// Stands in for the desktop where a window's test records what would have been opened; true when opened.
using DesktopOpener = std::function<bool(const QUrl& url)>;

// Hands `url` to the desktop (or to `opener` when one is given) as DesktopAddress returns it, when that lets it
// through.
DesktopOpen OpenOnDesktop(const std::string& url, const DesktopOpener& opener = nullptr);

// OpenOnDesktop for an address the user asked for: a refusal is told with the refusal message and `url`, a
// failure with "could not be opened" and `shownIfNotOpened` (`url` when empty). True when opened.
bool OpenOnDesktopOrSay(IUserDialogs& dialogs, const std::string& url, const std::string& shownIfNotOpened = {});

}  // namespace tw
