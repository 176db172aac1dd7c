// Web pages the program opens for the user: a quote server's page, its symbol search page. The item's
// name and symbol are put into the address percent-encoded, and only http and https addresses are handed
// to the desktop; anything else (a file, a mail address, a program's own scheme) is refused with a message.
#pragma once

#include <string>
#include <string_view>

#include "platform/DateTime.h"

class IUserDialogs;

// The page of an address template: its date placeholders with `now`, then its item placeholders with the
// name and symbol percent-encoded. No length limit applies: nothing is stored.
std::string WebPageUrl(std::string_view urlTemplate, std::string_view name, std::string_view symbol,
                       const tw::DateTime& now);

// Whether `url` may be opened: "http://" or "https://" (in any case) followed by a host, and no blank or
// control character anywhere.
bool IsWebPageUrl(std::string_view url);

// Opens `url` through the desktop when it is a web page; otherwise, or when the desktop could not open
// it, tells the user why. True when it was handed to the desktop.
bool OpenWebPage(IUserDialogs& dialogs, const std::string& url);
