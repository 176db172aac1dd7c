// The REGEDIT4 registry-script syntax: reading a script into entries and writing key and value lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Registry.h"

namespace tw {

inline constexpr std::string_view kRegHeader = "REGEDIT4";
inline constexpr std::string_view kRegHive = "HKEY_CURRENT_USER";
// No line of a script or of the settings file may be longer; what the store writes stays within it.
inline constexpr size_t kMaxRegLineLength = 1024 * 1024;

struct RegEntry {
    enum class Kind {
        Key,          // [HKEY_CURRENT_USER\...]
        DeleteKey,    // [-HKEY_CURRENT_USER\...]
        Value,        // "name"=...
        DeleteValue,  // "name"=-
    };
    Kind kind = Kind::Key;
    int line = 0;                // 1-based line of the entry's first line
    std::optional<RegPath> key;  // Key and DeleteKey; empty for a refused key line (its error is recorded)
    std::string name;            // Value and DeleteValue
    RegValue value;              // Value
};

struct RegSyntaxError {
    int line = 0;
    std::string reason;
};

struct RegScript {
    std::vector<RegEntry> entries;
    std::vector<RegSyntaxError> errors;  // every line that could not be read, in order
};

// Reads a script. Lines end in LF or CR LF; ";" starts a comment line; hexadecimal lists may continue on the
// next line after a trailing backslash. Values: "text" (with \\ and \" escapes), dword:, hex:, hex(1): (a
// NUL-terminated string), hex(3): and hex(4):. A key outside HKEY_CURRENT_USER\Software\Tickwise\Tickwise,
// a key nested deeper than RegPath::kMaxDepth, a line longer than kMaxRegLineLength, a missing header and
// any other unreadable line are errors; the readable lines still become entries.
RegScript ParseRegScript(std::string_view text);

// "[HKEY_CURRENT_USER\Software\Tickwise\Tickwise\...]"
std::string FormatRegKeyLine(const RegPath& key);
// One value line without its line end. A string holding a control character other than a tab is written in
// the hex(1) form, so no value text can ever start a line of its own.
std::string FormatRegValueLine(std::string_view name, const RegValue& value);
// A key line, its value lines and an empty line; lines end in LF.
std::string FormatRegKeyBlock(const RegPath& key, const std::vector<RegNamedValue>& values);

// True when `text` is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

}  // namespace tw
