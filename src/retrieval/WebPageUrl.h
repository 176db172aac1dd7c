// Web pages the program opens for the user: a quote server's page, its symbol search page. A server's page
// is opened at the very address an update fetches, so the user sees what the update reads. Only http and
// https addresses, and local files that are pages, are handed to the desktop; anything else (a mail address, a
// program's own scheme, a launcher) is refused with a message.
#pragma once

#include <string>
#include <string_view>

#include "platform/DateTime.h"

class IUserDialogs;

// The address an update fetches for an address template: its item placeholders replaced by the name and
// symbol as they are, then its date placeholders with `now`; in a web address the bytes the request
// encodes (blanks, control characters, non-ASCII) are percent-encoded as it does.
std::string WebPageUrl(std::string_view urlTemplate, std::string_view name, std::string_view symbol,
                       const tw::DateTime& now);

// Whether `url` may be opened: "http://" or "https://" (in any case) followed by a host, and no blank or
// control character anywhere.
bool IsWebPageUrl(std::string_view url);

// The path a "file://" address (scheme in any case) names, as a download reads it: everything after
// "://". "" for any other address.
std::string LocalPagePath(std::string_view url);
// The address of a local file as a download reads it and the desktop is handed it: "file://" and the path.
std::string LocalFileUrl(std::string_view path);
// The file `path` names when it may be opened as a page, as its absolute path with every link and ".."
// resolved; "" when it may not. A page is an existing regular file that nobody may run, named (and, for a
// link, leading to a file named) .htm, .html, .txt, .csv, .json or .xml in any case, that does not begin as a
// desktop launcher.
// The file is read through the descriptor it was checked on, which is opened without waiting, so a FIFO in
// its place is refused at once.
std::string OpenableLocalPage(const std::string& path);

// Whether `url` is the About box's mail link: "mailto:" and one plain address (letters, digits, ".", "-",
// "_", "+" and one "@" inside), followed by nothing or "?subject=Tickwise".
bool IsMailLink(std::string_view url);

// The one check before anything is handed to the desktop, which returns what may be handed on, "" for
// nothing: a web page or the About box's mail link as it stands; for "file://" and the absolute path of a
// local page, "file://" and the resolved path of the very file that was checked. The desktop resolves ".."
// by the name, not by the links it passes, and a relative path against a folder of its own, so it is never
// handed the address as written.
std::string DesktopAddress(const std::string& url);

// Opens `url` through the desktop when it is a web page or the absolute path of a local page (handed on as
// DesktopAddress makes it); otherwise, or when the desktop could not open it, tells the user why. True when it
// was handed to the desktop.
bool OpenWebPage(IUserDialogs& dialogs, const std::string& url);
