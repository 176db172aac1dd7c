// Export of every quote-server template and import source as a REGEDIT4 script, which another installation
// merges into its settings store to take them over.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "retrieval/ServerSettings.h"

// What became of an export. The data model shows nothing itself: the caller shows `message` when it is not
// empty (a successful export shows nothing).
struct ServerSettingsExportResult {
    int code = 0;                       // 0 when the file was written, else the errno of the step that failed
    std::string message;                // "File could not be saved (%i)" and the cause on failure, else empty
    std::vector<std::string> skipped;   // definitions left out because their names cannot stand in a key line

    bool ok() const { return code == 0; }
};

// Lists and loads every template and import source of the settings store and writes the script to `path`,
// together with the "Server Version" key that carries the installed set's name with a "b" appended. The
// file is replaced only when the whole script was written; a failure leaves any earlier file as it was.
ServerSettingsExportResult ExportServerSettings(const std::string& path);

// The script as text (UTF-8, lines ending in CR LF). Every text value is escaped, and one holding a line
// break or another control character is written as hex(1), so no value can start a line of its own. A
// definition whose name is empty or holds a backslash or a control character is left out and its name
// appended to `skipped`, so no name can start another line or add a key level. Names with brackets are
// written as they are: a key line ends only at the last "]" of its line.
std::string FormatServerSettingsScript(std::string_view versionName, const std::vector<ServerSettings>& servers,
                                       const std::vector<ImportServerSettings>& sources,
                                       std::vector<std::string>& skipped);

// The bytes of the file: Windows-1252, the code page such scripts have always been written in, when that
// holds every character and cannot be mistaken for UTF-8 by the merge tool; otherwise the UTF-8 text itself,
// which the merge tool reads as it is.
std::string EncodeServerSettingsScript(const std::string& utf8);
