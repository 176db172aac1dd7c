/*
 * Builds a registry script holding every server and import-source template and writes it to a
 * file. ExportServerSettings lists both kinds of template, loads each one, reads the stored
 * version name and passes them to FormatServerSettingsScript. That function writes a header, the
 * two root keys, a version key and one key block per template. It collects in `skipped` the names
 * that cannot form a key line. EncodeServerSettingsScript then chooses code-page 1252 or UTF-8
 * bytes, and the file is written atomically. A failed write fills the result's code and message;
 * skipped names only go to the log.
 */
#include "retrieval/ServerSettingsExport.h"

#include <cstdint>
#include <span>

#include "platform/Codec.h"
#include "platform/Log.h"
#include "platform/RegFormat.h"
#include "platform/Registry.h"
#include "platform/SafeFile.h"
#include "resources/Strings.h"
#include "retrieval/ServerSettings.h"

namespace {

constexpr int kFileNotSavedText = 40030;     // "File could not be saved (%i)"
constexpr const char* kVersionSection = "Server Version";
constexpr const char* kVersionValue = "Version name";
constexpr const char* kUnknownVersion = "unknown";
constexpr const char* kEol = "\r\n";

// A name goes into its key line as it is, so it must not be able to start another line; brackets are
// harmless, since a key line ends only at the last "]" of its line.
bool CanStandInKeyLine(const std::string& name) { return tw::RegPath::IsValidName(name); }

// "[HKEY_CURRENT_USER\<path>]"; the template roots keep the final backslash of their resource text.
std::string KeyLine(std::string_view path) {
    std::string line = "[";
    line += tw::kRegHive;
    line += '\\';
    line += path;
    line += ']';
    line += kEol;
    return line;
}

void Text(std::string& out, const char* name, const std::string& value) {
    out += tw::FormatRegValueLine(name, tw::RegValue(value));
    out += kEol;
}

void Number(std::string& out, const char* name, int value) {
    out += tw::FormatRegValueLine(name, tw::RegValue(static_cast<uint32_t>(value)));
    out += kEol;
}

}  // namespace

std::string FormatServerSettingsScript(std::string_view versionName, const std::vector<ServerSettings>& servers,
                                       const std::vector<ImportServerSettings>& sources,
                                       std::vector<std::string>& skipped) {
    // A template name appended directly to these roots forms its key path, as KeyLine(serverRoot +
    // s.name) below relies on.
    const std::string& serverRoot = tw::LoadString(kServerKeyText);
    const std::string& importRoot = tw::LoadString(kImportServerKeyText);

    std::string out(tw::kRegHeader);
    out += kEol;
    out += kEol;
    // The two root keys and the version key come before any template, each followed by a blank
    // line, so merging the script creates them even when there are no templates.
    out += KeyLine(serverRoot);
    out += kEol;
    out += KeyLine(importRoot);
    out += kEol;
    out += KeyLine(tw::RegPath::Root().Child(kVersionSection).Text());
    // The stored version name gets a "b" appended; e.g. with no version stored, "unknown" becomes
    // "unknownb".
    Text(out, kVersionValue, std::string(versionName) + "b");
    out += kEol;

    for (const ServerSettings& s : servers) {
        // A refused name is only recorded and the loop goes on, so one bad name does not stop the
        // export.
        if (!CanStandInKeyLine(s.name)) {
            skipped.push_back(s.name);
            continue;
        }
        out += KeyLine(serverRoot + s.name);
        Text(out, "URL", s.URL);
        Text(out, "TAUSEND", s.TAUSEND);
        Text(out, "DECIMAL", s.DECIMAL);
        Text(out, "Text_before_Value", s.Text_before_Value);
        Number(out, "Timeout", s.Timeout);
        Number(out, "Format", s.Format);
        Number(out, "Nr_HTML_before_Value", s.Nr_HTML_before_Value);
        Number(out, "Numbers_before_Value", s.Numbers_before_Value);
        Number(out, "NoCaseSensitiv", s.NoCaseSensitiv);
        Number(out, "Filtering", s.Filtering);
        Text(out, "RegExp", s.RegExp);
        // Unlike SaveServerSettings, the export also writes the symbol texts.
        Text(out, "SymbolInfo", s.SymbolInfo);
        Text(out, "SymbolSearchUrl", s.SymbolSearchUrl);
        out += kEol;
    }
    for (const ImportServerSettings& s : sources) {
        if (!CanStandInKeyLine(s.name)) {
            skipped.push_back(s.name);
            continue;
        }
        out += KeyLine(importRoot + s.name);
        Text(out, "URL", s.URL);
        Text(out, "TAUSEND", s.TAUSEND);
        Text(out, "DECIMAL", s.DECIMAL);
        Number(out, "Format", s.Format);
        Number(out, "NoCaseSensitiv", s.NoCaseSensitiv);
        Text(out, "RegExp", s.RegExp);
        Text(out, "SymbolInfo", s.SymbolInfo);
        Text(out, "SymbolSearchUrl", s.SymbolSearchUrl);
        out += kEol;
    }
    return out;
}

std::string EncodeServerSettingsScript(const std::string& utf8) {
    std::string cp1252 = tw::Utf8ToCp1252(utf8);
    // When conversion changed nothing, the text is written as it is.
    if (cp1252 == utf8) return cp1252;  // plain ASCII
    // The merge tool reads a file that is valid UTF-8 as UTF-8, so code-page bytes that happen to form UTF-8
    // would be read as other characters.
    if (tw::Cp1252ToUtf8(cp1252) == utf8 && !tw::IsValidUtf8(cp1252)) return cp1252;
    return utf8;
}

ServerSettingsExportResult ExportServerSettings(const std::string& path) {
    std::vector<std::string> serverNames, importNames;
    EnumServerNames(serverNames);
    EnumImportServerNames(importNames);

    std::vector<ServerSettings> servers(serverNames.size());
    // Each record is loaded by its listed name; a template that is gone by then loads as the
    // defaults with that name.
    for (size_t i = 0; i < serverNames.size(); ++i) LoadServerSettings(serverNames[i], servers[i]);
    std::vector<ImportServerSettings> sources(importNames.size());
    for (size_t i = 0; i < importNames.size(); ++i) LoadImportServerSettings(importNames[i], sources[i]);

    // A missing version value reads as "unknown".
    const std::string version = tw::Registry().GetStringOr(tw::RegPath::Root().Child(kVersionSection),
                                                           kVersionValue, kUnknownVersion);

    ServerSettingsExportResult result;
    const std::string script = FormatServerSettingsScript(version, servers, sources, result.skipped);
    for (const std::string& name : result.skipped)
        Log::Write(LogLevel::Warning, __FILE__, "Server settings export: \"%s\" cannot be a key name; left out",
                   name.c_str());

    const std::string bytes = EncodeServerSettingsScript(script);
    const tw::FileResult written = tw::WriteFileAtomically(
        path, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    // Skipped templates do not make the export fail; only a failed write sets a code and message.
    if (!written) {
        Log::Write(LogLevel::Error, __FILE__, "Server settings export failed: %s", written.text.c_str());
        result.code = written.code;
        result.message = tw::WithCause(tw::FormatString(kFileNotSavedText, result.code), result.code);
    }
    return result;
}
